/*
 * Checks the streaming resampler mostly by feeding it signals whose value is known at any time and
 * comparing the output with the signal computed at the output times. Output frame j is taken to
 * lie at input frame j / ratio, with no delay to allow for. A handle carries state from call to
 * call, namely the source frames it still needs and its place between them, so the order of calls
 * matters. A history or an origin is accepted only before processing begins after an open or
 * reset, and a run in pieces must equal a single call.
 */
#include "kernel/audio/qzaudioresample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr double kQzAudioResamplePi = 3.14159265358979323846;

// Closes the handle on every way out of a test, including the early return of a failed ASSERT.
// OpenEx writes straight into handle, so one Resampler serves one open.
struct Resampler {
  QZRESAMPLE2 handle = nullptr;
  ~Resampler() { QzAudio_Resample2Close(handle); }
};

// Interleaved sine of amplitude 0.5. Channel c is c radians ahead in phase, so swapped or mixed
// channels count as errors.
std::vector<float> Tone(double frequency, double rate, int frames, int channels) {
  std::vector<float> v(size_t(frames) * channels);
  for (int f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c) v[size_t(f) * channels + c] = float(0.5 * std::sin(2 * kQzAudioResamplePi * frequency * f / rate + c));
  return v;
}

// Signal-to-error ratio in dB of the output against the tone sampled at the output rate,
// away from the silent history at the start.
double ToneSnr(const std::vector<float>& out, double frequency, double rate, int channels, int skip) {
  // Powers are summed over all channels; 100 dB means an error of one part in 100000 of the tone's
  // amplitude.
  double signal = 0, error = 0;
  const int frames = int(out.size() / channels);
  for (int f = skip; f < frames; ++f)
    for (int c = 0; c < channels; ++c) {
      const double ideal = 0.5 * std::sin(2 * kQzAudioResamplePi * frequency * f / rate + c);
      signal += ideal * ideal;
      const double e = out[size_t(f) * channels + c] - ideal;
      error += e * e;
    }
  return 10 * std::log10(signal / error);
}

// outFrames is the room offered, not the count expected. The result shrinks to the frames made,
// and a failing call, which returns -1, gives an empty vector.
std::vector<float> RunAll(QZRESAMPLE2 r, const std::vector<float>& in, int channels, int outFrames) {
  std::vector<float> out(size_t(outFrames) * channels);
  int n = QzAudio_Resample2Process(r, in.data(), uint32_t(in.size() / channels), out.data(), outFrames);
  out.resize(size_t(n > 0 ? n : 0) * channels);
  return out;
}

TEST(QzAudioResample, TonesComeOutCleanAtEachQualityAndRatio) {
  struct Case { double from, to, frequency; int32_t quality; double minimumDb; } cases[] = {
      {48000, 44100, 1000, QZRESAMPLE_QUALITY_BEST, 100},
      {44100, 48000, 5000, QZRESAMPLE_QUALITY_BEST, 100},
      {44100, 96000, 15000, QZRESAMPLE_QUALITY_GOOD, 75},
      {96000, 44100, 12000, QZRESAMPLE_QUALITY_GOOD, 75},
      {48000, 22050, 3000, QZRESAMPLE_QUALITY_PREVIEW, 40},
      {22050, 48000, 3000, QZRESAMPLE_QUALITY_PREVIEW, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " at quality " << c.quality);
    Resampler r;
    ASSERT_EQ(S_OK, QzAudio_Resample2OpenEx(QZSAMPLE_FLOAT32, 2, c.to / c.from, c.quality, &r.handle));
    const int inFrames = int(c.from / 2);
    std::vector<float> out = RunAll(r.handle, Tone(c.frequency, c.from, inFrames, 2), 2, inFrames * 3);
    // The last source frames make no output yet, since the filter there needs input that has not
    // come. At 48000 -> 44100, 24000 source frames would make 22050, and each history frame takes
    // about 0.92 off that.
    const int expected = int(std::floor((inFrames - QzAudio_Resample2GetHistoryFrames(r.handle)) * c.to / c.from));
    ASSERT_GE(int(out.size() / 2), expected - 2);
    EXPECT_GT(ToneSnr(out, c.frequency, c.to, 2, 2000), c.minimumDb);
  }
}

