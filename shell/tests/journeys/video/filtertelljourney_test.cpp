// A transform filter that faults when the Video Event FX window tells it the
// event's length: the tests' dimmer filter (its COM server registered in the
// prefix and listed among the program's transform filters, made to start at
// a strength that writes through a null pointer whenever it is told
// something, and renders black) is dropped on the ramp's event, and the
// event's FX button opens the window on it. The event dragged along the
// timeline makes the window tell the filter its length: the program lives
// on, the render log names the filter once, Edit > Undo brings the event
// back (the window tells the filter again, which is called no more), the
// window still shows the filter and the Video Preview still draws the event
// through it (black); the program ends well.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "plumeengine/plumepluginmanager.h"
#include "plumeengine/tests/testtransform/testtransform.h"
#include "plumeengine/videopluginlist.h"
#include "preview/previewwindow/previewpicture.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/journeydimmer.h"
#include "shell/tests/journeys/harness/journeypackages.h"
#include "shell/tests/journeys/harness/previewshownframe.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/preview/previewpictureseen.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kFilterTellStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kFilterTellWindowTitle[] = L"Video Event FX: Test Dimmer";
constexpr wchar_t kFilterTellWindowLabel[] = L"Video Event FX";
constexpr double kFilterTellBlackAboveDb = 40.0;   // the dimmed event against black
constexpr double kFilterTellPlainBelowDb = 20.0;   // the plain ramp against black
constexpr UINT kFilterTellClickGapMs = 100;
constexpr int kFilterTellAside = 40;               // pixels between the event's point and the moved window
constexpr int kFilterTellBodyLeftOfButton = 12;    // a point of the event's body, left of its FX button
constexpr int kFilterTellDragPixels = 80;          // how far the event is dragged along the timeline


bool FilterTellNoFrame(RunningProgram& program) {
  PreviewPictureHeader head{};
  std::vector<uint32_t> shown, engine;
  return SplitPreviewPicture(program.AskPreviewPicture(), &head, &shown, &engine) && head.engineResult != S_OK;
}

double FilterTellAgainstBlack(const PictureCells& cells) { return CellsPsnr(cells, PictureCells(cells.size(), 0.0)); }

// The program's video FX window (floating or docked), or null.
HWND FilterTellWindowOf(const RunningProgram& program) {
  return FindShownProgramWindowTitled(program, kFilterTellWindowLabel);
}

std::wstring FilterTellWindowTitle(const RunningProgram& program) {
  HWND w = FilterTellWindowOf(program);
  wchar_t text[200] = {};
  if (w) GetWindowTextW(w, text, 200);
  return text;
}

TEST(FilterTellJourney, AFilterThatFaultsWhenToldItsLengthLeavesTheProgramRunningAndIsNamedInTheRenderLog) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const int32_t faulting = kTestTransformFaultsWhenTold;
  const JourneyDimmer dimmer(&faulting);
  ASSERT_NE(dimmer.Server(), nullptr) << "no " << Narrow(kTestTransformDll) << " beside the plug-in host's tests";
  ASSERT_TRUE(dimmer.Registered());
  wchar_t logPath[MAX_PATH] = {};
  {
    HRESULT hr = E_FAIL;
    CPlumePlugInManager paths(&hr);
    ASSERT_EQ(paths.GetRenderLogPath(logPath, MAX_PATH), S_OK);
  }
  DeleteFileW(logPath);

  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(MediaFolder() + L"ramp.png"))) << program.Failure();
  program.PressKeys({VK_HOME});
  PictureCells plain;
  ASSERT_STEP(program.WaitUntil([&] {
    return !(plain = CursorFrameCells(program.AskPreviewPicture())).empty();
  }), program);
  ASSERT_LT(FilterTellAgainstBlack(plain), kFilterTellPlainBelowDb) << "the ramp shows as black";

  HWND strip = program.FindChild(kFilterTellStripClass);
  ASSERT_NE(strip, nullptr);
  RECT button{0, 0, 0, 0};  // the event's FX button
  ASSERT_TRUE(program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &button)) << "the ramp's event shows no FX button";
  const POINT centre{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
  const POINT body{button.left - kFilterTellBodyLeftOfButton, centre.y};

  IDataObject* filter = EffectDrag(kJourneyDimmerId, kJourneyDimmerName, kVideoFxKindEffect);
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(program.DropData(strip, body, filter), S_OK) << program.Failure();
  filter->Release();
  auto black = [&] {
    const PictureCells now = CursorFrameCells(program.AskPreviewPicture());
    return !now.empty() && FilterTellAgainstBlack(now) > kFilterTellBlackAboveDb;
  };
  ASSERT_STEP(program.WaitUntil(black), program) << "the dimmer dropped on the event did not draw it black";

  // The event's FX button opens the window on the dimmer.
  SetForegroundWindow(program.Frame());
  program.Click(strip, centre);
  ASSERT_STEP(program.WaitUntil([&] { return FilterTellWindowTitle(program) == kFilterTellWindowTitle; }), program)
      << "the event's FX button opened no window on its dimmer; the title: "
      << testing::PrintToString(FilterTellWindowTitle(program));
  POINT bodyOnScreen = body;
  ClientToScreen(strip, &bodyOnScreen);
  HWND floating = GetAncestor(FilterTellWindowOf(program), GA_ROOT);
  if (floating && floating != program.Frame())
    SetWindowPos(floating, nullptr, bodyOnScreen.x + kFilterTellAside + kFilterTellDragPixels, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_STEP(program.WaitUntil([&] { return WindowFromPoint(bodyOnScreen) == strip; }), program)
      << "another window lies over the event";

  // The event dragged along: the window tells the dimmer the event's length,
  // and the dimmer faults there.
  Sleep(GetDoubleClickTime() + kFilterTellClickGapMs);  // a drag, not a double click
  program.Drag(strip, body, POINT{body.x + kFilterTellDragPixels, body.y});
  ASSERT_STEP(program.WaitUntil([&] { return FilterTellNoFrame(program); }), program)
      << "the dragged event still lies under the cursor";
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EDIT_UNDO, 0), 0);
  ASSERT_STEP(program.WaitUntil(black), program) << "Undo did not bring the dimmed event back";
  // Undo makes the track's events again: the window shows the event's chain
  // once it has found the event anew.
  EXPECT_TRUE(program.WaitUntil([&] { return FilterTellWindowTitle(program) == kFilterTellWindowTitle; }))
      << "the window let go of the dimmer: " << testing::PrintToString(FilterTellWindowTitle(program));

  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  const std::string log = JourneyDimmerLogText(logPath);
  EXPECT_EQ(JourneyDimmerLogCount(log, "\"Test Dimmer\" failed in SetTimeContext"), 1u)
      << "the render log names the dimmer once: " << log;
  EXPECT_NE(log.find("an access violation"), std::string::npos) << log;
}

}  // namespace
}  // namespace journey
