/*
 * Finds the program's dialogs and fills in the system's file open dialog from another process. One
 * way types through the input queue, which needs the dialog in front; the other sets the name box
 * by message and presses OK. Both reach the field through FileNameBox. The dialog searches either
 * test the one box the program reports or walk the top-level windows with a shared callback.
 * ShowsPath and ShownPathOf match a possibly shortened path field to a full path.
 */
#include "shell/tests/journeys/harness/opendialog.h"

#include "kernel/vocabulary/commandids.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"

namespace journey {

namespace {

// The file name box of the system's open dialog.
constexpr int kFileNameCombo = 0x47C, kFileNameEdit = 0x480;

}  // namespace

HWND FileNameBox(HWND dialog) {
  HWND name = GetDlgItem(dialog, kFileNameCombo);
  return name ? name : GetDlgItem(dialog, kFileNameEdit);
}

::testing::AssertionResult TypeIntoOpenDialog(RunningProgram& program, HWND dialog, const std::wstring& path,
                                              bool closes) {
  HWND name = FileNameBox(dialog);
  if (!name) return ::testing::AssertionFailure() << "no file name box in " << Narrow(program.BoxText(dialog));
  // Typed keys go to whichever window is in front, so nothing is typed until the dialog is.
  SetForegroundWindow(dialog);
  if (!program.WaitUntil([&] { return GetForegroundWindow() == dialog; }))
    return ::testing::AssertionFailure() << "the open dialog does not come to the front";
  // A click in the box puts the caret there; what it holds is selected (End,
  // then Shift+Home) and typed over. Again (a bounded number of times) while
  // the dialog was still settling and the keys went elsewhere.
  HWND edit = FindWindowExW(name, nullptr, L"Edit", nullptr);
  // Only direct children are searched, so a name box that is itself the edit, or nests it deeper,
  // is clicked as a whole.
  if (!edit) edit = name;
  constexpr int kTries = 3;
  constexpr DWORD kTypedMs = 5000;
  bool typed = false;
  for (int i = 0; i < kTries && !typed; ++i) {
    RECT r{};
    GetClientRect(edit, &r);
    program.Click(edit, POINT{r.right / 2, r.bottom / 2});
    TypeOverField(path);
    typed = program.WaitUntil([&] { return WindowText(name) == path; }, kTypedMs);
  }
  if (!typed)
    return ::testing::AssertionFailure() << "the name box holds \"" << Narrow(WindowText(name)) << "\", not the typed path";
  // Enter comes only after the box holds exactly the path, so a half-typed name is never
  // submitted.
  TapKeys({VK_RETURN});
  if (closes && !program.WaitUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }))
    return ::testing::AssertionFailure() << "the open dialog stays after Enter: " << Narrow(program.BoxText(dialog));
  return ::testing::AssertionSuccess();
}

bool ShowsPath(const std::wstring& shown, const std::wstring& path) {
  if (shown == path) return true;
  const size_t cut = shown.find(L"...");
  if (cut == std::wstring::npos || shown.find(L"...", cut + 3) != std::wstring::npos) return false;
  const std::wstring before = shown.substr(0, cut), after = shown.substr(cut + 3);
  // The strict less-than means something was really cut and keeps the two ends from overlapping in
  // the path. For D:\media\clip.avi (17 characters), D:\...clip.avi leaves 3 + 8 = 11 and both
  // ends match.
  return before.size() + after.size() < path.size() && path.compare(0, before.size(), before) == 0 &&
         path.compare(path.size() - after.size(), after.size(), after) == 0;
}

std::wstring ShownPathOf(HWND field, const std::vector<std::wstring>& candidates) {
  const std::wstring shown = WindowText(field);
  // The first match wins, so order matters where a shortened text fits several: D:\...\clip.avi
  // fits both D:\a\clip.avi and D:\b\clip.avi.
  for (const std::wstring& path : candidates)
    if (ShowsPath(shown, path)) return path;
  return L"";
}

// Looks only at the box OpenBox returns; another dialog holding the control is not found.
HWND DialogWith(const RunningProgram& program, int control) {
  HWND box = program.OpenBox();
  return box && GetDlgItem(box, control) ? box : nullptr;
}

namespace {

struct OwnDialogSearch {
  DWORD process;
  HWND except;
  HWND found;
  const RunningProgram* program = nullptr;  // with `words`: only a dialog whose text holds them
  const std::wstring* words = nullptr;
};

BOOL CALLBACK FindOwnDialog(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<OwnDialogSearch*>(lParam);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  wchar_t cls[16] = {};
  GetClassNameW(window, cls, 16);
  if (process == search->process && window != search->except && lstrcmpW(cls, L"#32770") == 0 &&
      IsWindowVisible(window) &&
      (!search->words || search->program->BoxText(window).find(*search->words) != std::wstring::npos)) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

HWND DialogBesides(const RunningProgram& program, HWND except) {
  OwnDialogSearch search{GetProcessId(program.Process()), except, nullptr};
  EnumWindows(&FindOwnDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND DialogSaying(const RunningProgram& program, const std::wstring& words) {
  OwnDialogSearch search{GetProcessId(program.Process()), nullptr, nullptr, &program, &words};
  EnumWindows(&FindOwnDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

namespace {

// The path with each run of separators after its first character made one:
// the system's file dialog takes "Z:\\work\\x" for a name, not a folder.
std::wstring OneSeparatorEach(const std::wstring& path) {
  std::wstring one;
  // Indexes 0 and 1 are kept as they are, so the two separators that begin a network path survive;
  // from index 2 on, a separator after a kept one is dropped.
  for (size_t i = 0; i < path.size(); ++i)
    if (!(i > 1 && path[i] == L'\\' && one.back() == L'\\')) one += path[i];
  return one;
}

}  // namespace

::testing::AssertionResult ChooseInOpenDialog(RunningProgram& program, HWND dialog, const std::wstring& typed) {
  const std::wstring path = OneSeparatorEach(typed);
  constexpr int kAttempts = 10;
  constexpr DWORD kAttemptMs = 3000;
  const auto gone = [&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); };
  for (int attempt = 0; attempt < kAttempts && !gone(); ++attempt) {
    HWND name = FileNameBox(dialog);
    // The dialog can close between the loop's test and the lookup; that is success, not a missing
    // box.
    if (!name && gone()) break;
    if (!name) return ::testing::AssertionFailure() << "no file name box in " << Narrow(program.BoxText(dialog));
    // The system carries WM_SETTEXT's string across processes, so a local pointer works here.
    SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    program.ClickBoxButton(dialog, IDOK);
    program.WaitUntil(gone, kAttemptMs);
  }
  if (!gone()) return ::testing::AssertionFailure() << "the open dialog stays: " << Narrow(program.BoxText(dialog));
  return ::testing::AssertionSuccess();
}

void OpenThroughTheFileMenu(RunningProgram& program, const std::wstring& path) {
  // Posted rather than sent: a sent command would hold this thread until its handler returned, and
  // the dialog could not be answered from here.
  PostMessageW(program.Frame(), WM_COMMAND, CMD_FILE_OPEN, 0);
  HWND dialog = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    dialog = program.OpenBox();
    return dialog && WindowText(dialog) == L"Open Project" && FileNameBox(dialog);
  })) << program.Failure() << " open: " << (dialog ? Narrow(WindowText(dialog)) : "none");
  SendMessageW(FileNameBox(dialog), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
  // Returns without waiting for the dialog to close or the project to load.
  program.ClickBoxButton(dialog, IDOK);
}

}  // namespace journey
