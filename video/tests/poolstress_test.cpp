// Several threads take, tag, find, convert and release frames at once, in the
// engine's lock order (video services' monitor, reader service's monitor,
// pool, release list), while the budget of mapped views changes under them.
// Every frame found by its key must still hold the picture it was tagged
// with, a frame held alone must keep what its holder wrote, and at the end
// every count is back at zero with nothing left mapped or allocated.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "kernel/dib/qzpixeltype.h"
#include "video/buffers/imagebufferpool.h"
#include "video/lockorder.h"
#include "video/videomonitor.h"
#include "video/tests/countingmemory.h"
#include "video/tests/keys.h"

namespace {

using video_test::CountingMemory;
using video_test::Counts;
using video_test::KeyOf;

// Few keys, so that threads often tag and look up the same one at the same time.
constexpr int kKeys = 24;
// A soft limit: Step() turns its first eight operations into a release once it is reached, but a
// frame taken under the pool's lock can still go past it.
constexpr int kMaxHeld = 6;
// The two marks must not overlap, so a picture needs at least 128 bytes. The smallest one here, 32
// x 18 converted to four bytes a pixel, has 2304.
constexpr int kMarkBytes = 64;  // written at both ends of a picture
constexpr DWORD kDeadlockMs = 60000;

struct Format {
  int width, height, type;
  double gamma;
};
// Sizes that share classes and sizes that do not; 8-bit and float.
const Format kFormats[] = {
    {64, 36, QZPIXEL_BGRA32, 0.0}, {66, 36, QZPIXEL_BGRA32, 0.0}, {96, 54, QZPIXEL_BGR24, 0.0},
    {32, 18, QZPIXEL_RGBAFLOAT, 1.0}, {120, 68, QZPIXEL_BGRA32, 0.0},
};

// One per test run, shared by all workers. The test creates the pool and deletes it after the
// threads have ended. Whoever needs both monitors enters services before reader, and leaves in the
// opposite order.
struct Shared {
  CImageBufferPool* pool;
  VideoMonitor services{kLockRankVideoServices};
  VideoMonitor reader{kLockRankReaderService};
  std::atomic<bool> stop{false};
  std::atomic<long> errors{0};
  std::atomic<long> hits{0};
  std::atomic<long> operations{0};
  uint32_t seed;
};

// One entry stands for one use of the buffer, owed back to the pool exactly once. An operation
// that hands its use to the pool must drop or replace the entry.
struct Held {
  CImageBuffer* buffer;
  bool alone;     // untagged and held by this thread only: it may write and expect its mark
  uint32_t mark;  // the mark written (alone) or the key value (tagged)
};

size_t Bytes(CImageBuffer* b) {
  return static_cast<size_t>(b->GetStride(0)) * static_cast<size_t>(b->GetHeight());
}

// The front and back patterns use different factors. Mark 3 starts the picture with 21, 22, 23 and
// ends it with 40, 39. Only the low byte of each product is stored, so marks that differ by a
// multiple of 256 look alike; the key marks 1000 to 1023 all stay distinct.
void WriteMark(CImageBuffer* b, uint32_t mark) {
  BYTE* p = b->GetData(0);
  if (!p) return;
  const size_t bytes = Bytes(b);
  for (int i = 0; i < kMarkBytes; ++i) {
    p[i] = static_cast<BYTE>(mark * 7 + i);
    p[bytes - 1 - i] = static_cast<BYTE>(mark * 13 + i);
  }
}

// A buffer without data counts as lacking its mark, so it is reported as an error, whereas
// WriteMark() passes over it.
bool HasMark(CImageBuffer* b, uint32_t mark) {
  const BYTE* p = b->GetData(0);
  if (!p) return false;
  const size_t bytes = Bytes(b);
  for (int i = 0; i < kMarkBytes; ++i)
    if (p[i] != static_cast<BYTE>(mark * 7 + i) || p[bytes - 1 - i] != static_cast<BYTE>(mark * 13 + i)) return false;
  return true;
}

// One thread's part: its frames held and its reserved sizes, and a random
// operation a step.
class StressWorker {
 public:
  StressWorker(Shared& s, int index)
      : s_(s), pool_(s.pool), index_(index), random_(s.seed * 7919u + static_cast<uint32_t>(index)),
        nextMark_(static_cast<uint32_t>(index) << 24) {}

