// The stream worker pool runs every item of a pass exactly once, on the
// caller's thread and its own, and returns only when all of them are done,
// pass after pass, whatever the item counts and however late a thread wakes.
#include "audio/engine/graph/streamworkers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <vector>

#include "framework/engineprefs.h"

namespace {

struct PassRecord {
  std::vector<std::atomic<int32_t>> runs;
  std::atomic<int32_t> finished{0};
  int32_t failFrom = -1;  // items from here on fail with their own code
  uint32_t spin = 0;      // work per item
  explicit PassRecord(size_t items) : runs(items) {}
};

HRESULT CountItem(void* context, int32_t item, ConverterPool* pool) {
  auto* r = static_cast<PassRecord*>(context);
  if (!pool) return E_POINTER;
  volatile uint32_t sink = 0;
  for (uint32_t i = 0; i < r->spin * uint32_t(item % 7 + 1); ++i) sink = sink + i;
  r->runs[size_t(item)].fetch_add(1);
  r->finished.fetch_add(1);
  return r->failFrom >= 0 && item >= r->failFrom ? MAKE_HRESULT(1, 4, 0x100 + item) : S_OK;
}

TEST(StreamWorkerPool, EveryItemOfEveryPassRunsOnceBeforeThePassReturns) {
  for (int32_t workers : {1, 3, 9}) {
    for (uint32_t seed : {5u, 23u, 71u}) {
      StreamWorkerPool* pool = nullptr;
      ASSERT_EQ(S_OK, StreamWorkerPool_Create(workers, &pool));
      ASSERT_EQ(workers, StreamWorkerPool_GetWorkerCount(pool));
      std::mt19937 random(seed);
      for (int pass = 0; pass < 300; ++pass) {
        // Passes of one item, of fewer items than threads and of many, some
        // quick enough that the threads woken for one come after it ended.
        const int32_t items = int32_t(random() % 3 == 0 ? random() % 4 + 1 : random() % 200 + 1);
        PassRecord record{size_t(items)};
        record.spin = random() % 2 ? 0 : 2000;
        ASSERT_EQ(S_OK, StreamWorkerPool_Run(pool, items, &CountItem, &record))
            << "seed " << seed << " workers " << workers << " pass " << pass;
        ASSERT_EQ(items, record.finished.load()) << "seed " << seed << " pass " << pass << ": all done on return";
        for (int32_t i = 0; i < items; ++i)
          ASSERT_EQ(1, record.runs[size_t(i)].load()) << "seed " << seed << " pass " << pass << " item " << i;
      }
      StreamWorkerPool_Destroy(&pool);
      EXPECT_EQ(nullptr, pool);
    }
  }
}

TEST(StreamWorkerPool, APassReportsItsLowestFailingItemAfterRunningThemAll) {
  StreamWorkerPool* pool = nullptr;
  ASSERT_EQ(S_OK, StreamWorkerPool_Create(4, &pool));
  PassRecord record{64};
  record.failFrom = 40;
  EXPECT_EQ(MAKE_HRESULT(1, 4, 0x100 + 40), StreamWorkerPool_Run(pool, 64, &CountItem, &record));
  EXPECT_EQ(64, record.finished.load());
  PassRecord next{8};
  EXPECT_EQ(S_OK, StreamWorkerPool_Run(pool, 8, &CountItem, &next)) << "the next pass starts clean";
  EXPECT_EQ(S_OK, StreamWorkerPool_Run(pool, 0, &CountItem, &next));
  EXPECT_EQ(E_INVALIDARG, StreamWorkerPool_Run(pool, -1, &CountItem, &next));
  EXPECT_EQ(E_INVALIDARG, StreamWorkerPool_Run(pool, 8, nullptr, &next));
  StreamWorkerPool_Destroy(&pool);
  EXPECT_EQ(E_INVALIDARG, StreamWorkerPool_Create(STREAMWORKERS_MAX_WORKERS + 1, &pool));
  EXPECT_EQ(E_INVALIDARG, StreamWorkerPool_Create(-1, &pool));
  EXPECT_EQ(E_POINTER, StreamWorkerPool_Create(1, nullptr));
}

TEST(StreamWorkerPool, TheWorkerCountFollowsTheProcessorsTheThreadDeltaAndTheThreadSwitch) {
  const struct {
    int32_t processors, delta;
    bool enabled;
    int32_t workers;
  } cases[] = {{1, 0, true, 2},  {4, -5, true, 2}, {8, 0, true, 9},   {8, 3, true, 12},
               {8, -2, true, 7}, {96, 0, true, STREAMWORKERS_MAX_WORKERS}, {8, 0, false, 1}, {0, 0, true, 2}};
  for (const auto& k : cases)
    EXPECT_EQ(k.workers, StreamWorkerPool_CountFor(k.processors, k.delta, k.enabled))
        << k.processors << " processors, delta " << k.delta << (k.enabled ? "" : ", threads off");
  // A pool of the default size reads the preferences and counts the processors
  // the process may run on: the whole mask, and its lowest processor alone.
  const AppEnginePrefs saved = g_enginePrefs;
  DWORD_PTR process = 0, system = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
  const DWORD_PTR masks[] = {process, process & (~process + 1)};
  const struct {
    int32_t delta, enable;
  } prefs[] = {{0, 1}, {2, 1}, {-1, 1}, {0, 0}};
  for (const DWORD_PTR mask : masks) {
    ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), mask));
    const int32_t allowed = __builtin_popcountll(static_cast<unsigned long long>(mask));
    for (const auto& k : prefs) {
      g_enginePrefs.trackRenderThreadDelta = k.delta;
      g_enginePrefs.trackRenderThreadEnable = k.enable;
      StreamWorkerPool* pool = nullptr;
      ASSERT_EQ(S_OK, StreamWorkerPool_Create(0, &pool));
      EXPECT_EQ(StreamWorkerPool_CountFor(allowed, k.delta, k.enable != 0), StreamWorkerPool_GetWorkerCount(pool))
          << allowed << " processors allowed, delta " << k.delta << " enable " << k.enable;
      PassRecord record{32};
      EXPECT_EQ(S_OK, StreamWorkerPool_Run(pool, 32, &CountItem, &record));
      EXPECT_EQ(32, record.finished.load());
      StreamWorkerPool_Destroy(&pool);
    }
  }
  ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), process));
  g_enginePrefs = saved;
}

