/*
 * Gives a marker bar slot its colour: the scheme's when it has set that slot, else a fixed
 * built-in one. With slot 131 unset, MarkerBar_Colour falls through to RGB(0, 150, 90).
 */
#include "timeline/rulers/markerbarcolours.h"

#include "skins/skincolours.h"

COLORREF MarkerBar_BuiltInColour(int slot) {
  switch (slot) {
    case kUiMarker: return RGB(255, 140, 0);
    case kUiRegion: return RGB(0, 150, 90);
    case kUiCdIndex: return RGB(110, 110, 255);
    case kUiCdTrack: return RGB(0, 90, 200);
    case kUiLoopOn: return RGB(60, 120, 255);
    case kUiLoopGlyph: return RGB(120, 170, 255);
    case kUiCommand: return RGB(220, 40, 40);
    case kUiKeyframe: return RGB(150, 80, 200);
    default: return RGB(0, 0, 0);
  }
}

COLORREF MarkerBar_Colour(int slot) {
  if (QzIsUIColorSet(slot)) return QzGetSysColor(static_cast<DWORD>(slot));
  return MarkerBar_BuiltInColour(slot);
}
