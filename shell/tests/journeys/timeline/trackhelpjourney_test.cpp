// What's This (Shift+F1) on the timeline as a user meets it: a click on an
// area of the Tracks pane names that area's help topic in the status bar
// (there is no help viewer), each area its own: the event area, the bars
// above the tracks, the track list and the toolbar's time boxes. One run
// goes through them, each click after a new Shift+F1.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kTrackHelpTrackView[] = L"UlvoFerrantInc_TrackView";

// Where an area of the strip is, from its client size.
struct TrackHelpCase {
  const char* area;
  POINT (*at)(const RECT& client);
  const wchar_t* shown;
};

const TrackHelpCase kTrackHelpCases[] = {
    {"event area", [](const RECT& c) { return POINT{c.right * 2 / 3, c.bottom * 2 / 3}; }, L"Help topic 37000"},
    {"toolbar's length box", [](const RECT& c) { return POINT{c.right - 45, c.bottom - 14}; }, L"Help topic 99104"},
    {"track list", [](const RECT& c) { return POINT{30, c.bottom / 2}; }, L"Help topic 38450"},
    {"marker bar", [](const RECT& c) { return POINT{c.right * 2 / 3, 3}; }, L"Help topic 37850"},
};

bool TrackHelpCaptured(RunningProgram& program) {
  const DWORD thread = GetWindowThreadProcessId(program.Frame(), nullptr);
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(thread, &info) && info.hwndCapture == program.Frame();
}

TEST(TrackHelpJourney, WhatsThisOnEachAreaOfTheTimelineNamesItsTopic) {
  RunningProgram program;
  ASSERT_STEP(program.StartIdle(L""), program);
  HWND bar = program.FindChild(L"QzStatusBar");
  ASSERT_NE(bar, nullptr);
  HWND strip = program.FindChild(kTrackHelpTrackView);
  ASSERT_NE(strip, nullptr);
  RECT client{};
  GetClientRect(strip, &client);
  SetForegroundWindow(program.Frame());
  for (const TrackHelpCase& c : kTrackHelpCases) {
    SCOPED_TRACE(c.area);
    const POINT at = c.at(client);
    POINT screen = at;
    ClientToScreen(strip, &screen);
    ASSERT_EQ(WindowFromPoint(screen), strip) << "another window covers the point";
    program.PressKeys({VK_SHIFT, VK_F1});
    ASSERT_STEP(program.WaitUntil([&] { return TrackHelpCaptured(program); }), program) << "What's This did not start";
    program.Click(strip, at);
    ASSERT_STEP(program.WaitUntil([&] { return WindowText(bar).rfind(c.shown, 0) == 0; }), program)
        << Narrow(WindowText(bar));
    EXPECT_FALSE(TrackHelpCaptured(program)) << "the help mode ends with the click";
  }
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
