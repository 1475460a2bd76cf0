// Writes DV files for the interoperability check with ffmpeg (run by ctest
// between interop_setup.sh and interop_check.sh; skipped without DV_INTEROP_DIR).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dv/audiowrite.h"
#include "dv/codeccontext.h"
#include "dv/encodekernels_sets.h"

namespace {

// Returns the directory with a slash added, ready for a file name, or an empty string when the
// variable is unset, which the fixture takes as the signal to skip.
std::string Dir() {
  const char* d = std::getenv("DV_INTEROP_DIR");
  return d ? std::string(d) + "/" : std::string();
}

// A file that is missing or cannot be read in full gives an empty vector, so callers need just one
// check for emptiness.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::vector<uint8_t> data;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    std::fseek(f, 0, SEEK_END);
    data.resize(size_t(std::ftell(f)));
    std::fseek(f, 0, SEEK_SET);
    if (std::fread(data.data(), 1, data.size(), f) != data.size()) data.clear();
    std::fclose(f);
  }
  return data;
}

bool WriteAll(const std::string& path, const void* p, size_t n) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(p, 1, n, f) == n;
  // The close comes first in the condition so that the file is closed even after a short write;
  // its result also reports data that failed on flushing.
  return std::fclose(f) == 0 && ok;
}

// The 16-bit value a 12-bit code stands for.
int16_t Expand12(uint32_t code) {
  // The low 12 bits are sign-extended, then negative codes are mirrored with ~ so that both signs
  // share one magnitude curve.
  int32_t s = int32_t(code & 0xFFF);
  if (s & 0x800) s -= 0x1000;
  const int32_t m = s >= 0 ? s : ~s;
  // Magnitudes up to 511 are linear (e <= 0). Above that, e is the number of bits dropped: code
  // 0x380 is 896, so e = 2 and the value is (896 - 512) << 2 = 1536.
  const int32_t e = m / 256 - 1;
  const int32_t r = e > 0 ? (m - 256 * e) << e : m;
  if (s >= 0) return int16_t(r);
  // The mirrored branch ends on the far side of the step: code 0xC7F is -897, m = 896, and the
  // result is -(1536 + 4) = -1540.
  return int16_t(e <= 0 ? s : -(r + (1 << e)));
}
// Halves the magnitude until it fits in nine bits and adds 256 per halving: 1536 becomes 384 after
// two steps, so the code is 512 + 384 = 896, the inverse of the example above.
uint32_t Compress12(int16_t x) {
  int32_t m = x >= 0 ? x : ~int32_t(x);
  int n = 0;
  while (m & 0x7E00) { m >>= 1; ++n; }
  uint32_t code = uint32_t(256 * n + m);
  if (x < 0) code = ~code & 0xFFF;
  // Code 0x800 is not produced: -32768 would land on it and gets the neighbouring 0x801.
  return code == 0x800 ? 0x801 : code;
}

class DVInterop : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip here leaves ctx_ null and the test body does not run.
    if (Dir().empty()) GTEST_SKIP() << "DV_INTEROP_DIR not set";
    ASSERT_EQ(S_OK, DVCodec_Create(&ctx_, 1));
  }
  void TearDown() override { DVCodec_Destroy(ctx_); }
  DVCodecContext* ctx_ = nullptr;
};

TEST_F(DVInterop, EncodesThePictureSequencesWithEveryKernelSet) {
  const char* names[] = {"portable", "mmx", "xmmx", "sse2"};
  for (bool is625 : {false, true}) {
    const std::string sys = is625 ? "625" : "525";
    const int rows = is625 ? 576 : 480;
    const size_t frameBytes = is625 ? 144000 : 120000, picBytes = size_t(720) * rows * 4;
    const auto src = ReadAll(Dir() + "src" + sys + ".bgra");
    ASSERT_FALSE(src.empty());
    // Whole pictures only; a partial one at the end of the source is ignored.
    const size_t count = src.size() / picBytes;
    // Passes 0 to 3 are the kernel sets with 32-bit pixels; pass 4 runs the portable set again on
    // 24-bit pixels.
    for (int set = 0; set <= 4; ++set) {
      const bool bgr = set == 4;
      const DVKernelSet& ks = DV_EncodeKernelSet(bgr ? DV_SET_PORTABLE : DVKernelSetId(set));
      const DVKernel k = ks.slot[is625 ? (bgr ? DV_SLOT_ENCODE625_24 : DV_SLOT_ENCODE625_32)
                                       : (bgr ? DV_SLOT_ENCODE525_24 : DV_SLOT_ENCODE525_32)];
      std::vector<uint8_t> out(frameBytes * count), pic24(size_t(720) * rows * 3);
      for (size_t i = 0; i < count; ++i) {
        uint8_t* pic = const_cast<uint8_t*>(&src[picBytes * i]);
        if (bgr) {
          // Drops the fourth byte of each pixel, so the 24-bit pass encodes the same colours as
          // the others.
          for (size_t p = 0; p < size_t(720) * rows; ++p)
            for (int c = 0; c < 3; ++c) pic24[3 * p + c] = pic[4 * p + c];
          k(ctx_, &out[frameBytes * i], pic24.data(), 720 * 3);
        } else {
          k(ctx_, &out[frameBytes * i], pic, 720 * 4);
        }
      }
      const std::string name = bgr ? "portable24" : names[set];
      ASSERT_TRUE(WriteAll(Dir() + "ours" + sys + "_" + name + ".dv", out.data(), out.size()));
    }
  }
}

