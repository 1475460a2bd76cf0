/*
 * Exercises the event queue on its own and then the worker thread that drains it. Events are heap
 * objects counted by gLiveEvents, so a test can end by showing that nothing leaked, whoever had to
 * delete them. A recording thread handles its events behind a gate, which lets a test hold a
 * handler in mid-run while it posts more or calls Stop. The vectors the worker fills have no lock,
 * so the tests read them only after WaitIdle or Stop has returned.
 */
#include "framework/eventqueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "kernel/vocabulary/results.h"

namespace {

// CountedEvent objects constructed and not yet destroyed; atomic because posting threads and the
// worker create and delete them concurrently.
std::atomic<int> gLiveEvents{0};

struct CountedEvent : CQzThdEvent {
  CountedEvent(int type, HWND target, int poster, int sequence)
      : CQzThdEvent(type, target), poster(poster), sequence(sequence) {
    ++gLiveEvents;
  }
  ~CountedEvent() override { --gLiveEvents; }
  int poster;
  int sequence;
};

// These handles serve as plain filter values in the queue test; no window stands behind them.
HWND Target(int n) { return reinterpret_cast<HWND>(static_cast<INT_PTR>(n)); }

// Records what it handles; the first handled event may block until released.
class RecordingThread : public CQzEventThreadEx<CQzThreadEventQueue> {
 public:
  // Both events are manual-reset. The gate starts open, so handlers run straight through unless a
  // test closes it; entered_ stays set from the first handled event on.
  RecordingThread() : gate_(CreateEventW(nullptr, TRUE, TRUE, nullptr)), entered_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  // Runs before the base class destructor, and HandleEvent waits on these handles, so the worker
  // must have been stopped by then.
  ~RecordingThread() override {
    CloseHandle(gate_);
    CloseHandle(entered_);
  }
  int HandleEvent(CQzThdEvent* event) override {
    SetEvent(entered_);
    // The limit keeps a test that never opens the gate from hanging for good.
    WaitForSingleObject(gate_, 10000);
    auto* e = static_cast<CountedEvent*>(event);
    handled.push_back({e->poster, e->sequence});
    if (keep) {
      kept.push_back(event);
      // This return value leaves the event with the handler; after any other result here the
      // thread deletes it.
      return kKeptEvent;
    }
    return 0;
  }
  void CloseGate() { ResetEvent(gate_); }
  void OpenGate() { SetEvent(gate_); }
  bool WaitEntered() { return WaitForSingleObject(entered_, 10000) == WAIT_OBJECT_0; }
  // True once Stop has asked the loop to end (waits up to 10 s).
  bool WaitStopRequested() {
    for (int i = 0; i < 10000; ++i) {
      // Exchanging 0 for 0 changes nothing; it serves as an atomic read of the flag.
      if (InterlockedCompareExchange(&stop_, 0, 0) != 0) return true;
      Sleep(1);
    }
    return false;
  }
  bool WaitIdle() {
    // Idle with an empty queue: every posted event was handled.
    for (int i = 0; i < 10000; ++i) {
      // Both conditions are needed: the queue can already be empty while the last event is still
      // in its handler.
      if (IsWaiting() && Queue()->GetCount() == 0) return true;
      Sleep(1);
    }
    return false;
  }

  std::vector<std::pair<int, int>> handled;
  std::vector<CQzThdEvent*> kept;
  bool keep = false;

 private:
  HANDLE gate_;
  HANDLE entered_;
};

TEST(EventQueue, TakeFiltersByTypeAndTargetInPostingOrder) {
  CQzPtr<CQzThreadEventQueue> queue = new CQzThreadEventQueue();
  ASSERT_EQ(S_OK, queue->Init());
  EXPECT_EQ(E_INVALIDARG, queue->Post(nullptr));
  ASSERT_EQ(S_OK, queue->Post(new CountedEvent(5, Target(1), 0, 0)));
  ASSERT_EQ(S_OK, queue->Post(new CountedEvent(6, Target(2), 0, 1)));
  ASSERT_EQ(S_OK, queue->Post(new CountedEvent(5, Target(2), 0, 2)));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(queue->WorkEvent(), 0));

  // Without an out pointer: only whether one exists.
  EXPECT_EQ(S_OK, queue->Take(nullptr, 6, nullptr));
  EXPECT_EQ(3, queue->GetCount());
  EXPECT_EQ(QZ_E_NOTFOUND, queue->Take(nullptr, 7, nullptr));

