// The size a layer's media is read at: in a preview made smaller than the
// project (half, quarter, eighth), a source shrunk by two or more is read
// already reduced by whole halvings (the stream delivers it averaged down,
// or the read averages it), and the layer's geometry is moved onto the
// reduced picture so that it lands on the same output positions. Renders
// and full-size previews read full size.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/fileio/qzreadinterfaces.h"

struct EventLayerRecord;
struct QZVIDEOCONTEXTSETTINGS;

// The halvings wanted for a source rectangle shown in a destination
// rectangle (both 18.14): log2 of the smaller of the two reductions, rounded
// down at qualities 3 and above and to the nearest below, 0 to 3; 0 when the
// output is not a reduced preview (`reducedPreview` false).
int32_t SourceLevel_Wanted(const RECT& source, const RECT& destination, int32_t quality, bool reducedPreview);

// Chooses the layer's read level after its placement: the wanted level,
// lowered until the media's sides divide by it, then what the stream says
// it delivers at that level (its frame information) with what the read
// reduces on its own at the quality. On a level above 0 the layer's read
// parameters ask for it, its source rectangle is scaled onto the reduced
// picture and an interlaced media counts as progressive (its fields are
// averaged together). Layers whose picture is worked on in media pixels
// before the fit (crops, shifts, stereo views, labels, media and early
// effects, turned parts) stay at full size. Returns the level taken.
int32_t EventLayer_ChooseReadLevel(EventLayerRecord* layer, IQzReadVideoStream* stream, int64_t frame,
                                   const QZVIDEOCONTEXTSETTINGS* context, bool hasPixelEffects);
