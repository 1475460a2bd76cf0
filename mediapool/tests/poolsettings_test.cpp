// The pool keeps its grid layout, view, sort, grid lines and auto preview in
// the settings store: what a user left when the window closed comes back in
// the next window, and stored values that cannot be right give the defaults.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "mediapool/mediapoolgridview.h"
#include "mediapool/mediapoolsettings.h"
#include "mediapool/tests/poolfixture.h"

namespace {

constexpr wchar_t kProduct[] = L"Tavro Media Pool Settings Tests";
constexpr DWORD kVersion = 0x01000000;

class PoolSettingsTest : public PoolTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(QzMetric_Open(kProduct, kVersion, nullptr, &key), S_OK);
    MediaPool_SetSettingsKey(key);
    PoolTest::SetUp();
  }
  void TearDown() override {
    PoolTest::TearDown();
    MediaPool_SetSettingsKey(nullptr);
    QzMetric_Close(key);
    QzMetric_DeleteUserMetrics(kProduct, kVersion);
  }
  // Closes the window (which writes the settings) and opens a new one (which reads them).
  void Reopen() {
    DestroyWindow(pool->window);
    pool = MediaPool_Create(nullptr, project, nullptr);
    ASSERT_NE(pool, nullptr);
    SetWindowPos(pool->window, nullptr, 0, 0, 900, 500, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(pool->window, SW_SHOWNOACTIVATE);
    Pump();
  }
  void Command(int id) {
    SendMessageW(pool->window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(pool->toolbar));
    Pump();
  }
  // Drags the right edge of the column's header by dx pixels, as a user widens a column.
  void DragColumnEdge(int column, int dx) {
    HWND header = ListView_GetHeader(pool->grid);
    RECT r{};
    ASSERT_TRUE(Header_GetItemRect(header, column, &r));
    const int y = (r.top + r.bottom) / 2;
    SendMessageW(header, WM_MOUSEMOVE, 0, MAKELPARAM(r.right - 1, y));
    SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.right - 1, y));
    SendMessageW(header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(r.right - 1 + dx / 2, y));
    SendMessageW(header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(r.right - 1 + dx, y));
    SendMessageW(header, WM_LBUTTONUP, 0, MAKELPARAM(r.right - 1 + dx, y));
    Pump();
  }
  std::array<MediaColumnDescriptor, kMediaColumnCount> Table(int id) {
    std::array<MediaColumnDescriptor, kMediaColumnCount> t{};
    DWORD size = sizeof(t);
    EXPECT_EQ(QzGetMetricBinary(key, id, t.data(), &size), S_OK);
    EXPECT_EQ(size, sizeof(t));
    return t;
  }
  std::vector<int> Order() {
    std::vector<int> order(kMediaColumnCount);
    ListView_GetColumnOrderArray(pool->grid, kMediaColumnCount, order.data());
    return order;
  }
  HQZMETRIC key = nullptr;
};

TEST_F(PoolSettingsTest, TheNextWindowOpensAsTheLastWasLeft) {
  Import(Wav(L"a.wav"));
  Import(Png(L"b.png"));
  // A first window: the defaults, the grid's columns in their first order.
  EXPECT_EQ(pool->viewMode, kPoolViewThumbnails);
  const MediaColumnDescriptor* defaults = MediaPool_DefaultColumns();
  const std::vector<int> first = Order();
  for (int i = 0; i < kMediaColumnCount; ++i) EXPECT_EQ(first[i], defaults[i].columnId) << "place " << i;
  // The user shows the details, sorts by size, then again (downwards), widens the size column, turns auto preview on.
  Command(kPoolCmdViewDetails);
  ClickHeader(kColSize);
  ClickHeader(kColSize);
  ASSERT_EQ(pool->sortColumn, kColSize);
  ASSERT_EQ(pool->sortDirection, 0);
  const int wide = ListView_GetColumnWidth(pool->grid, kColSize);
  DragColumnEdge(kColSize, 60);
  const int widened = ListView_GetColumnWidth(pool->grid, kColSize);
  EXPECT_GE(widened, wide + 50) << "the drag widened the column";
  Command(kPoolCmdAutoPreview);
  ASSERT_TRUE(pool->autoPreview);
  Reopen();
  EXPECT_EQ(QzGetMetric(key, kPoolMetricLayoutVersion, 0), kPoolLayoutVersion);
  EXPECT_EQ(QzGetMetric(key, kPoolMetricViewMode, -1), kPoolViewDetails);
  EXPECT_EQ(QzGetMetric(key, kPoolMetricSortColumn, -1), kColSize);
  EXPECT_EQ(QzGetMetric(key, kPoolMetricSortDirection, -1), 0);
  EXPECT_EQ(QzGetMetric(key, kPoolMetricSortColumn2, -1), kColName);
  EXPECT_EQ(QzGetMetric(key, kPoolMetricAutoPreview, -1), 1);
  EXPECT_EQ(QzGetMetric(key, kPoolMetricShownCount, -1), kMediaColumnCount);
  const auto shown = Table(kPoolMetricShownColumns);
  for (const MediaColumnDescriptor& d : shown)
    if (d.columnId == kColSize) EXPECT_EQ(d.widthPixels, widened);
  // The new window: the same view, sort, column widths and order, auto preview on.
  EXPECT_EQ(pool->viewMode, kPoolViewDetails);
  EXPECT_TRUE(IsWindowVisible(pool->grid));
  EXPECT_EQ(pool->sortColumn, kColSize);
  EXPECT_EQ(pool->sortDirection, 0);
  EXPECT_TRUE(pool->autoPreview);
  EXPECT_EQ(ListView_GetColumnWidth(pool->grid, kColSize), widened);
  EXPECT_EQ(Order(), first);
  ASSERT_EQ(Rows(), 2);
  EXPECT_EQ(Cell(0, kColName), L"a.wav") << "sorted downwards by size: the larger file first";
}