// Video frames of a system with stereo audio from the writer; also writes the samples
// a reader should get back.
void WriteWithAudio(DVCodecContext* ctx, bool is625, bool twelveBit, const std::string& srcName,
                    const std::string& outName, const std::string& expectedName) {
  const int rows = is625 ? 576 : 480;
  const uint32_t rate = twelveBit ? 32000 : 48000;
  const size_t frameBytes = is625 ? 144000 : 120000;
  const auto pcm = ReadAll(Dir() + srcName);
  ASSERT_FALSE(pcm.empty());
  const int16_t* samples = reinterpret_cast<const int16_t*>(pcm.data());
  // A stereo frame is two 16-bit samples, 4 bytes; `pos` and `need` count such frames, not single
  // samples.
  const size_t totalFrames = pcm.size() / 4;

  BITMAPINFOHEADER video = {};
  video.biSize = sizeof video;
  video.biWidth = 720;
  video.biHeight = rows;
  video.biCompression = mmioFOURCC('d', 'v', 's', 'd');
  DVAudioWriter* w = nullptr;
  ASSERT_EQ(S_OK, DVAudioWriter_Create(&video, 0, &w));
  WAVEFORMATEX wave = {};
  wave.wFormatTag = WAVE_FORMAT_PCM;
  wave.nChannels = 2;
  wave.nSamplesPerSec = rate;
  wave.wBitsPerSample = 16;
  wave.nBlockAlign = 4;
  wave.nAvgBytesPerSec = rate * 4;
  ASSERT_EQ(S_OK, DVAudioWriter_AddStream(w, &wave, twelveBit ? DVAUDIOMODE_12BIT : 0, nullptr));

  std::vector<uint8_t> pic(size_t(720) * rows * 4, 0), out;
  for (size_t i = 0; i < pic.size(); ++i) pic[i] = uint8_t(i * 7 / 5);
  std::vector<int16_t> expected;
  std::vector<uint16_t> codes;
  size_t pos = 0;
  for (;;) {
    int need = 0;
    // Asked anew for each video frame, because the count need not be constant: 48000 samples a
    // second at 525/60 is about 1601.6 per frame.
    ASSERT_EQ(S_OK, DVAudioWriter_SamplesInNext(w, 1, &need));
    // The normal end of the loop. Samples too few to fill another video frame are dropped from
    // both output files.
    if (pos + size_t(need) > totalFrames) break;
    std::vector<uint8_t> frame(frameBytes);
    DV_EncodeKernelSet(DV_SET_SSE2).slot[is625 ? DV_SLOT_ENCODE625_32 : DV_SLOT_ENCODE525_32](
        ctx, frame.data(), pic.data(), 720 * 4);
    DVAudioWriterStreams st = {};
    st.count = 1;
    // Offers all the remaining samples and then checks that the writer took exactly the announced
    // number. The samples are interleaved, hence 2 * pos.
    st.entry[0] = {0, samples + 2 * pos, int32_t(totalFrames - pos), 0, 0, 0};
    ASSERT_EQ(S_OK, DVAudioWriter_WriteFrame(w, 0, frame.data(), &st));
    ASSERT_EQ(st.entry[0].written, need);
    for (int j = 0; j < 2 * need; ++j) {
      const int16_t s = samples[2 * pos + size_t(j)];
      // Twelve-bit storage loses low bits, so the reader should get back the round trip: 1539 is
      // expected as 1536.
      expected.push_back(twelveBit ? Expand12(Compress12(s)) : s);
      codes.push_back(uint16_t(Compress12(s)));
    }
    pos += size_t(need);
    out.insert(out.end(), frame.begin(), frame.end());
  }
  DVAudioWriter_Free(w);
  ASSERT_TRUE(WriteAll(Dir() + outName, out.data(), out.size()));
  ASSERT_TRUE(WriteAll(Dir() + expectedName, expected.data(), expected.size() * 2));
  // The raw codes are collected in both modes but saved just for 12-bit audio, where they can be
  // compared without the expansion step.
  if (twelveBit) {
    ASSERT_TRUE(WriteAll(Dir() + expectedName + ".codes", codes.data(), codes.size() * 2));
  }
}

// A fatal assertion inside the helper returns from the helper alone, so the call stands as the
// last statement of the test.
TEST_F(DVInterop, WritesSixteenBitAudioAt48kHz) {
  WriteWithAudio(ctx_, false, false, "src48.s16", "ours525_a48.dv", "exp525_a48.s16");
}

TEST_F(DVInterop, WritesTwelveBitAudioAt32kHz) {
  WriteWithAudio(ctx_, true, true, "src32.s16", "ours625_a32.dv", "exp625_a32.s16");
}

}  // namespace
