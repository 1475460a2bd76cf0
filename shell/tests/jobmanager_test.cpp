#include "shell/jobs/jobmanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <string>
#include <vector>

#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/vocabulary/results.h"
#include "shell/app/framemessages.h"
#include "shell/app/questionbox.h"
#include "shell/dispatch/commandtable.h"
#include "shell/jobs/jobsmodelservice.h"
#include "shell/jobs/mediajobsservice.h"

namespace {

const wchar_t kHostClass[] = L"Tavro.Test.JobHost";
constexpr DWORD kWaitMs = 20000;

// What the test jobs record; one per fixture.
struct Log {
  std::vector<int> ran;        // job numbers in the order their work ran
  std::vector<int> completed;  // job numbers in the order their GUI phase ran
  std::vector<HRESULT> completionResults;
  std::vector<DWORD> workThreads;
  std::atomic<int> inside{0};
  std::atomic<int> mostInside{0};
  DWORD guiThread = 0;
  bool completedOffGui = false;
  int cleanups = 0;
  std::vector<BOOL> cancelsAtEnd;  // what the job's own Cancel answered in its GUI phase
};
Log* g_log = nullptr;

struct TestJob {
  Job header;
  wchar_t subject[260];
  int number;
  HRESULT workResult;      // what phase 0 answers
  HRESULT guiResult;       // what phase 1 answers (S_OK: the job's result)
  HANDLE release;          // when set, the work waits for it (or a cancel)
  HANDLE started;          // set when the work begins
  bool pollCancel;         // the work runs until the job is cancelled
  bool cancelAtEnd;        // its first GUI phase presses the job's own Cancel
  bool cancelAfterWork;    // a Cancel comes once the work has ended, before the worker ends the job
  bool markWhole;          // the work says it ended whole before that Cancel
  int runs;
};

HRESULT TestProcedure(Job* job, int phase) {
  auto* t = reinterpret_cast<TestJob*>(job);
  if (phase == JOB_PHASE_RUN) {
    const int now = ++g_log->inside;
    int most = g_log->mostInside.load();
    while (now > most && !g_log->mostInside.compare_exchange_weak(most, now)) {
    }
    g_log->ran.push_back(t->number);
    g_log->workThreads.push_back(GetCurrentThreadId());
    ++t->runs;
    if (t->started) SetEvent(t->started);
    if (t->release) WaitForSingleObject(t->release, kWaitMs);
    while (t->pollCancel && !(job->flags & JOB_F_CANCELLED) && !JobManager_IsCancelled()) Sleep(1);
    --g_log->inside;
    if (t->workResult == QZ_S_MEDIAMISSING && t->runs > 1) return S_OK;
    if (t->cancelAfterWork) {
      if (t->markWhole) InterlockedOr(&job->flags, static_cast<LONG>(JOB_F_WORKWHOLE));
      JobManager_CancelCurrent();
      return t->workResult;
    }
    // A procedure that sees its cancelled bit answers the cancel.
    if (job->flags & JOB_F_CANCELLED) return QZ_E_CANCELLED;
    return t->workResult;
  }
  if (GetCurrentThreadId() != g_log->guiThread) g_log->completedOffGui = true;
  g_log->completed.push_back(t->number);
  g_log->completionResults.push_back(job->result);
  if (t->cancelAtEnd) {
    t->cancelAtEnd = false;
    g_log->cancelsAtEnd.push_back(JobManager_CancelJob(job));
    if (job->flags & JOB_F_CANCELLED) return QZ_E_CANCELLED;  // as a render's end answers it
  }
  return t->guiResult == S_OK ? job->result : t->guiResult;
}

void CountCleanup(Job*) { ++g_log->cleanups; }

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (JobManager_HandleFrameMessage(window, message, wParam, lParam, &result)) return result;
  return DefWindowProcW(window, message, wParam, lParam);
}

// Counts the error boxes.
struct ErrorBoxCount final : IQzErrorBox {
  explicit ErrorBoxCount(int* count) : count(count) {}
  int Show(HWND, const wchar_t*, const wchar_t* text, UINT) override {
    lastText = text ? text : L"";
    return ++*count, IDOK;
  }
  int* count;
  std::wstring lastText;
};

// Answers every question with what the test set.
struct AnswerBox final : IQuestionBox {
  explicit AnswerBox(const int* answer) : answer(answer) {}
  int Ask(HWND, UINT, const wchar_t*, UINT) override { return *answer; }
  const int* answer;
};

class JobManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log = &log;
    log.guiThread = GetCurrentThreadId();
    WNDCLASSW wc{};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kHostClass;
    RegisterClassW(&wc);
    host = CreateWindowW(kHostClass, L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(host, nullptr);
    QzErrorHandler_InstallBox(&errorBoxes);
    QzErrorHandler_SetLastError(S_OK);
    ASSERT_EQ(JobManager_Start(), 1);
    JobManager_SetFrameWindow(host);
  }
  void TearDown() override {
    JobManager_Stop();
    for (HANDLE h : events) CloseHandle(h);
    QzErrorHandler_InstallBox(nullptr);
    DestroyWindow(host);
    UnregisterClassW(kHostClass, GetModuleHandleW(nullptr));
    g_log = nullptr;
  }

  HANDLE Event() {
    HANDLE h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    events.push_back(h);
    return h;
  }

  TestJob* Make(int number, HRESULT workResult = S_OK, uint32_t flags = 0) {
    auto* t = reinterpret_cast<TestJob*>(Job_Alloc(sizeof(TestJob)));
    EXPECT_NE(t, nullptr);
    t->header.procedure = &TestProcedure;
    t->header.cleanup = &CountCleanup;
    t->header.flags = flags;
    t->number = number;
    t->workResult = workResult;
    return t;
  }

  void Queue(TestJob* t) { ASSERT_EQ(JobManager_Queue(&t->header), S_OK); }

  // Pumps until the job manager is idle and every completion has run.
  void WaitDone() {
    JobManager_WaitIdle(FALSE);
    EXPECT_FALSE(JobManager_IsBusy());
  }

  static void WaitFor(HANDLE h) { ASSERT_EQ(WaitForSingleObject(h, kWaitMs), WAIT_OBJECT_0); }

  Log log;
  HWND host = nullptr;
  int boxes = 0;
  ErrorBoxCount errorBoxes{&boxes};
  std::vector<HANDLE> events;
};

