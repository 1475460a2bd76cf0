/*
 * Loads and saves the pool grid's column layout and view options, and remembers column widths. One
 * table, shared by the pool windows, keeps a width for each column even while it is hidden; a
 * second, local one lists the shown columns in display order. A load starts both from the
 * defaults, overlays what is stored under the right layout version and applies the result to the
 * window; a save reads the grid back into both tables and writes them. A width is held in pixels
 * and in eighths of a digit's width, and the pixels win when they are set.
 */
#include "mediapool/mediapoolsettings.h"

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "kernel/ui/qzuifont.h"
#include "mediapool/mediapoolitem.h"
#include "mediapool/mediapoolwindow.h"

namespace {

constexpr int kUiFont = 100;
constexpr DWORD kTableBytes = kMediaColumnCount * sizeof(MediaColumnDescriptor);  // 496
using ColumnTable = std::array<MediaColumnDescriptor, kMediaColumnCount>;

constexpr MediaColumnDescriptor Column(uint16_t id, uint16_t eighths, uint16_t flags) {
  return MediaColumnDescriptor{eighths, 0, flags, 0, id, {0, 0, 0}};
}

// The order here is the first display order, and the first number is the column id. Ids 0 to 30
// must each appear once, as Kept looks columns up by id in a copy of this table and a save skips a
// column it cannot find. The 0x6001 of column 0 includes kMediaColumnFlagIcon.
constexpr ColumnTable kDefaults = {
    Column(0, 176, 0x6001),  Column(1, 160, 0),      Column(6, 128, 1),   Column(12, 112, 0),  Column(7, 200, 0x8001),
    Column(8, 200, 1),       Column(10, 160, 1),     Column(11, 160, 1),  Column(3, 96, 1),    Column(9, 136, 0x8001),
    Column(2, 80, 0),        Column(4, 136, 1),      Column(5, 240, 1),   Column(13, 240, 0),  Column(17, 240, 0),
    Column(25, 240, 0),      Column(14, 224, 0),     Column(15, 160, 0),  Column(16, 80, 0),   Column(18, 128, 1),
    Column(19, 160, 0),      Column(20, 168, 1),     Column(21, 128, 1),  Column(22, 184, 0),  Column(23, 144, 0),
    Column(24, 176, 0),      Column(26, 128, 1),     Column(27, 200, 1),  Column(28, 128, 1),  Column(29, 272, 1),
    Column(30, 520, 0x8001),
};

// The width of the digit "0" in the UI font, in pixels.
int DigitWidth(HWND window) {
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, QzGetUIFont(kUiFont));
  SIZE size{};
  GetTextExtentPoint32W(dc, L"0", 1, &size);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  // At least 1, since the widths in eighths are divided by it.
  return std::max<int>(1, size.cx);
}

// Adding 4 rounds to the nearest pixel: 100 eighths of a 7-pixel digit give 704 / 8 = 88.
int PixelsOf(const MediaColumnDescriptor& d, int digit) {
  return d.widthPixels ? d.widthPixels : (d.widthEighths * digit + 4) / 8;
}

// A stored table is taken only when it is whole and names each column once.
bool ReadTable(HQZMETRIC key, int id, ColumnTable* table, int count) {
  ColumnTable read{};
  DWORD size = kTableBytes;
  if (FAILED(QzGetMetricBinary(key, id, read.data(), &size)) || size != kTableBytes) return false;
  bool seen[kMediaColumnCount] = {};
  for (int i = 0; i < count; ++i) {
    const uint16_t column = read[i].columnId;
    if (column >= kMediaColumnCount || seen[column]) return false;
    seen[column] = true;
  }
  *table = read;
  return true;
}

