/*
 * Treats a column of the details grid as hidden when its width is 0, so the grid itself holds the
 * visible state and no separate flag has to agree with it. Hidden columns keep their id and their
 * place in the display order. The menu side turns column ids into command numbers and back through
 * one table, and a chosen command runs the same add, remove, size and grid line functions that
 * other code can call directly. Widths are handed to the kept-width functions before hiding, and
 * hiding the sort column also sorts the pool again.
 */
#include "mediapool/mediapoolgridview.h"

#include <commctrl.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "mediapool/mediapoolitem.h"
#include "mediapool/mediapoolsettings.h"
#include "mediapool/mediapoolwindow.h"

namespace {

// By column id: the pool's menu numbers of the grid's columns (not command
// ids of the program's command list).
constexpr UINT kColumnCommands[kMediaColumnCount] = {
    32750, 32751, 32752, 32753, 32754, 32755, 32756, 32757, 30005, 32122, 32119, 32120, 32772, 32123, 32762, 32763,
    32764, 32124, 32125, 32765, 32766, 32767, 32769, 32770, 32771, 32126, 32127, 32759, 32760, 32761, 32955,
};
static_assert(std::size(kColumnCommands) == kMediaColumnCount, "one command for each column");

// The header's margin and a cell's, beside their texts.
constexpr int kHeaderMargin = 19;
constexpr int kCellMargin = 6;

// Lists column ids from left to right, hidden ones included. When the grid gives no order, the ids
// in rising order stand in, so callers get a full permutation either way.
std::vector<int> DisplayOrder(HWND grid) {
  std::vector<int> order(kMediaColumnCount);
  if (!ListView_GetColumnOrderArray(grid, kMediaColumnCount, order.data()))
    for (int i = 0; i < kMediaColumnCount; ++i) order[i] = i;
  return order;
}

bool Shown(HWND grid, int column) { return ListView_GetColumnWidth(grid, column) > 0; }

int TextWidth(HDC dc, const wchar_t* text) {
  SIZE size{};
  if (text && *text) GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
  return size.cx;
}

// Gives the width for one column in the font already selected into dc. With a client width of 400,
// available is 398; a header text of 60 gives 79 and a cell text of 120 raises that to 126.
int MeasureColumn(MediaPoolWindow* pool, HDC dc, int column) {
  RECT client{};
  GetClientRect(pool->grid, &client);
  int available = client.right - client.left;
  if (available > 4) available -= 2;
  int widest = TextWidth(dc, MediaPoolItem_ColumnHeader(column)) + kHeaderMargin;
  // The name cells hold the file-type icon before the name.
  const int icon = column == kColName ? GetSystemMetrics(SM_CXSMICON) : 0;
  for (const MediaPoolItem* item : pool->shown) {
    const int width = TextWidth(dc, MediaPoolItem_GetColumnText(item, column)) + kCellMargin + icon;
    widest = std::max(widest, width);
    // The result is capped at available, so once one row exceeds it the remaining rows cannot
    // change the answer.
    if (width > available) break;
  }
  // The lower bound of 1 matters because a width of 0 would hide the column.
  return std::max(1, std::min(widest, available));
}

}  // namespace

UINT MediaPoolGrid_ColumnCommand(int column) {
  return column >= 0 && column < kMediaColumnCount ? kColumnCommands[column] : 0;
}

// The search returns the first match, so the table's numbers must stay distinct, and distinct from
// the grid lines and auto-size commands, which are tested before it.
int MediaPoolGrid_CommandColumn(UINT command) {
  const UINT* at = std::find(std::begin(kColumnCommands), std::end(kColumnCommands), command);
  return at == std::end(kColumnCommands) ? -1 : static_cast<int>(at - std::begin(kColumnCommands));
}

bool MediaPoolGrid_IsColumnShown(const MediaPoolWindow* pool, int column) {
  return pool && pool->grid && column >= 0 && column < kMediaColumnCount && Shown(pool->grid, column);
}

int MediaPoolGrid_ShownColumnCount(const MediaPoolWindow* pool) {
  int count = 0;
  for (int c = 0; c < kMediaColumnCount; ++c) count += MediaPoolGrid_IsColumnShown(pool, c) ? 1 : 0;
  return count;
}