  // After the stop, the thread gives back every frame and every reservation it still has. The zero
  // counts checked at the end of the test depend on this.
  void Run() {
    while (!s_.stop.load(std::memory_order_relaxed)) Step();
    while (!held_.empty()) Release(held_.size() - 1);
    for (const Format* r : reserved_) pool_->UnreserveFrameSize(r->width, r->height, r->type);
  }

 private:
  void Fail(const char* what) {
    // All errors are counted, but only the first five over all threads are printed, so one fault
    // does not flood the log.
    if (s_.errors.fetch_add(1) < 5) fprintf(stderr, "seed %u thread %d: %s\n", s_.seed, index_, what);
  }

  // The mark is checked before the use is given back: afterwards the pool may hand the buffer to
  // another thread, which would write its own mark.
  void Release(size_t index) {
    Held h = held_[index];
    held_.erase(held_.begin() + static_cast<ptrdiff_t>(index));
    // Nobody writes into a frame another holds: neither a frame held alone nor
    // a tagged one may have changed while held.
    if (!HasMark(h.buffer, h.mark)) Fail(h.alone ? "a frame held alone lost what its holder wrote"
                                                 : "a tagged frame changed while held");
    pool_->Release(h.buffer);
  }

  // Records a new frame that belongs to this thread alone and marks it. Null, from an allocation
  // that failed, is passed over and leaves nothing to release. A tagged frame must not come
  // through here, since other holders would see the write.
  void Take(CImageBuffer* b) {
    if (!b) return;
    const uint32_t mark = ++nextMark_;
    WriteMark(b, mark);
    held_.push_back(Held{b, true, mark});
  }

  // Draws a format, a key and one of 16 operations, of which taking, tagging and finding have two
  // numbers each.
  void Step() {
    s_.operations.fetch_add(1, std::memory_order_relaxed);
    const Format& f = kFormats[random_() % std::size(kFormats)];
    const uint32_t keyValue = random_() % kKeys;
    const int op = static_cast<int>(random_() % 16);
    // At the limit, a release replaces the operations numbered below 8, which include all that
    // take, tag or find frames; the others still run on a full set.
    if (held_.size() >= kMaxHeld && op < 8) {
      Release(random_() % held_.size());
      return;
    }
    switch (op) {
      case 0:
      case 1: Take(pool_->Acquire(f.width, f.height, f.type, f.gamma, 1)); break;
      case 2: {
        const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
        Take(pool_->AcquireFilled(f.width, f.height, f.type, f.gamma, colour, 1));
        break;
      }
      case 3:
      case 4: TagHeldAlone(keyValue); break;
      case 5:
      case 6: Find(keyValue); break;
      case 7:
        if (!held_.empty()) Release(random_() % held_.size());
        break;
      case 8: MakeWritable(); break;
      case 9: Convert(); break;
      case 10: ShareBriefly(); break;
      case 11: ChangeMappedViewLimit(); break;
      case 12: ReserveOrUnreserve(f); break;
      case 13: AcquireUnderThePoolsLock(f); break;
      case 14:
        // Clearing all tags happens in about one step of 128. More often, and too few tags would
        // live long enough for Find() to meet them.
        if (random_() % 8 == 0) pool_->ClearAllTags();
        if (random_() % 2)
          pool_->SetGenerationMark();
        else
          pool_->ClearGenerationMark();
        break;
      default: AskCountsAndWait(); break;
    }
  }

  // Tag a frame held alone with the picture of its key.
  void TagHeldAlone(uint32_t keyValue) {
    // Takes the first frame held alone; when there is none, the step does nothing.
    for (size_t i = 0; i < held_.size(); ++i) {
      if (!held_[i].alone) continue;
      IHash* key = KeyOf(keyValue);
      // The picture is written before the tag, because another thread can find the frame as soon
      // as it is tagged. The mark depends only on the key, so it does not matter which thread's
      // frame is kept for that key.
      WriteMark(held_[i].buffer, 1000 + keyValue);
      CImageBuffer* tagged = pool_->Tag(held_[i].buffer, key, static_cast<HRESULT>(keyValue), random_() % 2,
                                        random_() % 2);
      key->Release();
      // Null means the use is gone, so the entry is dropped without a release. Otherwise the
      // returned buffer takes the entry's place, and the frame is no longer written by this
      // thread.
      if (!tagged) {
        held_.erase(held_.begin() + static_cast<ptrdiff_t>(i));
      } else {
        held_[i] = Held{tagged, false, 1000 + keyValue};
      }
      return;
    }
  }