  CQzThdEvent* e = nullptr;
  // Type 0 and a null target match anything. The event for target 1 is older but passed over, and
  // the oldest one for target 2 has sequence 1.
  ASSERT_EQ(S_OK, queue->Take(&e, 0, Target(2)));
  EXPECT_EQ(1, static_cast<CountedEvent*>(e)->sequence);  // skips target 1, leaves it
  delete e;
  ASSERT_EQ(S_OK, queue->Take(&e, 5, Target(2)));
  EXPECT_EQ(2, static_cast<CountedEvent*>(e)->sequence);
  delete e;
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(queue->WorkEvent(), 0));  // reset by every take
  int type = 0;
  HWND target = nullptr;
  // Only the first event posted is left, now at index 0.
  queue->GetEventInfo(0, &type, &target);
  EXPECT_EQ(5, type);
  EXPECT_EQ(Target(1), target);
  // Index 9 is past the end: the type then reads 1, and a null target pointer is accepted.
  queue->GetEventInfo(9, &type, nullptr);
  EXPECT_EQ(1, type);
  EXPECT_EQ(QZ_E_NOTFOUND, queue->Take(&e, 0, Target(3)));
  EXPECT_EQ(nullptr, e);
  // Close deletes the event still queued, which brings the live count to zero below.
  queue->Close();
  EXPECT_FALSE(queue->IsValid());
  EXPECT_EQ(0, gLiveEvents.load());
  EXPECT_EQ(QZ_E_NOLIST, queue->Take(nullptr, 0, nullptr));
}

TEST(EventQueue, PostToAQueueWithoutAListLeavesTheEventWithTheCaller) {
  CQzPtr<CQzThreadEventQueue> queue = new CQzThreadEventQueue();
  auto* e = new CountedEvent(1, nullptr, 0, 0);
  EXPECT_EQ(QZ_E_NOLIST, queue->Post(e));
  // A refused Post takes no ownership, so the caller still has to delete the event.
  EXPECT_EQ(1, gLiveEvents.load());
  delete e;
}

TEST(EventThread, EventsPostedBeforeStartRunInOrder) {
  CQzPtr<CQzThreadEventQueue> queue = new CQzThreadEventQueue();
  ASSERT_EQ(S_OK, queue->Init());
  for (int i = 0; i < 10; ++i) ASSERT_EQ(S_OK, queue->Post(new CountedEvent(1, nullptr, 0, i)));
  RecordingThread thread;
  EXPECT_EQ(E_POINTER, thread.Start(nullptr));
  ASSERT_EQ(S_OK, thread.Start(queue.Get()));
  queue.Reset();  // the thread's reference keeps it alive
  ASSERT_TRUE(thread.WaitIdle());
  ASSERT_EQ(10u, thread.handled.size());
  for (int i = 0; i < 10; ++i) EXPECT_EQ(i, thread.handled[i].second);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread.IdleEvent(), 0));
  EXPECT_EQ(S_OK, thread.Stop());
  EXPECT_EQ(nullptr, thread.Queue());
  EXPECT_EQ(0, gLiveEvents.load());
}

TEST(EventThread, ManyPostersKeepTheirOrderAndNothingIsLost) {
  constexpr int kPosters = 6;
  constexpr int kPerPoster = 500;
  // The first round waits until all 3000 events are handled. The second stops at once, so an
  // unknown number is dropped and only order and absence of gaps can be checked.
  for (bool drainFirst : {true, false}) {
    RecordingThread thread;
    ASSERT_EQ(S_OK, thread.StartWithNewQueue());
    std::vector<std::thread> posters;
    std::atomic<int> refused{0};
    for (int p = 0; p < kPosters; ++p) {
      posters.emplace_back([&, p] {
        for (int i = 0; i < kPerPoster; ++i) {
          auto* e = new CountedEvent(1, nullptr, p, i);
          if (FAILED(thread.PostEvent(e))) {
            ++refused;
            delete e;
          }
          // Gives up the time slice now and then so that the posters interleave.
          if (i % 64 == 0) Sleep(0);
        }
      });
    }
    for (auto& t : posters) t.join();
    if (drainFirst) {
      ASSERT_TRUE(thread.WaitIdle());
    }
    ASSERT_EQ(S_OK, thread.Stop());
    EXPECT_EQ(0, refused.load());
    // Per poster the sequence numbers arrive strictly in order, without gaps.
    std::vector<int> next(kPosters, 0);
    // If a poster's events arrived as 0, 1, 3, the third comparison would be 2 against 3 and fail;
    // a repeated number fails the same way.
    for (const auto& [poster, sequence] : thread.handled) {
      ASSERT_EQ(next[poster], sequence) << "poster " << poster;
      ++next[poster];
    }
    if (drainFirst) {
      EXPECT_EQ(static_cast<size_t>(kPosters * kPerPoster), thread.handled.size());
    }
    // Every event was handled or, at shutdown, deleted: none leaks, none is freed twice.
    EXPECT_EQ(0, gLiveEvents.load());
  }
}

