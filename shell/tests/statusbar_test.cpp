// The status bar of a real frame: its place at the bottom, the job it shows
// while a job runs on the worker (with its Cancel button clicked as a user
// clicks it), the progress texts and the record time.
#include "shell/jobs/statusbar.h"

#include <gtest/gtest.h>

#include <string>

#include "framefixture.h"
#include "model/core/track.h"
#include "model/core/projectaccessors.h"
#include "shell/app/shellprefs.h"
#include "shell/docking/dockframeops.h"
#include "shell/jobs/busyoverlay.h"
#include "shell/jobs/donebar.h"
#include "shell/jobs/jobmanager.h"
#include "shell/frame/mainloop.h"
#include "ui/keymap/keybinding.h"
#include "ui/keymap/keytranslate.h"
#include "model/lifecycle/tracklifecycle.h"
#include "barskin.h"

namespace {

// Bounds the pumped waits, the waits for the job's start event and the job's own loop, so a lost
// message or cancel ends in a failed check and not in a hang.
constexpr DWORD kWaitMs = 30000;

std::wstring TextOf(HWND window) {
  wchar_t text[256] = {};
  GetWindowTextW(window, text, 256);
  return text;
}

// Runs this thread's message loop until the condition holds; false after kWaitMs. The condition is
// tested before any waiting, so one that already holds returns true without dispatching a message.
template <typename Done>
bool StatusBarPumpUntil(Done done) {
  const DWORD start = GetTickCount();
  while (!done()) {
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it is
    // 32 ms.
    if (GetTickCount() - start > kWaitMs) return false;
    // Waits on no handles, only for input. The 20 ms limit has the condition tested again even
    // when the worker changes something without posting a message here.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    MSG msg;
    // Empties the queue before the next wait, which wakes for new input and not for messages an
    // earlier peek has already seen.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return true;
}

// A job that reports 40 % and then runs until it is cancelled.
struct WaitingJob {
  // Must stay the first member: the job manager is given a Job*, and the procedure casts that
  // pointer back to WaitingJob*.
  Job header;
  // Manual-reset event, created and closed by the test; the job only sets it.
  HANDLE started;
};

// Phase 0 is the waiting itself; any other phase passes on the result the job already has.
HRESULT RunUntilCancelled(Job* job, int phase) {
  if (phase != 0) return job->result;
  // Reported before the event is set, so a test woken by the event knows that the 40 has already
  // been given to the manager.
  JobManager_SetJobValue(40);
  SetEvent(reinterpret_cast<WaitingJob*>(job)->started);
  const DWORD start = GetTickCount();
  while (!(job->flags & JOB_F_CANCELLED) && !JobManager_IsCancelled() && GetTickCount() - start < kWaitMs) Sleep(2);
  // Asks again why the loop ended: a cancel gives QZ_E_CANCELLED, while running out of time gives
  // S_OK, which the tests' exit code check then tells apart.
  return (job->flags & JOB_F_CANCELLED) || JobManager_IsCancelled() ? QZ_E_CANCELLED : S_OK;
}

void Title(Job*, wchar_t* text, int capacity) { lstrcpynW(text, L"Waiting for the test", capacity); }

class StatusBarTest : public framefixture::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so without this check the
    // lines below would run without a proper frame.
    if (HasFatalFailure()) return;
    ShowWindow(frame, SW_SHOWNORMAL);
    SetWindowPos(frame, nullptr, 0, 0, 800, 600, SWP_NOZORDER);
    bar = StatusBar_GetWindow();
    ASSERT_NE(bar, nullptr);
  }
  // The job manager a test started goes with it: the tests after it open
  // their files on this thread, as a program without a worker does.
  void TearDown() override {
    // The manager lets go of the frame window and stops before the base class takes the frame
    // down. This runs after each test of the fixture, also those that started no job.
    JobManager_SetFrameWindow(nullptr);
    JobManager_Stop();
    FrameTest::TearDown();
  }
  HWND bar = nullptr;
};

