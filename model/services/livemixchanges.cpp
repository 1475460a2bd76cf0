#include "model/services/livemixchanges.h"

#include <atomic>

#include "kernel/vocabulary/changecodes.h"

namespace {

constexpr uint32_t kMixMasks = kChangeMaskState | kChangeMaskVolume | kChangeMaskPan | kChangeMaskSend |
                               kChangeMaskOutput | kChangeMaskInput | kChangeMaskAutomationValues;

std::atomic<bool> g_changed{false};

}  // namespace

bool LiveMix_IsMixChange(int type, uint32_t mask) { return type == kChangeKindObject && (mask & kMixMasks) != 0; }

void LiveMix_NoteChange() { g_changed.store(true, std::memory_order_release); }

bool LiveMix_TakeChange() { return g_changed.exchange(false, std::memory_order_acq_rel); }
