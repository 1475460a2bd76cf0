/*
 * Feeds generated tones and noise through the stretch workers and compares the output with the
 * input, with a second worker pulled differently, or with silence. A helper creates and sets up a
 * worker; each Process call then pulls the input it needs from an in-memory source and fills the
 * caller's buffer. Positions given to Process count output frames, while those given to the source
 * count input frames, and the time factor leads from one to the other: input frame n is heard near
 * output frame n times the factor. A worker carries state from one pull to the next, so tests that
 * compare two runs give each run its own worker.
 */
#include "kernel/audio/qztimestretch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr double kQzTimestretchPi = 3.14159265358979323846;
constexpr uint32_t kRate = 48000;

// The derived fields have to agree with each other: two channels give 8 bytes a frame and 384000
// bytes a second.
WAVEFORMATEX FloatFormat(uint16_t channels) {
  WAVEFORMATEX f = {};
  f.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
  f.nChannels = channels;
  f.nSamplesPerSec = kRate;
  f.wBitsPerSample = 32;
  f.nBlockAlign = WORD(channels * 4);
  f.nAvgBytesPerSec = kRate * f.nBlockAlign;
  return f;
}

// Interleaved frames in memory; silence outside them. Counts what is read.
class VectorSource final : public IQzTimeStretchSource {
 public:
  VectorSource(std::vector<float> frames, uint32_t channels) : frames_(std::move(frames)), channels_(channels) {}
  // The position may lie before the start or past the end, since a worker may look around the
  // piece it needs. The counter adds the frames asked for, those answered with silence included.
  HRESULT ReadInput(int64_t position, int32_t frames, float* out) override {
    read += frames;
    // Counted in frames, not samples: 96000 stereo samples are 48000 frames.
    const int64_t count = int64_t(frames_.size() / channels_);
    for (int32_t f = 0; f < frames; ++f)
      for (uint32_t c = 0; c < channels_; ++c) {
        const int64_t at = position + f;
        out[size_t(f) * channels_ + c] = at >= 0 && at < count ? frames_[size_t(at) * channels_ + c] : 0.0f;
      }
    return S_OK;
  }
  int64_t read = 0;

 private:
  std::vector<float> frames_;
  uint32_t channels_;
};

// The worker is owned through the interface and ended by delete, not by a Release call. A failed
// creation or setup is reported here, but the function still goes on.
std::unique_ptr<IQzTimeStretchWorker> Stretcher(int32_t type, double factor, uint16_t channels = 1) {
  IQzTimeStretchWorker* w = nullptr;
  EXPECT_EQ(S_OK, QzTimeStretch_CreateTimeStretchWorker(type, &w));
  const WAVEFORMATEX format = FloatFormat(channels);
  EXPECT_EQ(S_OK, w->Setup(&format, factor, 1.0, 1.0, FALSE, -1, 0.3f));
  return std::unique_ptr<IQzTimeStretchWorker>(w);
}

// The phase counts from frame 0, not from the onset. With 441 Hz and an onset at 24000 that is
// 220.5 periods, so the tone still begins at a zero crossing and without a click.
std::vector<float> Tone(double hz, int64_t frames, int64_t silentBefore = 0, float amplitude = 0.5f) {
  std::vector<float> v(size_t(frames), 0.0f);
  for (int64_t i = silentBefore; i < frames; ++i) v[size_t(i)] = amplitude * float(std::sin(2 * kQzTimestretchPi * hz * double(i) / kRate));
  return v;
}

// The same seed gives the same samples, so two sources built from one seed can be compared
// exactly.
std::vector<float> Noise(uint32_t seed, size_t samples) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> value(-0.5f, 0.5f);
  std::vector<float> v(samples);
  for (float& s : v) s = value(random);
  return v;
}

