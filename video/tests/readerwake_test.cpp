// The idle readers' wake-ups: a wake-up posted before anyone waits is kept,
// wake-ups beyond the limit are dropped, and one post wakes one sleeping
// reader, not all of them.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "video/sources/readerwake.h"

namespace {

constexpr DWORD kLongWaitMs = 5000;
constexpr DWORD kSettleMs = 200;

struct WakeCase {
  const char* name;
  long limit;
  int posts;
  long kept;
};

TEST(ReaderWake, PostsAreKeptUpToTheLimitAndEachWaitTakesOne) {
  const WakeCase cases[] = {
      {"none", 8, 0, 0},
      {"fewer than the limit", 8, 3, 3},
      {"as many as the limit", 8, 8, 8},
      {"more than the limit", 8, 13, 8},
      {"a limit of one", 1, 2, 1},
  };
  for (const WakeCase& c : cases) {
    SCOPED_TRACE(c.name);
    ReaderWake wake(c.limit);
    for (int i = 0; i < c.posts; ++i) wake.Post();
    EXPECT_EQ(wake.CountPending(), c.kept);
    for (long i = 0; i < c.kept; ++i) EXPECT_TRUE(wake.Wait(0));
    EXPECT_FALSE(wake.Wait(0));
    EXPECT_FALSE(wake.Wait(10));
    EXPECT_EQ(wake.CountPending(), 0);
  }
}

void WaitForCount(const std::atomic<int>& count, int wanted) {
  const ULONGLONG start = GetTickCount64();
  while (count.load() < wanted && GetTickCount64() - start < kLongWaitMs) Sleep(1);
}

TEST(ReaderWake, OnePostWakesOneOfTheSleepingReaders) {
  constexpr int kReaders = 4;
  ReaderWake wake(kReaders);
  std::atomic<int> asleep{0}, woken{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < kReaders; ++i)
    readers.emplace_back([&] {
      asleep.fetch_add(1);
      if (wake.Wait(kLongWaitMs)) woken.fetch_add(1);
    });
  WaitForCount(asleep, kReaders);
  Sleep(kSettleMs);  // all of them inside their waits
  for (int posted = 1; posted <= kReaders; ++posted) {
    wake.Post();
    WaitForCount(woken, posted);
    Sleep(kSettleMs);
    EXPECT_EQ(woken.load(), posted) << "after " << posted << " posts";
  }
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(wake.CountPending(), 0);
}

}  // namespace