bool MediaPoolGrid_AddColumn(MediaPoolWindow* pool, int column) {
  if (!pool || !pool->grid || column < 0 || column >= kMediaColumnCount || Shown(pool->grid, column)) return false;
  HWND grid = pool->grid;
  std::vector<int> order = DisplayOrder(grid);
  // The hidden column still has a place in the order, so it is taken out before it is inserted
  // again; otherwise its id would stand there twice.
  order.erase(std::remove(order.begin(), order.end(), column), order.end());
  // Ends up just behind the last shown column. With the order 0, 1, 2, 3 and only 0 and 2 shown,
  // adding 1 gives 0, 2, 1, 3. With nothing shown the column goes first.
  auto after = order.begin();
  for (auto at = order.begin(); at != order.end(); ++at)
    if (Shown(grid, *at)) after = at + 1;
  order.insert(after, column);
  SendMessageW(grid, WM_SETREDRAW, FALSE, 0);
  // At least 1, since a kept width of 0 would leave the column hidden.
  ListView_SetColumnWidth(grid, column, std::max(1, MediaPool_KeptColumnWidth(grid, column)));
  ListView_SetColumnOrderArray(grid, kMediaColumnCount, order.data());
  SendMessageW(grid, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(grid, nullptr, TRUE);
  return true;
}

bool MediaPoolGrid_RemoveColumn(MediaPoolWindow* pool, int column) {
  // Without one shown column left, the sort below would have no column to move to.
  if (!MediaPoolGrid_IsColumnShown(pool, column) || MediaPoolGrid_ShownColumnCount(pool) < 2) return false;
  HWND grid = pool->grid;
  // The width has to be read and kept before the next call sets it to 0.
  MediaPool_KeepColumnWidth(grid, column, ListView_GetColumnWidth(grid, column));
  ListView_SetColumnWidth(grid, column, 0);
  if (pool->sortColumn == column) {
    // The removed column already has width 0 here, so the loop passes over it and takes the
    // leftmost column still shown.
    for (int id : DisplayOrder(grid))
      if (Shown(grid, id)) {
        MediaPool_SetSortColumn(pool, id, 1);
        break;
      }
    MediaPool_Sort(pool);
  }
  InvalidateRect(grid, nullptr, TRUE);
  return true;
}

void MediaPoolGrid_AutoSizeColumns(MediaPoolWindow* pool) {
  if (!pool || !pool->grid) return;
  HWND grid = pool->grid;
  HDC dc = GetDC(grid);
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(grid, WM_GETFONT, 0, 0));
  // A DC from GetDC does not carry the window's font, so the grid's own is selected for measuring,
  // and the previous object goes back before the DC is released.
  HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
  SendMessageW(grid, WM_SETREDRAW, FALSE, 0);
  for (int c = 0; c < kMediaColumnCount; ++c)
    if (Shown(grid, c)) ListView_SetColumnWidth(grid, c, MeasureColumn(pool, dc, c));
  SendMessageW(grid, WM_SETREDRAW, TRUE, 0);
  SelectObject(dc, old);
  ReleaseDC(grid, dc);
  InvalidateRect(grid, nullptr, TRUE);
}

void MediaPoolGrid_SetGridLines(MediaPoolWindow* pool, bool on) {
  if (!pool) return;
  pool->gridLines = on;
  if (pool->grid) {
    ListView_SetExtendedListViewStyleEx(pool->grid, LVS_EX_GRIDLINES, on ? LVS_EX_GRIDLINES : 0);
    InvalidateRect(pool->grid, nullptr, TRUE);
  }
}

// A null pool still gives a menu, with the column and grid line items unchecked.
HMENU MediaPoolGrid_BuildViewMenu(const MediaPoolWindow* pool) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  for (int c = 0; c < kMediaColumnCount; ++c)
    AppendMenuW(menu, MF_STRING | (MediaPoolGrid_IsColumnShown(pool, c) ? MF_CHECKED : MF_UNCHECKED),
                kColumnCommands[c], MediaPoolItem_ColumnHeader(c));
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING | (pool && pool->gridLines ? MF_CHECKED : MF_UNCHECKED), kPoolCmdGridLines,
              L"&Grid Lines");
  AppendMenuW(menu, MF_STRING, kPoolCmdAutoSizeColumns, L"&Auto-Size Columns");
  return menu;
}

bool MediaPoolGrid_RunViewCommand(MediaPoolWindow* pool, UINT command) {
  if (!pool) return false;
  if (command == kPoolCmdGridLines) {
    MediaPoolGrid_SetGridLines(pool, !pool->gridLines);
    return true;
  }
  if (command == kPoolCmdAutoSizeColumns) {
    MediaPoolGrid_AutoSizeColumns(pool);
    return true;
  }
  const int column = MediaPoolGrid_CommandColumn(command);
  if (column < 0) return false;
  // RemoveColumn refuses a hidden column, which AddColumn then shows. For the last shown column
  // both refuse: nothing changes, yet the command counts as handled.
  if (!MediaPoolGrid_RemoveColumn(pool, column)) MediaPoolGrid_AddColumn(pool, column);
  return true;
}
