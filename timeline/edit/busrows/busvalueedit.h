// Typed values in a bus header: the volume of a channel (mode 0) or a send
// level (the multipurpose slider's send modes) typed in dB into an edit box
// over the value box. Enter writes the value at the cursor in one undo step;
// Escape or leaving the box changes nothing.
#pragma once

#include <windows.h>

#include <cstdint>

class STrackViewBusContext;
struct TrackViewContext;

// Opens the edit box over `box` (strip coordinates); unless `noLabel` it
// starts right of the value's label. S_FALSE for a mode that takes no typed
// value.
HRESULT BusControl_EditValueInPlace(TrackViewContext* ctx, STrackViewBusContext* context, int32_t mode, int channel,
                                    const RECT* box, BOOL noLabel);
// The text read as dB with `current` (tenths) as its default, in tenths
// clamped to -60.1 dB .. `limit`; false when it leaves the value as it is.
bool BusControl_TypedTenths(const wchar_t* text, int32_t current, int32_t limit, bool volume, int32_t* tenths);
// The value the edit box of the bus's header writes for the text, as Enter does.
HRESULT BusControl_ApplyTypedValue(TrackViewContext* ctx, STrackViewBusContext* context, int32_t mode, int channel,
                                   const wchar_t* text);
