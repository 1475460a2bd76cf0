/*
 * Checks the pieces of printing to tape: the test tone, the fallback test pattern, the predicates
 * over the print settings, and the release of a print's objects. The tone tests compare generated
 * samples with values worked out from the sine, and look for untouched buffers when a format is
 * refused. The release test uses small COM objects that write their calls into one shared string,
 * so the order of calls can be compared as text.
 */
#include "video/output/printtotape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kernel/base/qzrefcounted.h"
#include "kernel/vocabulary/results.h"

namespace {

TEST(TestTone, AFullLevelKiloHertzToneAndSilence) {
  TestToneFormat f{48000, 2, 16, 4, 0.0, 1000.0};
  // 480 sample frames of two channels; at 48000 Hz a 1000 Hz wave repeats every 48, so this holds
  // ten whole waves.
  std::vector<int16_t> samples(2 * 480);
  int32_t written = 0;
  ASSERT_EQ(TestTone_Generate(&f, 0, samples.data(), 480, &written), S_OK);
  EXPECT_EQ(written, 480);
  // 32768 times the sine of 7.5 degrees a step, cut toward zero: step 2 gives 8480.98 and is
  // stored as 8480.
  const int16_t start[4] = {0, 4277, 8480, 12539};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(samples[2 * i], start[i]) << i;
    EXPECT_EQ(samples[2 * i + 1], start[i]) << "every channel";
  }
  int16_t peak = 0;
  for (int16_t s : samples) peak = std::max(peak, s);
  // The crest would be 32768, one more than 16 bits can hold, so it is limited to 32767.
  EXPECT_EQ(peak, 32767);
  // Continuing from a later first sample frame gives the same wave.
  std::vector<int16_t> later(2 * 10);
  ASSERT_EQ(TestTone_Generate(&f, 100, later.data(), 10, &written), S_OK);
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(later[2 * i], samples[2 * (100 + i)], 1) << i;
  // At -96 dB the crest is about 0.52, which is cut to zero, so every sample is silent.
  f.levelDb = -96.0;
  ASSERT_EQ(TestTone_Generate(&f, 0, samples.data(), 480, &written), S_OK);
  for (int16_t s : samples) ASSERT_EQ(s, 0);
  f.levelDb = -6.0;
  ASSERT_EQ(TestTone_Generate(&f, 0, samples.data(), 480, &written), S_OK);
  peak = 0;
  for (int16_t s : samples) peak = std::max(peak, s);
  // -6 dB is a factor of about 0.501, a crest near 16423.
  EXPECT_NEAR(peak, 32768 * std::pow(10.0, -6.0 / 20), 2);
  f.bitsPerSample = 8;
  EXPECT_EQ(TestTone_Generate(&f, 0, samples.data(), 480, &written), QZ_E_UNKNOWNFORMAT);
  EXPECT_EQ(written, 0);
}

// Formats whose samples would land past a frame's block, or whose sine has no
// defined value, are refused and leave the buffer as it was.
TEST(TestTone, FormatsThatWouldOverrunOrHaveNoWaveAreRefused) {
  struct Case {
    const char* what;
    TestToneFormat format;
  };
  const double kInf = std::numeric_limits<double>::infinity();
  for (const Case& c : {Case{"block smaller than its channels", {48000, 2, 16, 2, 0.0, 1000.0}},
                        Case{"no channels", {48000, 0, 16, 4, 0.0, 1000.0}},
                        Case{"rate 0", {0, 2, 16, 4, 0.0, 1000.0}},
                        Case{"endless frequency", {48000, 2, 16, 4, 0.0, kInf}},
                        Case{"no frequency", {48000, 2, 16, 4, 0.0, std::nan("")}},
                        Case{"endless level", {48000, 2, 16, 4, kInf, 1000.0}}}) {
    // Eight frames need 16 samples; the two extra ones would show a write past the end. The count
    // starts at -1 so that the zero must come from the call.
    std::vector<int16_t> samples(2 * 8 + 2, 0x5A5A);
    int32_t written = -1;
    EXPECT_EQ(TestTone_Generate(&c.format, 0, samples.data(), 8, &written), E_INVALIDARG) << c.what;
    EXPECT_EQ(written, 0) << c.what;
    for (int16_t s : samples) ASSERT_EQ(s, 0x5A5A) << c.what;
  }
}