TEST_F(StatusBarTest, SitsAlongTheFramesBottomEdgeBelowTheMainPane) {
  EXPECT_EQ(GetDlgCtrlID(bar), kStatusBarControlId);
  EXPECT_EQ(GetParent(bar), frame);
  wchar_t name[32];
  GetClassNameW(bar, name, 32);
  EXPECT_STREQ(name, kStatusBarClassName);
  RECT client, status, pane;
  GetClientRect(frame, &client);
  GetWindowRect(bar, &status);
  // Maps the rectangle's two corners from screen to frame client coordinates, where left and top
  // of the client area are 0, so its right and bottom can be compared directly.
  MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&status), 2);
  EXPECT_EQ(status.bottom, client.bottom);
  EXPECT_EQ(status.bottom - status.top, StatusBar_GetHeight());
  EXPECT_EQ(status.right - status.left, client.right);
  GetWindowRect(Frame_GetContext()->mainPane, &pane);
  MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&pane), 2);
  // Only an overlap is ruled out; a gap between the pane and the bar is allowed.
  EXPECT_LE(pane.bottom, status.top);
  // No job: neither Cancel nor the done bar shows.
  EXPECT_FALSE(IsWindowVisible(StatusBar_GetCancelButton()));
  EXPECT_FALSE(IsWindowVisible(StatusBar_GetDoneBar()));
}

TEST_F(StatusBarTest, ARunningJobShowsItsTitleAndProgressAndItsCancelButtonCancelsIt) {
  ASSERT_TRUE(JobManager_IsStarted() || JobManager_Start());
  JobManager_SetFrameWindow(frame);
  // Allocated at the size of the whole WaitingJob, since the event handle lies behind the header.
  auto* job = reinterpret_cast<WaitingJob*>(Job_Alloc(sizeof(WaitingJob)));
  ASSERT_NE(job, nullptr);
  job->header.procedure = &RunUntilCancelled;
  job->header.titleFormatter = &Title;
  job->started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // Copied before the job is queued: from then on the test uses this copy and no longer reads the
  // job's memory.
  HANDLE started = job->started;
  ASSERT_EQ(JobManager_Queue(&job->header), S_OK);
  ASSERT_EQ(WaitForSingleObject(started, kWaitMs), WAIT_OBJECT_0);
  // Waits for the title and the percentage together, as the bar may show the one some messages
  // before the other.
  ASSERT_TRUE(StatusBarPumpUntil([] { return StatusBar_IsJobShown() && TextOf(StatusBar_GetDoneBar()) == L"40 %"; }));
  EXPECT_STREQ(StatusBar_GetJobText(), L"Waiting for the test");
  HWND cancel = StatusBar_GetCancelButton();
  EXPECT_TRUE(IsWindowVisible(cancel));
  EXPECT_TRUE(IsWindowVisible(StatusBar_GetDoneBar()));
  EXPECT_EQ(SendMessageW(StatusBar_GetDoneBar(), DONEBAR_GETPOS, 0, 0), 40);

  // The user clicks Cancel.
  RECT r;
  GetClientRect(cancel, &r);
  // Button messages carry client coordinates, so half the client size is the centre; the press and
  // the release both fall inside the button and make a click.
  const LPARAM centre = MAKELPARAM(r.right / 2, r.bottom / 2);
  SendMessageW(cancel, WM_LBUTTONDOWN, MK_LBUTTON, centre);
  SendMessageW(cancel, WM_LBUTTONUP, 0, centre);
  // The worker being finished is not enough: the bar has to have taken the job off as well before
  // its texts and buttons are checked.
  ASSERT_TRUE(StatusBarPumpUntil([] { return !JobManager_IsBusy() && !StatusBar_IsJobShown(); }));
  EXPECT_EQ(JobManager_GetExitCode(), 1) << "the job ended cancelled";
  EXPECT_FALSE(IsWindowVisible(cancel));
  // Leaves out the first letter so that both "Cancel" and "cancel" match.
  EXPECT_NE(std::wstring(StatusBar_GetText()).find(L"ancel"), std::wstring::npos) << StatusBar_GetText();
  CloseHandle(started);
}

