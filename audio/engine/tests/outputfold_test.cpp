// Folding 5.1 into stereo and mono: the downmix tables from the preferences,
// the device downmix and the pair fold of mixdowns.
#include "audio/engine/signal/outputfold.h"

#include <gtest/gtest.h>

#include <ks.h>
#include <ksmedia.h>

#include <cmath>
#include <vector>

#include "framework/engineprefs.h"
#include "kernel/mixer/qzmixerrender.h"

namespace {

// Frames in the buffers that the folds read and write here, and the count handed to the callbacks.
// Source buffers and destinations must be sized from it, since the calls pass no buffer length.
constexpr uint32_t kOutputFoldFrames = 64;

// Describes 48 kHz 32-bit float audio. For 6 channels the block is 24 bytes and the rate 1152000
// bytes a second. With `extensible` false only the tag and cbSize change: the mask and sub-format
// are still written, but the header no longer declares them.
WAVEFORMATEXTENSIBLE Format(uint16_t channels, uint32_t mask, bool extensible = true) {
  WAVEFORMATEXTENSIBLE f = {};
  f.Format.wFormatTag = extensible ? WAVE_FORMAT_EXTENSIBLE : WAVE_FORMAT_IEEE_FLOAT;
  f.Format.nChannels = channels;
  f.Format.nSamplesPerSec = 48000;
  f.Format.wBitsPerSample = 32;
  f.Format.nBlockAlign = WORD(channels * 4);
  f.Format.nAvgBytesPerSec = 48000 * f.Format.nBlockAlign;
  // 22 bytes is what WAVEFORMATEXTENSIBLE adds to WAVEFORMATEX. With 0 a reader has no claim on
  // the mask, which is how a case can pass 0x3f and still count as a layout without one.
  f.Format.cbSize = extensible ? 22 : 0;
  f.Samples.wValidBitsPerSample = 32;
  f.dwChannelMask = mask;
  f.SubFormat = KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;
  return f;
}

// Channel c of frame f: a value that names both.
float Value(uint32_t f, uint32_t c) { return 0.01f * float(c + 1) + 0.001f * float(f % 7); }

// Interleaved test signal. Channels lie 0.01 apart and the frame part reaches at most 0.006, so a
// sample taken from a wrong channel never matches by chance; frames 7 apart do carry equal values.
// Frame 8 of channel 2 is 0.03 + 0.001 = 0.031.
std::vector<float> Buffer(uint32_t channels) {
  std::vector<float> b(size_t(kOutputFoldFrames) * channels);
  for (uint32_t f = 0; f < kOutputFoldFrames; ++f)
    for (uint32_t c = 0; c < channels; ++c) b[size_t(f) * channels + c] = Value(f, c);
  return b;
}

// Copies the global engine preferences before a test and puts them back afterwards, so ratios
// changed by one test do not reach the next.
class OutputFoldTest : public ::testing::Test {
 protected:
  void SetUp() override { saved = g_enginePrefs; }
  void TearDown() override { g_enginePrefs = saved; }
  AppEnginePrefs saved;
};

// Normalising divides a row by the sum of its gains. With ratios 1, 0.7071 and 0.7071 a stereo
// side sums to 2.41421, giving 0.41421 for the front and 0.29289 for the centre and the rear. The
// LFE at index 3 has gain 0 in both tables.
TEST_F(OutputFoldTest, TablesFromTheRatiosAndTheirNormalisation) {
  const OutputFoldTables normal = OutputFold_MakeTables(1.0f, 0.70710678f, 0.70710678f, true);
  const float expectStereo[] = {0.41421356f, 0.41421356f, 0.29289322f, 0.0f, 0.29289322f, 0.29289322f};
  // Mono takes both fronts and the centre at 1 and the two rears at 0.7071, 4.41421 in all, so the
  // gains are about 0.2265 and 0.1602.
  const float monoSum = 3.0f + 2 * 0.70710678f;
  const float expectMono[] = {1 / monoSum, 1 / monoSum, 1 / monoSum, 0.0f, 0.70710678f / monoSum,
                              0.70710678f / monoSum};
  for (int c = 0; c < OUTPUTFOLD_SURROUND_CHANNELS; ++c) {
    EXPECT_NEAR(expectStereo[c], normal.stereo[c], 1e-6) << c;
    EXPECT_NEAR(expectMono[c], normal.mono[c], 1e-6) << c;
  }
  // Three different ratios show where each argument lands: front, then rear, then centre. In the
  // mono table the centre takes the front ratio, 0.9, and not its own 0.6.
  const OutputFoldTables plain = OutputFold_MakeTables(0.9f, 0.5f, 0.6f, false);
  const float plainStereo[] = {0.9f, 0.9f, 0.6f, 0.0f, 0.5f, 0.5f}, plainMono[] = {0.9f, 0.9f, 0.9f, 0.0f, 0.5f, 0.5f};
  for (int c = 0; c < OUTPUTFOLD_SURROUND_CHANNELS; ++c) {
    EXPECT_FLOAT_EQ(plainStereo[c], plain.stereo[c]) << c;
    EXPECT_FLOAT_EQ(plainMono[c], plain.mono[c]) << c;
  }
  // All ratios 0 normalise to nothing rather than to a division by zero.
  const OutputFoldTables zero = OutputFold_MakeTables(0.0f, 0.0f, 0.0f, true);
  // An unguarded 0 / 0 would give NaN, which compares unequal to 0 and so fails here.
  for (float g : zero.stereo) EXPECT_EQ(0.0f, g);
}

// The device downmix overwrites its destination, unlike the pair fold, which adds to it. Layouts
// it declines must leave the destination as it was.
TEST_F(OutputFoldTest, TheDeviceDownmixFoldsEachLayoutItHandles) {
  // The tables are built once, from the factory preferences.
  const OutputFoldTables& t = OutputFold_DownmixTables();
  // Ties the shared tables to the known normalised figure first, because the expectations below
  // are computed from these same tables and could not notice wrong gains themselves.
  ASSERT_NEAR(0.41421356f, t.stereo[0], 1e-6);
  // A full-scale 5.1 signal on every channel stays at full scale on each side.
  {
    // The 9.0 fill lies far from any expected result, so a sample the fold fails to write stands
    // out.
    std::vector<float> ones(size_t(kOutputFoldFrames) * 6, 1.0f), out(size_t(kOutputFoldFrames) * 2, 9.0f);
    const WAVEFORMATEXTENSIBLE from = Format(6, 0x3f), to = Format(2, 0x03);
    ASSERT_EQ(OUTPUTFOLD_HANDLED, OutputFold_DownmixCallback(&to.Format, out.data(), &from.Format, ones.data(), kOutputFoldFrames));
    // Each side adds 0.41421 + 0.29289 + 0.29289 = 1.0; a nonzero LFE gain would push it over full
    // scale.
    for (float v : out) ASSERT_NEAR(1.0f, v, 1e-6);
  }
  const float* s = t.stereo;
  const float* m = t.mono;
  // The expectations are lambdas without captures, so that they convert to plain function
  // pointers; that is why the two tables come in as arguments. A null `expect` marks a layout that
  // is declined.
  const struct {
    const char* name;
    uint16_t toChannels, fromChannels;
    uint32_t toMask, fromMask;
    bool extensible;
    int32_t result;
    // The expected destination channel `c` of frame `f` (handled cases).
    float (*expect)(const float* s, const float* m, uint32_t f, uint32_t c);
  } cases[] = {
      {"5.1 to stereo", 2, 6, 0x03, 0x3f, true, OUTPUTFOLD_HANDLED,
       [](const float* s, const float*, uint32_t f, uint32_t c) {
         // `4 + c` picks the rear channel of the same side, so left never hears right. Channel 3,
         // the LFE, is left out.
         return s[c] * Value(f, c) + s[2] * Value(f, 2) + s[4 + c] * Value(f, 4 + c);
       }},
      {"5.1 to a centre pair: mono in both", 2, 6, 0x04, 0x3f, true, OUTPUTFOLD_HANDLED,
       [](const float* s, const float*, uint32_t f, uint32_t) {
         float side[2];
         for (uint32_t c = 0; c < 2; ++c) side[c] = s[c] * Value(f, c) + s[2] * Value(f, 2) + s[4 + c] * Value(f, 4 + c);
         // At frame 0 the sides are about 0.0276 and 0.0346, so both channels of the pair carry
         // about 0.0311.
         return 0.5f * (side[0] + side[1]);
       }},
      {"5.1 to mono", 1, 6, 0x04, 0x3f, true, OUTPUTFOLD_HANDLED,
       [](const float*, const float* m, uint32_t f, uint32_t) {
         float sum = 0;
         // Runs over the LFE too, which adds nothing because its gain in the table is 0.
         for (uint32_t c = 0; c < 6; ++c) sum += m[c] * Value(f, c);
         return sum;
       }},
      {"stereo to a centre pair", 2, 2, 0x04, 0x03, true, OUTPUTFOLD_HANDLED,
       [](const float*, const float*, uint32_t f, uint32_t) { return 0.5f * (Value(f, 0) + Value(f, 1)); }},
      {"fewer source channels", 6, 2, 0x3f, 0x03, true, OUTPUTFOLD_NOT_HANDLED, nullptr},
      {"6 channels without a mask", 2, 6, 0x03, 0x3f, false, OUTPUTFOLD_NOT_HANDLED, nullptr},
      {"another 6-channel layout", 2, 6, 0x03, 0x63f, true, OUTPUTFOLD_NOT_HANDLED, nullptr},
      {"5.1 to the rear pair", 2, 6, 0x30, 0x3f, true, OUTPUTFOLD_NOT_HANDLED, nullptr},
      {"5.1 to mono on the left", 1, 6, 0x01, 0x3f, true, OUTPUTFOLD_NOT_HANDLED, nullptr},
      {"stereo to stereo", 2, 2, 0x03, 0x03, true, OUTPUTFOLD_NOT_HANDLED, nullptr},
  };
  // Only the source format follows `k.extensible`; the destination declares its mask in each case,
  // so a refusal for a missing mask comes from the source side.
  for (const auto& k : cases) {
    const WAVEFORMATEXTENSIBLE from = Format(k.fromChannels, k.fromMask, k.extensible);
    const WAVEFORMATEXTENSIBLE to = Format(k.toChannels, k.toMask);
    const std::vector<float> source = Buffer(k.fromChannels);
    std::vector<float> out(size_t(kOutputFoldFrames) * k.toChannels, 9.0f);
    EXPECT_EQ(k.result, OutputFold_DownmixCallback(&to.Format, out.data(), &from.Format, source.data(), kOutputFoldFrames))
        << k.name;
    // Besides the result code, a declined layout is checked for an untouched buffer: one stray
    // write would replace a 9.0.
    if (!k.expect) {
      for (float v : out) ASSERT_EQ(9.0f, v) << k.name << ": left alone";
      continue;
    }
    for (uint32_t f = 0; f < kOutputFoldFrames; ++f)
      for (uint32_t c = 0; c < k.toChannels; ++c)
        ASSERT_NEAR(k.expect(s, m, f, c), out[size_t(f) * k.toChannels + c], 1e-6) << k.name << " frame " << f;
  }
}

// The pair fold takes the ratios from the preferences at the time of the call, without normalising
// them, while the downmix stays with the tables it already has.
TEST_F(OutputFoldTest, ARatioChangedInThePreferencesReachesThePairFoldAtOnceAndTheDownmixNever) {
  const float before = OutputFold_DownmixTables().stereo[0];
  // The ratios differ from each other and from 1, so using the wrong one, or none, changes the
  // result by more than the tolerance.
  g_enginePrefs.downmixFrontRatio = 0.25f;
  g_enginePrefs.downmixCenterRatio = 0.5f;
  g_enginePrefs.downmixRearRatio = 0.125f;
  EXPECT_EQ(before, OutputFold_DownmixTables().stereo[0]) << "the device downmix keeps its tables";
  // The format says only that there are two channels. Which pair of the surround layout they are
  // comes from the mask passed to the fold separately.
  const WAVEFORMATEXTENSIBLE pair = Format(2, 0x03, false);
  const std::vector<float> source = Buffer(2);
  // Centre cases read channel 0 alone, since channel 1 of that pair is the LFE. Mono takes the
  // mean of a front or rear pair: at frame 0 the front gives 0.25 * 0.5 * (0.01 + 0.02) = 0.00375.
  // A mask that is none of the three pairs plays at gain 1.
  const struct {
    const char* name;
    uint16_t toChannels;
    uint32_t mask;
    int32_t result;
    float (*expect)(uint32_t f, uint32_t c);  // what is added to the destination's 1.0
  } cases[] = {
      {"front into stereo", 2, 0x03, OUTPUTFOLD_HANDLED, [](uint32_t f, uint32_t c) { return 0.25f * Value(f, c); }},
      {"centre into stereo, no LFE", 2, 0x0c, OUTPUTFOLD_HANDLED,
       [](uint32_t f, uint32_t) { return 0.5f * Value(f, 0); }},
      {"rear into stereo", 2, 0x30, OUTPUTFOLD_HANDLED, [](uint32_t f, uint32_t c) { return 0.125f * Value(f, c); }},
      {"another mask at unity", 2, 0x05, OUTPUTFOLD_HANDLED, [](uint32_t f, uint32_t c) { return Value(f, c); }},
      {"front into mono", 1, 0x03, OUTPUTFOLD_HANDLED,
       [](uint32_t f, uint32_t) { return 0.25f * 0.5f * (Value(f, 0) + Value(f, 1)); }},
      {"centre into mono, no LFE", 1, 0x0c, OUTPUTFOLD_HANDLED, [](uint32_t f, uint32_t) { return 0.5f * Value(f, 0); }},
      {"rear into mono", 1, 0x30, OUTPUTFOLD_HANDLED,
       [](uint32_t f, uint32_t) { return 0.125f * 0.5f * (Value(f, 0) + Value(f, 1)); }},
      {"into 5.1", 6, 0x03, OUTPUTFOLD_NOT_HANDLED, nullptr},
  };
  // Working space for two channels per frame, shared by the cases and not cleared between them.
  std::vector<float> scratch(size_t(kOutputFoldFrames) * 2);
  for (const auto& k : cases) {
    const WAVEFORMATEXTENSIBLE to = Format(k.toChannels, k.toChannels == 1 ? 0x04 : 0x03, false);
    // Starting from 1.0 tells adding from overwriting: front into stereo must give 1.0025 at frame
    // 0 on the left, where an overwrite would leave 0.0025. The declined case must keep its 1.0.
    std::vector<float> out(size_t(kOutputFoldFrames) * k.toChannels, 1.0f);
    EXPECT_EQ(k.result, OutputFold_PairCallback(&to.Format, out.data(), &pair.Format, source.data(), kOutputFoldFrames, k.mask,
                                                scratch.data()))
        << k.name;
    for (uint32_t f = 0; f < kOutputFoldFrames; ++f)
      for (uint32_t c = 0; c < k.toChannels; ++c)
        ASSERT_NEAR(1.0f + (k.expect ? k.expect(f, c) : 0.0f), out[size_t(f) * k.toChannels + c], 1e-6)
            << k.name << " frame " << f;
  }
}

// Six channels of the 5.1 master, each a value naming frame and channel.
HRESULT SurroundSource(void*, void*, int32_t, int64_t frame, float* buffer, int32_t frames, int32_t channels) {
  // Uses the absolute frame, so the signal is the same however the kernel divides the render into
  // blocks.
  for (int32_t f = 0; f < frames; ++f)
    for (int32_t c = 0; c < channels; ++c) buffer[f * channels + c] = Value(uint32_t(frame + f), uint32_t(c));
  return S_OK;
}

// The kernel's mixdown folds each pair of a 5.1 master into its stream by the
// pair fold, at the preferences' ratios.
TEST_F(OutputFoldTest, TheKernelMixdownFoldsEachPairOfTheSurroundMasterThroughThePairFold) {
  g_enginePrefs.downmixFrontRatio = 0.5f;
  g_enginePrefs.downmixCenterRatio = 0.25f;
  g_enginePrefs.downmixRearRatio = 0.75f;
  QzMixerEngine* engine = nullptr;
  ASSERT_EQ(S_OK, QzMixerEngine::Create(&engine, 2, 2));
  IStream* target = nullptr;
  ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &target));
  // The cast drops the signature, so the compiler will not notice here if the callback's
  // parameters stop matching what the kernel calls.
  void* fold = reinterpret_cast<void*>(&OutputFold_PairCallback);
  // The fourth value is the first master channel of the pair and the fifth the number of channels
  // written: 2 + 2 + 1 gives five interleaved floats per frame.
  const QzMixdownStream streams[] = {{0, kMixerMaster, -1, 0, 2, 0x03, fold, nullptr},
                                     {0, kMixerMaster, -1, 2, 2, 0x0C, fold, nullptr},
                                     {0, kMixerMaster, -1, 4, 1, 0x30, fold, nullptr}};
  ASSERT_EQ(S_OK, QzMixerEngine_MixdownStreams(engine, target, nullptr, 0, streams, 3, nullptr, 0, kOutputFoldFrames,
                                               &SurroundSource, nullptr));
  std::vector<float> out(size_t(kOutputFoldFrames) * 5);
  LARGE_INTEGER zero = {};
  // The mixdown leaves the stream positioned after its data, so reading must first go back to the
  // start.
  target->Seek(zero, STREAM_SEEK_SET, nullptr);
  ULONG read = 0;
  ASSERT_EQ(S_OK, target->Read(out.data(), ULONG(out.size() * sizeof(float)), &read));
  // Checked on its own, since a short read need not come back as an error. 64 frames of five
  // floats are 1280 bytes.
  ASSERT_EQ(out.size() * sizeof(float), size_t(read));
  for (uint32_t f = 0; f < kOutputFoldFrames; ++f) {
    const float* o = &out[size_t(f) * 5];
    // Nothing but the folded signal is expected, so the kernel must hand the adding fold a
    // destination that starts at zero.
    EXPECT_NEAR(0.5f * Value(f, 0), o[0], 1e-6) << f;
    EXPECT_NEAR(0.5f * Value(f, 1), o[1], 1e-6) << f;
    EXPECT_NEAR(0.25f * Value(f, 2), o[2], 1e-6) << f << ": the centre, without the LFE";
    EXPECT_NEAR(0.25f * Value(f, 2), o[3], 1e-6) << f;
    // The rear pair goes to one channel as its mean: 0.75 * 0.5 * (0.05 + 0.06) = 0.04125 at frame
    // 0.
    EXPECT_NEAR(0.75f * 0.5f * (Value(f, 4) + Value(f, 5)), o[4], 1e-6) << f;
  }
  target->Release();
  engine->Release();
}

}  // namespace
