/*
 * Two atomic counters with relaxed ordering: no count is lost, but the two values of one reading
 * need not belong to the same moment.
 */
#include "audio/engine/graph/playbackgaps.h"

#include <atomic>

namespace {
std::atomic<int64_t> g_lateChunks{0};
std::atomic<int64_t> g_lateBlocks{0};
}  // namespace

void PlaybackGaps_CountLateChunk() { g_lateChunks.fetch_add(1, std::memory_order_relaxed); }
void PlaybackGaps_CountLateBlock() { g_lateBlocks.fetch_add(1, std::memory_order_relaxed); }
PlaybackGaps PlaybackGaps_Read() {
  return PlaybackGaps{g_lateChunks.load(std::memory_order_relaxed), g_lateBlocks.load(std::memory_order_relaxed)};
}
