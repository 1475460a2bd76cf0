/*
 * Takes a prerender through its windows in order: the keys until the format dialog appears, its
 * OK, then the progress window until it can be closed. The fatal assertions leave the function at
 * the first step that fails, so later steps can rely on the windows found before.
 */
#include "shell/tests/journeys/harness/prerenderkeys.h"

#include <gtest/gtest.h>

#include <windows.h>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

constexpr wchar_t kPrerenderDialogTitle[] = L"Prerender Video";
constexpr DWORD kPrerenderDialogWaitMs = 6000;
constexpr DWORD kPrerenderRenderTimeoutMs = 120000;
constexpr int kPrerenderKeyTries = 3;

}  // namespace

void PrerenderWholeProjectByKey(RunningProgram& program, const std::function<std::string(HWND)>& arrange) {
  program.AllowBoxes(true);
  HWND dialog = nullptr;
  for (int tries = 0; tries < kPrerenderKeyTries && !dialog; ++tries) {
    program.PressKeys({VK_SHIFT, 'M'});
    // The wait ends as soon as the dialog is found; only a wait that runs out leads to another key
    // press.
    program.WaitUntil([&] { return (dialog = program.FindOwnWindow(kPrerenderDialogTitle)) != nullptr; },
                      kPrerenderDialogWaitMs);
  }
  ASSERT_NE(dialog, nullptr) << "Shift+M opened no prerender dialog";
  if (arrange) ASSERT_EQ(arrange(dialog), "") << program.Failure();
  program.ClickBoxButton(dialog, IDOK);
  ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(dialog); })) << program.Failure();
  HWND progress = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    // The window and its IDCANCEL button may be there before the render ends, so the caption is
    // what tells the end.
    progress = program.OpenBox();
    return progress && GetDlgItem(progress, IDCANCEL) && WindowText(GetDlgItem(progress, IDCANCEL)) == L"Close";
  }, kPrerenderRenderTimeoutMs)) << "no render ended; " << program.Failure();
  ASSERT_TRUE(program.WaitUntil([&] {
    // Clicked again at each poll while the window stands, so one click that does nothing is not
    // the last.
    if (IsWindow(progress)) program.ClickBoxButton(progress, IDCANCEL);
    return !IsWindow(progress);
  })) << program.Failure();
  program.AllowBoxes(false);
}

}  // namespace journey
