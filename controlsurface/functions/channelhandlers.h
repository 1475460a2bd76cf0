// The named functions on the channel a driver's block names: the surround
// panner opened on an audio track or a bus, the selected tracks or bus rows
// moved to the place of the track or bus, and the plug-in chain window of
// the track or bus opened on the effect the block names. GUI thread, on the
// main timeline.
#pragma once

#include <windows.h>

#include "controlsurface/functions/functiontable.h"
#include "timeline/view/layout/trackviewtypes.h"

struct QZPROJECT;

// S_OK when the row ran, S_FALSE when it is none of these rows or the block names no such channel.
// `frame` takes the posted command of the plug-in row without a block.
HRESULT ControlHandler_RunChannelRow(TrackViewContext* view, QZPROJECT* project, HWND frame,
                                     const ControlFunctionRow& row, const void* block);
