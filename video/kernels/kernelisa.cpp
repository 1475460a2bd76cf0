/*
 * Holds the instruction set in force in one atomic, with -1 meaning not chosen yet; the first
 * reader asks the processor and stores the answer, while a requested set is clamped between
 * portable and the processor's best before it replaces the stored one.
 */
#include <algorithm>
#include <atomic>

#include "kernel/base/qzcpu.h"
#include "video/kernels/kernels.h"

namespace {
std::atomic<int> g_isa{-1};
}  // namespace

int VideoKernels_BestIsa() {
  const DWORD features = QzGetCPUSupport(QZCPU_AVX2 | QZCPU_SSE2);
  if (features & QZCPU_AVX2) return kKernelIsaAvx2;
  return (features & QZCPU_SSE2) ? kKernelIsaSse2 : kKernelIsaPortable;
}

int VideoKernels_Isa() {
  int isa = g_isa.load(std::memory_order_relaxed);
  if (isa < 0) {
    isa = VideoKernels_BestIsa();
    g_isa.store(isa, std::memory_order_relaxed);
  }
  return isa;
}

int VideoKernels_SetIsa(int isa) {
  const int previous = VideoKernels_Isa();
  g_isa.store(std::clamp(isa, static_cast<int>(kKernelIsaPortable), VideoKernels_BestIsa()), std::memory_order_relaxed);
  return previous;
}
