// The chain strip: one entry per plug-in of a chain, with a check box that
// switches the plug-in on and off, drawn in a row. A click selects an entry
// (WM_COMMAND to the parent with the strip's id and the index in the high
// word), a right-click, a drag from one entry to another and a check-box
// click are reported to the parent as WM_NOTIFY.
#pragma once

#include <windows.h>

#include <cstdint>

constexpr int kFxStripMaxEntries = 32;

// Messages of the strip.
enum : UINT {
  kFxStripSelect = 1538,       // wparam: the entry index
  kFxStripSetEntries = 1544,   // lparam: const FxStripEntries*
  kFxStripHitTest = 1548,      // lparam: a client POINT*; the entry index or -1
  kFxStripShowMark = 1549,     // wparam: the insertion mark goes before this entry
  kFxStripHideMark = 1550,
  kFxStripEnableChecks = 1551, // wparam: TRUE shows check boxes
  kFxStripIsDragging = 1552,
  kFxStripEntryRect = 1553,    // wparam: entry index, lparam: RECT*; FALSE when no such entry
};

// Notifications (FxStripNotify::header.code).
enum : UINT {
  kFxStripRightClick = 4096,  // index
  kFxStripDragged = 4097,     // index (from), value (to)
  kFxStripChecked = 4098,     // index, value (the new check state)
};

struct FxStripEntry {
  wchar_t name[32];
  int32_t index;
  int32_t bypassed;  // drawn unchecked and in grey
  int32_t unused;
};
static_assert(sizeof(FxStripEntry) == 76, "strip entry is 76 bytes");

struct FxStripEntries {
  int32_t size;     // sizeof(FxStripEntries)
  int32_t count;
  uint32_t flags;   // bit 0: more than one entry
  FxStripEntry entries[kFxStripMaxEntries + 1];
};
static_assert(sizeof(FxStripEntries) == 2520, "strip entries are 2520 bytes");

struct FxStripNotify {
  NMHDR header;
  int32_t index;
  int32_t value;
};

HWND FxStrip_Create(HWND parent, int id, int x, int y, int width, int height);
// The height a strip takes with the window's font.
int FxStrip_PreferredHeight(HWND anyWindow);
