/*
 * Records per-block meter values in a fixed ring that one thread writes and others read without
 * locks. A chunk is measured pair by pair, cut into blocks and posted; each entry carries a
 * sequence number that is odd while it is being written, and a posted count published last makes
 * it visible. Readers copy an entry, confirm that its sequence did not change, and then combine
 * the entries that overlap a time window. Clearing only raises the index below which entries are
 * ignored.
 */
#include "audio/engine/signal/meterring.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int64_t kTimePerSecond = 10000000;
// A reader gives an entry up after this many tries while the writer is in it
// (it is then the oldest entry, being overwritten).
constexpr int kLoadTries = 4;

// The peaks, mean squares and mean magnitudes of `frames` interleaved stereo
// frames, four samples at a time: the lanes of a vector alternate left and
// right; the sums are kept in double precision.
MeterRingMeasure StereoMeasure(const float* s, int32_t frames) {
  // Masks off the sign bit of each lane, which gives the absolute value without a branch.
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
  __m128 peak = _mm_setzero_ps();
  __m128d squares = _mm_setzero_pd(), magnitudes = _mm_setzero_pd();
  int32_t f = 0;
  for (; f + 2 <= frames; f += 2) {
    const __m128 a = _mm_and_ps(_mm_loadu_ps(s + 2 * f), magnitude);
    peak = _mm_max_ps(peak, a);
    // The low half is the first frame's left and right, the high half the second frame's; adding
    // them keeps the sides in separate lanes.
    const __m128d first = _mm_cvtps_pd(a), second = _mm_cvtps_pd(_mm_movehl_ps(a, a));
    magnitudes = _mm_add_pd(magnitudes, _mm_add_pd(first, second));
    squares = _mm_add_pd(squares, _mm_add_pd(_mm_mul_pd(first, first), _mm_mul_pd(second, second)));
  }
  alignas(16) float lanes[4];
  alignas(16) double square[2], mean[2];
  _mm_store_ps(lanes, peak);
  _mm_store_pd(square, squares);
  _mm_store_pd(mean, magnitudes);
  // Lanes 0 and 2 are left, 1 and 3 right.
  float peaks[2] = {std::max(lanes[0], lanes[2]), std::max(lanes[1], lanes[3])};
  // Picks up the last frame of an odd count, which the two-frame loop cannot take.
  for (; f < frames; ++f)
    for (int c = 0; c < 2; ++c) {
      const double v = std::fabs(s[2 * f + c]);
      peaks[c] = std::max(peaks[c], float(v));
      square[c] += v * v;
      mean[c] += v;
    }
  MeterRingMeasure m = {};
  for (int c = 0; c < 2; ++c) {
    m.peaks[c] = peaks[c];
    // The guard gives 0 for an empty block instead of dividing by zero.
    m.meanSquares[c] = frames > 0 ? float(square[c] / frames) : 0.0f;
    m.meanMagnitudes[c] = frames > 0 ? float(mean[c] / frames) : 0.0f;
  }
  return m;
}

}  // namespace

MeterMode MeterMode_Of(int32_t rmsVuMeterMode, int32_t vuMeterType) {
  if (vuMeterType == 0) return MeterMode::kPeak;
  return rmsVuMeterMode ? MeterMode::kVuRms : MeterMode::kVuAverage;
}

int64_t MeterRing_FrameOf(int64_t time, uint32_t rate) {
  if (time <= 0 || rate == 0) return 0;
  // Adding half a second's worth of ticks before dividing rounds to the nearest frame: at rate
  // 48000, time 250 is 1.2 frames and gives 1, and time 350 is 1.68 and gives 2.
  return (time * int64_t(rate) + kTimePerSecond / 2) / kTimePerSecond;
}

