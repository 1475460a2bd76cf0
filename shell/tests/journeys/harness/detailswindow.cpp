/*
 * Works the program from outside, through window messages, the clipboard, typed keys and the saved
 * file's time stamp. The window helpers look a window up by its class and return null when it, or
 * the state they wait for, does not come. The save loop compares write times from before and after
 * Ctrl+S to tell a new save from the one before it.
 */
#include "shell/tests/journeys/harness/detailswindow.h"

#include <sstream>

#include "kernel/vocabulary/commandids.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"

namespace journey {
namespace {

constexpr wchar_t kDetailsWindowClass[] = L"Tavro.Class.EditDetails";
constexpr wchar_t kDetailsGridClass[] = L"Tavro.Class.DetailsGrid";
constexpr wchar_t kDetailsTrackViewClass[] = L"UlvoFerrantInc_TrackView";
constexpr int kTimelineClickAboveBottom = 8;
constexpr DWORD kSaveTryMs = 5000;
// Slept between reading the old write time and typing Ctrl+S, so that the new save's stamp differs
// from the old one.
constexpr DWORD kLaterWriteTimeMs = 20;

}  // namespace

HWND OpenDetailsGrid(RunningProgram& program) {
  PostMessageW(program.Frame(), WM_COMMAND, CMD_VIEW_EDIT_DETAILS, 0);
  HWND grid = nullptr;
  // The command is only posted, so the window and its grid may not exist yet; both are looked up
  // afresh at each poll.
  const bool shown = program.WaitUntil([&] {
    HWND details = FindProgramWindow(program, kDetailsWindowClass);
    grid = details ? FindDescendant(details, kDetailsGridClass) : nullptr;
    return grid && IsWindowVisible(grid);
  });
  return shown ? grid : nullptr;
}

std::vector<std::wstring> CopiedDetailsLines(HWND grid) {
  std::vector<std::wstring> lines;
  if (!OpenClipboard(nullptr)) return lines;
  EmptyClipboard();  // nothing of an earlier copy is read
  CloseClipboard();
  SendMessageW(grid, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
  SendMessageW(grid, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
  SendMessageW(grid, WM_COPY, 0, 0);
  if (!OpenClipboard(nullptr)) return lines;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* text = static_cast<const wchar_t*>(GlobalLock(data))) {
      std::wstringstream in(text);
      for (std::wstring line; std::getline(in, line);) {
        // Rows are split at the line feed, so one that ended in CR LF still holds its CR here;
        // left in, it would make a blank row look filled.
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
      }
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return lines;
}

HWND FocusTimeline(RunningProgram& program) {
  HWND view = FindProgramWindow(program, kDetailsTrackViewClass);
  if (!view) return nullptr;
  RECT area{};
  GetClientRect(view, &area);
  program.Click(view, {area.right / 2, area.bottom - kTimelineClickAboveBottom});
  return program.WaitUntil([&] { return program.FocusWindow() == view; }) ? view : nullptr;
}

ULONGLONG FileWriteTime(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

bool SaveUntilHolds(RunningProgram& program, const std::wstring& path, bool here, const std::function<bool()>& holds,
                    std::wstring* box) {
  for (int i = 0; i < static_cast<int>(kStepTimeoutMs / kSaveTryMs); ++i) {
    if (HWND open = program.OpenBox()) {
      if (box) *box = program.BoxText(open);
      return false;
    }
    const ULONGLONG before = FileWriteTime(path);
    Sleep(kLaterWriteTimeMs);
    // Where this try's notices begin, so that an Idle status heard before it does not pass for the
    // end of this save.
    const size_t from = program.Notices().size();
    if (here)
      program.PressKeysHere({VK_CONTROL, 'S'});
    else
      program.PressKeys({VK_CONTROL, 'S'});
    const bool written = program.WaitUntil(
        [&] { return FileWriteTime(path) != before && program.HeardStatus(L"Idle", from) && !program.OpenBox(); },
        kSaveTryMs);
    if (written && holds()) return true;
    // A timeout leads to another try, as does a written file that holds() turns down; a wait that
    // failed in another way ends the loop.
    if (!written && program.Failure().rfind("timed out", 0) != 0) return false;
  }
  return false;
}

}  // namespace journey