// While a job keeps the frame busy, its overlay lets clicks through to the
// job's Cancel button only, and Escape on the overlay presses that button.
TEST_F(StatusBarTest, TheBusyOverlayLeavesTheJobsCancelToClicksAndEscape) {
  ASSERT_TRUE(JobManager_IsStarted() || JobManager_Start());
  JobManager_SetFrameWindow(frame);
  auto* job = reinterpret_cast<WaitingJob*>(Job_Alloc(sizeof(WaitingJob)));
  ASSERT_NE(job, nullptr);
  job->header.procedure = &RunUntilCancelled;
  job->header.titleFormatter = &Title;
  job->started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE started = job->started;
  ASSERT_EQ(JobManager_Queue(&job->header), S_OK);
  ASSERT_EQ(WaitForSingleObject(started, kWaitMs), WAIT_OBJECT_0);
  // The Cancel button must be showing before its rectangle is read and the overlay is tested over
  // it.
  ASSERT_TRUE(StatusBarPumpUntil([] { return StatusBar_IsJobShown(); }));
  Frame_BeginBusy(nullptr);
  HWND overlay = Frame_GetBusyOverlay(nullptr);
  ASSERT_NE(overlay, nullptr);
  RECT button{}, bar{};
  GetWindowRect(StatusBar_GetCancelButton(), &button);
  GetWindowRect(StatusBar_GetWindow(), &bar);
  // Screen points, as WM_NCHITTEST expects: the middle of the Cancel button, 40 pixels to the
  // right of it, and 40 pixels above the bar. Only the first may pass through.
  const struct {
    POINT at;
    bool through;
  } kPoints[] = {{{(button.left + button.right) / 2, (button.top + button.bottom) / 2}, true},
                 {{button.right + 40, (bar.top + bar.bottom) / 2}, false},
                 {{(bar.left + bar.right) / 2, bar.top - 40}, false}};
  for (const auto& p : kPoints) {
    const LRESULT hit = SendMessageW(overlay, WM_NCHITTEST, 0, MAKELPARAM(p.at.x, p.at.y));
    // HTTRANSPARENT makes Windows look for the window beneath in the same thread, which is how a
    // click reaches the button.
    EXPECT_EQ(hit == HTTRANSPARENT, p.through) << p.at.x << "," << p.at.y;
  }
  SendMessageW(overlay, WM_KEYDOWN, VK_ESCAPE, 0);
  ASSERT_TRUE(StatusBarPumpUntil([] { return !JobManager_IsBusy() && !StatusBar_IsJobShown(); }));
  EXPECT_EQ(JobManager_GetExitCode(), 1) << "the job ended cancelled";
  Frame_EndBusy(nullptr);
  CloseHandle(started);
}

// The mouse touching the bar (its hit test) brings back a docking area
// below the timeline that minimised itself; not with auto-minimise off, not
// one above the timeline, not while the program is busy.
TEST_F(StatusBarTest, ATouchBringsBackTheMinimisedAreaBelowOnlyWithAutoMinimise) {
  FrameContext* context = Frame_GetContext();
  ASSERT_NE(context, nullptr);
  const struct {
    const char* name;
    bool autoMinimize, dockAtTop, busy, expands;
  } kCases[] = {
      {"auto-minimise, area below", true, false, false, true},
      {"auto-minimise off", false, false, false, false},
      {"area above the timeline", true, true, false, false},
      {"busy", true, false, true, false},
  };
  // The preference is global and outlives this frame, so it is put back at the end along with the
  // layout value.
  const int32_t keptAuto = g_shellPrefs.dockAutoMinimize;
  const bool keptTop = context->layoutValues.dockAtTop;
  RECT r{};
  GetWindowRect(bar, &r);
  const LPARAM centre = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  for (const auto& c : kCases) {
    g_shellPrefs.dockAutoMinimize = c.autoMinimize;
    context->layoutValues.dockAtTop = c.dockAtTop;
    // Minimised afresh for each case, because a case that expands the area leaves it open for the
    // next one.
    Frame_SetDockMinimized(context, true);
    ASSERT_TRUE(context->layoutValues.dockMinimized) << c.name;
    // Busy begins only once the area is minimised, so the case tests the touch and not the
    // minimising.
    if (c.busy) Frame_BeginBusy(context);
    // Sending the hit test is itself the touch, so the area's state can only be checked after it.
    // The answer is HTCLIENT whether or not the area opens.
    EXPECT_EQ(SendMessageW(bar, WM_NCHITTEST, 0, centre), HTCLIENT) << c.name;
    EXPECT_EQ(!context->layoutValues.dockMinimized, c.expands) << c.name;
    if (c.busy) Frame_EndBusy(context);
    Frame_SetDockMinimized(context, false);
  }
  g_shellPrefs.dockAutoMinimize = keptAuto;
  context->layoutValues.dockAtTop = keptTop;
}

