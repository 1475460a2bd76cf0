// The eight track colours of the number boxes and colour menus, each kept
// with its companion: the colour blended toward white, for light fills.
// They come from the interface colour set ("UI Track colors") and are read
// again whenever the envelope colours are.
#pragma once

#include <windows.h>

#include <cstdint>

constexpr int kTrackColourCount = 8;

// Stores one track colour and its companion; an index outside 0..7 is refused.
HRESULT TrackColor_Set(int32_t index, COLORREF colour);
// The colour and its companion of a track's colour index (taken modulo the
// count; negative indexes give the first).
COLORREF TrackColor_Get(int32_t index);
COLORREF TrackColor_GetCompanion(int32_t index);
// Stores all eight again from the interface colour set.
void TrackColors_Reload();
// The colour of envelope kind `index` (0 volume, 1 pan, ... 26 mute) the user
// picked in the running scheme's set; `fallback` while the set holds that
// scheme's default for it.
COLORREF EnvelopeColor_Picked(int index, COLORREF fallback);
