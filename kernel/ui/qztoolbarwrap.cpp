/*
 * Breaks a toolbar into rows by putting TBSTATE_WRAP on the item that ends each row. The items are
 * read into a list first, the breaks are worked out on that list, and only states that differ are
 * sent back, so a toolbar already wrapped that way is left alone. The size returned comes from the
 * toolbar's own item rectangles after the change.
 */
#include "kernel/ui/qztoolbarwrap.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

namespace {

struct Item {
  int width = 0;
  bool separator = false;
  bool hidden = false;
  BYTE state = 0;
};

std::vector<Item> ReadItems(HWND toolbar) {
  const int count = static_cast<int>(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0));
  std::vector<Item> items(static_cast<size_t>(std::max(count, 0)));
  for (int i = 0; i < count; ++i) {
    TBBUTTON button{};
    // An item that cannot be read keeps its empty entry, so list indices still match the
    // toolbar's.
    if (!SendMessageW(toolbar, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&button))) continue;
    Item& item = items[size_t(i)];
    item.state = button.fsState;
    item.separator = (button.fsStyle & BTNS_SEP) != 0;
    item.hidden = (button.fsState & TBSTATE_HIDDEN) != 0;
    RECT r{};
    if (!item.hidden && SendMessageW(toolbar, TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r)))
      item.width = r.right - r.left;
  }
  return items;
}

QzToolbarRows Extent(HWND toolbar, const std::vector<Item>& items, int rows) {
  QzToolbarRows extent{rows, 0, 0};
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].hidden) continue;
    RECT r{};
    if (!SendMessageW(toolbar, TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r))) continue;
    extent.width = std::max(extent.width, int(r.right));
    extent.height = std::max(extent.height, int(r.bottom));
  }
  return extent;
}

}  // namespace

int QzToolbar_OneRowWidth(HWND toolbar) {
  if (!toolbar) return 0;
  int width = 0;
  for (const Item& item : ReadItems(toolbar)) width += item.width;
  return width;
}

QzToolbarRows QzToolbar_WrapTo(HWND toolbar, int width) {
  if (!toolbar) return {1, 0, 0};
  std::vector<Item> items = ReadItems(toolbar);
  // Without a usable width no break is changed: the rows are counted from the breaks on visible
  // items.
  if (width <= 0) {
    int rows = 1;
    for (const Item& item : items) rows += (item.state & TBSTATE_WRAP) && !item.hidden ? 1 : 0;
    return Extent(toolbar, items, rows);
  }
  // Where each row ends: the last visible item before one that does not
  // fit whole. A separator that fits ends its row when the button after it
  // does not (the break falls on it, so no row starts with it).
  std::vector<bool> wrap(items.size(), false);
  int rows = 1, x = 0, last = -1;
  for (size_t i = 0; i < items.size(); ++i) {
    const Item& item = items[i];
    if (item.hidden) continue;
    // Three items of 40 in a width of 100 break after the second, as 80 + 40 is too much.
    // Requiring x > 0 lets an item wider than the row stand in one of its own.
    if (x > 0 && x + item.width > width && last >= 0) {
      wrap[size_t(last)] = true;
      ++rows;
      x = 0;
    }
    x += item.width;
    last = static_cast<int>(i);
  }
  bool changed = false;
  for (size_t i = 0; i < items.size(); ++i) {
    // The other state bits are kept, and breaks left from an earlier width are removed, on hidden
    // items too.
    const BYTE state = wrap[i] ? BYTE(items[i].state | TBSTATE_WRAP) : BYTE(items[i].state & ~TBSTATE_WRAP);
    if (state == items[i].state) continue;
    TBBUTTONINFOW info{sizeof(info), TBIF_BYINDEX | TBIF_STATE};
    info.fsState = state;
    SendMessageW(toolbar, TB_SETBUTTONINFOW, i, reinterpret_cast<LPARAM>(&info));
    changed = true;
  }
  // The toolbar sizes itself again before Extent reads the rectangles of the new rows.
  if (changed) SendMessageW(toolbar, TB_AUTOSIZE, 0, 0);
  return Extent(toolbar, items, rows);
}