TEST(EventThread, StopWaitsForTheRunningHandlerAndDropsTheRest) {
  RecordingThread thread;
  ASSERT_EQ(S_OK, thread.StartWithNewQueue());
  // Closed before the first post, so the handler is sure to block on it.
  thread.CloseGate();
  ASSERT_EQ(S_OK, thread.PostEvent(new CountedEvent(1, nullptr, 0, 0)));
  ASSERT_TRUE(thread.WaitEntered());
  for (int i = 1; i < 5; ++i) ASSERT_EQ(S_OK, thread.PostEvent(new CountedEvent(1, nullptr, 0, i)));
  std::atomic<bool> stopped{false};
  std::thread stopper([&] {
    thread.Stop();
    stopped = true;
  });
  ASSERT_TRUE(thread.WaitStopRequested());
  // The stop request has been seen, so Stop is under way; the pause gives it time to return too
  // early if it did not wait for the handler.
  Sleep(20);
  EXPECT_FALSE(stopped);  // the handler still runs
  thread.OpenGate();
  stopper.join();
  EXPECT_TRUE(stopped);
  // Events 1 to 4 were still queued when Stop was called; they are deleted without being handled.
  ASSERT_EQ(1u, thread.handled.size());
  EXPECT_EQ(0, gLiveEvents.load());
  EXPECT_EQ(E_INVALIDARG, thread.PostEvent(nullptr));
}

TEST(EventThread, KeptEventsBelongToTheHandler) {
  RecordingThread thread;
  thread.keep = true;
  ASSERT_EQ(S_OK, thread.StartWithNewQueue());
  ASSERT_EQ(S_OK, thread.PostEvent(new CountedEvent(1, nullptr, 0, 0)));
  ASSERT_TRUE(thread.WaitIdle());
  thread.Stop();
  ASSERT_EQ(1u, thread.kept.size());
  EXPECT_EQ(1, gLiveEvents.load());
  delete thread.kept[0];
  EXPECT_EQ(0, gLiveEvents.load());
}

TEST(EventThread, StopOfAWaitingThreadReturnsPromptly) {
  RecordingThread thread;
  ASSERT_EQ(S_OK, thread.StartWithNewQueue());
  for (int i = 0; i < 5000 && !thread.IsWaiting(); ++i) Sleep(1);
  ASSERT_TRUE(thread.IsWaiting());
  const DWORD start = GetTickCount();
  EXPECT_EQ(S_OK, thread.Stop());
  // Unsigned subtraction gives the right span even if the tick count wraps to zero in between.
  EXPECT_LT(GetTickCount() - start, 5000u);
  EXPECT_FALSE(thread.IsRunning());
}

// The reply pattern: the worker hands the event back to a window's queue.
TEST(EventThread, RepliesReachTheWindowsQueue) {
  struct ReplyThread : CQzEventThreadEx<CQzThreadEventQueue> {
    int HandleEvent(CQzThdEvent* event) override {
      static_cast<CountedEvent*>(event)->sequence += 100;
      // The event goes into the reply queue before the window is told, so the receiver finds it
      // there when the message arrives. From here on that queue owns it.
      reply->Post(event);
      Window_PostMessageRetry(window, WM_APP + 7, 0, 0, 0xFFFFFFFF);
      // Without this the thread would delete an event that the reply queue now holds.
      return kKeptEvent;
    }
    CQzThreadEventQueue* reply = nullptr;
    HWND window = nullptr;
  } worker;
  HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, window);
  CQzPtr<CQzThreadEventQueue> reply = new CQzThreadEventQueue();
  ASSERT_EQ(S_OK, reply->Init());
  worker.reply = reply.Get();
  worker.window = window;
  ASSERT_EQ(S_OK, worker.StartWithNewQueue());
  ASSERT_EQ(S_OK, worker.PostEvent(new CountedEvent(1000, window, 0, 1)));
  MSG msg{};
  bool got = false;
  const DWORD start = GetTickCount();
  while (!got && GetTickCount() - start < 10000) {
    if (PeekMessageW(&msg, window, WM_APP + 7, WM_APP + 7, PM_REMOVE)) got = true;
    else Sleep(1);
  }
  ASSERT_TRUE(got);
  CQzThdEvent* e = nullptr;
  ASSERT_EQ(S_OK, reply->Take(&e, 0, window));
  EXPECT_EQ(101, static_cast<CountedEvent*>(e)->sequence);
  delete e;
  worker.Stop();
  DestroyWindow(window);
  EXPECT_EQ(0, gLiveEvents.load());
}

}  // namespace
