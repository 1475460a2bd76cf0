// The Video Event FX window closed and opened again in one run of the
// program, several times: the test plug-ins' invert is dropped on the ramp's
// event; each round the event's FX button opens the window on the invert (its
// keyframe strip shown), the strip takes the keyboard, and the tool window's
// close command takes the window away again. Every round the window comes
// back whole, and the project still plays the inverted ramp at the event's
// start.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/journeypackages.h"
#include "shell/tests/journeys/harness/previewshownframe.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/testofxplugins.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kReopenStripClass[] = L"UlvoFerrantInc_TrackView";  // the timeline and the keyframe strip
constexpr wchar_t kReopenClientClass[] = L"Tavro.VFxViewParent";
constexpr wchar_t kReopenLabel[] = L"Video Event FX";
constexpr wchar_t kReopenShowsInvert[] = L"Video Event FX: Invert";
constexpr double kReopenInvertedBelowDb = 15.0;  // the inverted ramp against the plain one
constexpr int kReopenBodyLeftOfButton = 12;     // a point of the event's body, left of its FX button
constexpr int kReopenRounds = 8;
constexpr int kReopenRulerY = 2;  // the keyframe strip's top rows of pixels
constexpr int kReopenFocusAttempts = 5;
constexpr DWORD kReopenFocusWaitMs = 3000;

HWND ReopenWindowOf(const RunningProgram& program) { return FindShownProgramWindowTitled(program, kReopenLabel); }

// The window's keyframe strip, once the window shows the invert whole.
HWND ShownStrip(const RunningProgram& program) {
  HWND window = FindShownProgramWindowTitled(program, kReopenShowsInvert);
  HWND client = window ? FindShownDescendant(window, kReopenClientClass) : nullptr;
  HWND strip = client ? FindWindowExW(client, nullptr, kReopenStripClass, nullptr) : nullptr;
  return strip && IsWindowVisible(strip) ? strip : nullptr;
}

TEST(VideoFxReopenJourney, TheVideoEventFxWindowClosedAndOpenedAgainComesBackEveryTime) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const TestOfxPlugIns plugIns;
  ASSERT_TRUE(plugIns.Holds(L"invert.ofx")) << Narrow(plugIns.Folder());
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(MediaFolder() + L"ramp.png"))) << program.Failure();
  program.PressKeys({VK_HOME});
  CursorFrameWatch plain;
  ASSERT_STEP(plain.Keep(program), program);

  HWND timeline = program.FindChild(kReopenStripClass);
  ASSERT_NE(timeline, nullptr);
  RECT button{0, 0, 0, 0};  // the event's FX button
  ASSERT_TRUE(program.AskRect(timeline, kMsgPaneItemRect, kPaneEventArea, &button)) << "the ramp's event shows no FX button";
  const POINT centre{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
  IDataObject* invert = EffectDrag(L"{Plume:net.tavro.test.invert}", L"Invert", kVideoFxKindEffect);
  ASSERT_NE(invert, nullptr);
  EXPECT_EQ(program.DropData(timeline, POINT{button.left - kReopenBodyLeftOfButton, centre.y}, invert), S_OK)
      << program.Failure();
  invert->Release();
  ASSERT_TRUE(plain.Shows(program, true, kReopenInvertedBelowDb)) << "the invert dropped on the event did not invert the picture";
  POINT onScreen = centre;
  ClientToScreen(timeline, &onScreen);

  for (int round = 0; round < kReopenRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round + 1));
    ASSERT_STEP(program.WaitUntil([&] { return WindowFromPoint(onScreen) == timeline; }), program)
        << "a window still lies over the event's FX button";
    SetForegroundWindow(program.Frame());
    program.Click(timeline, centre);
    ASSERT_STEP(program.WaitUntil([&] { return ShownStrip(program) != nullptr; }), program)
        << "the event's FX button did not open the window on its invert";
    // The strip given the keyboard by a click on its ruler, as before an edit
    // there (again while the window just shown keeps the keyboard); the close
    // waits for it, so that the click lands in the strip and not beneath.
    HWND strip = ShownStrip(program);
    RECT r{};
    GetClientRect(strip, &r);
    bool focused = false;
    for (int attempt = 0; attempt < kReopenFocusAttempts && !focused; ++attempt) {
      program.Click(strip, POINT{r.right * 3 / 4, kReopenRulerY});
      focused = program.WaitUntil([&] { return program.FocusWindow() == strip; }, kReopenFocusWaitMs);
    }
    ASSERT_STEP(focused, program) << "the keyframe strip never took the keyboard";
    HWND tool = GetAncestor(ReopenWindowOf(program), GA_ROOT);
    ASSERT_NE(tool, program.Frame()) << "the window opened docked in the main window";
    // The close box of the tool window's caption.
    PostMessageW(tool, WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_STEP(program.WaitUntil([&] { return ReopenWindowOf(program) == nullptr && !IsWindow(tool); }), program)
        << "the tool window's close left the window open";
  }
  EXPECT_TRUE(plain.Shows(program, true, kReopenInvertedBelowDb)) << "the event's invert no longer plays";

  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