// Must be called by one thread at a time per ring: the index and sequence are read and written
// back without an atomic exchange.
void MeterRing::Post(int64_t start, int32_t frames, const float* peaks, int32_t pairs, uint32_t rate,
                     const MeterRingMeasure* measures) {
  pairs = std::clamp(pairs, 0, METERRING_PAIRS);
  const uint64_t index = posted_.load(std::memory_order_relaxed);
  Entry& e = entries_[index % METERRING_ENTRIES];
  const uint32_t sequence = e.sequence.load(std::memory_order_relaxed);
  e.sequence.store(sequence + 1, std::memory_order_relaxed);
  // Keeps the odd sequence ahead of the field stores, so a reader that picks up any new field also
  // finds the sequence changed.
  std::atomic_thread_fence(std::memory_order_release);
  e.index.store(index, std::memory_order_relaxed);
  e.start.store(start, std::memory_order_relaxed);
  e.frames.store(frames, std::memory_order_relaxed);
  e.pairs.store(pairs, std::memory_order_relaxed);
  for (int32_t c = 0; c < METERRING_CHANNELS; ++c) {
    const bool carried = c < 2 * pairs;
    const float peak = carried && peaks ? peaks[c] : 0.0f;
    // Without measures the block is treated as constant at its peak: a peak of 0.5 gives a mean
    // square of 0.25, which reads back as 0.5 in RMS mode. Channels beyond the carried pairs are
    // zeroed, so nothing remains from the slot's earlier use.
    const float square = carried && measures ? measures[c / 2].meanSquares[c % 2] : peak * peak;
    const float mean = carried && measures ? measures[c / 2].meanMagnitudes[c % 2] : peak;
    e.peaks[c].store(peak, std::memory_order_relaxed);
    e.meanSquares[c].store(square, std::memory_order_relaxed);
    e.meanMagnitudes[c].store(mean, std::memory_order_relaxed);
  }
  // Back to even, with release order: whoever sees this value also sees the completed fields.
  e.sequence.store(sequence + 2, std::memory_order_release);
  // Stored before the count is released, so a reader that sees the new count also sees a rate.
  rate_.store(rate, std::memory_order_relaxed);
  posted_.store(index + 1, std::memory_order_release);
}

void MeterRing::PostChunk(int64_t start, const float* samples, int32_t frames, int32_t pairs, size_t pairStride,
                          uint32_t rate) {
  pairs = std::clamp(pairs, 0, METERRING_PAIRS);
  for (int32_t from = 0; from < frames; from += METERRING_BLOCK) {
    const int32_t n = std::min(METERRING_BLOCK, frames - from);
    float peaks[METERRING_CHANNELS] = {};
    MeterRingMeasure measures[METERRING_PAIRS] = {};
    // Null samples skip the measuring but still post blocks, which therefore read as silence at
    // the right positions.
    for (int32_t p = 0; samples && p < pairs; ++p) {
      // `pairStride` is the distance in floats between the pairs' separate stereo runs; `from`
      // counts frames, hence the factor of 2.
      measures[p] = StereoMeasure(samples + p * pairStride + size_t(2) * from, n);
      peaks[2 * p] = measures[p].peaks[0];
      peaks[2 * p + 1] = measures[p].peaks[1];
    }
    Post(start + from, n, peaks, pairs, rate, measures);
  }
}

// Entries are left as they are, so a reader in the middle of a copy is not disturbed. Blocks
// posted later lie above the new floor and show up normally.
void MeterRing::Clear() { floor_.store(posted_.load(std::memory_order_relaxed), std::memory_order_release); }

bool MeterRing::HasEntries() const {
  return posted_.load(std::memory_order_acquire) > floor_.load(std::memory_order_acquire);
}