  // Find a frame, sometimes from inside both monitors as the renderer does.
  void Find(uint32_t keyValue) {
    // Entering services, then reader, then the pool inside Lookup() is the forward lock order. The
    // direct path without monitors mixes with it.
    const bool monitors = random_() % 2;
    if (monitors) {
      s_.services.Enter();
      s_.reader.Enter();
    }
    IHash* key = KeyOf(keyValue, random_() % 2);
    HRESULT code = E_FAIL;
    CImageBuffer* found = pool_->Lookup(key, &code);
    key->Release();
    if (monitors) {
      s_.reader.Leave();
      s_.services.Leave();
    }
    if (!found) return;
    s_.hits.fetch_add(1, std::memory_order_relaxed);
    // The code was stored as the key's own value when the frame was tagged, so a mismatch means
    // the lookup returned another key's entry.
    if (code != static_cast<HRESULT>(keyValue)) Fail("a frame came back with another key's code");
    if (!HasMark(found, 1000 + keyValue)) Fail("a frame found by its key does not hold its picture");
    // The lookup gave this thread a use of its own, released later like the others. The frame may
    // have other holders, so it is recorded as not alone.
    held_.push_back(Held{found, false, 1000 + keyValue});
  }

  void MakeWritable() {
    if (held_.empty()) return;
    const size_t i = random_() % held_.size();
    CImageBuffer* b = held_[i].buffer;
    // The use passes to the pool with the call, so the entry goes first. Whatever comes back must
    // belong to this thread alone, even if the old frame was tagged and shared, because Take()
    // writes into it.
    held_.erase(held_.begin() + static_cast<ptrdiff_t>(i));
    Take(pool_->MakeWritable(b, b->GetPixelType(), b->GetGamma(), 3, 1));
  }

  void Convert() {
    if (held_.empty()) return;
    const size_t i = random_() % held_.size();
    Held h = held_[i];
    held_.erase(held_.begin() + static_cast<ptrdiff_t>(i));
    // Switches between float and 8-bit: any format that is not float becomes float with gamma 1.0,
    // and float becomes BGRA32 with gamma 0.0.
    const bool toFloat = h.buffer->GetPixelType() != QZPIXEL_RGBAFLOAT;
    CImageBuffer* converted =
        pool_->ConvertFormat(h.buffer, toFloat ? QZPIXEL_RGBAFLOAT : QZPIXEL_BGRA32, toFloat ? 1.0 : 0.0, 3, 1);
    // The same pointer means the old use still stands, so the entry returns with its mark
    // unchanged. Any other result has consumed the old use, and a new frame gets a fresh mark.
    if (converted == h.buffer)
      held_.push_back(h);
    else
      Take(converted);
  }

  // A second holder for a moment.
  void ShareBriefly() {
    if (held_.empty()) return;
    // The thread's own use keeps the buffer alive between the two calls, so the extra use can be
    // added and dropped without a lock around them.
    CImageBuffer* b = held_[random_() % held_.size()].buffer;
    pool_->AddUses(b, 1);
    pool_->Release(b);
  }

  void ChangeMappedViewLimit() {
    static const int32_t kLimits[] = {0, 64 * 1024, 1 << 20, kReleaseListDefaultLimit};
    // The limit changes inside the services monitor, which ranks before the pool, so this too
    // follows the forward lock order.
    s_.services.Enter();
    pool_->SetMappedViewLimit(kLimits[random_() % std::size(kLimits)]);
    s_.services.Leave();
  }

  void ReserveOrUnreserve(const Format& f) {
    // Each successful reservation is remembered and undone once. A format may be reserved twice,
    // by this thread or by others, so the pool has to count them.
    if (reserved_.size() < 2 && random_() % 2) {
      // From zero to seven times the product: for 64 x 36 that is 0 to 258048 bytes. The cast
      // comes before the multiplications so they are done in 64 bits.
      const uint64_t budget = (random_() % 8) * static_cast<uint64_t>(f.width) * f.height * 16;
      if (SUCCEEDED(pool_->ReserveFrameSize(f.width, f.height, f.type, budget))) reserved_.push_back(&f);
    } else if (!reserved_.empty()) {
      const Format* r = reserved_.back();
      reserved_.pop_back();
      pool_->UnreserveFrameSize(r->width, r->height, r->type);
    }
  }

