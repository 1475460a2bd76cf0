// The video attributes a clipboard item carries for a video event, as one
// video record: its switches, rates, colours and undersampling, and copies of
// its pan/crop data, motion record, FX chain, both edge transition chains and
// the two transition envelope lists. Copying takes them from an event for the
// part of it an item keeps; applying gives them to an event (placement and
// Paste Event Attributes).
#pragma once

#include <windows.h>

#include <cstdint>

#include "timeline/view/clipboard/eventclipboard.h"

struct QZEVENT;
struct QZVIDEOEVENTREC;

// Fills `out` (zeroed by the caller) with copies of the video record of
// `event` for its part [cut, cut + length): the pan/crop and FX keyframes
// move earlier by `cut`, those before the part (when `cut` is not 0) and
// after it (when the part ends before the event does) dropped. On failure
// nothing is left to free.
HRESULT ClipVideoRecord_CopyFromEvent(QZVIDEOEVENTREC* out, const QZEVENT* event, int64_t cut, int64_t length);
// (ClipVideoRecord_Free, which frees a copied record, is the clipboard's.)

// Gives a video event the switches, rates, colours and undersampling of
// `source`, its rate through Event_SetPlaybackRate (the take rescaled) when
// `rate` differs, and with `whole` copies of the pan/crop data, the motion
// record, the FX chain and both edge transition chains (attached to the
// event) and the two transition envelope lists. A video FX window showing
// one of the event's transitions is pointed at the new chain and the focus
// given back. Nothing changes when a copy cannot be made (E_OUTOFMEMORY);
// E_INVALIDARG for an event that is not video.
HRESULT EventClip_ApplyVideoRecord(QZEVENT* event, const QZVIDEOEVENTREC& source, double rate, BOOL whole);

// After an event took attributes: its revision, the track's dirty bit and
// the project's track-events change.
void EventClip_MarkTrackChanged(QZEVENT* event);