// The grid's media menu ends with its view: a column chosen there hides
// (the sort goes to the first column left), chosen again it comes back after
// the shown columns at its width; grid lines turn on; auto-size fits a
// column to its longest text. The next window shows what the user left.
TEST_F(PoolSettingsTest, TheGridsViewMenuHidesAndAddsColumnsAndTurnsGridLinesOn) {
  Import(Wav(L"a.wav"));
  Import(Wav(L"a file with a name much longer than the others.wav"));
  Command(kPoolCmdViewDetails);
  ClickTreeItem(TreeItemNamed(L"All Media"));
  ASSERT_EQ(Rows(), 2);
  ClickHeader(kColSize);
  ASSERT_EQ(pool->sortColumn, kColSize);
  DragColumnEdge(kColSize, 40);
  const int sizeWidth = ListView_GetColumnWidth(pool->grid, kColSize);
  // Up to the last item (the view), into it, down to its third column (size).
  const std::vector<UINT> chooseSize = {VK_UP, VK_RIGHT, VK_DOWN, VK_DOWN, VK_RETURN};
  ASSERT_NO_FATAL_FAILURE(ChooseFromRowMenu(0, chooseSize));
  EXPECT_EQ(ListView_GetColumnWidth(pool->grid, kColSize), 0) << "the size column is hidden";
  EXPECT_EQ(pool->sortColumn, kColName) << "the sort goes to the first column left";
  ASSERT_NO_FATAL_FAILURE(ChooseFromRowMenu(0, chooseSize));
  EXPECT_EQ(ListView_GetColumnWidth(pool->grid, kColSize), sizeWidth) << "back at its width";
  std::vector<int> order = Order();
  int lastShown = -1;
  for (int id : order)
    if (ListView_GetColumnWidth(pool->grid, id) > 0) lastShown = id;
  EXPECT_EQ(lastShown, kColSize) << "added after the shown columns";
  // Hidden again for the next window; grid lines on (the view's second item from its end).
  ASSERT_NO_FATAL_FAILURE(ChooseFromRowMenu(0, chooseSize));
  ASSERT_NO_FATAL_FAILURE(ChooseFromRowMenu(0, {VK_UP, VK_RIGHT, VK_UP, VK_UP, VK_RETURN}));
  EXPECT_TRUE(ListView_GetExtendedListViewStyle(pool->grid) & LVS_EX_GRIDLINES);
  // Auto-size (the view's last item): the name column fits the longer name
  // beside its file-type icon.
  ListView_SetColumnWidth(pool->grid, kColName, 30);
  ASSERT_NO_FATAL_FAILURE(ChooseFromRowMenu(0, {VK_UP, VK_RIGHT, VK_UP, VK_RETURN}));
  HDC dc = GetDC(pool->grid);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(pool->grid, WM_GETFONT, 0, 0)));
  SIZE longest{};
  const std::wstring name = L"a file with a name much longer than the others.wav";
  GetTextExtentPoint32W(dc, name.c_str(), static_cast<int>(name.size()), &longest);
  SelectObject(dc, old);
  ReleaseDC(pool->grid, dc);
  RECT client{};
  GetClientRect(pool->grid, &client);
  const int icon = GetSystemMetrics(SM_CXSMICON);
  EXPECT_EQ(ListView_GetColumnWidth(pool->grid, kColName), std::min<int>(longest.cx + 6 + icon, client.right - 2));

  Reopen();
  EXPECT_EQ(QzGetMetric(key, kPoolMetricShownCount, -1), kMediaColumnCount - 1);
  EXPECT_EQ(QzGetMetric(key, kPoolMetricGridLines, -1), 1);
  EXPECT_EQ(ListView_GetColumnWidth(pool->grid, kColSize), 0);
  EXPECT_TRUE(ListView_GetExtendedListViewStyle(pool->grid) & LVS_EX_GRIDLINES);
  // Its menu item is unchecked; the name's is checked.
  HMENU menu = MediaPool_BuildMediaMenu(pool);
  ASSERT_NE(menu, nullptr);
  HMENU view = GetSubMenu(menu, GetMenuItemCount(menu) - 1);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(GetMenuState(view, MediaPoolGrid_ColumnCommand(kColSize), MF_BYCOMMAND) & MF_CHECKED, 0u);
  EXPECT_NE(GetMenuState(view, MediaPoolGrid_ColumnCommand(kColName), MF_BYCOMMAND) & MF_CHECKED, 0u);
  DestroyMenu(menu);
}

