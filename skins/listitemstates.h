// The sixteen states of the list views' item controls: the select control's
// fill and text and the overlay control's fill for each. A state number is
// the sum of 1 (the item has the focus), 2 (selected), 4 (under the mouse)
// and 8 (the list has the keyboard focus); only the focused item of a
// focused list shows the dotted focus frame.
#pragma once

#include <windows.h>

#include <cstdint>

#include "skins/skinfills.h"
#include "skins/skintexts.h"

class CQzWSkynManager;

constexpr int kListItemStateCount = 16;
enum : int32_t {
  WSKYN_ITEM_FOCUSED = 1,
  WSKYN_ITEM_SELECTED = 2,
  WSKYN_ITEM_HOT = 4,
  WSKYN_ITEM_LIST_FOCUSED = 8,
};

// The select control's colour fill of every state, with the geometry.
HRESULT WSkyn_AddListItemSelectFills(CQzWSkynManager* manager, int32_t controlId, const WSKYN_FILL_GEOMETRY& geometry);
// Its GDI text of every state: the normal or the selected colour.
HRESULT WSkyn_AddListItemSelectTexts(CQzWSkynManager* manager, int32_t controlId, const WSKYN_FONT_DEF& font,
                                     DWORD textFlags, const WSKYN_COLOR_PAIR& normal, const WSKYN_COLOR_PAIR& selected);
// The overlay control: the focus frame in states 9, 11, 13 and 15, nothing in the others.
HRESULT WSkyn_AddListItemOverlayFills(CQzWSkynManager* manager, int32_t controlId);
