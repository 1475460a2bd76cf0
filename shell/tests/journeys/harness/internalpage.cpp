#include "shell/tests/journeys/harness/internalpage.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstddef>
#include <vector>

#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/listviewlines.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"

namespace journey {

// Characters typed as themselves into the window with the keyboard.
void InternalTypeText(const std::wstring& text) {
  std::vector<INPUT> keys;
  for (wchar_t c : text) {
    keys.push_back(CharInput(c, false));
    keys.push_back(CharInput(c, true));
  }
  SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT));
}

// A click in the middle of a control until it has the keyboard (a click a
// busy program did not take is made again).
void InternalFocus(RunningProgram& program, HWND control) {
  RECT r{};
  GetClientRect(control, &r);
  for (int click = 0; click < 3 && program.FocusWindow() != control; ++click) {
    program.Click(control, {r.right / 2, r.bottom / 2});
    program.WaitUntil([&] { return program.FocusWindow() == control; }, 5000);
  }
}

// The edit given the keyboard, then its text deleted.
void InternalClearEdit(RunningProgram& program, HWND edit) {
  InternalFocus(program, edit);
  TapKeys({VK_END});
  TapKeys(std::vector<WORD>(WindowText(edit).size() + 2, VK_BACK));
  program.WaitUntil([&] { return WindowText(edit).empty(); }, 5000);
}

// The sheet opened with Shift held and its last tab, the Internal page,
// shown: the page, or null (the failure reported).
HWND StartOnInternalPage(RunningProgram& program, HWND* sheetOut) {
  if (!program.StartIdle(L"")) return nullptr;
  return OpenInternalPage(program, sheetOut);
}

HWND OpenInternalPage(RunningProgram& program, HWND* sheetOut) {
  constexpr int kFilter = 1087;
  HWND sheet = OpenPreferences(program, true);
  *sheetOut = sheet;
  EXPECT_NE(sheet, nullptr) << "no Preferences sheet; " << program.Failure();
  if (!sheet) return nullptr;
  EXPECT_TRUE(ClickTab(program, sheet, TabCount(sheet) - 1)) << program.Failure();
  HWND page = ShownPageWith(sheet, kFilter);
  EXPECT_NE(page, nullptr) << "the last tab is not the Internal page";
  return page;
}

// The Internal page's row of `name` (the filter holding `filter`) chosen by a
// click: its index once the value edit shows `shown`, else -1.
int InternalChooseRow(RunningProgram& program, HWND page, const std::wstring& filterText, const std::wstring& name,
                      const std::wstring& shown) {
  constexpr int kRows = 1082, kFilter = 1087, kValue = 1088;
  HWND rows = GetDlgItem(page, kRows), filter = GetDlgItem(page, kFilter), value = GetDlgItem(page, kValue);
  InternalClearEdit(program, filter);
  InternalTypeText(filterText);
  if (!program.WaitUntil([&] { return WindowText(filter) == filterText; })) return -1;
  int found = -1;
  program.WaitUntil([&] {
    const int count = static_cast<int>(SendMessageW(rows, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count && found < 0; ++row)
      if (ListViewCellText(program, rows, row, 0) == name) found = row;
    return found >= 0;
  }, 5000);
  if (found < 0) return -1;
  RECT rect{};
  rect.left = LVIR_LABEL;
  if (!program.AskRect(rows, LVM_GETITEMRECT, static_cast<WPARAM>(found), &rect)) return -1;
  for (int click = 0; click < 3 && WindowText(value) != shown; ++click) {
    program.Click(rows, {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
    program.WaitUntil([&] { return WindowText(value) == shown; }, 5000);
  }
  return WindowText(value) == shown ? found : -1;
}

bool InternalTypeRow(RunningProgram& program, HWND page, const std::wstring& filterText, const std::wstring& name,
                     const std::wstring& shown, const std::wstring& typed) {
  constexpr int kFilter = 1087, kValue = 1088;
  if (InternalChooseRow(program, page, filterText, name, shown) < 0) return false;
  HWND value = GetDlgItem(page, kValue);
  InternalClearEdit(program, value);
  InternalTypeText(typed);
  if (!program.WaitUntil([&] { return WindowText(value) == typed; })) return false;
  InternalFocus(program, GetDlgItem(page, kFilter));
  return true;
}

}  // namespace journey
