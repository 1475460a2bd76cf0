// Stretching a sound by its end edge with the mouse, as the user does, with
// snapping off: Ctrl held while the tone's end edge is dragged to the middle
// of the tone halves its length and plays it twice as fast, its content
// filling the shorter event (the saved project's rate and length); a drag to
// just after its start stops at four times as fast, the fastest an event
// plays. One Ctrl+Z takes each back to the tone's own length and rate.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <string>

#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/tonedrag.h"
#include "timeline/edit/fadedrag.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace stretchedge {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr int kInsideTheEdge = 2;       // the press, left of the end's x, in its edge zone
constexpr int kPastTheStart = 3;        // the far drag's end, right of the start's x
constexpr double kFastestRate = 4.0;    // an event plays at most four times as fast
constexpr double kHalfRateSlack = 0.1;  // a drag to the middle's pixel is within a tenth of twice as fast
constexpr double kContentSlack = 0.01;  // the content fills the event within 1 %
constexpr DWORD kAfterDoubleClickMs = 100;

std::string Describe(const EventSeen& e) {
  return "[" + std::to_string(e.start) + " + " + std::to_string(e.length) + " at rate " + std::to_string(e.rate) + "]";
}

// A left drag with Ctrl held from before the press until after the release.
void CtrlDrag(RunningProgram& program, HWND strip, POINT from, POINT to) {
  SetForegroundWindow(program.Frame());
  INPUT down = KeyInput(VK_CONTROL, false), up = KeyInput(VK_CONTROL, true);
  SendInput(1, &down, sizeof(INPUT));
  program.Drag(strip, from, to);
  SendInput(1, &up, sizeof(INPUT));
}

TEST(StretchEdgeJourney, CtrlDragOfTheEndEdgeChangesTheRateSoTheContentFillsTheEventUpToFourTimesAsFast) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot snapshot;
  const std::wstring saved = WorkFolder(L"stretch edge") + L"stretch.tav";
  ASSERT_NO_FATAL_FAILURE(MakeToneProjectForDrag(saved));
  RunningProgram program;
  HWND strip = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenToneForDrag(program, saved, &strip));

  const EventSeen made = SavedOneEvent(program, saved);
  ASSERT_GT(made.length, 0) << "the tone's project holds no single event";
  ASSERT_DOUBLE_EQ(made.rate, 1.0);
  RECT box{kEventBoxItemBase, 0, 0, 0};
  ASSERT_STEP(program.WaitUntil([&] {
                box = RECT{kEventBoxItemBase, 0, 0, 0};
                return program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &box) && box.right > box.left;
              }),
              program)
      << "the tone shows no box";
  const int y = (box.top + box.bottom) / 2;
  const POINT edge{box.right - kInsideTheEdge, y};

  struct Case {
    const char* name;
    int toX;
    double rate;    // the rate wanted, or 0: twice as fast within the slack
  };
  const Case cases[] = {
      {"to the middle", (box.left + box.right) / 2 - kInsideTheEdge, 0.0},
      {"to just after the start", box.left + kPastTheStart, kFastestRate},
  };
  for (const Case& c : cases) {
    CtrlDrag(program, strip, edge, POINT{c.toX, y});
    const EventSeen stretched = SavedOneEvent(program, saved);
    EXPECT_EQ(stretched.start, made.start) << c.name << ": " << Describe(stretched);
    if (c.rate > 0.0) {
      EXPECT_DOUBLE_EQ(stretched.rate, c.rate) << c.name << ": " << Describe(stretched);
    } else {
      EXPECT_NEAR(stretched.rate, 2.0, kHalfRateSlack) << c.name << ": " << Describe(stretched);
    }
    const double content = static_cast<double>(stretched.length) * stretched.rate;
    EXPECT_NEAR(content, static_cast<double>(made.length), kContentSlack * static_cast<double>(made.length))
        << c.name << ": the content does not fill the event " << Describe(stretched);
    program.PressKeys({VK_CONTROL, 'Z'});
    const EventSeen undone = SavedOneEvent(program, saved);
    EXPECT_EQ(undone.length, made.length) << "Ctrl+Z after the drag " << c.name << ": " << Describe(undone);
    EXPECT_DOUBLE_EQ(undone.rate, 1.0) << "Ctrl+Z after the drag " << c.name;
    Sleep(GetDoubleClickTime() + kAfterDoubleClickMs);
  }
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace stretchedge
}  // namespace journey
