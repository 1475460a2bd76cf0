/*
 * Checks the project lock through its calls and by looking straight at the counters, the modify
 * holder and the reader table in project->lock. The thread that creates the project owns it, and
 * an owner's read leaves no trace in the table, so tests that need a counted read take it on a
 * worker thread. Tests that expect a timeout first shrink retryCount and sleepInterval, which
 * keeps the wait short. The last test replaces the staged steps with real contention between one
 * modifying thread and six readers.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "model/core/event.h"
#include "model/edit/eventedit.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/lifecycle/eventfree.h"

namespace {

class ProjectLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    project = Project_Create(FALSE, 1);
    ASSERT_NE(project, nullptr);
  }
  void TearDown() override { Project_Destroy(project, TRUE, FALSE); }

  // Joins before it returns, so the callable may capture test locals by reference and the caller
  // can read the lock's counters without racing the worker.
  template <typename F>
  static void OnThread(F f) {
    std::thread worker(f);
    worker.join();
  }

  QZPROJECT* project = nullptr;
};

TEST_F(ProjectLockTest, OwnerReadsWithoutRegistering) {
  EXPECT_EQ(Project_Lock(project, QZLOCK_READ), S_OK);
  EXPECT_EQ(project->lock.readerCount, 0);
  for (auto& entry : project->lock.readers) EXPECT_EQ(entry.threadId, 0u);
  Project_Unlock(project, QZLOCK_READ);
  EXPECT_EQ(project->lock.readerCount, 0);
}

TEST_F(ProjectLockTest, NestedReadsShareOneEntry) {
  OnThread([&] {
    EXPECT_EQ(Project_Lock(project, QZLOCK_READ), S_OK);
    EXPECT_EQ(Project_Lock(project, QZLOCK_READ), S_OK);
    // The count goes up per call, the table entry per thread: two locks from one thread give
    // readerCount 2 but a single used entry, so both unlocks are needed before the entry is
    // cleared.
    EXPECT_EQ(project->lock.readerCount, 2);
    int used = 0;
    for (auto& entry : project->lock.readers) used += entry.threadId != 0;
    EXPECT_EQ(used, 1);
    EXPECT_TRUE(Project_IsLocked(project, QZLOCK_READ));
    Project_Unlock(project, QZLOCK_READ);
    Project_Unlock(project, QZLOCK_READ);
  });
  EXPECT_EQ(project->lock.readerCount, 0);
  for (auto& entry : project->lock.readers) EXPECT_EQ(entry.threadId, 0u);
}

TEST_F(ProjectLockTest, ModifyNestsAndKeepsItsHolder) {
  EXPECT_EQ(Project_Lock(project, QZLOCK_MODIFY), S_OK);
  DWORD holder = project->lock.modifyHolder;
  EXPECT_EQ(holder, GetCurrentThreadId());
  // A second thread's modify is granted while the first is held, so this mode does not keep
  // modifying threads apart. The worker ends without unlocking, and the test thread then releases
  // both levels.
  OnThread([&] { EXPECT_EQ(Project_Lock(project, QZLOCK_MODIFY), S_OK); });  // returns at once
  EXPECT_EQ(project->lock.modifyCount, 2);
  EXPECT_EQ(project->lock.modifyHolder, holder);
  Project_Unlock(project, QZLOCK_MODIFY);
  // The holder outlives the first release, because it is cleared only when the count goes from 1
  // to 0.
  EXPECT_EQ(project->lock.modifyHolder, holder);
  Project_Unlock(project, QZLOCK_MODIFY);
  EXPECT_EQ(project->lock.modifyHolder, 0u);
  EXPECT_FALSE(Project_IsLocked(project, QZLOCK_MODIFY));
}

TEST_F(ProjectLockTest, ReleasingUntakenModesKeepsCountersAtZero) {
  Project_Unlock(project, QZLOCK_MODIFY);
  // Runs on a worker because an owner's read is not counted, so a release by the owner would not
  // put the reader count to the test.
  OnThread([&] { Project_Unlock(project, QZLOCK_READ); });
  EXPECT_EQ(project->lock.modifyCount, 0);
  EXPECT_EQ(project->lock.readerCount, 0);
  EXPECT_FALSE(Project_IsLocked(project, 2));
  EXPECT_EQ(Project_Lock(nullptr, QZLOCK_MODIFY), E_POINTER);
  Project_Unlock(nullptr, QZLOCK_READ);
  EXPECT_FALSE(Project_IsLocked(nullptr, QZLOCK_MODIFY));
}

TEST_F(ProjectLockTest, NestedReadPassesAPendingModifyButAFirstReadBacksOff) {
  project->lock.retryCount = 3;
  project->lock.sleepInterval = 1;
  OnThread([&] {
    ASSERT_EQ(Project_Lock(project, QZLOCK_READ), S_OK);
    // Raising the counter by hand stands in for a modify that is waiting for readers, without a
    // thread that would really block. It is lowered again before the reads are released.
    InterlockedIncrement(&project->lock.modifyCount);  // a modify pending
    EXPECT_EQ(Project_Lock(project, QZLOCK_READ), S_OK);
    std::thread other([&] {
      EXPECT_EQ(Project_Lock(project, QZLOCK_READ), QZ_E_LOCKTIMEOUT);
      // A read that timed out may still be paired with an unlock, and the count of 2 checked below
      // belongs wholly to the outer thread.
      Project_Unlock(project, QZLOCK_READ);
    });
    other.join();
    EXPECT_EQ(project->lock.readerCount, 2);  // the failed read took nothing back from this one
    InterlockedDecrement(&project->lock.modifyCount);
    Project_Unlock(project, QZLOCK_READ);
    Project_Unlock(project, QZLOCK_READ);
  });
  EXPECT_EQ(project->lock.readerCount, 0);
  for (auto& entry : project->lock.readers) EXPECT_EQ(entry.threadId, 0u);
}

TEST_F(ProjectLockTest, ModifyStopsWaitingForAReaderAfterItsTries) {
  project->lock.retryCount = 4;
  project->lock.sleepInterval = 2;
  // Passes control between the threads: 1 means the reader holds its lock, 2 lets it release.
  std::atomic<int> stage{0};
  std::thread reader([&] {
    Project_Lock(project, QZLOCK_READ);
    stage = 1;
    while (stage != 2) Sleep(1);
    Project_Unlock(project, QZLOCK_READ);
  });
  while (stage != 1) Sleep(1);
  // A timed-out modify is still counted and still names its holder, so the caller owes an unlock
  // even after this error. Once that is paid and the reader has gone, the next modify succeeds.
  EXPECT_EQ(Project_Lock(project, QZLOCK_MODIFY), QZ_E_LOCKTIMEOUT);
  EXPECT_EQ(project->lock.modifyCount, 1);  // kept, as is the holder
  EXPECT_EQ(project->lock.modifyHolder, GetCurrentThreadId());
  stage = 2;
  reader.join();
  Project_Unlock(project, QZLOCK_MODIFY);
  EXPECT_EQ(Project_Lock(project, QZLOCK_MODIFY), S_OK);
  Project_Unlock(project, QZLOCK_MODIFY);
}

// The reader table has room for 16 threads. All 16 must hold their reads at once, hence the wait
// on holding, before one more thread can be refused; after they leave, a new reader gets in.
TEST_F(ProjectLockTest, SeventeenthReaderWaitsForAFreeEntry) {
  project->lock.retryCount = 2;
  project->lock.sleepInterval = 1;
  std::atomic<int> holding{0}, release{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 16; ++i)
    readers.emplace_back([&] {
      Project_Lock(project, QZLOCK_READ);
      ++holding;
      while (!release) Sleep(1);
      Project_Unlock(project, QZLOCK_READ);
    });
  while (holding != 16) Sleep(1);
  OnThread([&] {
    EXPECT_EQ(Project_Lock(project, QZLOCK_READ), QZ_E_LOCKTIMEOUT);
    Project_Unlock(project, QZLOCK_READ);
  });
  EXPECT_EQ(project->lock.readerCount, 16);
  release = 1;
  for (auto& t : readers) t.join();
  OnThread([&] {
    EXPECT_EQ(Project_Lock(project, QZLOCK_READ), S_OK);
    Project_Unlock(project, QZLOCK_READ);
  });
  EXPECT_EQ(project->lock.readerCount, 0);
}

// The project is handed to a worker and back while this thread reads it, in
// both orders: each read gives back what it took, and a modify waits for none.
TEST_F(ProjectLockTest, AReadSpanningAHandOverGivesBackWhatItTook) {
  project->lock.retryCount = 4;
  project->lock.sleepInterval = 2;
  const DWORD me = GetCurrentThreadId();
  // Just a number that differs from this thread's id. No thread with that id has to exist, since
  // it is only stored as the owner.
  const DWORD worker = me + 1;
  struct Case {
    const char* name;
    DWORD ownerAtLock, ownerAtUnlock;
  } cases[] = {{"taken while another owned it", worker, me}, {"taken as owner", me, worker}};
  // In the first case the read is counted but released by the owner, so it must still be taken
  // off. In the second it was never counted, so its release by a non-owner must not take the count
  // below 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project_SetOwnerThread(project, c.ownerAtLock);
    ASSERT_EQ(Project_Lock(project, QZLOCK_READ), S_OK);
    Project_SetOwnerThread(project, c.ownerAtUnlock);
    Project_Unlock(project, QZLOCK_READ);
    Project_SetOwnerThread(project, me);
    EXPECT_EQ(project->lock.readerCount, 0);
    for (auto& entry : project->lock.readers) EXPECT_EQ(entry.threadId, 0u);
    // An entry left behind would show here, as the modify would run out of tries and return a
    // timeout in place of S_OK.
    OnThread([&] {
      EXPECT_EQ(Project_Lock(project, QZLOCK_MODIFY), S_OK);
      Project_Unlock(project, QZLOCK_MODIFY);
    });
  }
}

TEST_F(ProjectLockTest, SetOwnerThreadReturnsThePreviousOwner) {
  DWORD me = GetCurrentThreadId();
  EXPECT_EQ(Project_GetOwnerThread(project), me);
  EXPECT_EQ(Project_SetOwnerThread(project, 1234), me);
  EXPECT_EQ(Project_GetOwnerThread(project), 1234u);
  // Puts the real owner back and shows that the made-up id was the one stored.
  EXPECT_EQ(Project_SetOwnerThread(project, me), 1234u);
}

// One modifying thread (the owner) rebuilds a track's event list while reading
// threads walk it; a reader never sees an edit in progress or a torn list.
TEST_F(ProjectLockTest, StressModifyAgainstReaders) {
  // The modify waits half the interval per try: 1 ms here, so 10,000 tries
  // give readers that are backing off ample time to drain.
  project->lock.sleepInterval = 2;
  QZTRACK* track = nullptr;
  ASSERT_EQ(Project_AddTrack(&track, project, QZTRACK_VIDEO, -1, nullptr, FALSE), S_OK);
  // Worker threads only add to these atomics, and the test thread judges them after the joins. The
  // editing flag is up only while the modify lock is held, so a reader that sees it has overlapped
  // an edit.
  std::atomic<int> editing{0}, stop{0}, violations{0}, reads{0};
  constexpr int kReaders = 6, kRounds = 300;
  std::vector<std::thread> readers;
  for (int r = 0; r < kReaders; ++r)
    readers.emplace_back([&] {
      while (!stop) {
        // A first read can time out while a modify is pending. The reader then skips the walk and
        // tries again.
        if (Project_Lock(project, QZLOCK_READ) == S_OK) {
          if (editing) ++violations;
          Project_Lock(project, QZLOCK_READ);  // nested reads pass a pending modify
          int64_t last = -1;
          for (int i = 0; i < track->events->count; ++i) {
            QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, i);
            if (event->tag != QZEVENT_TAG || event->track != track || event->start < last) ++violations;
            last = event->start;
          }
          if (track->events->count % 10 != 0) ++violations;  // edits change ten at a time
          Project_Unlock(project, QZLOCK_READ);
          // Checked again with just the outer read left, since releasing the nested one must not
          // let the modify through.
          if (editing) ++violations;
          Project_Unlock(project, QZLOCK_READ);
          ++reads;
        }
      }
    });
  for (int round = 0; round < kRounds; ++round) {
    ASSERT_EQ(Project_Lock(project, QZLOCK_MODIFY), S_OK);
    editing = 1;
    // The count climbs 0, 10, up to 50, then swings between 40 and 50, so it is a multiple of ten
    // whenever no edit is under way.
    if (track->events->count >= 50) {
      for (int i = 0; i < 10; ++i) Track_DeleteEventAt(project, track, 0, 0, FALSE);
    } else {
      for (int i = 0; i < 10; ++i) {
        QZEVENT* event = nullptr;
        // Gives starts from 0 to 9,990,000 in steps of 10,000, out of order. Round 1 with i = 2
        // makes 217377, remainder 377, start 3,770,000. The readers' order check thus also covers
        // where events are inserted.
        Track_AddEvent(&event, project, track, (round * 7919 + i * 104729) % 1000 * 10000, 10000);
      }
    }
    editing = 0;
    Project_Unlock(project, QZLOCK_MODIFY);
    if (round % 8 == 0) Sleep(1);
  }
  stop = 1;
  for (auto& t : readers) t.join();
  EXPECT_EQ(violations, 0);
  EXPECT_GT(reads, 0);
  EXPECT_EQ(project->lock.readerCount, 0);
  EXPECT_EQ(project->lock.modifyCount, 0);
}

}  // namespace
