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