// Copies one entry and returns true only if the copy is whole and still belongs to `index`. On
// false, `out` may hold a partial mixture and must not be used.
bool MeterRing::Load(uint64_t index, Snapshot* out) const {
  const Entry& e = entries_[index % METERRING_ENTRIES];
  for (int attempt = 0; attempt < kLoadTries; ++attempt) {
    const uint32_t before = e.sequence.load(std::memory_order_acquire);
    if (before & 1u) continue;
    const uint64_t held = e.index.load(std::memory_order_relaxed);
    out->start = e.start.load(std::memory_order_relaxed);
    out->frames = e.frames.load(std::memory_order_relaxed);
    out->pairs = e.pairs.load(std::memory_order_relaxed);
    for (int32_t c = 0; c < METERRING_CHANNELS; ++c) {
      out->peaks[c] = e.peaks[c].load(std::memory_order_relaxed);
      out->meanSquares[c] = e.meanSquares[c].load(std::memory_order_relaxed);
      out->meanMagnitudes[c] = e.meanMagnitudes[c].load(std::memory_order_relaxed);
    }
    // Keeps the field loads before the second look at the sequence; without it, a write in
    // progress could go unnoticed.
    std::atomic_thread_fence(std::memory_order_acquire);
    if (e.sequence.load(std::memory_order_relaxed) != before) continue;
    // A slot is reused every METERRING_ENTRIES posts, so a consistent copy may belong to a later
    // block; the stored index tells them apart.
    return held == index;
  }
  return false;
}

bool MeterRing::ReadAt(int64_t time, MeterRingReading* reading, MeterMode mode) const {
  if (!reading) return false;
  *reading = MeterRingReading{};
  // The reading has been reset by now, so a false return leaves no values from an earlier call.
  // The floor is the higher of the cleared mark and the oldest entry that the ring can still hold.
  const uint64_t posted = posted_.load(std::memory_order_acquire);
  const uint64_t floor = std::max(floor_.load(std::memory_order_acquire),
                                  posted > uint64_t(METERRING_ENTRIES) ? posted - METERRING_ENTRIES : 0);
  const uint32_t rate = Rate();
  if (posted <= floor || rate == 0) return false;
  int64_t frame = MeterRing_FrameOf(time, rate);
  if (time < 0) {
    // The newest reading, wherever it lies.
    Snapshot newest;
    if (!Load(posted - 1, &newest)) return false;
    // The last frame of the newest block serves as the time, so the window reaches back from
    // there.
    frame = newest.start + newest.frames - 1;
  }
  const int64_t window = mode == MeterMode::kPeak ? rate / METERRING_WINDOW_DIVISOR
                                                 : int64_t(rate) * METERRING_VU_WINDOW_MS / 1000;
  // The window is at least one frame even at very low rates. With frame 1000 and a window of 200
  // it starts at 800: a block covering 700 to 799 is outside, one ending at 800 is inside.
  const int64_t windowStart = frame - std::max<int64_t>(1, window);
  bool found = false;
  double weighed[METERRING_CHANNELS] = {};
  int64_t frames = 0;
  // Newest first: entries the mix wrote ahead of the time are passed over;
  // after a match the first entry outside the window ends the run played last
  // (what lies beyond it was played before a jump).
  for (uint64_t index = posted; index-- > floor;) {
    Snapshot s;
    // An entry that cannot be read is skipped without ending the run, as it says nothing about a
    // jump.
    if (!Load(index, &s)) continue;
    const bool overlaps = s.start <= frame && s.start + s.frames > windowStart;
    if (!overlaps) {
      if (found) break;
      continue;
    }
    found = true;
    reading->pairs = std::max(reading->pairs, s.pairs);
    for (int32_t c = 0; c < 2 * s.pairs; ++c) {
      reading->peaks[c] = std::max(reading->peaks[c], s.peaks[c]);
      // Weighted by length, so short blocks do not count too much: 100 frames at 0.2 and 300 at
      // 0.4 average 0.35. An entry that overlaps the window counts in full.
      weighed[c] += double(mode == MeterMode::kVuRms ? s.meanSquares[c] : s.meanMagnitudes[c]) * s.frames;
    }
    frames += s.frames;
  }
  for (int32_t c = 0; c < METERRING_CHANNELS; ++c) {
    reading->clips[c] = reading->peaks[c] >= METERRING_CLIP_LEVEL;
    const double mean = frames > 0 ? weighed[c] / double(frames) : 0.0;
    // In RMS mode the root is taken last, after the mean squares are averaged; averaging roots
    // would give a different level.
    reading->levels[c] = mode == MeterMode::kPeak ? reading->peaks[c]
                         : mode == MeterMode::kVuRms ? float(std::sqrt(mean))
                                                     : float(mean);
  }
  return found;
}
