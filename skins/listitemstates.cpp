/*
 * Gives the list item controls their fills and texts from one table, kItemStates, which the three
 * functions index by state number. Each function walks the states in order, makes one element per
 * state and passes it to the manager under the control's id. The look of a row feeds the select
 * fills, selectedText the texts and focusFrame the overlay, so the table's order must follow the
 * state bits.
 */
#include "skins/listitemstates.h"

#include <new>

#include "skins/skincontrols.h"
#include "skins/wskynmanager.h"

namespace {

constexpr int32_t kWindowColour = 1006, kHighlightColour = 1014, kFaceColour = 1016;

enum class ItemLook { Clear, Face, Hot, HotSelected, Selected };

// One row of the table. State 2, selected while the list lacks the focus, has Face with the normal
// text colour; state 10, the same item in a focused list, has Selected with the selected text
// colour.
struct ItemState {
  ItemLook look;
  bool selectedText;
  bool focusFrame;
};
// By state number.
const ItemState kItemStates[kListItemStateCount] = {
    {ItemLook::Clear, false, false},       {ItemLook::Clear, false, false},
    {ItemLook::Face, false, false},        {ItemLook::Face, false, false},
    {ItemLook::Hot, false, false},         {ItemLook::Hot, false, false},
    {ItemLook::HotSelected, true, false},  {ItemLook::HotSelected, true, false},
    {ItemLook::Clear, false, false},       {ItemLook::Clear, false, true},
    {ItemLook::Selected, true, false},     {ItemLook::Selected, true, true},
    {ItemLook::Hot, false, false},         {ItemLook::Hot, false, true},
    {ItemLook::HotSelected, true, false},  {ItemLook::HotSelected, true, true},
};

WSKYN_COLOR_PAIR Mix(int32_t first, float weight, int32_t second) {
  WSKYN_COLOR_PAIR pair{};
  pair.first = WSkyn_ElementColour(first);
  pair.second = WSkyn_ElementColour(second);
  pair.weight = weight;
  return pair;
}

WSKYN_COLOR_PAIR FillColour(ItemLook look) {
  switch (look) {
    case ItemLook::Face: return WSkyn_ColourPair(WSkyn_ElementColour(kFaceColour));
    case ItemLook::Hot: return Mix(kHighlightColour, 0.15f, kWindowColour);
    case ItemLook::HotSelected: return Mix(kHighlightColour, 0.75f, kWindowColour);
    case ItemLook::Selected: return WSkyn_ColourPair(WSkyn_ElementColour(kHighlightColour));
    // Clear leaves the switch for literal colour 0, the same pair the overlay uses in states
    // without a focus frame.
    case ItemLook::Clear: break;
  }
  return WSkyn_ColourPair(WSkyn_LiteralColour(0));
}

}  // namespace

HRESULT WSkyn_AddListItemSelectFills(CQzWSkynManager* manager, int32_t controlId, const WSKYN_FILL_GEOMETRY& geometry) {
  for (int32_t state = 0; state < kListItemStateCount; ++state) {
    const HRESULT hr = manager->AddControlFillState(
        controlId, state,
        new (std::nothrow) CQzWSkynElementColorFill(FillColour(kItemStates[state].look), geometry, manager));
    // The first failure ends the loop; this function does not take back the states added before
    // it.
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT WSkyn_AddListItemSelectTexts(CQzWSkynManager* manager, int32_t controlId, const WSKYN_FONT_DEF& font,
                                     DWORD textFlags, const WSKYN_COLOR_PAIR& normal, const WSKYN_COLOR_PAIR& selected) {
  for (int32_t state = 0; state < kListItemStateCount; ++state) {
    const WSKYN_TEXT_COLORS colours = WSkyn_TextColors(kItemStates[state].selectedText ? selected : normal, textFlags);
    const HRESULT hr =
        manager->AddControlTextState(controlId, state, new (std::nothrow) CQzWSkynElementGDIText(colours, font));
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT WSkyn_AddListItemOverlayFills(CQzWSkynManager* manager, int32_t controlId) {
  for (int32_t state = 0; state < kListItemStateCount; ++state) {
    CQzWSkynElementFill* fill =
        kItemStates[state].focusFrame
            ? static_cast<CQzWSkynElementFill*>(
                  new (std::nothrow) CQzWSkynElementPatternFill(WSkyn_FocusPattern(), WSkyn_FocusGeometry()))
            : new (std::nothrow) CQzWSkynElementColorFill(WSkyn_ColourPair(WSkyn_LiteralColour(0)), WSkyn_FillGeometry());
    const HRESULT hr = manager->AddControlFillState(controlId, state, fill);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}
