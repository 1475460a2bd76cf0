/*
 * Finds tooltips by walking the desktop's top-level tooltip windows and keeping the visible ones
 * of the program's process, then reads their text by message. The header searches build on this:
 * they rest the pointer at one grid point after another and compare what shows.
 */
#include "shell/tests/journeys/harness/tooltips.h"

#include <commctrl.h>

#include <iterator>
#include <vector>

namespace journey {

namespace {
constexpr int kToolTipTextMax = 256;
constexpr DWORD kToolTipAnswerMs = 2000;
}  // namespace

HWND ShownToolTip(RunningProgram& program) {
  const DWORD process = GetProcessId(program.Process());
  // Each call resumes after the window found last, and tooltips of other processes turn up too,
  // hence the process check.
  for (HWND w = FindWindowExW(nullptr, nullptr, TOOLTIPS_CLASSW, nullptr); w;
       w = FindWindowExW(nullptr, w, TOOLTIPS_CLASSW, nullptr)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner == process && IsWindowVisible(w)) return w;
  }
  return nullptr;
}

std::wstring ToolTipText(HWND tip) {
  wchar_t text[kToolTipTextMax] = {};
  DWORD_PTR copied = 0;
  // The text is asked for with a time limit, so a program that stopped answering cannot hang the
  // journey; the zeroed buffer then reads as empty.
  SendMessageTimeoutW(tip, WM_GETTEXT, kToolTipTextMax, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                      kToolTipAnswerMs, &copied);
  return text;
}

std::wstring ShownToolTipText(RunningProgram& program) {
  const DWORD process = GetProcessId(program.Process());
  for (HWND w = FindWindowExW(nullptr, nullptr, TOOLTIPS_CLASSW, nullptr); w;
       w = FindWindowExW(nullptr, w, TOOLTIPS_CLASSW, nullptr)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner != process || !IsWindowVisible(w)) continue;
    const std::wstring text = ToolTipText(w);
    // A visible tooltip without text is passed over and the walk goes on, whereas ShownToolTip
    // settles for the first visible one.
    if (!text.empty()) return text;
  }
  return L"";
}

std::wstring RestAndReadToolTip(RunningProgram& program, HWND window, POINT at, DWORD restMs, RECT* shownAt) {
  program.MoveMouse(window, at);
  WaitForInputIdle(program.Process(), kInputStepMs);
  HWND tip = nullptr;
  // The condition also stores the window in `tip`, so the text is read from the very tooltip that
  // ended the wait.
  if (!program.WaitUntil([&] { return (tip = ShownToolTip(program)) != nullptr; }, restMs)) return L"";
  if (shownAt) GetWindowRect(tip, shownAt);
  return ToolTipText(tip);
}

namespace {

// Where a header's parts are looked for: columns of the default list and
// rows down to below the first header.
constexpr int kHeaderTipColumns[] = {60, 100, 140, 180};
constexpr int kHeaderTipReach = 180;
constexpr int kHeaderTipStepY = 2;
constexpr DWORD kHeaderTipGlanceMs = 20;

}  // namespace

bool FindFirstHeaderTip(RunningProgram& program, HWND strip, const wchar_t* tip, POINT* at) {
  return FindFirstHeaderTipIn(program, strip, tip,
                              std::vector<int>(std::begin(kHeaderTipColumns), std::end(kHeaderTipColumns)),
                              kHeaderTipGlanceMs, at);
}

bool FindFirstHeaderTipIn(RunningProgram& program, HWND strip, const wchar_t* tip, const std::vector<int>& columns,
                          DWORD restMs, POINT* at) {
  // Rows are the outer loop, so the topmost match wins, and the text must match whole. Rows 2 to
  // 178 in steps of 2 make 89; with four columns that is 356 points, about 7 seconds of resting at
  // 20 ms each when nothing matches.
  for (int y = kHeaderTipStepY; y < kHeaderTipReach; y += kHeaderTipStepY)
    for (int x : columns)
      if (RestAndReadToolTip(program, strip, POINT{x, y}, restMs) == tip) {
        *at = POINT{x, y};
        return true;
      }
  return false;
}

}  // namespace journey
