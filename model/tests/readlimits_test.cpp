// The read limits of the mutation tests count what the reading thread itself
// allocates, through each allocator a reader may call, and nothing another
// thread allocates meanwhile.
#include "model/tests/readlimits.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// A read of 4096 bytes may hold 4 * 4096 + 576 * 1024 = 606,208 bytes at its peak. The tests below
// place their blocks clearly on one side of that number or the other.
constexpr size_t kInput = 4096;
// What a damaged size makes a read allocate: far past four times its input and the slack.
constexpr size_t kOverAllocation = 8 * 1024 * 1024;

struct AllocatorCase {
  const char* name;
  // Appends one block and, at the same index, the function that frees it. Both vectors must grow
  // in step, because FreeAll pairs them by index.
  void (*allocateAndKeep)(size_t bytes, std::vector<void (*)(void*)>* frees, std::vector<void*>* blocks);
};

// Memory from new[] has to go back through delete[] on the same type, so each helper stores the
// free function that matches its allocator. The lambdas capture nothing, which lets them convert
// to plain function pointers.
void KeepNew(size_t bytes, std::vector<void (*)(void*)>* frees, std::vector<void*>* blocks) {
  blocks->push_back(new char[bytes]);
  frees->push_back([](void* p) { delete[] static_cast<char*>(p); });
}
void KeepMalloc(size_t bytes, std::vector<void (*)(void*)>* frees, std::vector<void*>* blocks) {
  blocks->push_back(std::malloc(bytes));
  frees->push_back([](void* p) { std::free(p); });
}
void KeepGrownMalloc(size_t bytes, std::vector<void (*)(void*)>* frees, std::vector<void*>* blocks) {
  // Starting from 16 bytes makes the large size arrive through realloc, which takes over the small
  // block when it succeeds.
  void* small = std::malloc(16);
  blocks->push_back(std::realloc(small, bytes));
  frees->push_back([](void* p) { std::free(p); });
}
void KeepGlobal(size_t bytes, std::vector<void (*)(void*)>* frees, std::vector<void*>* blocks) {
  blocks->push_back(GlobalAlloc(GPTR, bytes));
  frees->push_back([](void* p) { GlobalFree(p); });
}
void KeepHeap(size_t bytes, std::vector<void (*)(void*)>* frees, std::vector<void*>* blocks) {
  blocks->push_back(HeapAlloc(GetProcessHeap(), 0, bytes));
  frees->push_back([](void* p) { HeapFree(GetProcessHeap(), 0, p); });
}
void KeepVirtual(size_t bytes, std::vector<void (*)(void*)>* frees, std::vector<void*>* blocks) {
  blocks->push_back(VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  // MEM_RELEASE requires a size of 0 and gives back the whole region.
  frees->push_back([](void* p) { VirtualFree(p, 0, MEM_RELEASE); });
}
void KeepTaskMem(size_t bytes, std::vector<void (*)(void*)>* frees, std::vector<void*>* blocks) {
  blocks->push_back(CoTaskMemAlloc(bytes));
  frees->push_back([](void* p) { CoTaskMemFree(p); });
}
void KeepString(size_t bytes, std::vector<void (*)(void*)>* frees, std::vector<void*>* blocks) {
  // The length counts characters, not bytes: 8 MB becomes 4,194,304 characters of two bytes each.
  blocks->push_back(SysAllocStringLen(nullptr, UINT(bytes / sizeof(OLECHAR))));
  frees->push_back([](void* p) { SysFreeString(static_cast<BSTR>(p)); });
}

const AllocatorCase kAllocators[] = {
    {"operator new", &KeepNew},      {"malloc", &KeepMalloc},         {"realloc", &KeepGrownMalloc},
    {"GlobalAlloc", &KeepGlobal},    {"HeapAlloc", &KeepHeap},        {"VirtualAlloc", &KeepVirtual},
    {"CoTaskMemAlloc", &KeepTaskMem}, {"SysAllocStringLen", &KeepString},
};

// Leaves both vectors filled, so a caller that goes on using them must clear them, or the next
// call would free the same blocks again.
void FreeAll(const std::vector<void (*)(void*)>& frees, const std::vector<void*>& blocks) {
  for (size_t k = 0; k < blocks.size(); ++k) frees[k](blocks[k]);
}

TEST(ReadLimits, WhatTheReadingThreadAllocatesThroughEachAllocatorCountsAgainstTheRead) {
  for (const AllocatorCase& allocator : kAllocators) {
    SCOPED_TRACE(allocator.name);
    std::vector<void (*)(void*)> frees;
    std::vector<void*> blocks;
    // Room is reserved before the measurement, so push_back does not allocate inside the read and
    // add to its count.
    frees.reserve(4);
    blocks.reserve(4);
    const test_mutation::ReadCost cost =
        test_mutation::MeasureRead([&] { allocator.allocateAndKeep(kOverAllocation, &frees, &blocks); });
    ASSERT_EQ(blocks.size(), 1u);
    ASSERT_NE(blocks[0], nullptr);
    EXPECT_GE(cost.bytes, int64_t(kOverAllocation));
    EXPECT_FALSE(test_mutation::WithinReadLimits(cost, kInput));
    FreeAll(frees, blocks);
  }
}

// Tells a peak from a running total: one piece is 65,536 bytes and fits the limit of 606,208,
// while the sum of all 64 pieces, 4,194,304, would not.
TEST(ReadLimits, WhatTheReadFreesBeforeItsEndCountsOnlyWhileItIsHeld) {
  for (const AllocatorCase& allocator : kAllocators) {
    SCOPED_TRACE(allocator.name);
    constexpr size_t kPiece = 64 * 1024;
    constexpr int kPieces = 64;  // 4 MB in all, never more than one piece at once
    std::vector<void (*)(void*)> frees;
    std::vector<void*> blocks;
    frees.reserve(1);
    blocks.reserve(1);
    const test_mutation::ReadCost cost = test_mutation::MeasureRead([&] {
      for (int k = 0; k < kPieces; ++k) {
        allocator.allocateAndKeep(kPiece, &frees, &blocks);
        FreeAll(frees, blocks);
        // Clearing keeps the capacity, so the single reserved place serves every round without a
        // new allocation.
        frees.clear();
        blocks.clear();
      }
    });
    EXPECT_TRUE(test_mutation::WithinReadLimits(cost, kInput)) << cost.bytes << " bytes counted";
  }
}

TEST(ReadLimits, WhatAnotherThreadAllocatesDuringTheReadDoesNotCount) {
  // The events are manual-reset and start unsignalled, so a signal set before the other side waits
  // is not lost.
  struct Other {
    HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::unique_ptr<char[]> kept;
  } other;
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](void* argument) -> DWORD {
        auto* o = static_cast<Other*>(argument);
        SetEvent(o->started);
        WaitForSingleObject(o->go, INFINITE);
        o->kept.reset(new char[kOverAllocation]);
        for (size_t k = 0; k < kOverAllocation; k += 4096) o->kept[k] = 1;
        SetEvent(o->done);
        return 0;
      },
      &other, 0, nullptr);
  // Without a thread nobody would set the started event, and the wait below would never end.
  ASSERT_NE(thread, nullptr);
  WaitForSingleObject(other.started, INFINITE);
  std::vector<char> small;
  const test_mutation::ReadCost cost = test_mutation::MeasureRead([&] {
    SetEvent(other.go);
    WaitForSingleObject(other.done, INFINITE);  // the other thread's block is taken during the read
    // The reading thread's own 4096 bytes give the count a lower bound, which shows that counting
    // was on while the other thread's 8 MB stayed out of it.
    small.resize(kInput);
  });
  // The thread uses the local struct and its events, so it must have ended before they go.
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  for (HANDLE h : {other.started, other.go, other.done}) CloseHandle(h);
  EXPECT_GE(cost.bytes, int64_t(kInput));
  EXPECT_TRUE(test_mutation::WithinReadLimits(cost, kInput)) << cost.bytes << " bytes counted";
}

TEST(ReadLimits, AddressSpaceReservedPastTheLimitIsCaught) {
  constexpr size_t kReserved = 64 * 1024 * 1024;
  void* region = nullptr;
  const test_mutation::ReadCost cost =
      test_mutation::MeasureRead([&] { region = VirtualAlloc(nullptr, kReserved, MEM_RESERVE, PAGE_NOACCESS); });
  ASSERT_NE(region, nullptr);
  EXPECT_GE(cost.reserved, int64_t(kReserved));
  // The reservation of 67,108,864 bytes exceeds the memory limit plus the 16 MB slack, together
  // 17,383,424.
  EXPECT_FALSE(test_mutation::WithinReadLimits(cost, kInput));
  VirtualFree(region, 0, MEM_RELEASE);
}

}  // namespace