TEST(QzAudioResample, ContentAboveTheNewNyquistFrequencyIsRemoved) {
  Resampler r;
  ASSERT_EQ(S_OK, QzAudio_Resample2OpenEx(QZSAMPLE_FLOAT32, 1, 0.5, QZRESAMPLE_QUALITY_GOOD, &r.handle));
  // Halving 48000 puts the new Nyquist frequency at 12000 Hz, so an 18000 Hz tone let through
  // would fold down to 6000 Hz.
  std::vector<float> out = RunAll(r.handle, Tone(18000, 48000, 24000, 1), 1, 24000);
  double peak = 0;
  // The tone's abrupt start spreads over the whole band, so the first 1000 frames are left out.
  for (size_t i = 1000; i < out.size(); ++i) peak = std::max(peak, double(std::fabs(out[i])));
  EXPECT_LT(20 * std::log10(peak / 0.5), -70.0);
}

TEST(QzAudioResample, PiecewiseProcessingGivesTheSameFramesAsOneCall) {
  for (uint32_t seed : {11u, 12u, 13u, 14u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 rng(seed);
    const double ratio = seed % 2 ? 44100.0 / 48000.0 : 48000.0 / 44100.0;
    std::vector<float> in = Tone(440 + seed, 48000, 20000, 2);
    Resampler whole, pieces;
    ASSERT_EQ(S_OK, QzAudio_Resample2OpenEx(QZSAMPLE_FLOAT32, 2, ratio, QZRESAMPLE_QUALITY_GOOD, &whole.handle));
    ASSERT_EQ(S_OK, QzAudio_Resample2OpenEx(QZSAMPLE_FLOAT32, 2, ratio, QZRESAMPLE_QUALITY_GOOD, &pieces.handle));
    std::vector<float> a = RunAll(whole.handle, in, 2, 40000);
    std::vector<float> b;
    size_t at = 0;
    while (at < in.size() / 2) {
      // Pieces of 1 to 700 frames, the last cut to what remains. At the higher ratio 700 frames
      // make about 762, well within the room for 2000.
      const uint32_t n = std::min<uint32_t>(1 + rng() % 700, uint32_t(in.size() / 2 - at));
      std::vector<float> out(4000);
      const int made = QzAudio_Resample2Process(pieces.handle, &in[at * 2], n, out.data(), 2000);
      ASSERT_GE(made, 0);
      b.insert(b.end(), out.begin(), out.begin() + made * 2);
      at += n;
    }
    // Compared without tolerance: where the input is cut must not change even the rounding of a
    // sample.
    EXPECT_EQ(a, b);
  }
}

TEST(QzAudioResample, TheSourceFramesAskedForMakeExactlyTheOutputAskedFor) {
  for (uint32_t seed : {21u, 22u, 23u}) {
    std::mt19937 rng(seed);
    Resampler r;
    const double ratios[] = {0.5, 44100.0 / 48000.0, 2.0, 3.7};
    const double ratio = ratios[seed % 4];
    ASSERT_EQ(S_OK, QzAudio_Resample2OpenEx(QZSAMPLE_PCM16, 2, ratio, QZRESAMPLE_QUALITY_BEST, &r.handle));
    std::vector<int16_t> in(2 * 100000, 100), out(2 * 5000);
    for (int round = 0; round < 50; ++round) {
      const int64_t want = 1 + rng() % 1000;
      // The answer depends on what the handle holds and on its place between frames, so it is
      // asked afresh before each Process and holds only until then.
      const int64_t need = QzAudio_Resample2GetSrcFromDst(r.handle, want);
      ASSERT_GT(need, 0) << "seed " << seed;
      if (need > 1) {
        EXPECT_EQ(want - 1 >= 0 ? QzAudio_Resample2GetSrcFromDst(r.handle, want) : 0, need);
      }
      const int made = QzAudio_Resample2Process(r.handle, in.data(), uint32_t(need), out.data(), uint32_t(want));
      // A need that came out too small would show here as fewer frames made than wanted.
      EXPECT_EQ(want, made) << "seed " << seed << " round " << round;
      EXPECT_EQ(0, QzAudio_Resample2GetSrcFromDst(r.handle, 0));
    }
  }
}

TEST(QzAudioResample, HistoryGivenAfterAResetContinuesTheSignalAsIfItHadPlayedThrough) {
  const double ratio = 44100.0 / 48000.0;  // 160 source frames make 147 output frames
  std::vector<float> in = Tone(997, 48000, 48000, 1);
  Resampler full, seek;
  ASSERT_EQ(S_OK, QzAudio_Resample2OpenEx(QZSAMPLE_FLOAT32, 1, ratio, QZRESAMPLE_QUALITY_BEST, &full.handle));
  ASSERT_EQ(S_OK, QzAudio_Resample2OpenEx(QZSAMPLE_FLOAT32, 1, ratio, QZRESAMPLE_QUALITY_BEST, &seek.handle));
  std::vector<float> a = RunAll(full.handle, in, 1, 48000);
  // 16000 source frames are 100 whole periods of 160, so the seek point falls exactly on output
  // frame 14700 and both runs compute at the same fractions. A start off that grid would have no
  // matching frame to compare.
  const int start = 160 * 100;
  const uint32_t h = QzAudio_Resample2GetHistoryFrames(seek.handle);
  // The h frames just before start replace the silence a fresh handle begins with; without them
  // the first output frames would carry a false onset.
  ASSERT_EQ(S_OK, QzAudio_Resample2SetHistory(seek.handle, &in[start - h], h));
  std::vector<float> tail(in.begin() + start, in.end());
  std::vector<float> b = RunAll(seek.handle, tail, 1, 48000);
  ASSERT_GT(b.size(), 1000u);
  for (size_t i = 0; i < b.size(); ++i) ASSERT_NEAR(a[147 * 100 + i], b[i], 1e-5) << i;
  EXPECT_EQ(E_UNEXPECTED, QzAudio_Resample2SetHistory(seek.handle, in.data(), 1)) << "history only right after a reset";
}

TEST(QzAudioResample, RefusesBadArguments) {
  // Non-null, so that the check below sees a failed open clear it.
  QZRESAMPLE2 r = reinterpret_cast<QZRESAMPLE2>(1);
  EXPECT_EQ(E_INVALIDARG, QzAudio_Resample2OpenEx(QZSAMPLE_FLOAT32, 2, 0.0, 17, &r));
  EXPECT_EQ(nullptr, r);
  EXPECT_EQ(E_INVALIDARG, QzAudio_Resample2OpenEx(QZSAMPLE_FLOAT32, 0, 1.0, 17, &r));
  EXPECT_EQ(E_INVALIDARG, QzAudio_Resample2OpenEx(QZSAMPLE_NONE, 2, 1.0, 17, &r));
  EXPECT_EQ(E_INVALIDARG, QzAudio_Resample2OpenEx(QZSAMPLE_FLOAT32, 2, std::nan(""), 17, &r));
  EXPECT_EQ(E_INVALIDARG, QzAudio_Resample2OpenEx(QZSAMPLE_FLOAT32, 2, 1000.0, 17, &r));
  EXPECT_EQ(E_INVALIDARG, QzAudio_Resample2OpenEx(QZSAMPLE_FLOAT32, 2, 1.0, 17, nullptr));
  WAVEFORMATEX f = {WAVE_FORMAT_PCM, 2, 0, 0, 4, 16, 0};
  EXPECT_EQ(E_INVALIDARG, QzAudio_Resample2Open(&f, 44100, 17, &r));
  // -1 marks failure, apart from 0, which is a valid count of frames made.
  EXPECT_EQ(-1, QzAudio_Resample2Process(nullptr, nullptr, 0, nullptr, 0));
  EXPECT_EQ(E_INVALIDARG, QzAudio_Resample2Reset(nullptr));
}

}  // namespace

