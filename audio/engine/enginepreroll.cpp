/*
 * Asks the disk reader for the media that the given tracks' events read in one span of the
 * timeline. Each event is clipped to the span, mapped to source frames by MediaRange and walked
 * block by block, and each block is released once the next position is known, so the caller gets
 * only a count of requests.
 */
#include "audio/engine/enginepreroll.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kEventPlaybackUse = 1;
constexpr uint32_t kReadAheadPriority = 1;

// The source frames [first, last) that the event's frames [from, to) read.
bool MediaRange(const MixPlanEvent& e, uint32_t outRate, int64_t from, int64_t to, int64_t* first, int64_t* last) {
  _QZFILESTREAMFORMATINFOv2 info = {};
  info.size = sizeof info;
  if (FAILED(e.stream->GetFormat(&info)) || !info.format.wave.sampleRate) return false;
  const double ratio = double(info.format.wave.sampleRate) / outRate;
  // The offset is in 100-ns units: 10,000,000 in 96000 Hz media is source frame 96000. In a 48000
  // Hz mix the event's first 480 frames then give 96000 up to, not including, 96961.
  const double origin = std::floor(double(e.mediaOffset) * 1e-7 * info.format.wave.sampleRate + 0.5);
  *first = int64_t(origin + std::floor(double(from - e.start) * ratio));
  *last = int64_t(origin + std::ceil(double(to - e.start) * ratio)) + 1;
  *first = std::max<int64_t>(*first, 0);
  return *last > *first;
}

}  // namespace

int32_t EnginePreroll_Issue(const MixPlan& plan, const std::vector<int32_t>& tracks, DiskReader* reader,
                            int64_t position, int32_t frames) {
  if (!reader || frames <= 0) return 0;
  int32_t issued = 0;
  const int64_t end = position + frames;
  for (int32_t index : tracks) {
    for (const MixPlanEvent& e : plan.tracks[size_t(index)].events) {
      const int64_t from = std::max(position, e.start), to = std::min(end, e.start + e.length);
      int64_t first = 0, last = 0;
      // An event that merely touches the span has from equal to to, and is skipped before its
      // stream is queried.
      if (e.muted || from >= to || !MediaRange(e, plan.format.nSamplesPerSec, from, to, &first, &last)) continue;
      for (int64_t at = first; at < last;) {
        HRESULT result = S_OK;
        ReadBuffer* block = DiskReader_RequestBlock(kEventPlaybackUse, reader, e.stream, 0, DISKREADER_LOAD_DIRECT,
                                                    at, kReadAheadPriority, DISKREADER_WAIT_ISSUED, &result);
        // Ends this event's requests only; later events are still tried.
        if (!block) break;
        ++issued;
        // The block's extent is known once it is loaded; until then step by its size.
        const int64_t next = DiskReader_IsLoaded(block) && block->samples > 0
                                 ? block->firstSample + block->samples
                                 : at + std::max(1, DiskReader_GetBlockSize(reader) / std::max(1, block->blockAlign));
        // Released after the step is computed, which reads the block's fields.
        DiskReader_ReleaseBlock(block);
        // Without progress the loop would request the same place forever.
        if (next <= at) break;
        at = next;
      }
    }
  }
  return issued;
}