// The grid shows the first `count` columns of the table, in its order and at its widths; the rest get no width.
void LayOutGrid(MediaPoolWindow* pool, const ColumnTable& shown, int count) {
  HWND grid = pool->grid;
  if (!grid) return;
  const int digit = DigitWidth(grid);
  SendMessageW(grid, WM_SETREDRAW, FALSE, 0);  // the header is moved once at the end, not once a column
  int order[kMediaColumnCount];
  bool placed[kMediaColumnCount] = {};
  int n = 0;
  for (int i = 0; i < count; ++i) {
    const int id = shown[i].columnId;
    order[n++] = id;
    placed[id] = true;
    ListView_SetColumnWidth(grid, id, PixelsOf(shown[i], digit));
  }
  // The order array must name all columns, so the hidden ones follow in id order: with 0, 6, 1
  // shown it runs 0, 6, 1, 2, 3, 4, 5, 7 and on.
  for (int id = 0; id < kMediaColumnCount; ++id)
    if (!placed[id]) {
      order[n++] = id;
      ListView_SetColumnWidth(grid, id, 0);
    }
  ListView_SetColumnOrderArray(grid, kMediaColumnCount, order);
  SendMessageW(grid, WM_SETREDRAW, TRUE, 0);
}

ColumnTable g_allColumns = kDefaults;  // each column's last width, also while hidden
HQZMETRIC g_settingsKey = nullptr;

}  // namespace

void MediaPool_SetSettingsKey(HQZMETRIC key) { g_settingsKey = key; }
HQZMETRIC MediaPool_SettingsKey() { return g_settingsKey; }

const MediaColumnDescriptor* MediaPool_DefaultColumns() { return kDefaults.data(); }

namespace {

// Points into the shared table, so writes through it are kept; null for an id the table lacks.
MediaColumnDescriptor* Kept(int column) {
  for (MediaColumnDescriptor& d : g_allColumns)
    if (d.columnId == column) return &d;
  return nullptr;
}

}  // namespace

int MediaPool_KeptColumnWidth(HWND grid, int column) {
  const MediaColumnDescriptor* kept = Kept(column);
  return kept && grid ? PixelsOf(*kept, DigitWidth(grid)) : 0;
}

void MediaPool_KeepColumnWidth(HWND grid, int column, int pixels) {
  MediaColumnDescriptor* kept = Kept(column);
  // A hidden column has width 0, and keeping that would lose the width to come back to.
  if (!kept || !grid || pixels <= 0) return;
  kept->widthPixels = static_cast<uint16_t>(std::min(pixels, 0xFFFF));
  // 100 pixels at a 7-pixel digit become 114 eighths, which PixelsOf would turn back into 100. The
  // cap fits the 16-bit field.
  kept->widthEighths = static_cast<uint16_t>(std::min(pixels * 8 / DigitWidth(grid), 0xFFFF));
}

