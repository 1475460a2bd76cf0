#include "shell/tests/journeys/harness/propertygrids.h"

#include <algorithm>
#include <cwchar>

#include "kernel/vocabulary/commandids.h"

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
  return TRUE;
}

BOOL CALLBACK PropertyGridsIn(HWND top, LPARAM found) {
  DWORD owner = 0;
  GetWindowThreadProcessId(top, &owner);
  if (owner == reinterpret_cast<PropertyGridSearch*>(found)->process) EnumChildWindows(top, &PropertyGridChild, found);
  return TRUE;
}

}  // namespace

std::vector<HWND> ShownPropertyGrids(HANDLE process) {
  PropertyGridSearch search{GetProcessId(process), {}};
  EnumWindows(&PropertyGridsIn, reinterpret_cast<LPARAM>(&search));
  return search.grids;
}

HWND OpenTrackMotionGrid(RunningProgram& program) {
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
  program.Click(grid, POINT{client.right / 2, client.bottom - kBelowTheRows});
  return grid;
}

}  // namespace journey
