#include "shell/tests/journeys/harness/dialogcontrols.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <cwchar>

#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

namespace {

// The first child (at any depth) that `matches`, or null.
template <class Matches>
HWND FindChild(HWND window, Matches matches) {
  struct Search {
    Matches* matches;
    HWND found;
  } search{&matches, nullptr};
  EnumChildWindows(
      window,
      [](HWND child, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        if (!(*s->matches)(child)) return TRUE;
        s->found = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

constexpr int kClassNameChars = 64;
constexpr int kShownTitleChars = 256;

// Whether the window's class is `className` (as written).
bool IsOfClass(HWND window, const wchar_t* className) {
  wchar_t name[kClassNameChars] = {};
  GetClassNameW(window, name, kClassNameChars);
  return lstrcmpW(name, className) == 0;
}

// The first of the program's top-level windows, or of their children (at
// any depth), that `matches` takes; null for none.
template <class Matches>
HWND FindInProgramWindows(const RunningProgram& program, Matches matches) {
  struct Search {
    DWORD process;
    Matches* matches;
    HWND found;
  } search{GetProcessId(program.Process()), &matches, nullptr};
  EnumWindows(
      [](HWND window, LPARAM context) -> BOOL {
        auto* s = reinterpret_cast<Search*>(context);
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process != s->process) return TRUE;
        s->found = (*s->matches)(window) ? window : FindChild(window, *s->matches);
        return s->found ? FALSE : TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace

HWND FindControl(HWND window, int id) {
  return FindChild(window, [id](HWND child) { return GetDlgCtrlID(child) == id; });
}

HWND FindDescendant(HWND window, const wchar_t* className) {
  return FindChild(window, [className](HWND child) {
    wchar_t name[64] = {};
    GetClassNameW(child, name, 64);
    return lstrcmpiW(name, className) == 0;
  });
}

HWND FindDescendantWhere(HWND window, const std::function<bool(HWND)>& wanted) { return FindChild(window, wanted); }

HWND FindProgramWindow(const RunningProgram& program, const wchar_t* className) {
  if (HWND child = program.FindChild(className)) return child;
  return FindInProgramWindows(program, [className](HWND window) {
    wchar_t name[kClassNameChars] = {};
    GetClassNameW(window, name, kClassNameChars);
    return lstrcmpiW(name, className) == 0;
  });
}

HWND FindProgramWindowWhere(const RunningProgram& program, const std::function<bool(HWND)>& wanted) {
  return FindInProgramWindows(program, [&wanted](HWND window) { return wanted(window); });
}

HWND FindShownProgramWindow(const RunningProgram& program, const std::function<bool(HWND)>& wanted) {
  return FindInProgramWindows(program, [&wanted](HWND window) { return IsWindowVisible(window) && wanted(window); });
}

HWND FindShownProgramWindow(const RunningProgram& program, const wchar_t* className) {
  return FindShownProgramWindow(program, [className](HWND window) { return IsOfClass(window, className); });
}

HWND FindShownProgramWindowTitled(const RunningProgram& program, const std::wstring& prefix) {
  return FindShownProgramWindow(program, [&prefix](HWND window) {
    wchar_t text[kShownTitleChars] = {};
    GetWindowTextW(window, text, kShownTitleChars);
    return std::wstring(text).rfind(prefix, 0) == 0;
  });
}

HWND FindShownDescendant(HWND window, const wchar_t* className) {
  return FindChild(window, [className](HWND child) { return IsWindowVisible(child) && IsOfClass(child, className); });
}

SheetOpen::SheetOpen(RunningProgram& program) : program_(program), allowed_(program.BoxesAllowed()) {
  program_.AllowBoxes(true);
}

SheetOpen::~SheetOpen() { program_.AllowBoxes(allowed_); }

HWND FindPropertiesSheet(const RunningProgram& program) {
  struct Look {
    DWORD process;
    HWND found;
  } look{GetProcessId(program.Process()), nullptr};
  EnumWindows(
      [](HWND window, LPARAM param) -> BOOL {
        auto* l = reinterpret_cast<Look*>(param);
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        wchar_t cls[16] = {}, title[64] = {};
        GetClassNameW(window, cls, 16);
        GetWindowTextW(window, title, 64);
        if (process == l->process && IsWindowVisible(window) && wcscmp(cls, L"#32770") == 0 &&
            wcsstr(title, L"Properties")) {
          l->found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&look));
  return look.found;
}

std::wstring ComboItem(HWND combo, int item) {
  const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, item, 0);
  if (length <= 0) return L"";
  std::wstring text(size_t(length) + 1, L'\0');
  SendMessageW(combo, CB_GETLBTEXT, item, reinterpret_cast<LPARAM>(text.data()));
  text.resize(wcsnlen(text.c_str(), text.size()));
  return text;
}

std::vector<std::wstring> ComboItems(HWND combo) {
  std::vector<std::wstring> items;
  const LRESULT count = combo ? SendMessageW(combo, CB_GETCOUNT, 0, 0) : 0;
  for (int i = 0; i < count; ++i) items.push_back(ComboItem(combo, i));
  return items;
}

bool ChooseItem(HWND dialog, int id, const std::wstring& part, std::string* seen) {
  HWND combo = GetDlgItem(dialog, id);
  const std::vector<std::wstring> items = ComboItems(combo);
  for (size_t i = 0; i < items.size(); ++i) {
    *seen += "[" + Narrow(items[i]) + "] ";
    if (items[i].find(part) == std::wstring::npos) continue;
    SendMessageW(combo, CB_SETCURSEL, i, 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    return true;
  }
  return false;
}

namespace {

// Whether the keyboard focus of the combo box's thread is in the combo box
// (or its edit field).
bool HoldsKeyboardFocus(HWND combo) {
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(combo, nullptr), &info) || !info.hwndFocus) return false;
  return info.hwndFocus == combo || IsChild(combo, info.hwndFocus);
}

bool IsDropped(HWND combo) { return SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) != 0; }

}  // namespace

bool ChooseListItemWithKeys(RunningProgram& program, HWND combo, const std::wstring& text) {
  const std::vector<std::wstring> items = ComboItems(combo);
  const auto found = std::find(items.begin(), items.end(), text);
  if (found == items.end()) return false;
  const int index = static_cast<int>(found - items.begin());
  RECT r{};
  GetClientRect(combo, &r);
  // A combo box with an edit field opens by its arrow (a click on the field
  // only puts the caret there), and Home there moves the caret, not the
  // choice: the arrow keys step from the item chosen now.
  const bool editable = (GetWindowLongW(combo, GWL_STYLE) & 3) == CBS_DROPDOWN;
  const POINT at = editable ? POINT{r.right - GetSystemMetrics(SM_CXVSCROLL) / 2, r.bottom / 2}
                            : POINT{r.right / 2, r.bottom / 2};
  program.Click(combo, at);
  // The first pick from a list drops it; a second pick from the same list in
  // the same run finds it keeping the keyboard after the last Enter, and the
  // click leaves it closed. A closed list takes the arrow keys as its choice
  // (the keys come after the click, so a list that drops late takes them too).
  program.WaitUntil([&] { return IsDropped(combo) || HoldsKeyboardFocus(combo); });
  const int from = editable ? std::max(0, static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0))) : 0;
  std::vector<WORD> keys;
  if (!editable) keys.push_back(VK_HOME);
  keys.insert(keys.end(), static_cast<size_t>(std::abs(index - from)), index >= from ? VK_DOWN : VK_UP);
  TapKeys(keys);
  // Enter closes a list that dropped, once it shows the item chosen.
  bool entered = false;
  return program.WaitUntil([&] {
    const bool chosen = SendMessageW(combo, CB_GETCURSEL, 0, 0) == index;
    if (chosen && IsDropped(combo) && !entered) {
      TapKeys({VK_RETURN});
      entered = true;
    }
    return chosen && !IsDropped(combo);
  });
}

HWND WizardPageWith(RunningProgram& program, HWND sheet, int id) {
  HWND page = nullptr;
  program.WaitUntil([&] {
    page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    return page && GetDlgItem(page, id) && IsWindowVisible(sheet);
  });
  return page && GetDlgItem(page, id) ? page : nullptr;
}

bool ButtonChecked(HWND dialog, int id) {
  return SendMessageW(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool ChooseRadioButton(RunningProgram& program, HWND dialog, int id) {
  program.ClickBoxButton(dialog, id);
  return program.WaitUntil([&] { return ButtonChecked(dialog, id); });
}

HWND BoxSaying(RunningProgram& program, const std::wstring& words) {
  HWND box = nullptr;
  program.WaitUntil([&] {
    box = program.OpenBox();
    return box && program.BoxText(box).find(words) != std::wstring::npos;
  });
  return box && program.BoxText(box).find(words) != std::wstring::npos ? box : nullptr;
}

std::string UntickQuestionCheckBox(RunningProgram& program, HWND question, const std::wstring& label) {
  constexpr int kQuestionCheckId = 102;  // the check box of the program's question with a check box
  HWND check = GetDlgItem(question, kQuestionCheckId);
  if (!check) return "the question has no check box";
  if (WindowText(check) != label) return "the check box says " + Narrow(WindowText(check));
  if (SendMessageW(check, BM_GETCHECK, 0, 0) != BST_CHECKED) return "the check box starts unticked";
  program.ClickBoxButton(question, kQuestionCheckId);
  if (!program.WaitUntil([&] { return SendMessageW(check, BM_GETCHECK, 0, 0) == BST_UNCHECKED; }))
    return "the click leaves the check box ticked";
  return "";
}

}  // namespace journey