void MediaPool_LoadSettings(MediaPoolWindow* pool, HQZMETRIC key) {
  if (!pool) return;
  // The table outlives the window, so it is reset first; a failed read then leaves the defaults.
  g_allColumns = kDefaults;
  ColumnTable shown = kDefaults;
  int32_t count = kMediaColumnCount, mode = kPoolViewThumbnails, sort = kColName, direction = 1,
          sort2 = kMediaColumnNone, direction2 = 1, gridLines = 0, autoPreview = 0;
  if (key && QzGetMetric(key, kPoolMetricLayoutVersion, 0) == kPoolLayoutVersion) {
    ReadTable(key, kPoolMetricAllColumns, &g_allColumns, kMediaColumnCount);
    // The count is needed before the shown table, which is checked for that many entries.
    QzGetMetricEx(key, kPoolMetricShownCount, &count, kMediaColumnCount, 1, kMediaColumnCount);
    QzGetMetricEx(key, kPoolMetricViewMode, &mode, kPoolViewThumbnails, kPoolViewThumbnails, kPoolViewDetails);
    if (!ReadTable(key, kPoolMetricShownColumns, &shown, count)) shown = g_allColumns;
    QzGetMetricEx(key, kPoolMetricSortColumn, &sort, kColName, 0, kMediaColumnCount - 1);
    QzGetMetricEx(key, kPoolMetricSortDirection, &direction, 1, 0, 1);
    QzGetMetricEx(key, kPoolMetricSortColumn2, &sort2, kMediaColumnNone, 0, kMediaColumnCount - 1);
    QzGetMetricEx(key, kPoolMetricSortDirection2, &direction2, 1, 0, 1);
    QzGetMetricEx(key, kPoolMetricGridLines, &gridLines, 0, 0, 1);
    QzGetMetricEx(key, kPoolMetricAutoPreview, &autoPreview, 0, 0, 1);
  }
  pool->viewMode = mode;
  pool->sortColumn = sort;
  pool->sortDirection = direction;
  pool->sortColumn2 = sort2;
  pool->sortDirection2 = direction2;
  pool->gridLines = gridLines != 0;
  pool->autoPreview = autoPreview != 0;
  // The mask limits the change to the grid-line bit; other extended styles stay.
  if (pool->grid)
    ListView_SetExtendedListViewStyleEx(pool->grid, LVS_EX_GRIDLINES, pool->gridLines ? LVS_EX_GRIDLINES : 0);
  LayOutGrid(pool, shown, count);
}

HRESULT MediaPool_SaveSettings(MediaPoolWindow* pool, HQZMETRIC key) {
  if (!pool || !key) return S_FALSE;
  ColumnTable shown{};
  int count = 0;
  if (HWND grid = pool->grid) {
    const int digit = DigitWidth(grid);
    int order[kMediaColumnCount];
    if (!ListView_GetColumnOrderArray(grid, kMediaColumnCount, order))
      for (int i = 0; i < kMediaColumnCount; ++i) order[i] = i;
    for (int i = 0; i < kMediaColumnCount; ++i) {
      const int id = order[i];
      if (id < 0 || id >= kMediaColumnCount) continue;
      const int width = ListView_GetColumnWidth(grid, id);
      MediaColumnDescriptor* all = Kept(id);
      if (!all || width <= 0) continue;  // hidden: its last width stays in the all-columns table
      all->widthPixels = static_cast<uint16_t>(std::min(width, 0xFFFF));
      all->widthEighths = static_cast<uint16_t>(std::min(width * 8 / digit, 0xFFFF));
      // Copied after the widths are updated, so both tables agree; the entries come in display
      // order.
      shown[count++] = *all;
    }
  }
  if (count == 0) {  // every column dragged away: the grid comes back whole
    shown = g_allColumns;
    count = kMediaColumnCount;
  }
  HRESULT hr = QzSetMetric(key, kPoolMetricLayoutVersion, kPoolLayoutVersion);
  // Each write runs only while the ones before it succeeded, so the first error is what the caller
  // gets.
  const auto set = [&](int id, int32_t value) {
    if (SUCCEEDED(hr)) hr = QzSetMetric(key, id, value);
  };
  set(kPoolMetricViewMode, pool->viewMode);
  set(kPoolMetricShownCount, count);
  if (SUCCEEDED(hr)) hr = QzSetMetricBinary(key, kPoolMetricAllColumns, g_allColumns.data(), kTableBytes);
  if (SUCCEEDED(hr)) hr = QzSetMetricBinary(key, kPoolMetricShownColumns, shown.data(), kTableBytes);
  set(kPoolMetricSortColumn, pool->sortColumn);
  set(kPoolMetricSortDirection, pool->sortDirection ? 1 : 0);
  set(kPoolMetricSortColumn2, pool->sortColumn2);
  set(kPoolMetricSortDirection2, pool->sortDirection2 ? 1 : 0);
  set(kPoolMetricGridLines, pool->gridLines ? 1 : 0);
  set(kPoolMetricAutoPreview, pool->autoPreview ? 1 : 0);
  return hr;
}