// Restores the engine preferences a test changes.
struct SavedEnginePrefs {
  const AppEnginePrefs saved = g_enginePrefs;
  ~SavedEnginePrefs() { g_enginePrefs = saved; }
};

int32_t Processors() {
  SYSTEM_INFO info = {};
  GetSystemInfo(&info);
  return std::max<int32_t>(1, int32_t(info.dwNumberOfProcessors));
}

// The processor numbers of the process's affinity mask, lowest first.
std::vector<int32_t> AllowedProcessors() {
  DWORD_PTR process = 0, system = 0;
  std::vector<int32_t> allowed;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
    for (int32_t bit = 0; bit < int32_t(sizeof(DWORD_PTR) * 8); ++bit)
      if (process & (DWORD_PTR(1) << bit)) allowed.push_back(bit);
  return allowed;
}

DWORD WINAPI WaitForEvent(void* event) { return WaitForSingleObject(static_cast<HANDLE>(event), INFINITE); }

// The ideal processor the system reports for the thread, -1 when it reports none.
int32_t ReportedIdealProcessor(HANDLE thread) {
  PROCESSOR_NUMBER number = {};
  if (GetThreadIdealProcessorEx(thread, &number)) return number.Number;
  // Asking with MAXIMUM_PROCESSORS changes nothing and answers the one set.
  const DWORD previous = SetThreadIdealProcessor(thread, MAXIMUM_PROCESSORS);
  return previous == DWORD(-1) ? -1 : int32_t(previous);
}

// Whether the system reports an ideal processor that was set (a thread of its own is asked).
bool IdealProcessorIsReported() {
  if (Processors() < 2) return false;
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = CreateThread(nullptr, 0, &WaitForEvent, event, 0, nullptr);
  if (!thread) {
    CloseHandle(event);
    return false;
  }
  SetThreadIdealProcessor(thread, 1);
  const bool reported = ReportedIdealProcessor(thread) == 1;
  SetEvent(event);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  CloseHandle(event);
  return reported;
}

