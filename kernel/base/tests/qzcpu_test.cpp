/*
 * Checks the processor feature word against its mask argument, and the processor count against
 * whatever affinity mask the process has at that moment.
 */
#include "kernel/base/qzcpu.h"

#include <gtest/gtest.h>

TEST(QzCpu, ReportsTheFeaturesOfAnX64ProcessorAndHonoursTheMask) {
  DWORD f = QzGetCPUSupport(0xFFFFFFFF);
  // Every x86-64 processor has MMX, SSE and SSE2.
  EXPECT_EQ(QZCPU_MMX | QZCPU_SSE | QZCPU_SSE2, f & (QZCPU_MMX | QZCPU_SSE | QZCPU_SSE2));
  EXPECT_EQ(6u, f & QZCPU_CLASS_MASK);
  EXPECT_EQ(f & 0x30, QzGetCPUSupport(0x30));
  EXPECT_EQ(f, QzGetCPUSupport(0xFFFFFFFF));
}

TEST(QzCpu, CountsTheProcessorsOfTheAffinityMask) {
  DWORD_PTR process = 0, system = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
  EXPECT_EQ(__builtin_popcountll(static_cast<unsigned long long>(process)), QzGetProcessorCount());
  // On one processor only, one is counted, whatever the machine has.
  const DWORD_PTR lowest = process & (~process + 1);
  // The lowest set bit alone is kept: 0b1100 gives 0b0100. Affinity is shared by the whole
  // process, so the count goes into a local and the old mask is put back before it is judged.
  ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), lowest));
  const int one = QzGetProcessorCount();
  ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), process));
  EXPECT_EQ(1, one);
  EXPECT_EQ(__builtin_popcountll(static_cast<unsigned long long>(process)), QzGetProcessorCount());
}
