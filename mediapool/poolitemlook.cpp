/*
 * Paints a list item's label in two passes, the label itself and later its overlay, both through
 * the skin manager. Each pass checks that the manager runs, asks the list for the label's
 * rectangle and takes the item's state afresh from PoolItem_State, so nothing is kept between
 * them.
 */
#include "mediapool/poolitemlook.h"

#include <commctrl.h>

#include "skins/listitemstates.h"
#include "skins/wskynlook.h"
#include "skins/wskynmanager.h"

namespace {

// "Dezu.WListView.ListViewItem.Select.Control" and its overlay.
constexpr int32_t kItemSelectControl = 1234, kItemOverlayControl = 1235;
constexpr int kLabelTextMax = 260;
constexpr int kLabelTextInset = 2;
constexpr UINT kLabelFormat = DT_CENTER | DT_TOP | DT_WORDBREAK | DT_END_ELLIPSIS | DT_NOPREFIX | DT_EDITCONTROL;

}  // namespace

// The bits add up: a selected item under the mouse in a focused list gives 2 + 4 + 8 = 14.
int PoolItem_State(HWND list, int index) {
  const UINT item = ListView_GetItemState(list, index, LVIS_SELECTED | LVIS_FOCUSED);
  int state = 0;
  if (item & LVIS_FOCUSED) state |= WSKYN_ITEM_FOCUSED;
  if (item & LVIS_SELECTED) state |= WSKYN_ITEM_SELECTED;
  if (ListView_GetHotItem(list) == index) state |= WSKYN_ITEM_HOT;
  if (GetFocus() == list) state |= WSKYN_ITEM_LIST_FOCUSED;
  return state;
}

bool PoolItem_PaintLabel(HWND list, HDC dc, int index) {
  CQzWSkynManager* manager = WSkyn_SkinLook()->Manager();
  if (!manager || !manager->IsStarted()) return false;
  RECT label{};
  // LVM_GETITEMRECT reads from left which part is wanted, then overwrites the whole rectangle.
  label.left = LVIR_LABEL;
  if (!SendMessageW(list, LVM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&label))) return false;
  wchar_t text[kLabelTextMax] = {};
  ListView_GetItemText(list, index, 0, text, kLabelTextMax);
  const int state = PoolItem_State(list, index);
  // The background goes first, since the text is drawn over it.
  manager->PaintElementRect(list, dc, kItemSelectControl, state, &label, FALSE, nullptr);
  // The list view's own label text: two pixels in from either side, from the label's top.
  RECT textRect = label;
  InflateRect(&textRect, -kLabelTextInset, 0);
  const WSKYN_TEXT_FORMAT format{kLabelFormat};
  manager->DrawControlText(dc, kItemSelectControl, state, text, &textRect, &format, nullptr);
  return true;
}

void PoolItem_PaintOverlay(HWND list, HDC dc, int index) {
  CQzWSkynManager* manager = WSkyn_SkinLook()->Manager();
  if (!manager || !manager->IsStarted()) return;
  RECT label{};
  // The same request as in PoolItem_PaintLabel, so the overlay covers exactly the painted label.
  label.left = LVIR_LABEL;
  if (!SendMessageW(list, LVM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&label))) return;
  manager->PaintElementRect(list, dc, kItemOverlayControl, PoolItem_State(list, index), &label, FALSE, nullptr);
}
