// Stabilizing an event's media through command CMD_EVENT_STABILIZE sent to the strip, the
// questions and the settings dialog answered like a user, the analysis run
// as a job by a stand-in analyser; without an analyser nothing changes.
#include <windows.h>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <thread>

#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/results.h"
#include "media/mediarecord.h"
#include "model/core/projectlength.h"
#include "model/core/take.h"
#include "model/services/jobs.h"
#include "model/services/transport.h"
#include "timeline/edit/eventselection.h"
#include "timeline/edit/stabilize.h"
#include "timeline/edit/tests/maintimelinefixture.h"
#include "model/edit/takeedit.h"

namespace edit_test {
namespace {

// The answers for the dialogs that open next, in order.
std::deque<std::function<void(HWND)>> g_answers;
std::wstring g_lastText;
int g_dialogs = 0;
HHOOK g_stabilizeHook = nullptr;

BOOL CALLBACK CollectText(HWND child, LPARAM) {
  wchar_t name[16] = {}, text[512] = {};
  GetClassNameW(child, name, 16);
  if (lstrcmpiW(name, L"Static") == 0 && GetWindowTextW(child, text, 512) > 0) g_lastText += text;
  return TRUE;
}
LRESULT CALLBACK StabilizeDialogHook(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HCBT_ACTIVATE) {
    HWND dialog = reinterpret_cast<HWND>(wparam);
    wchar_t name[16] = {};
    GetClassNameW(dialog, name, 16);
    if (lstrcmpW(name, L"#32770") == 0) {
      ++g_dialogs;
      g_lastText.clear();
      EnumChildWindows(dialog, CollectText, 0);
      if (!g_answers.empty()) {
        auto answer = std::move(g_answers.front());
        g_answers.pop_front();
        answer(dialog);
      } else {
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      }
    }
  }
  return CallNextHookEx(g_stabilizeHook, code, wparam, lparam);
}
std::function<void(HWND)> Press(int id) {
  return [id](HWND dialog) { PostMessageW(dialog, WM_COMMAND, id, 0); };
}

HRESULT g_boxCode = S_OK;
struct ErrorBoxFake final : IQzErrorBox {
  int Show(HWND, const wchar_t*, const wchar_t* text, UINT) override {
    g_boxCode = E_FAIL;
    if (text && wcsstr(text, L"stabilization component")) g_boxCode = kStabilizeUnavailable;
    return IDOK;
  }
} g_errorBox;

// The analyser of the tests: marks the media stabilized, or is cancelled.
struct FakeAnalyser : IStabilizeAnalyser {
  HRESULT Begin(QZMEDIA*, int, const StabilizeSettings*, void** analysis) override {
    *analysis = this;
    return S_OK;
  }
  HRESULT Run(void*) override {
    runThread = GetCurrentThreadId();
    return cancel ? QZ_E_CANCELLED : S_OK;
  }
  HRESULT Finish(void*, QZMEDIA* media) override {
    media->hasStabilization = 1;
    return S_OK;
  }
  void Discard(void*) override { ++discarded; }
  bool cancel = false;
  DWORD runThread = 0;
  int discarded = 0;
};

// A job manager whose worker is a thread of its own: each queued job runs
// there, then its completion on the GUI thread.
struct ThreadJobs : IModelJobs {
  struct Job {
    ModelJobWork work;
    ModelJobDone done;
    void* context;
  };
  void DoIdleWork() override {}
  void WaitIdle() override {
    while (!jobs.empty()) {
      const Job job = jobs.front();
      jobs.pop_front();
      HRESULT result = E_FAIL;
      std::thread worker([&] { result = job.work(job.context); });
      worker.join();
      job.done(job.context, result);
    }
  }
  HRESULT QueueModal(ModelJobWork work, ModelJobDone done, void* context) override {
    jobs.push_back({work, done, context});
    ++queued;
    return S_OK;
  }
  std::deque<Job> jobs;
  int queued = 0;
};

// A transport that plays the timeline and a media preview until told to stop.
struct StabilizePlayingTransport final : IModelTransport {
  int64_t GetPosition(int) override { return 0; }
  BOOL IsPlaying() override { return playing; }
  BOOL IsPlayingAny() override { return playing || previewing; }
  BOOL IsRecording() override { return FALSE; }
  BOOL IsAnyActive() override { return IsPlayingAny(); }
  BOOL IsFollowingExternalSync() override { return FALSE; }
  BOOL IsPreviewPlaying() override { return previewing; }
  void StopPreview() override { previewing = false; }
  HRESULT Suspend() override { return S_OK; }
  HRESULT ResumeHeld() override { return S_OK; }
  void StopPlayback() override { playing = false; }
  bool playing = true, previewing = true;
};

class StabilizeTest : public MainTimelineTest {
 protected:
  // Row 0: a video event v [1 s, 2 s) playing the first second of a two-second clip.
  void SetUp() override {
    MainTimelineTest::SetUp();
    MakeTimeline({QZTRACK_VIDEO});
    ASSERT_EQ(project->mediaList.FindOrCreateByPath(L"C:\\shaky\\walk.avi", &clip_), S_OK);
    clip_->AddStream(kMediaStreamVideo, 2 * kSecond)->SetFrameRate(25.0);
    v = AddEvent(0, 1 * kSecond, 1 * kSecond);
    QZTAKE pattern{};
    pattern.length = v->length;
    ASSERT_EQ(Event_AddTake(project, v, clip_, &pattern, TRUE, TRUE), S_OK);
    Project_UpdateLength(project, TRUE, FALSE);
    TrackView_AddToSelection(ctx, v);
    g_stabilizeHook = SetWindowsHookExW(WH_CBT, StabilizeDialogHook, nullptr, GetCurrentThreadId());
    QzErrorHandler_InstallBox(&g_errorBox);
    g_answers.clear();
    g_dialogs = 0;
    g_boxCode = S_OK;
  }
  void TearDown() override {
    Stabilize_SetAnalyser(nullptr);
    ModelServices_SetJobs(nullptr);
    QzErrorHandler_InstallBox(nullptr);
    UnhookWindowsHookEx(g_stabilizeHook);
    g_answers.clear();
    MainTimelineTest::TearDown();
  }
  void Stabilize() { Post(WM_COMMAND, kCmdStabilizeMedia, 0); }
  QZMEDIA* ActiveMedia() { return v->activeTake ? v->activeTake->media : nullptr; }