namespace {

TEST(QzAudioResample, AnOriginBetweenFramesShiftsTheOutputByThatMuch) {
  std::vector<float> in = Tone(3000, 48000, 4000, 1);
  Resampler full, shifted;
  ASSERT_EQ(S_OK, QzAudio_Resample2OpenEx(QZSAMPLE_FLOAT32, 1, 2.0, QZRESAMPLE_QUALITY_GOOD, &full.handle));
  ASSERT_EQ(S_OK, QzAudio_Resample2OpenEx(QZSAMPLE_FLOAT32, 1, 2.0, QZRESAMPLE_QUALITY_GOOD, &shifted.handle));
  // An origin lies in [0, 1) of a source frame. A refusal leaves the handle ready, so the 0.5
  // below is still accepted.
  EXPECT_EQ(E_INVALIDARG, QzAudio_Resample2SetOrigin(shifted.handle, 1.0));
  EXPECT_EQ(E_INVALIDARG, QzAudio_Resample2SetOrigin(shifted.handle, -0.1));
  // At ratio 2.0 half a source frame is one whole output frame, which is why the runs can be
  // compared for exact equality.
  ASSERT_EQ(S_OK, QzAudio_Resample2SetOrigin(shifted.handle, 0.5));
  std::vector<float> a = RunAll(full.handle, in, 1, 8000), b = RunAll(shifted.handle, in, 1, 8000);
  ASSERT_GT(b.size(), 7000u);
  // Output frame k at input time 0.5 + k / 2 is the unshifted run's frame k + 1.
  for (size_t k = 0; k + 1 < a.size() && k < b.size(); ++k) ASSERT_EQ(a[k + 1], b[k]) << k;
  EXPECT_EQ(E_UNEXPECTED, QzAudio_Resample2SetOrigin(shifted.handle, 0.25)) << "only right after a reset";
  ASSERT_EQ(S_OK, QzAudio_Resample2Reset(shifted.handle));
  EXPECT_EQ(S_OK, QzAudio_Resample2SetOrigin(shifted.handle, 0.25));
}

}  // namespace