  // The pool's lock held across several calls.
  void AcquireUnderThePoolsLock(const Format& f) {
    pool_->Lock();
    CImageBuffer* a = pool_->Acquire(f.width, f.height, f.type, f.gamma, 0);
    if (a) {
      const int32_t available = pool_->CountAvailable(f.width, f.height, f.type);
      if (available < 0) Fail("a negative count of available frames");
    }
    pool_->Unlock();
    // The mark is written after the lock is let go; the use already keeps the frame for this
    // thread, and other threads need not wait for the write.
    Take(a);
  }

  void AskCountsAndWait() {
    uint64_t inUse = 0;
    // The counts are asked for but not compared with anything, because other threads change them
    // all the time. The calls matter for running beside the rest.
    pool_->GetTotalBytes(&inUse);
    pool_->GetPendingPickups();
    s_.services.Enter();
    s_.services.Wait(0);  // releases and takes back the monitor
    s_.services.Broadcast();
    s_.services.Leave();
  }

  Shared& s_;
  CImageBufferPool* pool_;
  int index_;
  std::mt19937 random_;
  // Touched by the owning thread only, so neither list needs a lock.
  std::vector<Held> held_;
  std::vector<const Format*> reserved_;
  uint32_t nextMark_;
};

DWORD WINAPI Worker(void* parameter) {
  // Points into the test's list of jobs, which must stay in place until the thread ends.
  auto* job = static_cast<std::pair<Shared*, int>*>(parameter);
  StressWorker(*job->first, job->second).Run();
  return 0;
}

struct StressCase {
  uint32_t seed;
  int threads;
  DWORD milliseconds;
};

class PoolStress : public ::testing::TestWithParam<StressCase> {};

TEST_P(PoolStress, CountsReturnToZeroWithoutDeadlockOrLostPictures) {
  const StressCase& c = GetParam();
  // Stands before the pool is created and outlives its deletion, so the counts read at the end
  // cover the pool's whole life.
  CountingMemory memory;
  // The violation count outlasts a single test, so it starts from zero here.
  VideoLockOrder_ResetViolations();
  Shared shared;
  shared.seed = c.seed;
  shared.pool = CImageBufferPool::Create();
  ASSERT_NE(shared.pool, nullptr);
  // The seeds 1 to 4 give the limits 1, 2, 0 and 1, so a limit of zero is covered as well.
  shared.pool->SetPickupLimit(c.seed % 3);
  std::vector<std::pair<Shared*, int>> jobs;
  // All jobs are added before the first thread starts. Adding one later could move the list and
  // leave running threads with stale pointers.
  for (int i = 0; i < c.threads; ++i) jobs.emplace_back(&shared, i);
  std::vector<HANDLE> threads;
  for (auto& job : jobs) threads.push_back(CreateThread(nullptr, 0, Worker, &job, 0, nullptr));
  // The long form (bench/video_kernels.sh): TAVRO_POOL_STRESS_MS per seed.
  DWORD milliseconds = c.milliseconds;
  // The variable replaces the time of every case; text that is not a number reads as 0
  // milliseconds.
  if (const char* longer = getenv("TAVRO_POOL_STRESS_MS")) milliseconds = static_cast<DWORD>(strtoul(longer, nullptr, 10));
  Sleep(milliseconds);
  shared.stop = true;
  // Waits for all threads at once. A timeout and a failed wait both end here, since either means
  // the workers cannot be counted as finished. Windows accepts at most 64 handles in one such
  // wait.
  if (WaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), TRUE, kDeadlockMs) != WAIT_OBJECT_0) {
    // Threads stuck in a lock cannot be cleaned up: report and end the process.
    fprintf(stderr, "PoolStress seed %u: threads did not finish within %lu ms: deadlock\n", c.seed, kDeadlockMs);
    fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
  }
  for (HANDLE t : threads) CloseHandle(t);
  EXPECT_EQ(shared.errors.load(), 0) << "seed " << c.seed;
  EXPECT_EQ(VideoLockOrder_Violations(), 0) << "seed " << c.seed;
  // Without a single hit, the checks on found frames would have tested nothing and the run would
  // pass for the wrong reason.
  EXPECT_GT(shared.hits.load(), 0) << "seed " << c.seed << ": no frame was ever found again";
  ImageBufferPoolStats stats;
  shared.pool->GetStatistics(&stats);
  // No frame is in use any more, but the pool may keep free ones. So the buffers it reports are
  // compared with the memory really mapped or allocated, not with zero.
  EXPECT_EQ(stats.uses, 0) << "seed " << c.seed;
  EXPECT_EQ(stats.inUse, 0) << "seed " << c.seed;
  EXPECT_EQ(shared.pool->CountReservedClasses(), 0) << "seed " << c.seed;
  EXPECT_EQ(stats.buffers, Counts().mappings + Counts().allocations) << "seed " << c.seed;
  EXPECT_EQ(stats.mappedViews, Counts().views) << "seed " << c.seed;
  // With a limit of zero, no unused frame may stay mapped, so the views must go while the pool
  // still lives. The mappings and allocations go only when it is deleted.
  shared.pool->SetMappedViewLimit(0);
  EXPECT_EQ(Counts().views, 0) << "seed " << c.seed;
  delete shared.pool;
  EXPECT_EQ(Counts().mappings, 0) << "seed " << c.seed;
  EXPECT_EQ(Counts().views, 0) << "seed " << c.seed;
  EXPECT_EQ(Counts().allocations, 0) << "seed " << c.seed;
  printf("seed %u: %ld operations, %ld frames found again\n", c.seed, shared.operations.load(), shared.hits.load());
}

