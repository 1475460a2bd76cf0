// The limits every read of a damaged record keeps in the seeded mutation
// runs (beside model/tests/mutation.h): the reading thread's processor time
// stays under one second, and the memory the read holds at its peak stays
// below four times its input plus a fixed slack. Both are the reading
// thread's own (model/tests/threadallocations.h counts what it allocates):
// other threads of the test program and a loaded machine do not count
// against the read. Address space the read reserves without committing it
// is held to the same limit plus a larger slack.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>

#include "model/tests/threadallocations.h"

namespace test_mutation {

inline constexpr double kReadSecondsLimit = 1.0;
inline constexpr int kReadMemoryFactor = 4;
// What a read holds whatever its input: the skeleton of what it builds (a
// project's defaults, a parser's tables) and what a function it calls first
// sets up once.
inline constexpr int64_t kReadMemorySlack = (512 + 64) * 1024;
// Address space a read may reserve without committing it, past the limit.
inline constexpr int64_t kReadSpaceSlack = 16 * 1024 * 1024;

struct ReadCost {
  double seconds = 0;
  int64_t bytes = -1;     // -1: the thread's allocations could not be counted
  int64_t reserved = 0;   // address space reserved and not committed
};

namespace detail {

inline double ThreadSeconds() {
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
  const auto ticks = [](const FILETIME& t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  return static_cast<double>(ticks(kernel) + ticks(user)) / 1e7;
}

}  // namespace detail

// Runs the read on this thread and measures it.
template <typename Read>
ReadCost MeasureRead(Read&& read) {
  ReadCost cost;
  test_allocations::Counts counts;
  double seconds = 0;
  const bool counted = test_allocations::CountThisThread(
      [&] {
        const double start = detail::ThreadSeconds();
        read();
        seconds = detail::ThreadSeconds() - start;
      },
      &counts);
  cost.seconds = seconds;
  if (counted) {
    cost.bytes = counts.peak;
    cost.reserved = counts.reserved;
  }
  return cost;
}

// Forward: the limits a cost is held to (below).
inline ::testing::AssertionResult WithinReadLimits(const ReadCost& cost, size_t inputBytes);

// For a read that can run again on the same input with the same result: when
// the first measure is over the limits, the read is measured once more and the
// smaller cost kept. What the read set up once (a table a function it calls
// builds on first use) does not come back; memory a damaged size makes the
// read take does.
template <typename Read>
ReadCost MeasureRepeatableRead(Read&& read, size_t inputBytes) {
  const ReadCost first = MeasureRead(read);
  if (WithinReadLimits(first, inputBytes)) return first;
  const ReadCost second = MeasureRead(read);
  return second.bytes >= 0 && second.bytes < first.bytes ? second : first;
}

inline ::testing::AssertionResult WithinReadLimits(const ReadCost& cost, size_t inputBytes) {
  if (cost.bytes < 0) return ::testing::AssertionFailure() << "the reading thread's allocations could not be counted";
  if (cost.seconds >= kReadSecondsLimit)
    return ::testing::AssertionFailure() << "the read took " << cost.seconds << " s of processor time";
  const int64_t limit = kReadMemoryFactor * static_cast<int64_t>(inputBytes) + kReadMemorySlack;
  if (cost.bytes > limit)
    return ::testing::AssertionFailure() << "the read took " << cost.bytes << " bytes for " << inputBytes << " of input";
  if (cost.reserved > limit + kReadSpaceSlack)
    return ::testing::AssertionFailure() << "the read reserved " << cost.reserved << " bytes for " << inputBytes
                                         << " of input";
  return ::testing::AssertionSuccess();
}

}  // namespace test_mutation