// The current job counts from 0, so 1 of 3 reads "(2 of 3)". A total of 0 or 1 shows no count, and
// progress -1 drops the percentage and turns the bar to the marquee style.
TEST_F(StatusBarTest, ProgressTextsFollowTheJobCount) {
  StatusBar_ShowJob(TRUE, L"job");
  struct Case {
    int progress;
    UINT current, total;
    const wchar_t* text;
    int style;
  } cases[] = {
      {55, 0, 1, L"55 %", DONEBAR_STYLE_NORMAL},
      {55, 1, 3, L"55 % (2 of 3)", DONEBAR_STYLE_NORMAL},
      {-1, 1, 3, L"(2 of 3)", DONEBAR_STYLE_MARQUEE},
      {-1, 0, 1, L"", DONEBAR_STYLE_MARQUEE},
      {0, 0, 0, L"0 %", DONEBAR_STYLE_NORMAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.progress << " " << c.current << "/" << c.total);
    StatusBar_SetJobProgress(c.progress, c.current, c.total);
    EXPECT_EQ(TextOf(StatusBar_GetDoneBar()), c.text);
    EXPECT_EQ(QzDoneBar_GetStyle(StatusBar_GetDoneBar()), c.style);
  }
  // Plain text waits while the job shows, and the job text while none does.
  StatusBar_SetText(L"menu help");
  EXPECT_STRNE(StatusBar_GetText(), L"menu help");
  StatusBar_ShowJob(FALSE, L"done");
  StatusBar_SetJobText(L"late title");
  EXPECT_STRNE(StatusBar_GetJobText(), L"late title");
  // The same text that was held back above is taken now that no job shows.
  StatusBar_SetText(L"menu help");
  EXPECT_STREQ(StatusBar_GetText(), L"menu help");
}

// A skin that skins dialog controls, loaded while the frame runs, reaches
// the done bar when the next job shows it: the bar's fill around its
// inside, the chunks up to the job's progress, the bar's text over them.
TEST_F(StatusBarTest, AJobShownUnderASkinShowsTheDoneBarInTheSkinsFillsAndText) {
  constexpr uint32_t kBar = BarSkin::kBar, kChunk = BarSkin::kChunk, kInk = BarSkin::kInk;
  BarSkin skin;
  ASSERT_NO_FATAL_FAILURE(skin.Load());

  StatusBar_ShowJob(TRUE, L"job");
  StatusBar_SetJobProgress(50, 0, 1);
  HWND done = StatusBar_GetDoneBar();
  RECT client{};
  GetClientRect(done, &client);
  ::Canvas canvas(client.right, client.bottom);
  SendMessageW(done, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
  // One pixel of border on each side is left out. With a client width of 102 the inside is 100
  // wide and half is 51: columns 1 to 50 are done, and 51 is the first that is not.
  const int inner = client.right - 2, half = 1 + inner / 2;
  int chunks = 0;
  // Counts across the whole row, so a chunk pixel on the border or past the half would show up as
  // well.
  for (int x = 0; x < client.right; ++x) chunks += canvas.At(x, 1) == kChunk;
  EXPECT_EQ(inner / 2, chunks) << "the inside's top row done up to half";
  EXPECT_EQ(kChunk, canvas.At(1, 1));
  EXPECT_EQ(kChunk, canvas.At(half - 1, 1));
  EXPECT_EQ(kBar, canvas.At(half, 1));
  EXPECT_EQ(kBar, canvas.At(0, 0));
  EXPECT_EQ(kBar, canvas.At(client.right - 1, client.bottom - 1));
  EXPECT_GT(canvas.Count(kInk), 0) << "\"50 %\" in the skin's text colour";

  // Without the skin the next job's bar draws itself.
  StatusBar_ShowJob(FALSE, L"");
  // Unloaded while no job shows; the next ShowJob is what makes the bar drop the skin's look.
  skin.Unload();
  StatusBar_ShowJob(TRUE, L"job");
  // Wipes the skinned picture first, or its leftover pixels could be counted as drawn by the
  // second print.
  canvas.Clear(kWhite);
  SendMessageW(done, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
  EXPECT_EQ(0, canvas.Count(kBar) + canvas.Count(kChunk) + canvas.Count(kInk));
  StatusBar_ShowJob(FALSE, L"");
}

// Twelve blocks make a minute, so 960,000 * 12 * 14 bytes are 14 minutes. While recording, 14
// minutes is red, 15 is already yellow and 30 has no warning colour (CLR_INVALID); when not
// recording, 15 has none either. A started block does not count: 720 blocks plus 959,999 bytes
// stay at one hour, and 959,999 bytes alone give zero.
TEST(RecordTime, BlocksOfFiveSecondsAndTheWarningColours) {
  // 48 kHz 16-bit stereo: 192,000 bytes a second, 960,000 a block.
  struct Case {
    uint64_t freeBytes;
    BOOL recording;
    uint32_t hours, minutes, seconds;
    COLORREF colour;
  } cases[] = {
      {960000ull * 12 * 14, TRUE, 0, 14, 0, RGB(255, 0, 0)},
      {960000ull * 12 * 15, TRUE, 0, 15, 0, RGB(255, 255, 0)},
      {960000ull * 12 * 15, FALSE, 0, 15, 0, CLR_INVALID},
      {960000ull * 12 * 30, TRUE, 0, 30, 0, CLR_INVALID},
      {960000ull * 720 + 959999, TRUE, 1, 0, 0, CLR_INVALID},
      {959999, TRUE, 0, 0, 0, RGB(255, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.freeBytes);
    const RecordTime t = StatusBar_ComputeRecordTime(c.freeBytes, 48000, 16, 2);
    EXPECT_EQ(t.hours, c.hours);
    EXPECT_EQ(t.minutes, c.minutes);
    EXPECT_EQ(t.seconds, c.seconds);
    EXPECT_EQ(StatusBar_RecordTimeColour(t, c.recording), c.colour);
  }
  // A sample rate of 0 must give no time instead of a division by zero.
  EXPECT_EQ(StatusBar_ComputeRecordTime(1000000, 0, 16, 2).minutes, 0u);
}

TEST_F(StatusBarTest, RecordChannelsCountArmedTracksAndTheThrottleKeepsTheLastFigure) {
  QZPROJECT* project = App_CurrentProject;
  ASSERT_NE(project, nullptr);
  // With nothing armed the count falls back to 2. Below, mode 1 counts one channel and mode 0 two,
  // so the two armed tracks make 3.
  EXPECT_EQ(StatusBar_CountRecordChannels(project), 2) << "no armed track";
  QZTRACK* mono = nullptr;
  QZTRACK* stereo = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&mono, project, QZTRACK_AUDIO, -1, L"mono", FALSE)));
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&stereo, project, QZTRACK_AUDIO, -1, L"stereo", FALSE)));
  ASSERT_TRUE(mono && stereo);
  mono->flags |= QZTRACK_F_ARMED;
  mono->audio.recordChannelMode = 1;
  stereo->flags |= QZTRACK_F_ARMED;
  stereo->audio.recordChannelMode = 0;
  EXPECT_EQ(StatusBar_CountRecordChannels(project), 3);

  // FALSE works the figure out at once; TRUE lets the throttle keep the one shown.
  StatusBar_UpdateRecordTime(FALSE);
  EXPECT_EQ(std::wstring(StatusBar_GetPaneText(StatusBar_RecordTimePane())).find(L"Record Time (3 channels): "), 0u) << StatusBar_GetPaneText(StatusBar_RecordTimePane());
  stereo->flags &= ~QZTRACK_F_ARMED;
  StatusBar_UpdateRecordTime(TRUE);  // within 5 s: the last figure stays
  // "Record Time " is 12 characters long, so the channel count must start at index 12.
  EXPECT_EQ(std::wstring(StatusBar_GetPaneText(StatusBar_RecordTimePane())).find(L"(3 channels)"), 12u);
  StatusBar_UpdateRecordTime(FALSE);
  EXPECT_EQ(std::wstring(StatusBar_GetPaneText(StatusBar_RecordTimePane())).find(L"(1 channels)"), 12u);
}

