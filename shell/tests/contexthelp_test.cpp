// The what's-this help mode on a real frame, driven by the messages a user's
// keys and clicks send.
#include "shell/frame/contexthelp.h"

#include <gtest/gtest.h>

#include "framefixture.h"
#include "kernel/vocabulary/commandids.h"
#include "shell/frame/mainloop.h"
#include "shell/jobs/statusbar.h"

namespace {

constexpr UINT kKeyF1Message = 0x4D;
constexpr UINT kFileOpen = CMD_FILE_OPEN;

// The cases probe both ends or an inner offset of several command ranges, then single commands. A
// topic of 0 means the command has none, as for 12345 and for command 0 itself.
TEST(HelpTopics, RangesComeBeforeTheTableAndUnknownCommandsHaveNone) {
  struct Case {
    UINT command;
    int topic;
  } cases[] = {
      {CMD_FILE_RECENT_FIRST, 1450}, {CMD_FILE_RECENT_LAST, 1450}, {CMD_VIEW_ENVELOPE_FX_SEND_FIRST, 3150}, {CMD_VIEW_ENVELOPE_BUS_LAST, 3200}, {CMD_INSERT_ENVELOPE_FX_SEND_LAST, 3801}, {CMD_INSERT_ENVELOPE_BUS_LAST, 3802},
      {CMD_EVENT_TAKE_FIRST + 2, 11150}, {CMD_TRACK_COLOUR_FIRST + 73, 11200}, {CMD_TRACK_INPUT_STEREO_FIRST + 232, 11400}, {CMD_TRACK_INPUT_CHANNELS_FIRST + 1, 11400}, {CMD_TRACK_INPUT_DEFAULT_RIGHT, 11400}, {CMD_TRACK_OUTPUT_FIRST + 88, 11450},
      {CMD_VIEW_WINDOW_LAYOUTS_LOAD_USER_LAYOUT_5, 2855}, {2, 1090}, {CMD_FILE_NEW, 1100}, {CMD_FILE_NEW_QUICK, 1100}, {CMD_FILE_OPEN, 1150}, {CMD_FILE_PROPERTIES, 1400},
      {CMD_FILE_RENDER_AS, 1410}, {43858, 0}, {12345, 0}, {0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Help_TopicForCommand(c.command), c.topic) << c.command;
  EXPECT_EQ(Help_TopicForSystemCommand(SC_CLOSE), 1055);
  // The system menu's default entry shares the topic of Close, while a system command without a
  // topic gives 0, as unknown menu commands do.
  EXPECT_EQ(Help_TopicForSystemCommand(SC_DEFAULT), 1055);
  EXPECT_EQ(Help_TopicForSystemCommand(SC_MOVE), 1051);
  EXPECT_EQ(Help_TopicForSystemCommand(SC_TASKLIST), 0);
}

class ContextHelpTest : public framefixture::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so this one has to stop
    // by itself before it uses the frame.
    if (HasFatalFailure()) return;
    // Above other programs' windows, so that the point under a click is ours.
    SetWindowPos(frame, HWND_TOPMOST, 40, 40, 700, 500, SWP_SHOWWINDOW);
    context = Frame_GetContext();
  }
  void TearDown() override {
    // Ends the mode while the frame still exists, so a test that stops halfway does not carry it
    // into the base TearDown.
    Frame_EndContextHelpMode(context);
    FrameTest::TearDown();
  }
  // Enters the mode through the same WM_COMMAND a menu choice sends and sets the baseline for
  // Requests(). Calling it again, as the click test does per case, starts a new count.
  void Begin() {
    outcomes.clear();
    SendMessageW(frame, WM_COMMAND, MAKEWPARAM(kCommandWhatsThis, 0), 0);
    ASSERT_TRUE(Frame_IsContextHelpMode(context));
    // Drops whatever the mode's own command recorded, so that a later look at outcomes concerns
    // only what the test sends.
    outcomes.clear();
    before = QzHelp_LastRequest().count;
  }
  // The request count runs on across tests, so only the difference from Begin() is meaningful: 7
  // before and 8 now gives 1.
  int Requests() const { return QzHelp_LastRequest().count - before; }

  FrameContext* context = nullptr;
  int before = 0;
};

TEST_F(ContextHelpTest, TheCommandCapturesTheMouseAndAMenuChoiceShowsItsTopicInsteadOfRunning) {
  Begin();
  EXPECT_EQ(GetCapture(), frame);
  // Capture and message filter come together with the mode, and both must be gone once a topic has
  // been shown.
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
  // The key is addressed to a pane, as if that had the focus. The filter returns FALSE, so the
  // message is still to be dispatched, but it has changed the target to the frame, where Escape
  // ends the mode.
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
    // Each click ends the mode, so every case has to enter it afresh.
    Begin();
    if (c.caption) {
      // The frame goes on with a caption press (the system's move loop, which
      // waits for the real button's release): the filter is asked directly.
      RECT window;
      GetWindowRect(frame, &window);
      // Non-client messages carry screen coordinates, so this point is not converted. With the
      // window 700 wide at x = 40, x is (40 + 740) / 2 = 390.
      const POINT at{(window.left + window.right) / 2, window.top + GetSystemMetrics(SM_CYCAPTION) / 2 + 2};
      EXPECT_EQ(Frame_ContextHelpFilter(context, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(at.x, at.y)), 0);
    } else {
      RECT bar;
      GetWindowRect(StatusBar_GetWindow(), &bar);
      POINT at{bar.right - 60, (bar.top + bar.bottom) / 2};
      // WM_LBUTTONDOWN carries client coordinates, unlike the window rectangle the point was taken
      // from.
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
  // Posted, not sent: it is still waiting in the queue when the command below is handled, which
  // has to remove it.
  PostMessageW(frame, kKeyF1Message, 0, 0);
  SendMessageW(frame, WM_COMMAND, MAKEWPARAM(kCommandWhatsThis, 0), 0);
  EXPECT_FALSE(Frame_IsContextHelpMode(context));
  EXPECT_EQ(Requests(), 0);
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, frame, kKeyF1Message, kKeyF1Message, PM_NOREMOVE));
}

TEST_F(ContextHelpTest, LosingTheCaptureKeepsTheModeForTheMenuThatOpens) {
  Begin();
  // Losing the capture takes the message filter away but not the mode, so the command chosen next
  // still shows its topic.
  ReleaseCapture();  // a menu opening takes the capture
  EXPECT_TRUE(Frame_IsContextHelpMode(context));
  EXPECT_EQ(App_InstalledMessageFilter(), nullptr);
  SendMessageW(frame, WM_COMMAND, MAKEWPARAM(CMD_FILE_PROPERTIES, 0), 0);
  EXPECT_FALSE(Frame_IsContextHelpMode(context));
  EXPECT_EQ(QzHelp_LastRequest().topic, 1400);
}

}  // namespace
