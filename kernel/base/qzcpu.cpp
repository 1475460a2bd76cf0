/*
 * Reads the x86 feature bits with CPUID, keeps them in one atomic word for later calls, and counts
 * the processors open to this process.
 */
#include "kernel/base/qzcpu.h"

#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

DWORD DetectFeatures() {
  // The class is never 0, so a zero g_features can mean "not detected yet".
  DWORD f = 5;
#if defined(__x86_64__) || defined(__i386__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return f;
  if (d & (1u << 23)) f |= QZCPU_MMX;
  if (d & (1u << 25)) f |= QZCPU_SSE;
  if (d & (1u << 26)) f |= QZCPU_SSE2;
  if (c & (1u << 0)) f |= QZCPU_SSE3;
  if (c & (1u << 9)) f |= QZCPU_SSSE3;
  if (c & (1u << 19)) f |= QZCPU_SSE41;
  if (c & (1u << 20)) f |= QZCPU_SSE42;
  bool osxsave = (c & (1u << 27)) != 0;
  if (osxsave && __get_cpuid_max(0, nullptr) >= 7) {
    unsigned a7 = 0, b7 = 0, c7 = 0, d7 = 0;
    __cpuid_count(7, 0, a7, b7, c7, d7);
    unsigned xlo = 0, xhi = 0;
    // XGETBV faults unless OSXSAVE is set. Bits 1 and 2 (mask 6) say that the system saves XMM and
    // YMM state, without which AVX2 code cannot run.
    __asm__("xgetbv" : "=a"(xlo), "=d"(xhi) : "c"(0));
    if ((b7 & (1u << 5)) && (xlo & 6) == 6) f |= QZCPU_AVX2;
  }
  if (f & QZCPU_SSE2) f = (f & ~QZCPU_CLASS_MASK) | 6;
#endif
  return f;
}

std::atomic<DWORD> g_features{0};

}  // namespace

DWORD QzGetCPUSupport(DWORD mask) {
  DWORD f = g_features.load(std::memory_order_acquire);
  // Threads racing here each detect and store the same word, so no lock is needed.
  if (!f) {
    f = DetectFeatures();
    g_features.store(f, std::memory_order_release);
  }
  return f & mask;
}

int QzGetProcessorCount() {
  DWORD_PTR process = 0, system = 0;
  // One bit per allowed processor: a mask of 0x0D gives 3.
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process)
    return __builtin_popcountll(static_cast<unsigned long long>(process));
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? static_cast<int>(info.dwNumberOfProcessors) : 1;
}