TEST(StreamWorkerPool, TheWorkersThreadsRunAtThePriorityThePreferenceAsksForWhenThePoolIsMade) {
  SavedEnginePrefs saved;
  const struct {
    int32_t boost;
    int expected;
  } cases[] = {{1, THREAD_PRIORITY_ABOVE_NORMAL}, {0, THREAD_PRIORITY_NORMAL}};
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << "boost " << k.boost);
    g_enginePrefs.boostTrackBufferPriority = k.boost;
    StreamWorkerPool* pool = nullptr;
    ASSERT_EQ(S_OK, StreamWorkerPool_Create(4, &pool));
    // Read when made: a change afterwards does not reach the threads.
    g_enginePrefs.boostTrackBufferPriority = !k.boost;
    EXPECT_EQ(nullptr, StreamWorkerPool_GetWorkerThread(pool, 0)) << "worker 0 has no thread";
    for (int32_t i = 1; i < 4; ++i) {
      HANDLE thread = StreamWorkerPool_GetWorkerThread(pool, i);
      ASSERT_NE(nullptr, thread) << "worker " << i;
      EXPECT_EQ(k.expected, GetThreadPriority(thread)) << "worker " << i;
    }
    PassRecord record{16};
    EXPECT_EQ(S_OK, StreamWorkerPool_Run(pool, 16, &CountItem, &record));
    StreamWorkerPool_Destroy(&pool);
  }
}

TEST(StreamWorkerPool, WithTheAffinityPreferenceWorkerIIsIdeallyOnTheIModPthProcessorItMayRunOn) {
  if (!IdealProcessorIsReported())
    GTEST_SKIP() << "this system does not report a thread's ideal processor back (Wine's SetThreadIdealProcessor "
                    "answers 0 whatever was set and its GetThreadIdealProcessorEx fails), or it has one processor";
  SavedEnginePrefs saved;
  g_enginePrefs.setTrackRenderAffinity = 1;
  const std::vector<int32_t> allowed = AllowedProcessors();
  ASSERT_FALSE(allowed.empty());
  const int32_t processors = int32_t(allowed.size()), workers = std::min(STREAMWORKERS_MAX_WORKERS, processors + 2);
  StreamWorkerPool* pool = nullptr;
  ASSERT_EQ(S_OK, StreamWorkerPool_Create(workers, &pool));
  for (int32_t i = 1; i < workers; ++i)
    EXPECT_EQ(allowed[size_t(i % processors)], ReportedIdealProcessor(StreamWorkerPool_GetWorkerThread(pool, i)))
        << "worker " << i;
  StreamWorkerPool_Destroy(&pool);
}

}  // namespace

// A monitoring-only start puts the pool in state 2 with its start position
// and no pass for the threads; a monitoring pull needs it, the end clears
// the started flag, and an end without a monitoring start changes nothing.
TEST(StreamWorkerPool, AMonitoringStartIsState2UntilItsEndAndGuardsTheMonitoringPull) {
  StreamWorkerPool* pool = nullptr;
  ASSERT_EQ(S_OK, StreamWorkerPool_Create(3, &pool));
  bool started = true;
  int64_t start = -1;
  EXPECT_EQ(STREAMWORKERS_STOPPED, StreamWorkerPool_GetState(pool, &started, &start));
  EXPECT_FALSE(started);
  float out[2 * 16] = {};
  EXPECT_EQ(E_POINTER, StreamWorkerPool_PullMonitorTrack(pool, nullptr, 0, 16, out));

  StreamWorkerPool_EndMonitoring(pool);
  EXPECT_EQ(STREAMWORKERS_STOPPED, StreamWorkerPool_GetState(pool, &started, nullptr));
  EXPECT_FALSE(started) << "an end without a start does nothing";

  ASSERT_EQ(S_OK, StreamWorkerPool_StartMonitoring(pool, 96000));
  EXPECT_EQ(STREAMWORKERS_MONITORING, StreamWorkerPool_GetState(pool, &started, &start));
  EXPECT_TRUE(started);
  EXPECT_EQ(96000, start);

  StreamWorkerPool_EndMonitoring(pool);
  EXPECT_EQ(STREAMWORKERS_MONITORING, StreamWorkerPool_GetState(pool, &started, nullptr));
  EXPECT_FALSE(started) << "the end clears the started flag";
  StreamWorkerPool_Destroy(&pool);
  EXPECT_EQ(nullptr, pool);
}
