// The installed-service slot: the quiet object answers until something is
// installed, installing hands back what it replaced, and taking back leaves
// a newer installation alone.
#include "kernel/base/qzservice.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

struct ICounter {
  virtual int Next() = 0;

 protected:
  ~ICounter() = default;
};

// Without a counter: 0, and nothing counts.
struct QuietCounter final : ICounter {
  int Next() override { return 0; }
};

struct Counter final : ICounter {
  explicit Counter(int start) : value(start) {}
  int Next() override { return ++value; }
  int value;
};

TEST(QzService, AnswersQuietlyUntilInstalledAndAgainAfterTakeBack) {
  QzService<ICounter, QuietCounter> slot;
  EXPECT_EQ(slot.Installed(), nullptr);
  EXPECT_EQ(slot->Next(), 0);
  Counter counter(10);
  EXPECT_EQ(slot.Install(&counter), nullptr);
  EXPECT_EQ(slot.Installed(), &counter);
  EXPECT_EQ(slot->Next(), 11);
  EXPECT_EQ(slot->Next(), 12);
  slot.TakeBack(&counter);
  EXPECT_EQ(slot.Installed(), nullptr);
  EXPECT_EQ(slot->Next(), 0);
  EXPECT_EQ(counter.value, 12);
}

TEST(QzService, InstallReturnsTheReplacedAndTakeBackSparesANewerOne) {
  QzService<ICounter, QuietCounter> slot;
  Counter first(0), second(100);
  slot.Install(&first);
  EXPECT_EQ(slot.Install(&second), &first);
  slot.TakeBack(&first);  // stale: second stays
  EXPECT_EQ(slot.Installed(), &second);
  EXPECT_EQ(slot.Install(nullptr), &second);
  EXPECT_EQ(slot.Installed(), nullptr);
}

TEST(QzService, CallsFromAnotherThreadSeeEitherTheQuietOrTheInstalledObject) {
  QzService<ICounter, QuietCounter> slot;
  Counter counter(0);
  std::thread caller([&] {
    for (int i = 0; i < 10000; ++i) {
      const int answer = slot->Next();
      ASSERT_GE(answer, 0);
    }
  });
  for (int i = 0; i < 1000; ++i) {
    slot.Install(&counter);
    slot.TakeBack(&counter);
  }
  caller.join();
  EXPECT_EQ(slot.Installed(), nullptr);
}

// A replacement slot has no quiet object: callers test it and run their own
// code while nothing is installed; an empty-only install keeps the first one.
TEST(QzService, AReplacementSlotIsEmptyUntilInstalledAndKeepsTheFirstOfInstallIfEmpty) {
  QzService<ICounter> slot;
  EXPECT_FALSE(slot);
  EXPECT_EQ(slot.operator->(), nullptr);
  Counter first(0), second(50);
  EXPECT_TRUE(slot.InstallIfEmpty(&first));
  EXPECT_FALSE(slot.InstallIfEmpty(&second));
  ASSERT_TRUE(slot);
  EXPECT_EQ(slot->Next(), 1);
  slot.TakeBack(&second);  // not installed: nothing changes
  EXPECT_EQ(slot.Installed(), &first);
  slot.TakeBack(&first);
  EXPECT_FALSE(slot);
  QzService<ICounter, QuietCounter> quiet;
  EXPECT_TRUE(quiet.InstallIfEmpty(&second));
  EXPECT_FALSE(quiet.InstallIfEmpty(&first));
  EXPECT_EQ(quiet->Next(), 51);
}

}  // namespace