  QZMEDIA* clip_ = nullptr;
  QZEVENT* v = nullptr;
};

// A locked event's command does nothing: it asks nothing, changes nothing
// and leaves the play and the media preview playing.
TEST_F(StabilizeTest, ALockedEventAsksNothing) {
  v->flags |= QZEVENT_F_LOCKED;
  StabilizePlayingTransport transport;
  ModelServices_SetTransport(&transport);
  const std::string before = Stored();
  Stabilize();
  ModelServices_SetTransport(nullptr);
  EXPECT_EQ(g_dialogs, 0);
  EXPECT_TRUE(Stored() == before);
  EXPECT_TRUE(transport.playing) << "the command stopped the play and did nothing";
  EXPECT_TRUE(transport.previewing) << "the command stopped the media preview and did nothing";
}

TEST_F(StabilizeTest, NothingPlaysOnceTheCommandAsksOrOpensItsDialog) {
  StabilizePlayingTransport transport;
  ModelServices_SetTransport(&transport);
  bool playedWhenAsked = true;
  g_answers = {[&](HWND dialog) {
    playedWhenAsked = transport.playing || transport.previewing;
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  }};
  Stabilize();
  ModelServices_SetTransport(nullptr);
  EXPECT_EQ(g_dialogs, 1);
  EXPECT_FALSE(playedWhenAsked);
}

TEST_F(StabilizeTest, WithoutTheAnalyserApplyingFailsClearlyAndChangesNothing) {
  g_answers = {Press(IDNO), Press(IDOK)};  // the whole media; Apply
  const std::string before = Stored();
  const int steps = UndoSteps();
  const int media = project->mediaList.GetCount();
  Stabilize();
  EXPECT_EQ(g_boxCode, kStabilizeUnavailable);
  EXPECT_EQ(UndoSteps(), steps);
  EXPECT_EQ(project->mediaList.GetCount(), media);
  EXPECT_EQ(ActiveMedia(), clip_);
  EXPECT_TRUE(Stored() == before);
}

TEST_F(StabilizeTest, ApplyRunsTheAnalysisAsAJobThenRemoveRestoresAPlainSubclip) {
  FakeAnalyser analyser;
  ThreadJobs jobs;
  Stabilize_SetAnalyser(&analyser);
  ModelServices_SetJobs(&jobs);
  // The event covers half of the clip: the sub-clip question says 50.
  std::wstring question;
  g_answers = {[&](HWND dialog) {
                 question = g_lastText;
                 PostMessageW(dialog, WM_COMMAND, IDYES, 0);
               },
               Press(IDOK)};
  const std::string before = Stored();
  const int steps = UndoSteps();
  Stabilize();
  EXPECT_NE(question.find(L"50%"), std::wstring::npos);
  EXPECT_EQ(jobs.queued, 1);
  EXPECT_NE(analyser.runThread, GetCurrentThreadId());
  QZMEDIA* stabilized = ActiveMedia();
  ASSERT_NE(stabilized, clip_);
  EXPECT_TRUE(stabilized->flags & QZMEDIA_F_SUBCLIP);
  EXPECT_TRUE(stabilized->HasStabilization());
  EXPECT_EQ(v->activeTake->offset, 0);
  EXPECT_EQ(UndoSteps(), steps + 1);
  // Removing gives a take of an unstabilized sub-clip of the same range.
  g_answers = {Press(kStabilizeRemoveButton)};
  Stabilize();
  QZMEDIA* plain = ActiveMedia();
  ASSERT_NE(plain, stabilized);
  EXPECT_TRUE(plain->flags & QZMEDIA_F_SUBCLIP);
  EXPECT_FALSE(plain->HasStabilization());
  EXPECT_EQ(UndoSteps(), steps + 2);
  // Undo runs as a job too.
  Undo();
  jobs.WaitIdle();
  EXPECT_EQ(ActiveMedia(), stabilized);
  Undo();
  jobs.WaitIdle();
  EXPECT_EQ(ActiveMedia(), clip_);
  EXPECT_TRUE(Stored() == before);
}

TEST_F(StabilizeTest, ACancelledAnalysisLeavesNoNewMedia) {
  FakeAnalyser analyser;
  analyser.cancel = true;
  ThreadJobs jobs;
  Stabilize_SetAnalyser(&analyser);
  ModelServices_SetJobs(&jobs);
  g_answers = {Press(IDNO), Press(IDOK)};
  const std::string before = Stored();
  const int steps = UndoSteps();
  Stabilize();
  EXPECT_EQ(analyser.discarded, 1);
  EXPECT_EQ(ActiveMedia(), clip_);
  EXPECT_EQ(UndoSteps(), steps);
  EXPECT_TRUE(Stored() == before);
}

}  // namespace
}  // namespace edit_test
