// The limits every read of a damaged record keeps in the seeded mutation
// runs (beside model/tests/mutation.h): the reading thread's processor time
// stays under one second, and the memory the read touches stays below four
// times its input plus the heap's own slack. Processor time is the thread's
// own (a loaded machine does not count against it); memory is the process's
// peak resident set, whose mark is set back to the present before the read,
// and the growth of its peak address space (what the read took without
// touching it).
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace test_mutation {

inline constexpr double kReadSecondsLimit = 1.0;
inline constexpr int kReadMemoryFactor = 4;
// What the heap takes in one growth step whatever the request (512 KB), and
// the pages a read touches outside the heap: its stack, its thread's locals
// and the loader's data of a function it calls first (one read of a 4 KB
// block that grew the heap measured 4 KB past the growth step alone).
inline constexpr int64_t kReadMemorySlack = (512 + 64) * 1024;
// What the heap reserves of address space in one growth step.
inline constexpr int64_t kReadSpaceSlack = 16 * 1024 * 1024;

struct ReadCost {
  double seconds = 0;
  int64_t bytes = -1;     // -1: the process's memory could not be measured
  int64_t reserved = 0;   // growth of the peak address space
};

namespace detail {

// A "Name:   N kB" line of the process's status, in bytes; -1 without it.
inline int64_t StatusBytes(const char* name) {
  HANDLE file = CreateFileW(L"Z:\\proc\\self\\status", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  char text[8192];
  DWORD got = 0;
  const BOOL read = ReadFile(file, text, sizeof(text) - 1, &got, nullptr);
  CloseHandle(file);
  if (!read) return -1;
  text[got] = '\0';
  const char* at = strstr(text, name);
  if (!at) return -1;
  return static_cast<int64_t>(strtoll(at + strlen(name) + 1, nullptr, 10)) * 1024;
}

// Sets the peak resident mark back to the present resident set.
inline bool ResetPeak() {
  HANDLE file = CreateFileW(L"Z:\\proc\\self\\clear_refs", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  const BOOL ok = WriteFile(file, "5", 1, &put, nullptr);
  CloseHandle(file);
  return ok && put == 1;
}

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
  const bool reset = detail::ResetPeak();
  const int64_t before = detail::StatusBytes("VmRSS:");
  const int64_t filesBefore = detail::StatusBytes("RssFile:");
  const int64_t space = detail::StatusBytes("VmPeak:");
  const double start = detail::ThreadSeconds();
  read();
  cost.seconds = detail::ThreadSeconds() - start;
  const int64_t peak = detail::StatusBytes("VmHWM:");
  const int64_t filesAfter = detail::StatusBytes("RssFile:");
  const int64_t spaceAfter = detail::StatusBytes("VmPeak:");
  if (reset && before >= 0 && peak >= 0) cost.bytes = peak > before ? peak - before : 0;
  // Pages of mapped files (code the read runs, paged in again after a busy
  // machine took them back) are not memory the read took.
  if (cost.bytes > 0 && filesBefore >= 0 && filesAfter > filesBefore)
    cost.bytes = cost.bytes > filesAfter - filesBefore ? cost.bytes - (filesAfter - filesBefore) : 0;
  if (space >= 0 && spaceAfter > space) cost.reserved = spaceAfter - space;
  return cost;
}

// Forward: the limits a cost is held to (below).
inline ::testing::AssertionResult WithinReadLimits(const ReadCost& cost, size_t inputBytes);

// For a read that can run again on the same input with the same result: when
// the first measure is over the limits, the read is measured once more and the
// smaller cost kept. A growth of the process the read met once (the heap's
// first growth after other tests, a module's data paged in on first use) does
// not come back; memory a damaged size makes the read take does.
template <typename Read>
ReadCost MeasureRepeatableRead(Read&& read, size_t inputBytes) {
  const ReadCost first = MeasureRead(read);
  if (WithinReadLimits(first, inputBytes)) return first;
  const ReadCost second = MeasureRead(read);
  return second.bytes >= 0 && second.bytes < first.bytes ? second : first;
}

inline ::testing::AssertionResult WithinReadLimits(const ReadCost& cost, size_t inputBytes) {
  if (cost.bytes < 0) return ::testing::AssertionFailure() << "the read's memory could not be measured";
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
