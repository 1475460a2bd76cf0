/*
 * Finds property grids by window class and row editors by control id, and works them with menu
 * commands, clicks and keys. A new grid is told by comparing those shown before and after the
 * command, a new row editor by its lying lower on the screen than the last. To fill several rows,
 * a caller keeps one `top` across its waits and types into each editor returned.
 */
#include "shell/tests/journeys/harness/propertygrids.h"

#include <algorithm>
#include <cwchar>

#include "kernel/vocabulary/commandids.h"
#include "ui/propgrid/propgrideditor.h"

namespace journey {
namespace {

constexpr wchar_t kPropertyGridClass[] = L"TAVRO.PropertyGrid";
constexpr int kPropertyGridClassLength = 64;
constexpr int kBelowTheRows = 4;  // pixels above the grid's bottom edge

struct PropertyGridSearch {
  DWORD process;
  std::vector<HWND> grids;
};

BOOL CALLBACK PropertyGridChild(HWND window, LPARAM into) {
  wchar_t name[kPropertyGridClassLength] = {};
  GetClassNameW(window, name, kPropertyGridClassLength);
  if (std::wcscmp(name, kPropertyGridClass) == 0 && IsWindowVisible(window))
    reinterpret_cast<PropertyGridSearch*>(into)->grids.push_back(window);
  // Going on after a match collects every visible grid; EnumChildWindows also reaches children of
  // children, so a docked pane's depth does not matter.
  return TRUE;
}

BOOL CALLBACK PropertyGridsIn(HWND top, LPARAM found) {
  DWORD owner = 0;
  GetWindowThreadProcessId(top, &owner);
  if (owner == reinterpret_cast<PropertyGridSearch*>(found)->process) EnumChildWindows(top, &PropertyGridChild, found);
  return TRUE;
}

BOOL CALLBACK RowEditorIn(HWND child, LPARAM found) {
  if (GetDlgCtrlID(child) != kQzPropEditorControl || !IsWindowVisible(child)) return TRUE;
  *reinterpret_cast<HWND*>(found) = child;
  return FALSE;
}

}  // namespace

std::vector<HWND> ShownPropertyGrids(HANDLE process) {
  PropertyGridSearch search{GetProcessId(process), {}};
  EnumWindows(&PropertyGridsIn, reinterpret_cast<LPARAM>(&search));
  return search.grids;
}

HWND OpenTrackMotionGrid(RunningProgram& program) {
  // Taken before the command is posted, so that grids already on the screen are passed over in the
  // wait below.
  const std::vector<HWND> before = ShownPropertyGrids(program.Process());
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_TOOLS_VIDEO_TRACK_MOTION, 0), 0);
  HWND grid = nullptr;
  program.WaitUntil([&] {
    for (HWND g : ShownPropertyGrids(program.Process()))
      if (std::find(before.begin(), before.end(), g) == before.end()) grid = g;
    return grid != nullptr;
  });
  return grid;
}

HWND OpenTrackMotionGridForKeys(RunningProgram& program) {
  HWND grid = OpenTrackMotionGrid(program);
  if (!grid) return nullptr;
  RECT client;
  GetClientRect(grid, &client);
  // In a client area of 300 by 200 this clicks at (150, 196).
  program.Click(grid, POINT{client.right / 2, client.bottom - kBelowTheRows});
  return grid;
}

HWND OpenRowEditor(HWND grid) {
  HWND edit = nullptr;
  EnumChildWindows(grid, &RowEditorIn, reinterpret_cast<LPARAM>(&edit));
  return edit;
}

HWND WaitForRowEditorBelow(RunningProgram& program, HWND grid, LONG* top) {
  HWND edit = nullptr;
  const bool opened = program.WaitUntil([&] {
    edit = OpenRowEditor(grid);
    RECT at{};
    // From LONG_MIN an editor at 240 is taken and `*top` becomes 240; that same editor then no
    // longer passes, but one at 258 does. A wait that fails leaves `*top` as it was.
    if (!edit || !GetWindowRect(edit, &at) || at.top <= *top) return false;
    *top = at.top;
    return true;
  });
  return opened ? edit : nullptr;
}

bool TypeInRowEditor(RunningProgram& program, HWND edit, const std::wstring& text) {
  // The mask keeps the virtual key and drops the shift state, so `text` should hold only
  // characters typed without Shift, such as digits.
  for (wchar_t c : text) program.PressKeysHere({static_cast<WORD>(VkKeyScanW(c) & 0xFF)});
  return program.WaitUntil([&] { return WindowText(edit) == text; });
}

}  // namespace journey
