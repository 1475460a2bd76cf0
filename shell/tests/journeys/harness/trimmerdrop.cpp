#include "shell/tests/journeys/harness/trimmerdrop.h"

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

constexpr WPARAM kViewTrimmerCommand = 32220;  // View > Trimmer
constexpr wchar_t kTrimmerStripClass[] = L"UlvoFerrantInc_TrackView";

}  // namespace

HWND ShowTrimmerWithFile(RunningProgram& program, const std::wstring& file) {
  HWND pane = program.FindChild(kTrimmerPaneClass);
  if (!pane || !IsWindowVisible(pane)) {
    PostMessageW(program.Frame(), WM_COMMAND, kViewTrimmerCommand, 0);
    if (!program.WaitUntil([&] {
          return (pane = program.FindChild(kTrimmerPaneClass)) != nullptr && IsWindowVisible(pane);
        }))
      return nullptr;
  }
  RECT area{};
  GetClientRect(pane, &area);
  if (program.DropFiles(pane, {area.right / 2, area.bottom / 2}, {file}) != S_OK) return nullptr;
  HWND history = GetDlgItem(pane, kTrimmerHistoryCombo);
  HWND strip = FindWindowExW(pane, nullptr, kTrimmerStripClass, nullptr);
  if (!strip || !program.WaitUntil([&] { return SendMessageW(history, CB_GETCURSEL, 0, 0) > 0; })) return nullptr;
  return strip;
}

}  // namespace journey
