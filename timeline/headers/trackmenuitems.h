// The owner-drawn items of the track menus: the track colour items (a swatch
// of each colour) and the fade type items (a picture of the curves), measured
// and drawn for the window that shows the menu.
#pragma once

#include <windows.h>

struct QZTRACK;
struct TrackViewContext;

// The fade image's size inside a fade type item.
constexpr int kFadeImageWidth = 32;
constexpr int kFadeImageHeight = 16;

// The track colour menu: one owner-drawn item per track colour (CMD_TRACK_COLOUR_FIRST + the
// colour's index, the colour index as the item's data), the track's own
// colour checked.
HMENU TrackHeader_BuildColorMenu(const QZTRACK* track);
// Makes an existing fade type item (CMD_FADE_CROSSFADE_PAIR_FIRST-CMD_FADE_OUT_LAST) owner-drawn, keeping its text.
void TrackHeader_MakeFadeItemOwnerDrawn(HMENU menu, UINT command);
// WM_MEASUREITEM and WM_DRAWITEM of a colour or fade type item; FALSE for
// any other item (the message is left to others).
BOOL TrackHeader_DrawMenuItem(TrackViewContext* ctx, UINT message, LPARAM item);