// A level above full scale is limited to the largest samples, not wrapped.
TEST(TestTone, ALevelAboveFullScaleIsLimited) {
  // 400 dB is a factor of 10 to the 20th, so every sample off the zero crossing goes far past the
  // range.
  TestToneFormat f{48000, 1, 16, 2, 400.0, 1000.0};
  std::vector<int16_t> samples(48);
  int32_t written = 0;
  ASSERT_EQ(TestTone_Generate(&f, 0, samples.data(), 48, &written), S_OK);
  EXPECT_EQ(samples[0], 0);
  EXPECT_EQ(*std::max_element(samples.begin(), samples.end()), 32767);
  EXPECT_EQ(*std::min_element(samples.begin(), samples.end()), -32768);
  // Stops before frame 24, where the sine crosses zero again and a tiny rounding error times that
  // factor could come out at any size.
  for (size_t i = 1; i < 24; ++i) EXPECT_EQ(samples[i], 32767) << "the first half wave, frame " << i;
}

TEST(TestPattern, WithoutAGeneratorTheFrameIsOpaqueBlack) {
  BITMAPINFOHEADER h{sizeof(h), 4, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  // Filled with 0x77, so a byte left unwritten differs from both 0 and 255.
  std::vector<BYTE> px(4 * 2 * 4, 0x77);
  ASSERT_EQ(TestPattern_Render(&h, px.data(), 16, 0), S_OK);
  for (size_t i = 0; i < px.size(); ++i) EXPECT_EQ(px[i], (i % 4 == 3) ? 255 : 0) << i;
}

TEST(PrintSettings, ThePredicatesReadTheFlagsAndTheDeviceMode) {
  struct Case {
    uint32_t flags;
    int32_t mode;
    BOOL driven, plain;
  };
  // In these cases both predicates need 0x40 and mode 3 or 4. Adding 0x10 turns off the first
  // alone, adding 0x100 or 0x1 turns off the second alone, and 0x4 changes neither.
  for (const Case& c : {Case{0x40, 3, TRUE, TRUE}, Case{0x40, 4, TRUE, TRUE}, Case{0x40, 2, FALSE, FALSE},
                        Case{0x50, 3, FALSE, TRUE}, Case{0x40 | 0x100, 3, TRUE, FALSE}, Case{0x40 | 0x1, 4, TRUE, FALSE},
                        Case{0x40 | 0x4, 3, TRUE, TRUE}, Case{0, 3, FALSE, FALSE}}) {
    PrintToTapeSettings s{};
    s.flags = c.flags;
    s.deviceMode = c.mode;
    EXPECT_EQ(PrintSettings_IsDeviceDriven(&s), c.driven) << std::hex << c.flags << " " << c.mode;
    EXPECT_EQ(PrintSettings_IsPlainDeviceDriven(&s), c.plain) << std::hex << c.flags << " " << c.mode;
  }
}

// The shared log of the two classes below; a test clears it before use.
std::string g_calls;

class Controller final : public QzComObject<IPrintToTapeController> {
 public:
  HRESULT STDMETHODCALLTYPE Stop() override {
    g_calls += "stop ";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReleaseResources() override {
    g_calls += "resources ";
    return S_OK;
  }

 protected:
  // Runs when the last reference goes, so the log shows the object's end and not just any release.
  // It deletes itself and must therefore be made with new.
  void LastRelease() override {
    g_calls += "controller ";
    delete this;
  }
};

class Named final : public QzComObject<IUnknown> {
 public:
  explicit Named(const char* name) : name_(name) {}

 protected:
  void LastRelease() override {
    g_calls += name_;
    g_calls += " ";
    delete this;
  }

 private:
  // The pointer is kept, not the text, so the name must outlive the object; string literals do.
  const char* name_;
};

TEST(PrintToTape, TheObjectsOfAPrintAreLetGoInOrder) {
  g_calls.clear();
  PrintToTapeSettings s{};
  s.controller = new Controller();
  s.deviceBuffer = new Named("buffer");
  s.audioStream = new Named("audio");
  s.captionStream = new Named("captions");
  PrintToTape_ReleaseObjects(&s);
  // The controller is stopped and gives up its resources before its own release, and the buffer
  // and streams follow it.
  EXPECT_EQ(g_calls, "stop resources controller buffer audio captions ");
  EXPECT_EQ(s.controller, nullptr);
  EXPECT_EQ(s.deviceBuffer, nullptr);
  EXPECT_EQ(s.audioStream, nullptr);
  EXPECT_EQ(s.captionStream, nullptr);
  // The pointers were set to null by the first call, so a second one releases nothing twice.
  PrintToTape_ReleaseObjects(&s);  // nothing left: nothing happens
  EXPECT_EQ(g_calls, "stop resources controller buffer audio captions ");
}

}  // namespace