TEST_F(JobManagerTest, JobsRunOneAtATimeInOrderOnTheWorkerAndCompleteOnTheGuiThread) {
  for (int i = 1; i <= 5; ++i) Queue(Make(i));
  WaitDone();
  EXPECT_EQ(log.ran, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(log.completed, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(log.mostInside.load(), 1);
  EXPECT_FALSE(log.completedOffGui);
  ASSERT_FALSE(log.workThreads.empty());
  for (DWORD t : log.workThreads) {
    EXPECT_EQ(t, log.workThreads[0]);
    EXPECT_NE(t, log.guiThread);
  }
  EXPECT_EQ(log.cleanups, 5);
  EXPECT_EQ(JobManager_GetExitCode(), 0);
  EXPECT_EQ(boxes, 0);
}

TEST_F(JobManagerTest, ProgressAndTitleReachTheDisplay) {
  TestJob* job = Make(1, S_OK, JOB_F_SUBJECTPATH);
  job->header.titleStringId = 16042;  // "Opening project %s"
  lstrcpyW(job->subject, L"C:\\Projects\\song.tav");
  job->started = Event();
  job->release = Event();
  Queue(job);
  WaitFor(job->started);
  JobManager_SetJobValue(42);
  JobManager_OnTimer();
  EXPECT_STREQ(JobManager_TitlePrefix(), L"42%");
  EXPECT_STREQ(JobManager_StatusText(), L"Opening project song.tav");
  SetEvent(job->release);
  WaitDone();
  JobManager_OnTimer();
  EXPECT_STREQ(JobManager_TitlePrefix(), L"");
  EXPECT_EQ(std::wstring(JobManager_StatusText()).rfind(L"Complete: ", 0), 0u) << JobManager_StatusText();
}

// A job the model queues with a title (an export of the interchange
// libraries): the display names its file, its work hears its progress
// taken and the user's cancel, and its end hears the cancel.
TEST_F(JobManagerTest, AModelJobWithATitleShowsItsFileAndItsWorkStopsAtTheCancel) {
  struct Work {
    HANDLE started;
    HRESULT ended = E_PENDING;
    int doneCalls = 0;
  } work{Event()};
  IModelJobs* jobs = JobManager_ModelService();
  const ModelJobWork run = [](void* context) -> HRESULT {
    IModelJobs* service = JobManager_ModelService();
    service->SetProgress(30);
    SetEvent(static_cast<Work*>(context)->started);
    for (DWORD start = GetTickCount(); !service->IsCancelled(); Sleep(1))
      if (GetTickCount() - start > kWaitMs) return E_FAIL;
    return QZ_E_CANCELLED;
  };
  const ModelJobDone done = [](void* context, HRESULT result) {
    static_cast<Work*>(context)->ended = result;
    ++static_cast<Work*>(context)->doneCalls;
  };
  ASSERT_EQ(jobs->QueueTitled(run, done, &work, 16056, L"C:\\Lists\\cuts.txt"), S_OK);
  WaitFor(work.started);
  JobManager_OnTimer();
  EXPECT_STREQ(JobManager_TitlePrefix(), L"30%");
  EXPECT_STREQ(JobManager_StatusText(), L"Exporting EDL file cuts.txt");
  EXPECT_NE(JobManager_CancelCurrent(), nullptr);
  WaitDone();
  EXPECT_EQ(work.ended, QZ_E_CANCELLED);
  EXPECT_EQ(work.doneCalls, 1);
  EXPECT_EQ(JobManager_GetExitCode(), 1);
  EXPECT_EQ(boxes, 0);
  // A subject too long for the record is refused and nothing is queued.
  const std::wstring longPath(kJobSubjectPathLength, L'a');
  EXPECT_EQ(jobs->QueueTitled(run, done, &work, 16056, longPath.c_str()), E_INVALIDARG);
  EXPECT_EQ(work.doneCalls, 1);
}

// While a model job's GUI phase holds the GUI thread, Escape waiting in its
// input is taken as the job's cancel (the keys behind it stay queued); the
// cancel ends with that job: the next one runs and succeeds.
TEST_F(JobManagerTest, EscapeDuringAModelJobsGuiPhaseCancelsThatJobOnly) {
  struct Work {
    HWND host;
    BOOL cancelledBefore = TRUE, cancelledAfter = FALSE;
    HRESULT ended[2] = {E_PENDING, E_PENDING};
    int ran = 0, done = 0;
    bool keyLeft = false;
  } work{host};
  IModelJobs* jobs = JobManager_ModelService();
  const ModelJobWork run = [](void* context) -> HRESULT {
    ++static_cast<Work*>(context)->ran;
    return S_OK;
  };
  const ModelJobDone first = [](void* context, HRESULT result) {
    Work& w = *static_cast<Work*>(context);
    w.cancelledBefore = JobManager_ModelService()->TakeCancel();
    PostMessageW(w.host, WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessageW(w.host, WM_KEYDOWN, 'A', 0);
    w.cancelledAfter = JobManager_ModelService()->TakeCancel();
    MSG msg;
    w.keyLeft = PeekMessageW(&msg, w.host, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE) && msg.wParam == 'A';
    w.ended[w.done++] = result;
  };
  const ModelJobDone second = [](void* context, HRESULT result) {
    Work& w = *static_cast<Work*>(context);
    w.ended[w.done++] = result;
  };
  ASSERT_EQ(jobs->QueueTitled(run, first, &work, 16056, L"C:\Lists\cuts.txt"), S_OK);
  ASSERT_EQ(jobs->QueueTitled(run, second, &work, 16056, L"C:\Lists\more.txt"), S_OK);
  WaitDone();
  EXPECT_FALSE(work.cancelledBefore);
  EXPECT_TRUE(work.cancelledAfter);
  EXPECT_TRUE(work.keyLeft) << "another key waits for after the job";
  EXPECT_EQ(work.ran, 2);
  ASSERT_EQ(work.done, 2);
  EXPECT_EQ(work.ended[1], S_OK) << "the next job was not cancelled";
}

// Keys typed while a command waits for the jobs are left queued for the main
// loop (its key translation runs their shortcuts), in the order typed; Escape
// first in line still cancels the job waited for. Releases first in line are
// taken (a Ctrl+S's releases left queued kept Ctrl down for a menu opened
// next); one behind a key left queued stays behind it. While a key press
// waits the mouse's input waits too, in its place (a Ctrl+wheel taken before
// its Ctrl press found Ctrl up); with none waiting the wait takes it.
TEST_F(JobManagerTest, KeysTypedDuringAWaitAreLeftForAfterItAndEscapeStillCancels) {
  struct Key {
    UINT message;
    WPARAM key;
    bool operator==(const Key&) const = default;
  };
  constexpr UINT kDown = WM_KEYDOWN, kUp = WM_KEYUP, kSysUp = WM_SYSKEYUP, kWheel = WM_MOUSEWHEEL;
  struct Case {
    std::vector<Key> typed;
    bool cancelled;
    std::vector<Key> left;
  };
  const Case cases[] = {
      {{{kDown, 'Y'}, {kDown, 'Z'}}, false, {{kDown, 'Y'}, {kDown, 'Z'}}},
      {{{kDown, VK_ESCAPE}, {kDown, 'Y'}}, true, {{kDown, 'Y'}}},
      {{{kUp, 'S'}, {kUp, VK_CONTROL}, {kSysUp, VK_MENU}, {kDown, 'Y'}, {kUp, 'Y'}}, false, {{kDown, 'Y'}, {kUp, 'Y'}}},
      {{{kDown, VK_CONTROL}, {kWheel, 0}, {kUp, VK_CONTROL}}, false, {{kDown, VK_CONTROL}, {kWheel, 0}, {kUp, VK_CONTROL}}},
      {{{kWheel, 0}, {kDown, 'Y'}}, false, {{kWheel, 0}, {kDown, 'Y'}}},
      {{{kUp, VK_CONTROL}, {kWheel, 0}}, false, {}},
  };
  for (const Case& c : cases) {
    const size_t at = &c - cases;
    TestJob* t = Make(1);
    t->release = Event();
    t->pollCancel = c.cancelled;
    Queue(t);
    for (const Key& key : c.typed) PostMessageW(host, key.message, key.key, 0);
    // Without a cancel the job ends a moment into the wait.
    HANDLE release = t->release;
    HANDLE letGo = CreateThread(
        nullptr, 0, [](void* h) -> DWORD { return Sleep(200), SetEvent(static_cast<HANDLE>(h)), 0; }, release, 0,
        nullptr);
    WaitDone();
    WaitForSingleObject(letGo, kWaitMs);
    CloseHandle(letGo);
    ASSERT_FALSE(log.completionResults.empty()) << at;
    EXPECT_EQ(log.completionResults.back() == QZ_E_CANCELLED, c.cancelled) << at;
    std::vector<Key> left;
    MSG msg;
    // The characters the taken Escape was translated to are not keys typed.
    while (PeekMessageW(&msg, host, 0, 0, PM_REMOVE)) {
      const bool key = msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST && msg.message != WM_CHAR;
      if (key || msg.message == kWheel) left.push_back({msg.message, msg.message == kWheel ? 0 : msg.wParam});
    }
    EXPECT_EQ(left, c.left) << at;
  }
}

// What a wait for the jobs entered inside a job's GUI phase saw.
struct NestedWaitSeen {
  HANDLE over = nullptr;  // set once the inner wait has ended
  bool ran = false;
  bool waitingBefore = false;  // JobManager_IsWaiting inside the phase, before the wait
  DWORD ms = 0;
  std::vector<int> completedThen;
};
NestedWaitSeen* g_nested = nullptr;

// A job's GUI phase that waits for the jobs, as a command line handed over
// while the phase sends to the notify window does. A wait that would never
// end is ended after 3 s by WM_QUIT, its way out.
HRESULT WaitingProcedure(Job* job, int phase) {
  if (phase == JOB_PHASE_COMPLETE && g_nested && !g_nested->ran) {
    NestedWaitSeen& seen = *g_nested;
    seen.ran = true;
    seen.waitingBefore = JobManager_IsWaiting() != FALSE;
    struct Watch {
      HANDLE over;
      DWORD gui;
    } watch{seen.over, GetCurrentThreadId()};
    HANDLE dog = CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
          auto* w = static_cast<Watch*>(p);
          if (WaitForSingleObject(w->over, 3000) == WAIT_TIMEOUT) PostThreadMessageW(w->gui, WM_QUIT, 0, 0);
          return 0;
        },
        &watch, 0, nullptr);
    const DWORD start = GetTickCount();
    JobManager_WaitIdle(FALSE);
    seen.ms = GetTickCount() - start;
    seen.completedThen = g_log->completed;
    SetEvent(seen.over);
    WaitForSingleObject(dog, INFINITE);
    CloseHandle(dog);
  }
  return TestProcedure(job, phase);
}

// A wait entered inside a job's GUI phase cannot see that job end before it
// ends itself: it waits for the other jobs only (those the worker can run),
// and a command line handed over then is kept, not run inside the phase.
TEST_F(JobManagerTest, AWaitInsideAJobsEndWaitsForTheOtherJobsOnly) {
  struct Case {
    const char* what;
    uint32_t flags;
    HRESULT work;
    bool behind;            // a job queued behind it, running for a while
    bool behindDoneInside;  // which the inner wait saw completed
  };
  const Case cases[] = {
      {"an ordinary job", 0, S_OK, true, true},
      {"a failed job, which holds the queue until its end", 0, E_FAIL, false, false},
      {"a modal job, whose end the worker waits for", JOB_F_MODAL, S_OK, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int number = 10 * static_cast<int>(&c - cases + 1);
    NestedWaitSeen seen;
    seen.over = Event();
    g_nested = &seen;
    TestJob* t = Make(number + 1, c.work, c.flags);
    t->header.procedure = &WaitingProcedure;
    Queue(t);
    HANDLE letGo = nullptr;
    if (c.behind) {
      TestJob* behind = Make(number + 2);
      behind->release = Event();
      Queue(behind);
      letGo = CreateThread(
          nullptr, 0, [](void* h) -> DWORD { return Sleep(300), SetEvent(static_cast<HANDLE>(h)), 0; },
          behind->release, 0, nullptr);
    }
    WaitDone();
    // A wait ended by the watchdog leaves its quit queued: taken here.
    MSG quit;
    while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    WaitDone();
    if (letGo) {
      WaitForSingleObject(letGo, kWaitMs);
      CloseHandle(letGo);
    }
    g_nested = nullptr;
    ASSERT_TRUE(seen.ran);
    EXPECT_TRUE(seen.waitingBefore) << "a line handed over inside a job's end would run there";
    EXPECT_LT(seen.ms, 2500u) << "the inner wait waited for the job whose end it is inside";
    const bool behindDone =
        std::find(seen.completedThen.begin(), seen.completedThen.end(), number + 2) != seen.completedThen.end();
    EXPECT_EQ(behindDone, c.behindDoneInside);
    EXPECT_FALSE(JobManager_IsWaiting());
  }
}

TEST_F(JobManagerTest, TheTitleCountsTheJobsOfABatch) {
  TestJob* first = Make(1);
  TestJob* second = Make(2);
  TestJob* third = Make(3);
  // The first job waits until all three are queued: ended before the others
  // came, it would make a batch of its own.
  first->release = Event();
  second->started = Event();
  second->release = Event();
  Queue(first);
  Queue(second);
  Queue(third);
  SetEvent(first->release);
  WaitFor(second->started);
  JobManager_SetJobValue(10);
  JobManager_OnTimer();
  EXPECT_STREQ(JobManager_TitlePrefix(), L"10% (2 of 3)");
  SetEvent(second->release);
  WaitDone();
}

TEST_F(JobManagerTest, CancellingTheRunningJobEndsItAsCancelled) {
  TestJob* job = Make(1);
  job->pollCancel = true;
  job->started = Event();
  Queue(job);
  WaitFor(job->started);
  EXPECT_EQ(JobManager_CancelCurrent(), &job->header);
  WaitDone();
  ASSERT_EQ(log.completionResults.size(), 1u);
  EXPECT_EQ(log.completionResults[0], QZ_E_CANCELLED);
  EXPECT_EQ(JobManager_GetExitCode(), 1);
  EXPECT_EQ(boxes, 0);  // a cancel is not an error
}

// A job's own Cancel (its progress window's) pressed before the worker took
// the job up: the job ends as cancelled without running; the job before it
// is not touched.
TEST_F(JobManagerTest, CancellingAWaitingJobEndsItWithoutRunning) {
  TestJob* first = Make(1);
  first->started = Event();
  first->release = Event();
  TestJob* second = Make(2);
  Queue(first);
  Queue(second);
  WaitFor(first->started);
  EXPECT_TRUE(JobManager_CancelJob(&second->header));
  EXPECT_FALSE(JobManager_IsCancelled()) << "the running job goes on";
  SetEvent(first->release);
  WaitDone();
  EXPECT_EQ(log.ran, (std::vector<int>{1}));
  ASSERT_EQ(log.completionResults.size(), 2u);
  EXPECT_EQ(log.completionResults[0], S_OK);
  EXPECT_EQ(log.completionResults[1], QZ_E_CANCELLED);
  EXPECT_EQ(boxes, 0);
}

// A job's own Cancel (a render's progress window's) pressed once its work has
// ended for good, while its end waits for the GUI thread: a modal job is still
// the running one then, yet nothing is cancelled and it ends as it ended (the
// render's file is whole; a cancel would end the program's line with 1).
// Between two passes the cancel still stops the passes left.
TEST_F(JobManagerTest, AJobsOwnCancelAfterItsWorkEndedCancelsNothing) {
  struct Case {
    const char* name;
    HRESULT workResult;
    uint32_t flags;
    BOOL cancelled;
    std::vector<int> ran;
    int exitCode;
  };
  const Case cases[] = {
      {"a modal job whose work has ended", S_OK, JOB_F_MODAL, FALSE, {1}, 0},
      {"a job whose work has ended", S_OK, 0, FALSE, {1}, 0},
      {"a modal job between two passes", QZ_S_MEDIAMISSING, JOB_F_MODAL, TRUE, {1}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.ran.clear();
    log.cancelsAtEnd.clear();
    TestJob* job = Make(1, c.workResult, c.flags);
    job->cancelAtEnd = true;
    Queue(job);
    WaitDone();
    EXPECT_EQ(log.cancelsAtEnd, std::vector<BOOL>{c.cancelled});
    EXPECT_EQ(log.ran, c.ran);
    EXPECT_EQ(JobManager_GetExitCode(), c.exitCode);
    EXPECT_FALSE(JobManager_IsCancelled()) << "a cancel stayed behind";
  }
  EXPECT_EQ(boxes, 0);
}

// A Cancel that comes after the work has returned but before the worker ends
// the job: work that ended whole (a render's last pass wrote its file) stays a
// success; other work that returned a success is cancelled.
TEST_F(JobManagerTest, ACancelJustAfterTheWorkEndsCancelsOnlyWorkNotWhole) {
  struct Case {
    const char* name;
    bool markWhole;
    HRESULT ended;
    int exitCode;
  };
  const Case cases[] = {
      {"work that ended whole", true, S_OK, 0},
      {"work that did not say so", false, QZ_E_CANCELLED, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.completionResults.clear();
    TestJob* job = Make(1);
    job->cancelAfterWork = true;
    job->markWhole = c.markWhole;
    Queue(job);
    WaitDone();
    ASSERT_EQ(log.completionResults.size(), 1u);
    EXPECT_EQ(log.completionResults[0], c.ended);
    EXPECT_EQ(JobManager_GetExitCode(), c.exitCode);
    EXPECT_FALSE(JobManager_IsCancelled()) << "a cancel stayed behind";
  }
  EXPECT_EQ(boxes, 0);
}

// Escape or a WM_CANCELMODE while nothing runs cancels nothing: the next job
// still runs and succeeds.
TEST_F(JobManagerTest, ACancelWhileIdleLeavesTheNextJobAlone) {
  WaitDone();
  EXPECT_EQ(JobManager_CancelCurrent(), nullptr);
  EXPECT_FALSE(JobManager_IsCancelled());
  Queue(Make(1));
  WaitDone();
  EXPECT_EQ(log.ran, (std::vector<int>{1}));
  ASSERT_EQ(log.completionResults.size(), 1u);
  EXPECT_EQ(log.completionResults[0], S_OK);
}

// A failing job holds back the rest of its own batch until its GUI phase
// decides: a success resumes the held jobs, a failure discards them (they
// hear of it with the cancel code, without having run). Jobs of a batch
// begun after it (an open the user started while it ran) are not held: they
// run whatever the failing job's GUI phase answers.
TEST_F(JobManagerTest, AFailureHoldsItsOwnBatchUntilItsGuiPhaseDecides) {
  struct Behind {
    int number;
    bool newBatch;
  };
  struct Case {
    const char* name;
    HRESULT guiResult;
    std::vector<Behind> behind;  // queued while the failing job 1 runs
    std::vector<int> ran;        // in number order
    std::vector<int> discarded;
  };
  const Case cases[] = {
      {"its batch, the GUI phase fails: discarded", E_FAIL, {{2, false}, {3, false}}, {1}, {2, 3}},
      {"its batch, the GUI phase succeeds: run", S_FALSE, {{2, false}, {3, false}}, {1, 2, 3}, {}},
      {"a later batch, the GUI phase fails: run", E_FAIL, {{2, true}, {3, false}}, {1, 2, 3}, {}},
      {"both, the GUI phase fails: its own discarded", E_FAIL, {{2, false}, {3, true}, {4, false}}, {1, 3, 4}, {2}},
      {"both, the GUI phase succeeds: all run", S_FALSE, {{2, false}, {3, true}, {4, false}}, {1, 2, 3, 4}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.ran.clear();
    log.completed.clear();
    log.completionResults.clear();
    TestJob* failing = Make(1, E_FAIL, JOB_F_NEWBATCH);
    failing->guiResult = c.guiResult;
    failing->release = Event();
    Queue(failing);
    for (const Behind& b : c.behind) Queue(Make(b.number, S_OK, b.newBatch ? JOB_F_NEWBATCH : 0));
    SetEvent(failing->release);
    WaitDone();
    std::vector<int> ran = log.ran;
    std::sort(ran.begin(), ran.end());
    EXPECT_EQ(ran, c.ran);
    std::vector<int> discarded;
    ASSERT_EQ(log.completed.size(), log.completionResults.size());
    for (size_t i = 0; i < log.completed.size(); ++i) {
      const bool didRun = std::find(log.ran.begin(), log.ran.end(), log.completed[i]) != log.ran.end();
      if (!didRun) {
        discarded.push_back(log.completed[i]);
        EXPECT_EQ(log.completionResults[i], QZ_E_CANCELLED) << "job " << log.completed[i];
      }
    }
    std::sort(discarded.begin(), discarded.end());
    EXPECT_EQ(discarded, c.discarded);
    EXPECT_EQ(log.completed.size(), c.behind.size() + 1) << "every job hears of its end once";
    EXPECT_FALSE(JobManager_IsHolding());
    EXPECT_EQ(boxes, FAILED(c.guiResult) ? 1 : 0) << "the failing job's box only, when its GUI phase fails";
    boxes = 0;
  }
}

// The failing job's batch resumed while a job of a later batch runs: the
// count of the run keeps that job and the one done before, so the title
// numbers the jobs of the whole run.
TEST_F(JobManagerTest, AResumedBatchIsCountedWithTheJobsOfOtherBatches) {
  TestJob* failing = Make(1, E_FAIL, JOB_F_NEWBATCH);
  failing->guiResult = S_FALSE;
  failing->release = Event();
  TestJob* held = Make(2);
  TestJob* later = Make(3, S_OK, JOB_F_NEWBATCH);
  later->started = Event();
  later->release = Event();
  Queue(failing);
  Queue(held);
  Queue(later);
  SetEvent(failing->release);
  WaitFor(later->started);
  // The failing job's GUI phase, while the later job runs.
  const DWORD start = GetTickCount();
  while (log.completed.empty() && GetTickCount() - start < kWaitMs) {
    IdleLoop_RunStep();
    Sleep(1);
  }
  ASSERT_EQ(log.completed, (std::vector<int>{1}));
  UINT total = 0, current = 0;
  EXPECT_EQ(JobManager_GetStatus(nullptr, nullptr, nullptr, &total, &current, nullptr, nullptr), 1);
  EXPECT_EQ(total, 3u) << "the failed job, the running one and the resumed one";
  EXPECT_EQ(current, 1u);
  JobManager_SetJobValue(50);
  JobManager_OnTimer();
  EXPECT_STREQ(JobManager_TitlePrefix(), L"50% (2 of 3)");
  SetEvent(later->release);
  WaitDone();
  EXPECT_EQ(log.ran, (std::vector<int>{1, 3, 2}));
}

// A cancel given as a job's work ends (the user's Cancel a moment late) is
// that job's or nobody's: the job queued after it has ended still runs and
// succeeds. The moment of the cancel is drawn from each seed.
HANDLE g_workEnding = nullptr;

HRESULT EndingProcedure(Job*, int phase) {
  if (phase == JOB_PHASE_RUN) SetEvent(g_workEnding);
  return S_OK;
}

TEST_F(JobManagerTest, ACancelAsAJobsWorkEndsNeverCancelsTheNextJob) {
  constexpr int kRounds = 60;
  constexpr int kMostSpins = 4000;
  g_workEnding = Event();
  for (const uint32_t seed : {7u, 101u, 9001u}) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> spins(0, kMostSpins);
    for (int round = 0; round < kRounds; ++round) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " round " << round);
      log.ran.clear();
      log.completionResults.clear();
      ResetEvent(g_workEnding);
      TestJob* ending = Make(1);
      ending->header.procedure = &EndingProcedure;
      Queue(ending);
      ASSERT_EQ(WaitForSingleObject(g_workEnding, kWaitMs), WAIT_OBJECT_0);
      for (volatile int i = spins(random); i > 0; i = i - 1) {
      }
      JobManager_CancelCurrent();
      WaitDone();
      Queue(Make(2));
      WaitDone();
      ASSERT_EQ(log.ran, (std::vector<int>{2})) << "seed " << seed << " round " << round;
      ASSERT_EQ(log.completionResults.back(), S_OK) << "seed " << seed << " round " << round;
    }
  }
  g_workEnding = nullptr;
}

TEST_F(JobManagerTest, QueuingCancelsASupersededJob) {
  TestJob* job = Make(1, S_OK, JOB_F_SUPERSEDED);
  job->pollCancel = true;
  job->started = Event();
  Queue(job);
  WaitFor(job->started);
  Queue(Make(2));
  WaitDone();
  ASSERT_GE(log.completionResults.size(), 1u);
  EXPECT_EQ(log.completionResults[0], QZ_E_CANCELLED);
}

TEST_F(JobManagerTest, AJobThatNeedsTheGuiRunsAgainBeforeTheOthers) {
  TestJob* job = Make(1, QZ_S_MEDIAMISSING);
  job->release = Event();
  Queue(job);
  Queue(Make(2));
  SetEvent(job->release);
  WaitDone();
  EXPECT_EQ(log.ran, (std::vector<int>{1, 1, 2}));
  EXPECT_EQ(log.completed.front(), 1);
}

TEST_F(JobManagerTest, ClosingWhileAJobRunsAsksAndCancelsOnYes) {
  TestJob* job = Make(1);
  job->pollCancel = true;
  job->started = Event();
  Queue(job);
  WaitFor(job->started);
  int answer = IDNO;
  AnswerBox box(&answer);
  IQuestionBox* previous = App_InstallQuestionBox(&box);
  EXPECT_EQ(JobManager_ConfirmShutdown(), 0);
  EXPECT_TRUE(JobManager_IsBusy());
  answer = IDYES;
  EXPECT_EQ(JobManager_ConfirmShutdown(), 1);
  EXPECT_FALSE(JobManager_IsBusy());
  App_InstallQuestionBox(previous);
  EXPECT_EQ(JobManager_GetExitCode(), 1);
}

// The disc commands that burn or change the CD layout wait while a job
// runs; extracting audio from a CD does not.
TEST_F(JobManagerTest, DiscCommandsWaitWhileAJobRunsButExtractionDoesNot) {
  const UINT kWaiting[] = {CMD_TOOLS_BURN_DISC_AT_ONCE_AUDIO_CD, CMD_TOOLS_BURN_TRACK_AT_ONCE_AUDIO_CD,
                           CMD_TOOLS_LAY_OUT_AUDIO_CD, CMD_TOOLS_CD_TRACKS_FROM_MARKERS, CMD_TOOLS_BURN_629};
  for (UINT id : kWaiting) EXPECT_EQ(CommandTable_State(id), COMMAND_ENABLED) << id;
  TestJob* job = Make(1);
  job->release = Event();
  job->started = Event();
  Queue(job);
  WaitFor(job->started);
  for (UINT id : kWaiting) EXPECT_EQ(CommandTable_State(id), COMMAND_UNAVAILABLE) << id;
  EXPECT_EQ(CommandTable_State(CMD_FILE_EXTRACT_AUDIO_FROM_CD), COMMAND_ENABLED);
  SetEvent(job->release);
  WaitDone();
  for (UINT id : kWaiting) EXPECT_EQ(CommandTable_State(id), COMMAND_ENABLED) << id;
}

TEST_F(JobManagerTest, ClosingAsksNothingAboutTheProgramsOwnBookkeeping) {
  TestJob* job = Make(1, S_OK, JOB_F_QUIET);
  job->release = Event();
  Queue(job);
  int asked = 0;
  struct CountingBox final : IQuestionBox {
    int Ask(HWND, UINT, const wchar_t*, UINT) override { return ++*asked, IDNO; }
    int* asked;
  } box;
  box.asked = &asked;
  IQuestionBox* previous = App_InstallQuestionBox(&box);
  SetEvent(job->release);
  EXPECT_EQ(JobManager_ConfirmShutdown(), 1);
  App_InstallQuestionBox(previous);
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(JobManager_IsBusy());
  EXPECT_EQ(log.completed, (std::vector<int>{1}));
}

TEST_F(JobManagerTest, StoppingWithJobsRunningAndWaitingEndsCleanly) {
  TestJob* job = Make(1);
  job->pollCancel = true;
  job->started = Event();
  Queue(job);
  Queue(Make(2));
  Queue(Make(3));
  WaitFor(job->started);
  JobManager_Stop();  // the fixture's stop then finds nothing to do
  EXPECT_FALSE(JobManager_IsStarted());
  EXPECT_EQ(log.cleanups, 3);
  EXPECT_EQ(log.ran, (std::vector<int>{1}));
  EXPECT_EQ(JobManager_Queue(&Make(4)->header), E_UNEXPECTED);
  Job_Free(nullptr);
}

// A media record's background job as the media code queues it: its work's
// result, its title for that result, and the end it hears of.
struct MediaTestJob {
  HRESULT workResult;
  const wchar_t* failedTitle;  // the title the job gives for a failure
  HRESULT doneResult = S_OK;
  int dones = 0;
};

TEST_F(JobManagerTest, AMediaJobsFailureBoxNamesTheJobAndItsFileAndAQuietEndShowsNone) {
  struct Case {
    const char* name;
    HRESULT workResult;
    int boxes;
  };
  const Case cases[] = {
      {"a failure of its own", E_UNEXPECTED, 1},
      {"let go on purpose: ends quietly", S_FALSE, 0},
      {"cancelled", QZ_E_CANCELLED, 0},
  };
  constexpr wchar_t kTitle[] = L"Building peaks failed (8000FFFF): take 440.wav";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes = 0;
    errorBoxes.lastText.clear();
    MediaTestJob job{c.workResult, kTitle};
    ASSERT_EQ(JobManager_MediaService()->Queue(
                  [](void* context) { return static_cast<MediaTestJob*>(context)->workResult; },
                  [](void* context, HRESULT result) {
                    auto* j = static_cast<MediaTestJob*>(context);
                    j->doneResult = result;
                    ++j->dones;
                  },
                  [](void* context, HRESULT result, wchar_t* text, int capacity) {
                    auto* j = static_cast<MediaTestJob*>(context);
                    wcsncpy_s(text, capacity, FAILED(result) ? j->failedTitle : L"Building peaks", _TRUNCATE);
                  },
                  &job),
              S_OK);
    WaitDone();
    EXPECT_EQ(job.dones, 1);
    EXPECT_EQ(job.doneResult, c.workResult);
    EXPECT_EQ(boxes, c.boxes);
    if (c.boxes) {
      EXPECT_NE(errorBoxes.lastText.find(kTitle), std::wstring::npos) << "the box: " << testing::PrintToString(errorBoxes.lastText);
    }
  }
}

TEST(JobRecord, AllocatesZeroedWithTheDefaults) {
  Job* job = Job_Alloc(1);
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(job->size, sizeof(Job));
  EXPECT_EQ(job->state, JOB_STATE_QUEUED);
  EXPECT_EQ(job->procedure(job, JOB_PHASE_RUN), S_OK);
  wchar_t title[8] = L"x";
  job->titleFormatter(job, title, 8);
  EXPECT_STREQ(title, L"");
  EXPECT_EQ(Job_SubjectPath(job), nullptr);  // flagged but too small for a path
  job->flags = JOB_F_SUBJECTPATH;
  EXPECT_EQ(Job_SubjectPath(job), nullptr);
  Job_Free(job);
}

}  // namespace
