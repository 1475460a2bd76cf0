// The what's-this help mode on a real frame, driven by the messages a user's
// keys and clicks send.
#include "shell/frame/contexthelp.h"

#include <gtest/gtest.h>

#include "framefixture.h"
#include "shell/frame/mainloop.h"
#include "shell/jobs/statusbar.h"

namespace {

constexpr UINT kKeyF1Message = 0x4D;
constexpr UINT kFileOpen = 32130;

TEST(HelpTopics, RangesComeBeforeTheTableAndUnknownCommandsHaveNone) {
  struct Case {
    UINT command;
    int topic;
  } cases[] = {
      {32145, 1450}, {32154, 1450}, {40103, 3150}, {40161, 3200}, {40234, 3801}, {40261, 3802},
      {32110, 11150}, {41100, 11200}, {41000, 11400}, {41023, 11400}, {43857, 11400}, {40600, 11450},
      {32265, 2855}, {2, 1090}, {32129, 1100}, {32155, 1100}, {32130, 1150}, {32141, 1400},
      {32134, 1410}, {43858, 0}, {12345, 0}, {0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Help_TopicForCommand(c.command), c.topic) << c.command;
  EXPECT_EQ(Help_TopicForSystemCommand(SC_CLOSE), 1055);
  EXPECT_EQ(Help_TopicForSystemCommand(SC_DEFAULT), 1055);
  EXPECT_EQ(Help_TopicForSystemCommand(SC_MOVE), 1051);
  EXPECT_EQ(Help_TopicForSystemCommand(SC_TASKLIST), 0);
}

class ContextHelpTest : public framefixture::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    if (HasFatalFailure()) return;
    // Above other programs' windows, so that the point under a click is ours.
    SetWindowPos(frame, HWND_TOPMOST, 40, 40, 700, 500, SWP_SHOWWINDOW);
    context = Frame_GetContext();
  }
  void TearDown() override {
    Frame_EndContextHelpMode(context);
    FrameTest::TearDown();
  }
  void Begin() {
    outcomes.clear();
    SendMessageW(frame, WM_COMMAND, MAKEWPARAM(kCommandWhatsThis, 0), 0);
    ASSERT_TRUE(Frame_IsContextHelpMode(context));
    outcomes.clear();
    before = QzHelp_LastRequest().count;
  }
  int Requests() const { return QzHelp_LastRequest().count - before; }

  FrameContext* context = nullptr;
  int before = 0;
};

TEST_F(ContextHelpTest, TheCommandCapturesTheMouseAndAMenuChoiceShowsItsTopicInsteadOfRunning) {
  Begin();
  EXPECT_EQ(GetCapture(), frame);
  EXPECT_EQ(App_InstalledMessageFilter(), ContextHelp_MessageFilter());
  SendMessageW(frame, WM_COMMAND, MAKEWPARAM(kFileOpen, 0), 0);
  EXPECT_FALSE(Frame_IsContextHelpMode(context));
  EXPECT_TRUE(outcomes.empty()) << "File.Open did not run";
  EXPECT_EQ(dialogs, 0);
  ASSERT_EQ(Requests(), 1);
  EXPECT_EQ(QzHelp_LastRequest().topic, 1150);
  EXPECT_EQ(QzHelp_LastRequest().context, kHelpContextTopic);
  EXPECT_NE(GetCapture(), frame);
  EXPECT_EQ(App_InstalledMessageFilter(), nullptr);
  // What is shown without a help viewer: the topic in the status bar.
  EXPECT_STREQ(StatusBar_GetText(), L"Help topic 1150 (no help viewer is installed)");
}

TEST_F(ContextHelpTest, EscapeLeavesWithoutHelpAndOtherKeysDoNothing) {
  Begin();
  SendMessageW(frame, WM_KEYDOWN, 'A', 1);
  SendMessageW(frame, WM_KEYUP, 'A', 1);
  EXPECT_TRUE(Frame_IsContextHelpMode(context));
  SendMessageW(frame, WM_KEYDOWN, VK_ESCAPE, 1);
  EXPECT_FALSE(Frame_IsContextHelpMode(context));
  EXPECT_EQ(Requests(), 0);
}

TEST_F(ContextHelpTest, KeysOfOtherWindowsReachTheFrameThroughTheMessageFilter) {
  Begin();
  MSG msg{Frame_GetContext()->mainPane, WM_KEYDOWN, VK_ESCAPE, 1, 0, {}};
  EXPECT_FALSE(ContextHelp_FilterMessage(&msg, context));
  EXPECT_EQ(msg.hwnd, frame);
  DispatchMessageW(&msg);
  EXPECT_FALSE(Frame_IsContextHelpMode(context));
}

TEST_F(ContextHelpTest, ClicksOnTheStatusBarAndCaptionShowTheirTopics) {
  struct Case {
    const char* name;
    bool caption;
    int topic;
    int context;
  } cases[] = {{"status bar", false, kHelpTopicStatusBar, kHelpContextTopic}, {"caption", true, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Begin();
    if (c.caption) {
      // The frame goes on with a caption press (the system's move loop, which
      // waits for the real button's release): the filter is asked directly.
      RECT window;
      GetWindowRect(frame, &window);
      const POINT at{(window.left + window.right) / 2, window.top + GetSystemMetrics(SM_CYCAPTION) / 2 + 2};
      EXPECT_EQ(Frame_ContextHelpFilter(context, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(at.x, at.y)), 0);
    } else {
      RECT bar;
      GetWindowRect(StatusBar_GetWindow(), &bar);
      POINT at{bar.right - 60, (bar.top + bar.bottom) / 2};
      ScreenToClient(frame, &at);
      SendMessageW(frame, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    }
    EXPECT_FALSE(Frame_IsContextHelpMode(context));
    ASSERT_EQ(Requests(), 1);
    EXPECT_EQ(QzHelp_LastRequest().topic, c.topic);
    EXPECT_EQ(QzHelp_LastRequest().context, c.context);
  }
}

TEST_F(ContextHelpTest, ChoosingWhatsThisAgainEndsTheModeAndSwallowsAPendingF1) {
  Begin();
  PostMessageW(frame, kKeyF1Message, 0, 0);
  SendMessageW(frame, WM_COMMAND, MAKEWPARAM(kCommandWhatsThis, 0), 0);
  EXPECT_FALSE(Frame_IsContextHelpMode(context));
  EXPECT_EQ(Requests(), 0);
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, frame, kKeyF1Message, kKeyF1Message, PM_NOREMOVE));
}

TEST_F(ContextHelpTest, LosingTheCaptureKeepsTheModeForTheMenuThatOpens) {
  Begin();
  ReleaseCapture();  // a menu opening takes the capture
  EXPECT_TRUE(Frame_IsContextHelpMode(context));
  EXPECT_EQ(App_InstalledMessageFilter(), nullptr);
  SendMessageW(frame, WM_COMMAND, MAKEWPARAM(32141, 0), 0);
  EXPECT_FALSE(Frame_IsContextHelpMode(context));
  EXPECT_EQ(QzHelp_LastRequest().topic, 1400);
}

}  // namespace
