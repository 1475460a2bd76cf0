/*
 * Works the Undo and Redo drop-down lists by finding the toolbar button among the frame's child
 * windows, clicking its arrow and reading the list box by message. Opening the list leaves boxes
 * allowed, and closing it forbids them again, so each list that opens must be paired with
 * CloseUndoHistoryList.
 */
#include "shell/tests/journeys/harness/undohistory.h"

#include <commctrl.h>

#include "kernel/vocabulary/commandids.h"
#include "shell/frame/undohistorylist.h"
#include "shell/tests/journeys/harness/clickedmenu.h"

namespace journey {
namespace {

// How long one click of the arrow waits for its list before it clicks again.
constexpr DWORD kHistoryListOpensMs = 3000;

struct BarSearch {
  UINT command;
  HWND found;
};

BOOL CALLBACK FindBarWith(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<BarSearch*>(lParam);
  wchar_t cls[64] = {};
  GetClassNameW(window, cls, 64);
  // The class is tested first because toolbar messages lie in the range each window class numbers
  // for itself; another control could take this one for something else. A toolbar without the
  // command answers -1.
  if (lstrcmpW(cls, TOOLBARCLASSNAMEW) != 0 || SendMessageW(window, TB_COMMANDTOINDEX, search->command, 0) < 0)
    return TRUE;
  search->found = window;
  return FALSE;
}

std::wstring ListLine(HWND list, int line) {
  const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, line, 0);
  if (length <= 0) return L"";
  // One character more than the length, because LB_GETTEXT writes a terminating null; the resize
  // below drops it again and turns an error (-1) into an empty string.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const LRESULT got = SendMessageW(list, LB_GETTEXT, line, reinterpret_cast<LPARAM>(text.data()));
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return text;
}

}  // namespace

HWND ToolbarWithButton(RunningProgram& program, UINT command) {
  BarSearch search{command, nullptr};
  // The walk covers nested children as well and stops at the first toolbar that has the button;
  // `found` stays null otherwise.
  EnumChildWindows(program.Frame(), &FindBarWith, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND OpenUndoHistoryList(RunningProgram& program, UINT command) {
  HWND toolbar = ToolbarWithButton(program, command);
  RECT r{};
  // A button with an empty rectangle is refused, as there would be no arrow to click.
  if (!toolbar || !program.AskRect(toolbar, TB_GETRECT, command, &r) || r.right <= r.left) return nullptr;
  // Boxes are allowed before the click because the list itself comes up inside one.
  program.AllowBoxes(true);
  HWND list = nullptr;
  // The outer wait repeats the click whenever the inner wait ends without a list, so a click that
  // the program missed does not fail the journey.
  program.WaitUntil([&] {
    program.Click(toolbar, DropDownArrow(r));
    return program.WaitUntil([&] {
      HWND box = program.OpenBox();
      return box && (list = GetDlgItem(box, kUndoHistoryListId)) != nullptr;
    }, kHistoryListOpensMs);
  });
  // Only a failed opening takes the permission back here; with a list open it has to last until
  // the close.
  if (!list) program.AllowBoxes(false);
  return list;
}

std::vector<std::wstring> UndoHistoryLines(HWND list) {
  std::vector<std::wstring> lines;
  const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (int i = 0; i < count; ++i) lines.push_back(ListLine(list, i));
  return lines;
}

std::wstring UndoHistoryCount(HWND list) {
  wchar_t text[128] = {};
  GetWindowTextW(GetDlgItem(GetParent(list), kUndoHistoryTextId), text, 128);
  return text;
}

void CloseUndoHistoryList(RunningProgram& program, HWND list) {
  // The parent is fetched while the list still exists; it is the box that takes the cancel and
  // whose end is waited for.
  HWND box = GetParent(list);
  PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
  // Boxes are forbidden only after the window is gone, so the closing list is not met as an
  // unexpected box.
  program.WaitUntil([&] { return !IsWindow(box); });
  program.AllowBoxes(false);
}

std::wstring NewestUndoStep(RunningProgram& program) {
  HWND list = OpenUndoHistoryList(program, CMD_EDIT_UNDO);
  if (!list) return L"";
  const std::wstring text = ListLine(list, 0);
  CloseUndoHistoryList(program, list);
  return text;
}

}  // namespace journey
