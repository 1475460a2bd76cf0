#include "kernel/audio/qzclockrate.h"

#include <atomic>

namespace {
std::atomic<uint32_t> g_rate{QZCLOCKRATE_DEFAULT};
}  // namespace

uint32_t QzClockRate_Get() { return g_rate.load(std::memory_order_acquire); }

void QzClockRate_Set(uint32_t rate) { g_rate.store(rate, std::memory_order_release); }