// The frequency of a mono signal over [from, to) from its rising zero crossings.
double Frequency(const std::vector<float>& s, size_t from, size_t to) {
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = from + 1; i < to; ++i)
    if (s[i - 1] < 0 && s[i] >= 0) {
      // Places the crossing between the two samples by a straight line: from -0.1 to 0.3 it lies a
      // quarter of the way. The divisor cannot be zero, because the first sample is below zero and
      // the second is not.
      const double at = double(i - 1) + s[i - 1] / (s[i - 1] - s[i]);
      // The first crossing only marks the start, so the count is of whole periods between the
      // first and the last.
      if (first < 0) first = at;
      else ++crossings;
      last = at;
    }
  // Fewer than two crossings hold no full period and give 0.
  return crossings > 0 ? crossings * kRate / (last - first) : 0;
}

// The range must not be empty, as the sum is divided by its length.
double Rms(const std::vector<float>& s, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
  return std::sqrt(sum / double(to - from));
}

}  // namespace

TEST(TimeStretchTest, ATimeFactorOfOnePlaysTheInputItself) {
  for (uint16_t channels : {1, 2}) {
    const std::vector<float> input = Noise(11, size_t(kRate) * channels);
    VectorSource source(input, channels);
    auto stretcher = Stretcher(QZTIMESTRETCH_CLASSIC, 1.0, channels);
    const int32_t frames = 30000;
    std::vector<float> out(size_t(frames) * channels);
    ASSERT_EQ(S_OK, stretcher->Process(&source, 0, frames, out.data()));
    for (size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(input[i], out[i], 1e-6f) << "channels " << channels << " sample " << i;
  }
}

TEST(TimeStretchTest, AToneKeepsItsPitchWhileItsOnsetMovesByTheFactor) {
  constexpr double kHz = 441.0;
  constexpr int64_t kOnset = 24000;  // input frame where the tone begins
  for (int32_t type : {QZTIMESTRETCH_CLASSIC, QZTIMESTRETCH_SMOOTH}) {
    for (double factor : {0.5, 0.8, 1.25, 2.0}) {
      SCOPED_TRACE(testing::Message() << "type " << type << " factor " << factor);
      VectorSource source(Tone(kHz, 4 * kRate, kOnset), 1);
      auto stretcher = Stretcher(type, factor);
      // Three of the four input seconds are played, which leaves a second for the worker to read
      // ahead before the source turns silent.
      const int32_t frames = int32_t(3 * kRate * factor);
      std::vector<float> out(static_cast<size_t>(frames));
      ASSERT_EQ(S_OK, stretcher->Process(&source, 0, frames, out.data()));
      // The tone starts where its input onset falls on the output, give or take a window.
      const int64_t expected = int64_t(kOnset * factor);
      // The onset is the first sample to reach a tenth of the tone's amplitude; quieter leftovers
      // before it do not count.
      size_t onset = 0;
      while (onset < out.size() && std::fabs(out[onset]) < 0.05f) ++onset;
      EXPECT_NEAR(double(expected), double(onset), 0.12 * kRate);
      // After it, the tone at its own pitch and level.
      const size_t from = size_t(expected + kRate / 5), to = out.size() - kRate / 10;
      ASSERT_LT(from + kRate / 4, to);
      EXPECT_NEAR(kHz, Frequency(out, from, to), kHz * 0.005);
      // A sine of amplitude 0.5 has an RMS of about 0.354; overlapped pieces that cancelled or
      // doubled would leave the 12 percent allowed.
      EXPECT_NEAR(0.5 / std::sqrt(2.0), Rms(out, from, to), 0.5 / std::sqrt(2.0) * 0.12);
    }
  }
}

TEST(TimeStretchTest, HowTheOutputIsPulledChangesNothingAndEachInputFrameIsReadOnce) {
  for (uint32_t seed : {1u, 7u, 19u, 42u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    const double factor = std::uniform_real_distribution<double>(0.6, 1.8)(random);
    const std::vector<float> input = Noise(seed, size_t(kRate) * 2 * 2);
    const int32_t frames = 40000;
    VectorSource whole(input, 2);
    auto one = Stretcher(QZTIMESTRETCH_CLASSIC, factor, 2);
    std::vector<float> expected(size_t(frames) * 2);
    ASSERT_EQ(S_OK, one->Process(&whole, 0, frames, expected.data()));
    VectorSource pieces(input, 2);
    auto other = Stretcher(QZTIMESTRETCH_CLASSIC, factor, 2);
    std::vector<float> got(expected.size());
    for (int32_t done = 0; done < frames;) {
      // Pulls of 1 to 3000 frames put the call boundaries at arbitrary places within the worker's
      // pieces.
      const int32_t n = std::min(frames - done, std::uniform_int_distribution<int32_t>(1, 3000)(random));
      ASSERT_EQ(S_OK, other->Process(&pieces, done, n, got.data() + size_t(done) * 2));
      done += n;
    }
    // Compared exactly, without a tolerance: where a pull ends must not change a single rounding.
    ASSERT_EQ(expected, got) << "factor " << factor;
    // The input under the output, plus the reach of one piece's search.
    EXPECT_LE(pieces.read, int64_t(frames / factor) + other->GetMaxReadFrames() * 2);
  }
}

TEST(TimeStretchTest, APullElsewhereStartsAfreshThere) {
  const std::vector<float> input = Noise(5, size_t(kRate) * 3);
  VectorSource source(input, 1);
  auto played = Stretcher(QZTIMESTRETCH_SMOOTH, 1.5);
  std::vector<float> scratch(10000), jumped(8000), fresh(8000);
  ASSERT_EQ(S_OK, played->Process(&source, 0, 10000, scratch.data()));
  // The last pull ended at 10000, so 61234 is a jump. Anything kept from before it would show
  // against the fresh worker below.
  ASSERT_EQ(S_OK, played->Process(&source, 61234, 8000, jumped.data()));
  auto other = Stretcher(QZTIMESTRETCH_SMOOTH, 1.5);
  ASSERT_EQ(S_OK, other->Process(&source, 61234, 8000, fresh.data()));
  EXPECT_EQ(fresh, jumped);
}

TEST(TimeStretchTest, WhatTheStretcherCannotTakeIsRefusedAndPlaysSilence) {
  IQzTimeStretchWorker* w = nullptr;
  EXPECT_EQ(E_INVALIDARG, QzTimeStretch_CreateTimeStretchWorker(1, &w));
  // A refused type must leave the caller's pointer null.
  EXPECT_EQ(nullptr, w);
  EXPECT_FALSE(QzTimeStretch_SupportsPitch(QZTIMESTRETCH_CLASSIC, 0));
  ASSERT_EQ(S_OK, QzTimeStretch_CreateTimeStretchWorker(QZTIMESTRETCH_CLASSIC, &w));
  std::unique_ptr<IQzTimeStretchWorker> stretcher(w);
  WAVEFORMATEX pcm = FloatFormat(2);
  pcm.wFormatTag = WAVE_FORMAT_PCM;
  pcm.wBitsPerSample = 16;
  pcm.nBlockAlign = 4;
  const WAVEFORMATEX stereo = FloatFormat(2);
  const struct {
    const WAVEFORMATEX* format;
    double factor, pitch;
  } refused[] = {{&pcm, 1.5, 1.0}, {&stereo, 0.01, 1.0}, {&stereo, 40.0, 1.0}, {&stereo, 1.5, 2.0}};
  EXPECT_EQ(E_INVALIDARG, stretcher->Setup(nullptr, 1.5, 1.0, 1.0, FALSE, -1, 0.3f));
  // One worker goes through all the rows and is never set up with success. Each row has one thing
  // it refuses: the sample format, a factor too small, one too large, or a pitch change.
  for (const auto& r : refused) {
    EXPECT_EQ(E_INVALIDARG, stretcher->Setup(r.format, r.factor, r.pitch, 1.0, FALSE, -1, 0.3f));
    VectorSource source(Noise(3, 20000), 2);
    // Filled with ones, so the silence has to be written and cannot be left over from the start.
    std::vector<float> out(2000, 1.0f);
    EXPECT_EQ(S_OK, stretcher->Process(&source, 0, 1000, out.data()));
    EXPECT_EQ(std::vector<float>(2000, 0.0f), out);
    EXPECT_EQ(0, source.read);
  }
}