namespace {

// An exponential sweep from 20 Hz to just under the lower Nyquist frequency
// and back over `seconds`: its value and frequency at any time, so that the
// output is compared with the signal itself at the output times.
class UpDownSweep {
 public:
  static constexpr double kBottom = 20.0, kAmplitude = 0.5;
  // rise_ is the log of the frequency ratio, so the exponential grows from 1 to top / kBottom over
  // one half. scale_ gives the phase a slope of 2 pi x frequency, and turn_ is the phase reached
  // at the half.
  UpDownSweep(double seconds, double top)
      : seconds_(seconds), half_(seconds / 2), rise_(std::log(top / kBottom)),
        scale_(2 * kQzAudioResamplePi * kBottom * half_ / rise_), turn_(scale_ * (std::exp(rise_) - 1)) {}
  // The phase of the rising half is scale x (e^(rise x t / half) - 1); the
  // falling half mirrors it about the turn.
  double At(double t, double* frequency) const {
    // Both branches give turn_ at the half, so the signal does not jump there; at the end the
    // phase is 2 x turn_ and the frequency is back at 20 Hz.
    const bool up = t <= half_;
    const double e = std::exp(rise_ * (up ? t : seconds_ - t) / half_);
    const double phase = up ? scale_ * (e - 1) : 2 * turn_ - scale_ * (e - 1);
    if (frequency) *frequency = kBottom * e;
    return kAmplitude * std::sin(phase);
  }

