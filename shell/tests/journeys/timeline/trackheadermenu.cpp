/*
 * Opens a track's menu by right clicks and picks an item by key, judging each step by polling the
 * desktop for windows of the system's menu class and closing a wrong menu before the next try.
 */
#include "shell/tests/journeys/timeline/trackheadermenu.h"

#include "shell/tests/journeys/harness/keyinput.h"

namespace journey {
namespace {

constexpr int kScanStep = 8;
constexpr DWORD kMenuWaitMs = 3000;

BOOL CALLBACK CountMenu(HWND window, LPARAM data) {
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  // Hidden menu windows are left out.
  if (lstrcmpW(name, L"#32768") == 0 && IsWindowVisible(window)) ++*reinterpret_cast<int*>(data);
  return TRUE;
}

}  // namespace

bool MenuOpen() { return FindWindowW(L"#32768", nullptr) != nullptr; }

int OpenMenuCount() {
  int count = 0;
  EnumWindows(CountMenu, reinterpret_cast<LPARAM>(&count));
  return count;
}

void CloseMenus(RunningProgram& program) {
  // Escape closes one menu level, so an open submenu takes another round.
  while (MenuOpen()) {
    TapKeys({VK_ESCAPE});
    program.WaitUntil([] { return !MenuOpen(); }, kMenuWaitMs);
  }
}

bool ChooseFromTrackMenu(RunningProgram& program, HWND strip, int x, WORD mnemonic,
                         const std::function<bool()>& done, int* y) {
  RECT client{};
  GetClientRect(strip, &client);
  // Success returns before the step, so `*y` stays on the row that worked; from 8, a client height
  // of 400 tries rows 8 to 192.
  for (; *y < client.bottom / 2; *y += kScanStep) {
    SetForegroundWindow(program.Frame());
    program.RightClick(strip, POINT{x, *y});
    if (!program.WaitUntil([] { return MenuOpen(); }, kMenuWaitMs)) continue;
    TapKeys({mnemonic});
    if (program.WaitUntil(done, kMenuWaitMs)) return true;
    CloseMenus(program);
  }
  return false;
}

}  // namespace journey
