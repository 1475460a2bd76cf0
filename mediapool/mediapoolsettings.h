// The pool's own settings in the program's settings store: the grid's column
// layout (which columns show, in what order and how wide), the view mode, the
// sort columns and directions, grid lines and auto preview. Read when the
// window is made and written when it closes.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/base/qzmetric.h"

struct MediaPoolWindow;

// One grid column as the settings keep it (16 bytes, stored as it is).
#pragma pack(push, 2)
struct MediaColumnDescriptor {
  uint16_t widthEighths;  // in eighths of the width of the digit "0" in the UI font
  uint16_t widthPixels;   // 0 until measured
  uint16_t flags;         // kMediaColumnFlagIcon: the column shows the media's icon
  uint16_t headerOffset;  // set at run time
  uint16_t columnId;
  uint16_t zero[3];
};
#pragma pack(pop)
static_assert(sizeof(MediaColumnDescriptor) == 16, "a column descriptor is 16 bytes");

constexpr uint16_t kMediaColumnFlagIcon = 0x2000;

enum : int {
  kPoolMetricAllColumns = 3700,
  kPoolMetricShownCount = 3701,
  kPoolMetricSortColumn = 3702,
  kPoolMetricSortDirection = 3703,
  kPoolMetricSortColumn2 = 3704,
  kPoolMetricSortDirection2 = 3705,
  kPoolMetricViewMode = 3706,
  kPoolMetricShownColumns = 3707,
  kPoolMetricGridLines = 3708,
  kPoolMetricAutoPreview = 3709,
  kPoolMetricLayoutVersion = 3711,
};
constexpr int32_t kPoolLayoutVersion = 51;

// The settings key the pool windows read and write (the program's, which the
// shell gives before it opens the pool; null: the defaults, nothing stored).
void MediaPool_SetSettingsKey(HQZMETRIC key);
HQZMETRIC MediaPool_SettingsKey();

// The 31 columns in their first order, with their first widths.
const MediaColumnDescriptor* MediaPool_DefaultColumns();

// Reads the settings under the key (null or a layout of another version: the
// defaults) into the window and lays its grid out by them.
void MediaPool_LoadSettings(MediaPoolWindow* pool, HQZMETRIC key);
// The column's width the settings keep (its last width while it is hidden),
// in pixels of the grid's UI font; the width is kept by the column hidden
// (`MediaPool_KeepColumnWidth`), and by a save for each shown column.
int MediaPool_KeptColumnWidth(HWND grid, int column);
void MediaPool_KeepColumnWidth(HWND grid, int column, int pixels);
// Writes the window's settings under the key (null: nothing); the grid's
// columns as the user left them (order, widths; a column dragged to no width
// is hidden and keeps its last width).
HRESULT MediaPool_SaveSettings(MediaPoolWindow* pool, HQZMETRIC key);
