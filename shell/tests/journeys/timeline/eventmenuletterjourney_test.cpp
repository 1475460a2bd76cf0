// The event's context menu with its letters, as a user who reaches for the
// keys meets it: a sound file opened from the command line lies on its
// track; the event right-clicked and R pressed opens its Properties sheet
// (each item of the menu has a letter of its own, so R runs Properties and
// not Open in Trimmer or Reverse before it).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "mediapool/mediaprops/eventproperties.h"
#include "timeline/view/layout/trackviewtypes.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/rightclickmenu.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/peers/framepeer.h"

namespace journey {
namespace {

constexpr wchar_t kEventMenuLetterStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr int kEventMenuLetterBodyLeftOfButton = 12;  // a point of the event's body, left of its FX button

TEST(EventMenuLetterJourney, RInTheEventsMenuOpensItsProperties) {
  const std::wstring work = WorkFolder(L"event menu letter");
  const std::wstring tone = work + L"tone.wav";
  ASSERT_EQ(RunHostProgram("sox", {"-n", "-r", "44100", "-b", "16", "-c", "2", UnixPath(tone), "synth", "8", "sine",
                                   "440", "vol", "0.25"},
                           work),
            0u);
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(L"\"" + tone + L"\"")) << program.Failure();

  HWND strip = program.FindChild(kEventMenuLetterStripClass);
  ASSERT_NE(strip, nullptr);
  RECT button{};
  ASSERT_TRUE(program.WaitUntil([&] { return program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &button); }))
      << "the event shows no FX button";
  const POINT body{button.left - kEventMenuLetterBodyLeftOfButton, (button.top + button.bottom) / 2};
  POINT onScreen = body;
  ClientToScreen(strip, &onScreen);
  SetForegroundWindow(program.Frame());
  ASSERT_TRUE(program.WaitUntil([&] { return WindowFromPoint(onScreen) == strip; })) << "a window lies over the event";
  program.Click(strip, body);
  ASSERT_TRUE(OpenRightClickMenu(program, strip, body)) << "on the event";
  TapKeys({'R'});  // P&roperties...
  HWND sheet = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    sheet = FindPropertiesSheet(program);
    HWND before = sheet ? FindControl(sheet, kEventPageLengthBefore) : nullptr;
    return before && !PopupMenuUp();
  })) << "R opened no Properties sheet of the event; " << program.Failure();

  HWND cancel = GetDlgItem(sheet, IDCANCEL);
  ASSERT_NE(cancel, nullptr);
  RECT r{};
  GetClientRect(cancel, &r);
  program.Click(cancel, POINT{r.right / 2, r.bottom / 2});
  program.AllowBoxes(true);  // the sheet, a dialog, is no box that stops this wait
  const bool closed = program.WaitUntil([&] { return !IsWindow(sheet) || !IsWindowVisible(sheet); });
  program.AllowBoxes(false);
  ASSERT_TRUE(closed) << "the sheet stayed after Cancel; " << program.Failure();
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
