// What's This (Shift+F1) on the frame's own parts as a user meets it: a click
// on the status bar names the status bar's help topic, a click on the
// frame's caption names the program's help (its contents, topic 0), each in
// the status bar (there is no help viewer); the click ends the help mode,
// and the caption click neither moves nor resizes the frame.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "shell/tests/journeys/harness/menustate.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace whats_this_frame_journey {

// The help mode holds the mouse for the frame until it ends.
bool FrameHelpCaptured(RunningProgram& program) { return FrameThreadInfo(program).hwndCapture == program.Frame(); }

struct FramePartCase {
  const char* part;
  bool caption;         // the frame's caption, else the status bar
  const wchar_t* topic;  // what the status bar says afterwards
};

const FramePartCase kFramePartCases[] = {
    {"status bar", false, L"Help topic 1060"},
    {"caption", true, L"Help topic 0"},
};

TEST(WhatsThisFrameJourney, TheStatusBarAndTheCaptionNameTheirTopicsAndEndTheMode) {
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(L""))
      << program.Failure();
  HWND bar = program.FindChild(L"QzStatusBar");
  ASSERT_NE(bar, nullptr);
  SetForegroundWindow(program.Frame());
  for (const FramePartCase& c : kFramePartCases) {
    SCOPED_TRACE(c.part);
    program.PressKeys({VK_SHIFT, VK_F1});
    ASSERT_TRUE(program.WaitUntil([&] { return FrameHelpCaptured(program); })) << "What's This did not start";
    RECT before{};
    GetWindowRect(program.Frame(), &before);
    if (c.caption) {
      // The caption's middle: above the client area (and its menu bar), below the frame's top edge.
      POINT origin{0, 0};
      ClientToScreen(program.Frame(), &origin);
      const int captionMiddle = before.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
      ASSERT_LT(captionMiddle, origin.y - GetSystemMetrics(SM_CYMENU)) << "no caption above the menu bar";
      POINT at{(before.left + before.right) / 2, captionMiddle};
      ScreenToClient(program.Frame(), &at);
      program.Click(program.Frame(), at);
    } else {
      RECT r{};
      GetClientRect(bar, &r);
      program.Click(bar, POINT{r.right / 2, r.bottom / 2});
    }
    EXPECT_TRUE(program.WaitUntil([&] { return WindowText(bar).rfind(c.topic, 0) == 0; }))
        << "the status bar shows \"" << Narrow(WindowText(bar)) << "\", not \"" << Narrow(c.topic) << "\"";
    EXPECT_TRUE(program.WaitUntil([&] { return !FrameHelpCaptured(program); })) << "the help mode goes on";
    RECT after{};
    GetWindowRect(program.Frame(), &after);
    EXPECT_TRUE(EqualRect(&before, &after)) << "the click moved or resized the frame";
    EXPECT_EQ(program.OpenBox(), nullptr);
  }
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace whats_this_frame_journey
}  // namespace journey
