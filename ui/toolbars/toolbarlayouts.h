// The layouts of the program's toolbars (main toolbar 101, strip toolbars 102
// to 105): command ids with hide levels and overflow commands, each kept in
// the settings store as 16 bytes per entry when it differs from the default.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>

#include "kernel/base/qzmetric.h"

constexpr int kMainToolbarId = 101;
constexpr int kLastToolbarId = 105;
constexpr int kMaxLayoutEntries = 87;
constexpr int kToolbarLayoutMetricBase = 199;  // the layout of toolbar t is metric t + 199

// One entry, also the stored form.
struct QZTOOLBARLAYOUTENTRY {
  int32_t command;          // 0: a separator
  int32_t hideLevel;        // lower levels hide first when the bar is too short
  int32_t overflowCommand;  // the bar's more-buttons command
  int32_t overflowFlag;     // 1 on the more-buttons entry itself
};
static_assert(sizeof(QZTOOLBARLAYOUTENTRY) == 16);

// A button record for a strip toolbar.
struct QZTOOLBARBUTTONRECORD {
  RECT rect;  // left for the caller
  int16_t image;
  int16_t hideLevel;
  int32_t command;
  BYTE state, style, reserved[2];
  int32_t overflowCommand;
  int32_t overflowFlag;
};
static_assert(sizeof(QZTOOLBARBUTTONRECORD) == 36);

// Copies at most capacity entries; the default's length (0 for an unknown toolbar).
int Toolbar_GetDefaultLayout(int toolbar, QZTOOLBARLAYOUTENTRY* entries, int capacity);
BOOL Toolbar_IsDefaultLayout(int toolbar, const QZTOOLBARLAYOUTENTRY* entries, int count);
// The stored layout when it passes the checks (16 bytes or more, no command
// from 1 to 255, none twice), else the default; script commands the scripting
// host cannot map are dropped. The number of entries.
int Toolbar_LoadLayout(HQZMETRIC settings, int toolbar, QZTOOLBARLAYOUTENTRY* entries, int capacity);
// Deletes the stored value for the default layout (or none), else writes it.
HRESULT Toolbar_SaveLayout(HQZMETRIC settings, int toolbar, const QZTOOLBARLAYOUTENTRY* entries, int count);
// The buttons of a toolbar control as entries (separators as 0); the button count.
int Toolbar_ReadButtons(HWND toolbar, QZTOOLBARLAYOUTENTRY* entries, int capacity);
// Replaces every button by those of the entries that have one.
void Toolbar_SetButtons(HWND toolbar, const QZTOOLBARLAYOUTENTRY* entries, int count);
// The button records of the loaded layout's entries that have a button, and
// its separators (command 0, style BTNS_SEP); the number written.
int Toolbar_BuildButtons(HQZMETRIC settings, int toolbar, QZTOOLBARBUTTONRECORD* records, int capacity);
// The settings store the program keeps its toolbar layouts in, for the
// toolbars that are built away from the frame (the strips' bottom toolbars);
// null until the program opens its settings, and then the factory layouts.
void Toolbar_SetLayoutStore(HQZMETRIC settings);
HQZMETRIC Toolbar_LayoutStore();
