// The Video Event FX window while its event is deleted and the deletion
// undone: the test plug-ins' invert is dropped on the ramp's event and the
// event's FX button opens the window on it (moved aside); the event clicked and deleted
// with the Delete key, the window names no effect any more (it shows no chain) and the
// Video Preview no frame of the event; Edit > Undo brings the event back,
// the window shows its invert again and the Video Preview the inverted ramp;
// File > Close takes the window away with the project.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "preview/previewwindow/previewpicture.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/journeypackages.h"
#include "shell/tests/journeys/harness/previewshownframe.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/testofxplugins.h"
#include "shell/tests/journeys/preview/previewpictureseen.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kVideoFxOwnerStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kVideoFxOwnerLabel[] = L"Video Event FX";
constexpr wchar_t kVideoFxOwnerShowsInvert[] = L"Video Event FX: Invert";
constexpr double kVideoFxOwnerInvertedBelowDb = 15.0;  // the inverted ramp against the plain one
constexpr double kVideoFxOwnerSameAboveDb = 40.0;      // the same picture, as the engine draws it again
constexpr UINT kVideoFxOwnerClickGapMs = 100;
constexpr int kVideoFxOwnerAside = 40;               // pixels between the event's point and the moved window
constexpr int kVideoFxOwnerBodyLeftOfButton = 12;      // a point of the event's body, left of its FX button


// The program's video FX window (floating or docked), or null.
HWND VideoFxWindowOf(const RunningProgram& program) {
  return FindShownProgramWindowTitled(program, kVideoFxOwnerLabel);
}

std::wstring VideoFxWindowTitle(const RunningProgram& program) {
  HWND w = VideoFxWindowOf(program);
  wchar_t text[200] = {};
  if (w) GetWindowTextW(w, text, 200);
  return text;
}

TEST(VideoFxOwnerJourney, TheVideoEventFxWindowLetsGoOfADeletedEventAndShowsItAgainAfterUndo) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const TestOfxPlugIns plugIns;
  ASSERT_TRUE(plugIns.Holds(L"invert.ofx")) << Narrow(plugIns.Folder());
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(MediaFolder() + L"ramp.png"))) << program.Failure();
  program.PressKeys({VK_HOME});
  PictureCells plain;
  ASSERT_STEP(program.WaitUntil([&] {
    return !(plain = CursorFrameCells(program.AskPreviewPicture())).empty();
  }), program);

  HWND strip = program.FindChild(kVideoFxOwnerStripClass);
  ASSERT_NE(strip, nullptr);
  RECT button{0, 0, 0, 0};  // the event's FX button
  ASSERT_TRUE(program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &button)) << "the ramp's event shows no FX button";
  const POINT centre{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
  const POINT body{button.left - kVideoFxOwnerBodyLeftOfButton, centre.y};

  IDataObject* invert = EffectDrag(L"{Plume:net.tavro.test.invert}", L"Invert", kVideoFxKindEffect);
  ASSERT_NE(invert, nullptr);
  EXPECT_EQ(program.DropData(strip, body, invert), S_OK) << program.Failure();
  invert->Release();
  auto inverted = [&] {
    const PictureCells now = CursorFrameCells(program.AskPreviewPicture());
    return !now.empty() && CellsPsnr(now, plain) < kVideoFxOwnerInvertedBelowDb;
  };
  ASSERT_STEP(program.WaitUntil(inverted), program) << "the invert dropped on the event did not invert the picture";
  const PictureCells invertedCells = CursorFrameCells(program.AskPreviewPicture());

  // The event's FX button opens the window on the event's chain.
  SetForegroundWindow(program.Frame());
  program.Click(strip, centre);
  ASSERT_STEP(program.WaitUntil([&] { return VideoFxWindowTitle(program) == kVideoFxOwnerShowsInvert; }), program)
      << "the event's FX button opened no window on its invert; the title: "
      << testing::PrintToString(VideoFxWindowTitle(program));
  // The window floats over the timeline: moved aside, as the user drags it,
  // so that the event can be clicked.
  POINT bodyOnScreen = body;
  ClientToScreen(strip, &bodyOnScreen);
  HWND floating = GetAncestor(VideoFxWindowOf(program), GA_ROOT);
  if (floating && floating != program.Frame())
    SetWindowPos(floating, nullptr, bodyOnScreen.x + kVideoFxOwnerAside, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_STEP(program.WaitUntil([&] { return WindowFromPoint(bodyOnScreen) == strip; }), program)
      << "another window lies over the event";

  // The event selected and deleted: the window shows no chain.
  Sleep(GetDoubleClickTime() + kVideoFxOwnerClickGapMs);  // two clicks, not a double click
  program.Click(strip, body);
  program.PressKeys({VK_DELETE});
  // The event under the cursor gone, the engine has no frame to show there.
  ASSERT_STEP(program.WaitUntil([&] {
    PreviewPictureHeader head{};
    std::vector<uint32_t> shown, engine;
    return SplitPreviewPicture(program.AskPreviewPicture(), &head, &shown, &engine) && head.engineResult != S_OK;
  }),
              program)
      << "the deleted event still shows";
  ASSERT_STEP(program.WaitUntil([&] { return VideoFxWindowTitle(program) == kVideoFxOwnerLabel; }), program)
      << "the window still names the deleted event's effect: " << testing::PrintToString(VideoFxWindowTitle(program));

  // Undone: the event is back, and the window shows its invert again.
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EDIT_UNDO, 0), 0);
  ASSERT_STEP(program.WaitUntil([&] {
    const PictureCells now = CursorFrameCells(program.AskPreviewPicture());
    return !now.empty() && CellsPsnr(now, invertedCells) > kVideoFxOwnerSameAboveDb;
  }),
              program)
      << "Undo did not bring the inverted event back";
  ASSERT_STEP(program.WaitUntil([&] { return VideoFxWindowTitle(program) == kVideoFxOwnerShowsInvert; }), program)
      << "the window did not take the restored event up: " << testing::PrintToString(VideoFxWindowTitle(program));

  // The project closed (not saved): the window goes with it.
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_FILE_CLOSE, 0), 0);
  EXPECT_TRUE(program.WaitUntil([&] { return VideoFxWindowOf(program) == nullptr; }))
      << "the window stayed open after its project closed: " << testing::PrintToString(VideoFxWindowTitle(program));
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