TEST_F(StatusBarTest, TheKeyPaneNamesThePendingChordUntilItEnds) {
  ASSERT_TRUE(StatusBar_HasKeyPane());
  EXPECT_EQ(StatusBar_RecordTimePane(), 1) << "the record time follows the key pane";
  struct Case {
    // The key is in the low word and the FHK_ modifier flags in the high word. The shown text has
    // its own modifier order: Shift comes before Alt however the flags are combined.
    DWORD chord;
    const wchar_t* shown;
  } cases[] = {{MAKELONG('K', FHK_CTRL), L"Ctrl+K"}, {MAKELONG('D', FHK_ALT | FHK_SHIFT), L"Shift+Alt+D"}};
  for (const Case& c : cases) {
    // The key map marks every change of the pending chord; the idle flush shows it.
    KeyMap_SetActiveContext(c.chord, nullptr, frame, nullptr);
    // The pane is brought up to date by the idle pass, so each change of the chord needs one
    // before the text is read.
    App_OnIdle();
    EXPECT_EQ(std::wstring(StatusBar_GetPaneText(0)), c.shown);
    KeyMap_CancelPendingChord();
    App_OnIdle();
    EXPECT_EQ(std::wstring(StatusBar_GetPaneText(0)), L"") << "no chord pending";
  }
}

}  // namespace
