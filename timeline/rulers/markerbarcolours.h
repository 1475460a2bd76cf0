// The colours of the marker bars, their flags and the marker lines over the
// tracks: UI colour slots of the colour scheme, by the slot's index. A skins
// file sets them in its colours section ("UIColor130=#RRGGBB" for markers);
// a slot the scheme leaves unset keeps the program's built-in colour.
#pragma once

#include <windows.h>

enum MarkerBarColourSlot : int {
  kUiMarker = 130,
  kUiRegion = 131,
  kUiCdIndex = 136,
  kUiCdTrack = 137,
  kUiLoopOn = 138,
  kUiLoopGlyph = 139,
  kUiCommand = 140,
  kUiKeyframe = 142,
};

// The slot's colour: the scheme's when it set the slot, else the built-in
// one (black for a slot that is not a marker bar's).
COLORREF MarkerBar_Colour(int slot);
// The built-in colour of a slot, whatever the scheme set.
COLORREF MarkerBar_BuiltInColour(int slot);
