// The engine's meter readings of one mix destination (a track's share of its
// output, a bus after its fader, the master output): the peaks, mean squares
// and mean magnitudes of each short block of the mix, kept in a ring with the
// timeline frames they cover, and read as the meter mode asks.
//
// One thread writes at a time (the mixer, or the worker that rendered the
// track; successive writers are ordered by the mixer's own hand-over), any
// thread reads. Nothing waits: each entry is a sequence lock of its own, a
// reader that meets an entry being written tries again and gives the entry up
// after a few tries, so the mixer's threads never wait on a reader and a
// reader never sees half an entry.
#pragma once

#include <atomic>
#include <cstdint>

// Channel pairs of a reading, in the mixer's pair order: front, centre and
// LFE, rear (a stereo mix has the front pair alone).
constexpr int32_t METERRING_PAIRS = 3;
constexpr int32_t METERRING_CHANNELS = 2 * METERRING_PAIRS;
// Frames of the mix one entry covers at most, and the entries kept (at
// 48 kHz about 2.7 s of playback, well beyond any output's buffering).
constexpr int32_t METERRING_BLOCK = 512;
constexpr int32_t METERRING_ENTRIES = 256;
// A reading takes the loudest entry of the last 50 ms before its time.
constexpr int32_t METERRING_WINDOW_DIVISOR = 20;
// A VU reading integrates the last 300 ms before its time.
constexpr int32_t METERRING_VU_WINDOW_MS = 300;
// A peak at or above full scale lights the clip flag.
constexpr float METERRING_CLIP_LEVEL = 1.0f;

// What a meter's level shows: the peak of the last 1/20 s, or a VU meter's
// level over its 300 ms, as the root of the mean square (RMS) or as the mean
// magnitude (an average-responding VU meter).
enum class MeterMode { kPeak, kVuRms, kVuAverage };
// The mode of the preferences "VU Meter Type" (0 peak meters, any other VU
// meters) and "RMS VU Meter Mode" (non-zero: a VU meter reads RMS).
MeterMode MeterMode_Of(int32_t rmsVuMeterMode, int32_t vuMeterType);

struct MeterRingReading {
  float levels[METERRING_CHANNELS]; // linear, per channel of the pairs read: what the mode shows
  float peaks[METERRING_CHANNELS];  // the peaks of the same entries, whatever the mode
  int32_t clips[METERRING_CHANNELS];
  int32_t pairs;                    // channel pairs the entries carried
};

// What one block of a channel pair measures, per channel.
struct MeterRingMeasure {
  float peaks[2];
  float meanSquares[2];
  float meanMagnitudes[2];
};

class MeterRing {
 public:
  MeterRing() = default;
  MeterRing(const MeterRing&) = delete;
  MeterRing& operator=(const MeterRing&) = delete;

  // The writer: the peaks of `frames` frames from timeline frame `start`,
  // `pairs` pairs (peaks[2p], peaks[2p + 1]), mixed at `rate`. Without
  // `measures` (one per pair) the block counts as a square wave of its peaks.
  void Post(int64_t start, int32_t frames, const float* peaks, int32_t pairs, uint32_t rate,
            const MeterRingMeasure* measures = nullptr);
  // Measures and posts a chunk of `pairs` stereo pairs, each `frames`
  // interleaved frames long and `pairStride` samples after the previous
  // pair; one entry per METERRING_BLOCK frames. Null `samples`: silence.
  void PostChunk(int64_t start, const float* samples, int32_t frames, int32_t pairs, size_t pairStride, uint32_t rate);
  // The writer forgets every entry (a stop, a wind or a scrub): readers find none.
  void Clear();

  // The reading of the entries covering the mode's window up to timeline
  // `time` (100-ns units), of the run played last: false when none covers
  // it. Peak mode: the loudest entry of the last 1/20 s; the VU modes: the
  // level over the last 300 ms, each entry weighed by its frames. Entries
  // written before a later jump back over the same frames are passed over. A
  // negative time reads at the newest entry.
  bool ReadAt(int64_t time, MeterRingReading* reading, MeterMode mode = MeterMode::kPeak) const;
  // The rate of the last post (0 before any).
  uint32_t Rate() const { return rate_.load(std::memory_order_relaxed); }
  // True while entries are kept (posted since the last clear).
  bool HasEntries() const;

 private:
  struct Entry {
    std::atomic<uint32_t> sequence{0};  // odd while written
    std::atomic<uint64_t> index{0};     // which post it holds
    std::atomic<int64_t> start{0};
    std::atomic<int32_t> frames{0};
    std::atomic<int32_t> pairs{0};
    std::atomic<float> peaks[METERRING_CHANNELS] = {};
    std::atomic<float> meanSquares[METERRING_CHANNELS] = {};
    std::atomic<float> meanMagnitudes[METERRING_CHANNELS] = {};
  };
  struct Snapshot {
    int64_t start;
    int32_t frames;
    int32_t pairs;
    float peaks[METERRING_CHANNELS];
    float meanSquares[METERRING_CHANNELS];
    float meanMagnitudes[METERRING_CHANNELS];
  };
  bool Load(uint64_t index, Snapshot* out) const;

  Entry entries_[METERRING_ENTRIES];
  std::atomic<uint64_t> posted_{0};  // entries written so far
  std::atomic<uint64_t> floor_{0};   // the first post still valid
  std::atomic<uint32_t> rate_{0};
};

// Frames at `rate` in a time of 100-ns units, to the nearest frame.
int64_t MeterRing_FrameOf(int64_t time, uint32_t rate);
