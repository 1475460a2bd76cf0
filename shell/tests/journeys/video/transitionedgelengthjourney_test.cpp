// A transition chosen for an edge that has no length: the ramp alone on the
// timeline, its event selected, and the event's Transition In command opens
// the Video Event FX window on its in-edge, whose empty chain opens the
// Plug-In Chooser. The test plug-ins' wipe added and OK: the edge takes the
// default transition size (stored as 10367, one second when nothing is
// stored), so the Video Preview's frame at the event's start is the wipe's
// first (no longer the ramp as it showed before), and the saved project's
// event has its fade-in of that length with the wipe on it.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "kernel/base/qzlist.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/core/videoeffectchain.h"
#include "model/lifecycle/projectlifecycle.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/journeyplugins.h"
#include "shell/tests/journeys/harness/pluginchooser.h"
#include "shell/tests/journeys/harness/previewshownframe.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/testofxplugins.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kEdgeLengthStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kEdgeLengthWipeName[] = L"Soft Wipe";
constexpr wchar_t kEdgeLengthWindowTitle[] = L"Video Event FX";
constexpr wchar_t kEdgeLengthStoredSize[] = L"10367";  // "Default Transition Size"
constexpr int64_t kEdgeLengthDefaultSize = kSecond;
constexpr int kEdgeLengthBodyLeftOfButton = 12;       // a point of the event's body, left of its FX button
constexpr double kEdgeLengthChangedBelowDb = 30.0;    // the wipe's first frame against the plain ramp

struct SavedEdge {
  int64_t fadeIn = -1;
  int transitions = -1;
};
SavedEdge SavedInEdge(const std::wstring& path) {
  SavedEdge seen;
  const JourneyPlugIns plugIns;
  QZPROJECT* project = nullptr;
  if (!plugIns.ok || FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return seen;
  if (QZTRACK* track = FirstVideoTrack(project); track && track->events && track->events->count > 0) {
    const QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, 0);
    seen.fadeIn = event->fade.fadeIn;
    seen.transitions = VideoEffectChain_Count(event->video.fadeInChain);
  }
  Project_Destroy(project, TRUE, FALSE);
  return seen;
}

TEST(TransitionEdgeLengthJourney, ATransitionChosenForAnEdgeWithoutLengthGetsTheDefaultTransitionSize) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const TestOfxPlugIns ofx;
  ASSERT_TRUE(ofx.Holds(L"wipe.ofx")) << Narrow(ofx.Folder());
  const StoreSnapshot settings;
  DeleteStored(kEdgeLengthStoredSize);
  const std::wstring work = WorkFolder(L"TransitionEdgeLength");
  const std::wstring made = work + L"made.tav", saved = work + L"saved.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(MediaFolder() + L"ramp.png"), made));

  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(made))) << program.Failure();
  program.PressKeys({VK_HOME});
  CursorFrameWatch plain;
  ASSERT_STEP(plain.Keep(program), program);

  HWND strip = program.FindChild(kEdgeLengthStripClass);
  ASSERT_NE(strip, nullptr);
  RECT button{0, 0, 0, 0};
  ASSERT_TRUE(program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &button)) << "the ramp's event shows no FX button";
  SetForegroundWindow(program.Frame());
  program.Click(strip, POINT{button.left - kEdgeLengthBodyLeftOfButton, (button.top + button.bottom) / 2});
  program.AllowBoxes(true);  // the chooser is a dialog of the program's
  HWND chooser = nullptr;
  // The event's menu item, as its click arrives (once: a second would open a second chooser).
  PostMessageW(strip, WM_COMMAND, MAKEWPARAM(CMD_EVENT_TRANSITION_IN, 0), 0);
  ASSERT_STEP(program.WaitUntil([&] { return (chooser = FindPlugInChooser(program)) != nullptr; }), program)
      << "Transition In opened no chooser on the empty edge";
  ASSERT_TRUE(AddFromPlugInChooser(program, chooser, kEdgeLengthWipeName))
      << Narrow(PlugInChooserListTexts(program, PlugInChooserList(chooser)));
  program.AllowBoxes(false);
  ASSERT_STEP(program.WaitUntil([&] { return FindShownProgramWindowTitled(program, kEdgeLengthWindowTitle) != nullptr; }),
              program)
      << "the window did not show the wipe on the edge";
  EXPECT_TRUE(plain.Shows(program, true, kEdgeLengthChangedBelowDb))
      << "the event's start still shows the ramp: the wipe plays over no length";

  ASSERT_STEP(program.HandOverAndWait(L"-SAVEAS:" + Quoted(saved)), program);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();

  const SavedEdge edge = SavedInEdge(saved);
  EXPECT_EQ(edge.transitions, 1) << "the saved in-edge holds no wipe";
  EXPECT_EQ(edge.fadeIn, kEdgeLengthDefaultSize) << "the saved in-edge is not the default transition size";
}

}  // namespace
}  // namespace journey