TEST_F(PoolSettingsTest, StoredValuesThatCannotBeRightGiveTheDefaults) {
  // A column dragged to no width is hidden: the next window does not show it, the table keeps its width.
  Command(kPoolCmdViewDetails);
  ListView_SetColumnWidth(pool->grid, kColPath, 0);
  Reopen();
  EXPECT_EQ(QzGetMetric(key, kPoolMetricShownCount, -1), kMediaColumnCount - 1);
  EXPECT_EQ(ListView_GetColumnWidth(pool->grid, kColPath), 0);
  for (const MediaColumnDescriptor& d : Table(kPoolMetricAllColumns))
    if (d.columnId == kColPath) EXPECT_GT(d.widthEighths, 0) << "the hidden column keeps its width";
  struct Case {
    const char* what;
    void (*spoil)(HQZMETRIC key);
  } cases[] = {
      {"a view mode out of range", [](HQZMETRIC k) { QzSetMetric(k, kPoolMetricViewMode, 7); }},
      {"a sort column out of range", [](HQZMETRIC k) { QzSetMetric(k, kPoolMetricSortColumn, 31); }},
      {"a shown table naming a column twice",
       [](HQZMETRIC k) {
         std::array<MediaColumnDescriptor, kMediaColumnCount> t{};
         for (int i = 0; i < kMediaColumnCount; ++i) t[i] = MediaPool_DefaultColumns()[i];
         t[1].columnId = t[0].columnId;
         QzSetMetricBinary(k, kPoolMetricShownColumns, t.data(), sizeof(t));
         QzSetMetric(k, kPoolMetricShownCount, kMediaColumnCount);
       }},
      {"a short table", [](HQZMETRIC k) {
         QzSetMetricBinary(k, kPoolMetricShownColumns, MediaPool_DefaultColumns(), 10 * sizeof(MediaColumnDescriptor));
         QzSetMetric(k, kPoolMetricShownCount, kMediaColumnCount);
       }},
      {"another layout version", [](HQZMETRIC k) { QzSetMetric(k, kPoolMetricLayoutVersion, 50); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Command(kPoolCmdViewList);
    DestroyWindow(pool->window);  // writes a good layout
    c.spoil(key);
    pool = MediaPool_Create(nullptr, project, nullptr);
    ASSERT_NE(pool, nullptr);
    Pump();
    const std::vector<int> order = Order();
    for (int i = 0; i < kMediaColumnCount; ++i) ASSERT_LT(order[i], kMediaColumnCount);
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < kMediaColumnCount; ++i) EXPECT_EQ(sorted[i], i) << "every column once";
    EXPECT_GE(pool->viewMode, kPoolViewThumbnails);
    EXPECT_LE(pool->viewMode, kPoolViewDetails);
    EXPECT_LT(pool->sortColumn, kMediaColumnCount);
  }
  // Another version: everything is the default, also what was good.
  EXPECT_EQ(pool->viewMode, kPoolViewThumbnails);
}

}  // namespace