// Seed, number of threads and running time in milliseconds.
const StressCase kStress[] = {{1, 4, 500}, {2, 8, 500}, {3, 3, 500}, {4, 6, 500}};
INSTANTIATE_TEST_SUITE_P(Seeds, PoolStress, ::testing::ValuesIn(kStress),
                         [](const ::testing::TestParamInfo<StressCase>& info) {
                           return "seed" + std::to_string(info.param.seed);
                         });

TEST(LockOrder, ABackwardOrderIsCounted) {
  // Clears what earlier tests may have left, so that the counts below are exact.
  VideoLockOrder_ResetViolations();
  CImageBufferPool* pool = CImageBufferPool::Create();
  VideoMonitor services(kLockRankVideoServices);
  services.Enter();
  pool->Lock();  // forward: fine
  pool->Unlock();
  services.Leave();
  EXPECT_EQ(VideoLockOrder_Violations(), 0);
  pool->Lock();
  // One thread alone cannot deadlock here, yet the order is counted as wrong: the check looks at
  // ranks held, not at real contention.
  services.Enter();  // backward
  services.Leave();
  pool->Unlock();
  EXPECT_EQ(VideoLockOrder_Violations(), 1);
  // With every lock released, the highest rank held is back at zero; a backward entry must not
  // leave one behind.
  EXPECT_EQ(VideoLockOrder_HighestHeld(), 0);
  // The violation was made on purpose and must not be charged to a later test.
  VideoLockOrder_ResetViolations();
  delete pool;
}

TEST(LockOrder, AMonitorWaitGivesUpEveryLevelAndTakesThemBack) {
  VideoMonitor monitor(kLockRankVideoServices);
  std::atomic<int> stage{0};
  std::pair<VideoMonitor*, std::atomic<int>*> shared(&monitor, &stage);
  monitor.Enter();
  // Entered twice, so the other thread can get in only if the wait gives up both levels, not just
  // one.
  monitor.Enter();
  // Started while the monitor is held, so the thread blocks at Enter() until the loop below waits.
  // The loop looks at the stage again after each wake, which covers timeouts.
  HANDLE other = CreateThread(
      nullptr, 0,
      [](void* p) -> DWORD {
        auto* pair = static_cast<std::pair<VideoMonitor*, std::atomic<int>*>*>(p);
        pair->first->Enter();  // possible only while the waiter gave it up
        pair->second->store(1);
        pair->first->Broadcast();
        pair->first->Leave();
        return 0;
      },
      &shared, 0, nullptr);
  while (stage.load() == 0) monitor.Wait(1000);
  // Both levels must be back after the wait: the first Leave() still leaves the monitor held, and
  // the second frees it.
  EXPECT_TRUE(monitor.IsHeld());
  monitor.Leave();
  EXPECT_TRUE(monitor.IsHeld());  // still one level
  monitor.Leave();
  EXPECT_FALSE(monitor.IsHeld());
  // The thread uses the monitor and the stage on this stack, so it must end before they go out of
  // scope.
  WaitForSingleObject(other, INFINITE);
  CloseHandle(other);
}

}  // namespace
