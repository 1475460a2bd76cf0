// The alpha record an event's layer takes from its media stream: the alpha
// type the user gave the stream (Media Properties, kept in the project) and,
// for premultiplied pictures, the background colour they were premultiplied
// against.
#pragma once

#include "kernel/dib/qzdibalpha.h"

struct MediaStream;

// An undefined type (never set) and "none" make the picture opaque (an
// untyped stream has no alpha, whatever its reader delivers); straight, premultiplied and
// premultiplied dirty prepare it as such, the premultiplied ones taking the
// stream's background colour out (a black one takes nothing out).
QZALPHAPREP EventLayer_StreamAlpha(const MediaStream* stream);
// True when the alpha type names an alpha channel (straight or premultiplied):
// the picture's fourth channel holds its alpha whatever its reader said.
bool EventLayer_AlphaNamesChannel(const QZALPHAPREP& alpha);