 private:
  // Members are initialised in this order: scale_ reads half_ and rise_, and turn_ reads rise_ and
  // scale_, so they must stay behind what they read.
  double seconds_, half_, rise_, scale_, turn_;
};

// Over a minute of the whole band up and down, each quality's output matches
// the sweep at the output times within the passband it promises, by ratio
// (exact rows) and off it (interpolated rows): over the passband as a whole,
// in each twentieth of the band, and alike on the way up and on the way
// down, so that nothing drifts over the minute.
TEST(QzAudioResample, AMinuteLongSweepMatchesTheSignalWithinEachQualitysPassbandWithoutDrift) {
  constexpr double kSeconds = 60;
  constexpr int kBands = 20;  // of the lower Nyquist frequency
  constexpr double kEdgeSeconds = 0.1;
  const struct {
    double from, to;
  } rates[] = {{48000, 44100}, {44100, 48000}, {44100, 48000 * 1.0001}};
  const struct {
    int32_t quality;
    double passband, wholeDb, bandDb;
  } qualities[] = {{QZRESAMPLE_QUALITY_PREVIEW, QZRESAMPLE_PASSBAND_PREVIEW, 65, 60},
                   {QZRESAMPLE_QUALITY_GOOD, QZRESAMPLE_PASSBAND_GOOD, 110, 100},
                   {QZRESAMPLE_QUALITY_BEST, QZRESAMPLE_PASSBAND_BEST, 125, 115}};
  for (const auto& r : rates) {
    const double nyquist = std::min(r.from, r.to) / 2;
    const UpDownSweep sweep(kSeconds, 0.99 * nyquist);
    std::vector<float> in(size_t(r.from * kSeconds));
    for (size_t i = 0; i < in.size(); ++i) in[i] = float(sweep.At(double(i) / r.from, nullptr));
    // The sweep at the output times (output frame j lies at input time j / ratio), and their band and half.
    const double ratio = r.to / r.from;
    // A tenth of a second is dropped at each end, where the output draws on the silence before the
    // input or on input that never comes. At 44100 Hz that is 4410 frames an end.
    const size_t edge = size_t(kEdgeSeconds * r.to), frames = size_t(double(in.size()) * ratio) - 2 * edge;
    std::vector<double> want(frames);
    // Packs band and half into one byte: bands 0 to 19 rising, plus 20 when falling. With nyquist
    // at 22050, 11025 Hz on the way down is band 10, stored as 30; 30 / 20 and 30 % 20 take it
    // apart again.
    std::vector<uint8_t> where(frames);
    for (size_t j = 0; j < frames; ++j) {
      const double t = double(j + edge) / ratio / r.from;
      double frequency;
      want[j] = sweep.At(t, &frequency);
      where[j] = uint8_t(std::min(kBands - 1, int(frequency / nyquist * kBands)) + (t <= kSeconds / 2 ? 0 : kBands));
    }
    for (const auto& q : qualities) {
      SCOPED_TRACE(testing::Message() << r.from << " -> " << r.to << " Hz, quality " << q.quality);
      Resampler rs;
      ASSERT_EQ(S_OK, QzAudio_Resample2OpenEx(QZSAMPLE_FLOAT32, 1, ratio, q.quality, &rs.handle));
      std::vector<float> out = RunAll(rs.handle, in, 1, int(in.size() * ratio) + 16);
      ASSERT_GE(out.size(), frames + edge);
      double signal[2][kBands] = {}, error[2][kBands] = {};
      for (size_t j = 0; j < frames; ++j) {
        const double e = double(out[j + edge]) - want[j];
        signal[where[j] / kBands][where[j] % kBands] += want[j] * want[j];
        error[where[j] / kBands][where[j] % kBands] += e * e;
      }
      double wholeSignal = 0, wholeError = 0;
      // Only bands wholly inside the passband are judged: a passband of 0.9, say, would end with
      // band 17, whose upper edge is 18 / 20. The 1e-9 keeps rounding from dropping that last
      // band.
      for (int b = 0; b < kBands && double(b + 1) / kBands <= q.passband + 1e-9; ++b) {
        double db[2];
        for (int h = 0; h < 2; ++h) {
          db[h] = 10 * std::log10(signal[h][b] / error[h][b]);
          EXPECT_GT(db[h], q.bandDb) << "band " << b << (h ? " on the way down" : " on the way up");
          wholeSignal += signal[h][b];
          wholeError += error[h][b];
        }
        // Drift would grow with time and make the second pass worse; 3 dB allows a factor of about
        // two in error power.
        EXPECT_NEAR(db[0], db[1], 3.0) << "band " << b << ": the way down differs from the way up";
      }
      // Signal and error powers are summed before the ratio is taken, so a poor band weighs by its
      // error instead of being averaged away in decibels.
      EXPECT_GT(10 * std::log10(wholeSignal / wholeError), q.wholeDb) << "over the passband";
    }
  }
}

}  // namespace
