#include "shell/tests/journeys/prefs/prefsheetdriver.h"

#include <commctrl.h>
#include <prsht.h>

#include <vector>

#include "shell/tests/journeys/harness/opendialog.h"

namespace journey {

namespace {

constexpr wchar_t kSheetTitle[] = L"Preferences";
// How long one click on a tab is given to show its page before it is made
// again; the whole walk to one tab is bounded by the step time-out.
constexpr DWORD kTabClickMs = 5000;

HWND PageAt(HWND sheet, int index) {
  return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_INDEXTOHWND, static_cast<WPARAM>(index), 0));
}

// The tab clicked in its middle (the tabs may stand in rows and move
// between them, so its place is asked each time) until the sheet shows its
// page.
bool ShowTab(RunningProgram& program, HWND sheet, HWND tabs, int index) {
  auto shown = [&] {
    if (SendMessageW(tabs, TCM_GETCURSEL, 0, 0) != index) return false;
    HWND page = PageAt(sheet, index);
    return page && IsWindowVisible(page) && ShownPage(sheet) == page;
  };
  if (shown()) return true;
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < kStepTimeoutMs) {
    RECT tab{};
    if (!program.AskRect(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(index), &tab)) return false;
    program.Click(tabs, {(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2});
    if (program.WaitUntil(shown, kTabClickMs)) return true;
    if (!IsWindow(sheet) || WaitForSingleObject(program.Process(), 0) == WAIT_OBJECT_0) return false;
  }
  return false;
}

}  // namespace

HWND OpenPreferences(RunningProgram& program, bool withShift) {
  program.AllowBoxes(true);  // the sheet is a dialog of the program's
  program.PressKeys({VK_MENU, 'O'});
  std::vector<INPUT> keys;
  if (withShift) keys.push_back(KeyInput(VK_SHIFT, false));
  for (WORD key : {VK_UP, VK_RETURN}) {
    keys.push_back(KeyInput(key, false));
    keys.push_back(KeyInput(key, true));
  }
  SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT));
  HWND sheet = nullptr;
  program.WaitUntil([&] {
    sheet = program.FindOwnWindow(kSheetTitle);
    return sheet && IsWindowVisible(sheet) && ShownPage(sheet);
  });
  if (withShift) {
    INPUT up = KeyInput(VK_SHIFT, true);
    SendInput(1, &up, sizeof(INPUT));
  }
  return sheet;
}

HWND ShownPageWith(HWND sheet, int id) {
  HWND page = ShownPage(sheet);
  return page && GetDlgItem(page, id) ? page : nullptr;
}

HWND ShownPage(HWND sheet) {
  for (HWND page = FindWindowExW(sheet, nullptr, L"#32770", nullptr); page;
       page = FindWindowExW(sheet, page, L"#32770", nullptr))
    if (IsWindowVisible(page)) return page;
  return nullptr;
}

bool ClickTab(RunningProgram& program, HWND sheet, int index) {
  HWND tabs = FindWindowExW(sheet, nullptr, L"SysTabControl32", nullptr);
  return tabs && ShowTab(program, sheet, tabs, index);
}

int TabCount(HWND sheet) {
  HWND tabs = FindWindowExW(sheet, nullptr, L"SysTabControl32", nullptr);
  return tabs ? static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0)) : 0;
}

HWND GoToPage(RunningProgram& program, HWND sheet, int id) {
  HWND tabs = FindWindowExW(sheet, nullptr, L"SysTabControl32", nullptr);
  if (!tabs) return nullptr;
  if (HWND page = ShownPageWith(sheet, id)) return page;
  const int count = static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
  for (int tab = 0; tab < count; ++tab) {
    if (!ShowTab(program, sheet, tabs, tab)) return nullptr;
    if (HWND page = ShownPageWith(sheet, id)) return page;
  }
  return nullptr;
}

HWND StartOnPage(RunningProgram& program, const std::wstring& arguments, int id, HWND* sheet) {
  *sheet = nullptr;
  if (!program.StartIdle(arguments)) return nullptr;
  *sheet = OpenPreferences(program);
  return *sheet ? GoToPage(program, *sheet, id) : nullptr;
}

void ClickButton(RunningProgram& program, HWND window, int id) {
  HWND button = GetDlgItem(window, id);
  RECT r{};
  GetClientRect(button, &r);
  program.Click(button, {r.right / 2, r.bottom / 2});
}

bool CloseSheet(RunningProgram& program, HWND sheet, int button) {
  ClickButton(program, sheet, button);
  // The sheet itself is no unasked box while it takes the click (on a busy
  // machine it may still show at the first look); any other box that comes
  // is judged as every wait judges one.
  const bool allowed = program.BoxesAllowed();
  program.AllowBoxes(true);
  const bool gone = program.WaitUntil([&] {
    if (!IsWindow(sheet)) return true;
    const HWND box = program.OpenBox();
    return box && box != sheet;
  });
  program.AllowBoxes(allowed);
  return gone && (!IsWindow(sheet) || program.WaitUntil([&] { return !IsWindow(sheet); }));
}

bool CloseSheetThroughNotice(RunningProgram& program, HWND sheet, const std::wstring& notice) {
  const bool allowed = program.BoxesAllowed();
  program.AllowBoxes(true);
  ClickButton(program, sheet, IDOK);
  HWND box = nullptr;
  // The sheet is no notice while it takes the click.
  bool closed = program.WaitUntil([&] {
    box = program.OpenBox();
    return box && box != sheet && program.BoxText(box).find(notice) != std::wstring::npos;
  });
  if (closed) {
    program.ClickBoxButton(box, IDOK);
    closed = program.WaitUntil([&] { return !IsWindow(box) && !IsWindow(sheet); });
  }
  program.AllowBoxes(allowed);
  return closed;
}

}  // namespace journey
