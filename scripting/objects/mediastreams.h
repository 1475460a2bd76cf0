// The members of Tavro.Media that read and set a media's streams, each
// named by the media id and the stream's index among the media's streams
// (0 the first): its type, start and length; a video stream's frame size,
// rate, field order, pixel aspect, rotation (quarter turns), alpha type, the
// matte colour its alpha is shown over (0xAARRGGBB) and
// stereoscopic 3-D layout and its swap of the left and right views; an audio
// stream's sample rate and channels; any stream's attributes text, as the
// media properties dialog shows it. Field order, pixel aspect, rotation,
// alpha type, matte colour and the 3-D layout and swap are set as the media properties
// dialog sets them, and so are a generated medium's
// length and frame size (through its generator), recorded into the run's
// undo step.
#pragma once

#include <windows.h>

#include "scripting/objectbase.h"

// Their ids follow those of the media list's edits.
constexpr DISPID kScriptMediaStreamsFirstId = kFirstMemberId + 200;

const ScriptMember* ScriptMediaStreams_Members(int* count);
bool ScriptMediaStreams_Owns(DISPID id);
// `changed` is set when the project was changed (the caller then reports it).
HRESULT ScriptMediaStreams_Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result, bool* changed);
