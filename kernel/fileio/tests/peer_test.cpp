// Our readers against ffmpeg's decode of the same generated files: the same
// samples (exact), the same uncompressed frames (exact), DV frames at the DV
// decoder's agreement, sequentially and at 100 seeded random positions.
#include <cmath>
#include <cstring>
#include <random>

#include "kernel/dib/qzvideolevels.h"
#include "kernel/fileio/qzrenderinterfaces.h"
#include "kernel/fileio/tests/fixtures.h"
#include "kernel/tests/threadedruns.h"

using namespace fileio_test;

namespace {

// The seeds are fixed so that a failure can be repeated: std::mt19937 gives the same numbers for a
// seed on every platform, and the failure messages name the seed.
const uint32_t kSeeds[] = {1, 7, 2024};

// One generated file, the peer's raw decode of it, and the format our reader must report. The rate
// has a default, so a row names it only when it differs from 48 kHz.
struct AudioCase {
  const char* file;
  const char* ref;
  uint16_t sampleType;
  uint16_t channels;
  uint32_t rate = 48000;
};
// Several rows share one reference: a raw DV file and the type-1 AVI of the same sound are both
// held to the same .pcm, so the container may not change a sample.
const AudioCase kAudio[] = {
    {"wav_u8.wav", "wav_u8.wav.ref", QZSAMPLE_PCM8, 2},
    {"wav_s16.wav", "wav_s16.wav.ref", QZSAMPLE_PCM16, 2},
    {"wav_s24.wav", "wav_s24.wav.ref", QZSAMPLE_PCM24, 2},
    {"wav_s32.wav", "wav_s32.wav.ref", QZSAMPLE_PCM32, 2},
    {"wav_f32.wav", "wav_f32.wav.ref", QZSAMPLE_FLOAT32, 2},
    {"wav_f64.wav", "wav_f64.wav.ref", QZSAMPLE_FLOAT64, 2},
    {"wav_ext6.wav", "wav_ext6.wav.ref", QZSAMPLE_PCM24, 6},
    {"rf64_s16.wav", "rf64_s16.wav.ref", QZSAMPLE_PCM16, 2},
    {"bw64_s16.wav", "bw64_s16.wav.ref", QZSAMPLE_PCM16, 2},
    {"w64_s24.w64", "w64_s24.w64.ref", QZSAMPLE_PCM24, 2},
    {"aiff_s16.aif", "aiff_s16.aif.ref", QZSAMPLE_PCM16, 2},
    {"aiff_s24.aif", "aiff_s24.aif.ref", QZSAMPLE_PCM24, 2},
    {"aiff_s8.aif", "aiff_s8.aif.ref", QZSAMPLE_PCM8, 2},
    {"aifc_sowt.aif", "aifc_sowt.aif.ref", QZSAMPLE_PCM16, 2},
    {"aifc_fl32.aif", "aifc_fl32.aif.ref", QZSAMPLE_FLOAT32, 2},
    {"aifc_fl64.aif", "aifc_fl64.aif.ref", QZSAMPLE_FLOAT64, 2},
    {"dv525.avi", "dv525.avi.pcm", QZSAMPLE_PCM16, 2},
    {"dv625.avi", "dv625.avi.pcm", QZSAMPLE_PCM16, 2},
    // Sound inside DV frames: 525/60 frames carry 1,600 or 1,602 samples.
    {"dva525_48000.dv", "dva525_48000.pcm", QZSAMPLE_PCM16, 2},
    {"dva625_48000.dv", "dva625_48000.pcm", QZSAMPLE_PCM16, 2},
    {"dva625_44100.dv", "dva625_44100.pcm", QZSAMPLE_PCM16, 2, 44100},
    {"dva625_32000.dv", "dva625_32000.pcm", QZSAMPLE_PCM16, 2, 32000},
    {"dva525_48000_type1.avi", "dva525_48000.pcm", QZSAMPLE_PCM16, 2},
    {"dva625_48000_type1.avi", "dva625_48000.pcm", QZSAMPLE_PCM16, 2},
    {"dva625_44100_type1.avi", "dva625_44100.pcm", QZSAMPLE_PCM16, 2, 44100},
    {"dva625_32000_type1.avi", "dva625_32000.pcm", QZSAMPLE_PCM16, 2, 32000},
};

class PeerAudio : public ReaderTest, public ::testing::WithParamInterface<AudioCase> {};

// The format and the total length are checked first, then the samples are read front to back, then
// at random. The random reads show that a result does not depend on where the read before it
// ended.
TEST_P(PeerAudio, SamplesMatchThePeerSequentiallyAndAtRandomPositions) {
  const AudioCase& c = GetParam();
  const std::vector<uint8_t> ref = ReadAll(Fixture(c.ref));
  ASSERT_FALSE(ref.empty()) << "fixture " << c.ref;
  IQzReadFile* file = Open(Fixture(c.file));
  ASSERT_NE(file, nullptr) << c.file;
  int32_t index = -1;
  ASSERT_EQ(file->GetStreamIndex(0, QZSTREAM_AUDIO, &index), S_OK);
  // The fixtures carry a single audio stream, so asking for a second one must fail with an error.
  EXPECT_EQ(file->GetStreamIndex(1, QZSTREAM_AUDIO, &index), E_INVALIDARG);
  IQzReadAudioStream* audio = OpenTyped<IQzReadAudioStream>(file, QZSTREAM_AUDIO, IID_IQzReadAudioStream);
  ASSERT_NE(audio, nullptr);
  _QZFILESTREAMFORMATINFOv2 format{};
  format.size = QZFILESTREAMFORMATINFO_SIZE;
  ASSERT_EQ(audio->GetFormat(&format), S_OK);
  EXPECT_EQ(format.format.wave.sampleType, c.sampleType);
  EXPECT_EQ(format.format.wave.channels, c.channels);
  EXPECT_EQ(format.format.wave.sampleRate, c.rate);
  int32_t align = 0;
  int64_t samples = 0;
  ASSERT_EQ(audio->GetBlockAlign(&align), S_OK);
  ASSERT_EQ(audio->GetSampleCount(&samples), S_OK);
  // This check also guards what follows. The offsets into ref below are computed from the reader's
  // count, so they stay inside the peer's data only if both lengths agree. As ref is not empty, it
  // also proves samples is not zero, which the modulo below needs.
  ASSERT_EQ(int64_t(ref.size()), samples * align);

  std::vector<uint8_t> got;
  int32_t read = 0;
  // The position moves on by what was delivered, not by what was asked for, so a short read leaves
  // no gap. The odd count of 4001 makes reads start and end inside blocks: with blocks of 1,600
  // samples the first three would start at offsets 0, 801 and 2.
  for (int64_t at = 0; at < samples; at += read) {
    ASSERT_EQ(ReadSamples(audio, at, 4001, align, &got, &read), S_OK);
    // A successful read of nothing would leave the position where it is and the loop would never
    // end.
    ASSERT_GT(read, 0);
    ASSERT_EQ(std::memcmp(got.data(), ref.data() + at * align, size_t(read) * align), 0) << "at " << at;
  }
  // Reading exactly at the end is no error: it gives S_FALSE and a count of zero.
  EXPECT_EQ(ReadSamples(audio, samples, 10, align, &got, &read), S_FALSE);
  EXPECT_EQ(read, 0);
  for (uint32_t seed : kSeeds) {
    std::mt19937 random(seed);
    for (int i = 0; i < 100; ++i) {
      const int64_t at = int64_t(random() % uint64_t(samples));
      // The count runs from 1 to 5000, so an empty request is never made, while one near the end
      // may ask for more than is left.
      const int32_t count = int32_t(1 + random() % 5000);
      ASSERT_EQ(ReadSamples(audio, at, count, align, &got, &read), S_OK) << "seed " << seed;
      // A read across the end is cut short but still returns S_OK. With 48,000 samples, asking for
      // 5,000 at 47,000 must give 1,000.
      const int64_t expect = std::min<int64_t>(count, samples - at);
      ASSERT_EQ(read, expect) << "seed " << seed << " at " << at;
      ASSERT_EQ(std::memcmp(got.data(), ref.data() + at * align, size_t(read) * align), 0)
          << "seed " << seed << " at " << at;
    }
  }
  audio->Release();
  file->Release();
}

INSTANTIATE_TEST_SUITE_P(Files, PeerAudio, ::testing::ValuesIn(kAudio),
                         [](const auto& info) {
                           std::string name = info.param.file;
                           // GoogleTest takes only letters, digits and underscores in these names,
                           // so wav_u8.wav becomes wav_u8_wav. The cast matters because isalnum is
                           // undefined for negative char values.
                           for (char& ch : name) if (!isalnum(uint8_t(ch))) ch = '_';
                           return name;
                         });

// Mean squared difference of our bottom-up frame and the peer's top-down one, in dB.
// (The squared differences summed as integers: the same sum as in doubles, exact either way.)
double Psnr(const uint8_t* ours, const uint8_t* peer, int width, int height, int bytes, uint32_t stride) {
  // 32 bits would not do: a 720 by 576 frame wrong by 255 in every channel sums to about 80.9
  // thousand million.
  int64_t sum = 0;
  for (int y = 0; y < height; ++y) {
    // Row 0 of the peer is compared with our last row in memory. Our rows are stride bytes apart
    // and may be padded, while the peer's are packed at width * bytes.
    const uint8_t* a = ours + size_t(height - 1 - y) * stride;
    const uint8_t* b = peer + size_t(y) * width * bytes;
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) {
        // Only the first three bytes of a pixel count. The fourth byte of a 32-bit pixel is
        // skipped and may differ, even where a case asks for an exact match.
        const int d = int(a[x * bytes + c]) - int(b[x * bytes + c]);
        sum += d * d;
      }
  }
  const double se = double(sum);
  // Identical frames would divide by zero, so they get the fixed score 99, which the exact cases
  // test for with equality. A greater-or-equal test would be wrong there: one channel off by one
  // in a 320 by 240 frame scores about 101.8.
  if (se == 0) return 99.0;
  // Every channel off by one gives about 48.1 dB. The 55 dB asked of DV is a mean squared
  // difference of about 0.21, as if one channel in five were off by one.
  return 10.0 * std::log10(255.0 * 255.0 * 3.0 * width * height / se);
}

struct VideoCase {
  const char* file;
  const char* ref;
  int width, height, bytes;  // the peer's pixels
  bool exact;
  double minPsnr;            // when not exact
  bool fieldOrder;           // compared with the order ffprobe reads (FILE.tff)
  // The peer's pixels are computer RGB, which the reader delivers as the
  // engine's studio RGB: compared with them made studio.
  bool computerRgb = false;
};
// DV: our decoder against ffmpeg's DV decode at unit gain, as measured on these files.
constexpr double kDVAgreementDb = 55.0;  // measured: 56.4 dB (525/60), 57.7 dB (625/50)
// Files with the same picture share a reference, whatever their container or field order. The
// _upper files must therefore decode to the same pixels as the others and differ only in the field
// word.
const VideoCase kVideo[] = {
    {"rgb24.avi", "rgb24.avi.ref", 320, 240, 3, true, 0, false, true},
    {"rgb32.avi", "rgb32.avi.ref", 176, 144, 4, true, 0, false, true},
    // DV names its field order in each frame: lower (bottom) field first as
    // cameras and ffmpeg's encoder code it by default, upper first where the
    // coder says so (the _upper files).
    {"dv525.dv", "dv525.ref", 720, 480, 4, false, kDVAgreementDb, true},
    {"dv625.dv", "dv625.ref", 720, 576, 4, false, kDVAgreementDb, true},
    {"dv525.avi", "dv525.ref", 720, 480, 4, false, kDVAgreementDb, true},
    {"dv625.avi", "dv625.ref", 720, 576, 4, false, kDVAgreementDb, true},
    {"dv525_type1.avi", "dv525.ref", 720, 480, 4, false, kDVAgreementDb, true},
    {"dv625_type1.avi", "dv625.ref", 720, 576, 4, false, kDVAgreementDb, true},
    {"dv525_upper.dv", "dv525.ref", 720, 480, 4, false, kDVAgreementDb, true},
    {"dv625_upper.dv", "dv625.ref", 720, 576, 4, false, kDVAgreementDb, true},
    {"dv525_upper.avi", "dv525.ref", 720, 480, 4, false, kDVAgreementDb, true},
    {"dv625_upper.avi", "dv625.ref", 720, 576, 4, false, kDVAgreementDb, true},
};

// The field word of the order ffprobe read in every frame of a file, or -1
// when its frames differ or the side file is missing.
int PeerFieldWord(const char* file) {
  // The whole text is compared, newline included, so a side file with one line per frame or
  // without its newline also gives -1.
  const std::vector<uint8_t> text = ReadAll(Fixture((std::string(file) + ".tff").c_str()));
  const std::string order(text.begin(), text.end());
  if (order == "1\n") return QZFIELDWORD_UPPER_FIRST;
  if (order == "0\n") return QZFIELDWORD_LOWER_FIRST;
  return -1;
}

class PeerVideo : public ReaderTest, public ::testing::WithParamInterface<VideoCase> {};

TEST_P(PeerVideo, FramesMatchThePeerAtTheFrameAsked) {
  const VideoCase& c = GetParam();
  std::vector<uint8_t> ref = ReadAll(Fixture(c.ref));
  ASSERT_FALSE(ref.empty()) << "fixture " << c.ref;
  const size_t peerFrame = size_t(c.width) * c.height * c.bytes;
  // The whole reference is converted once, before any comparison, as a single row of pixels. That
  // works because the peer's frames are packed without padding.
  if (c.computerRgb) QzLevels_FullToStudio(ref.data(), 0, int(ref.size() / c.bytes), 1, c.bytes);
  IQzReadFile* file = Open(Fixture(c.file));
  ASSERT_NE(file, nullptr) << c.file;
  IQzReadVideoStream* video = OpenTyped<IQzReadVideoStream>(file, QZSTREAM_VIDEO, IID_IQzReadVideoStream);
  ASSERT_NE(video, nullptr);
  int64_t frames = 0;
  ASSERT_EQ(video->GetFrameCount(&frames), S_OK);
  // Frame n of the peer starts at n * peerFrame, so this keeps the comparisons inside ref. It also
  // rules out zero frames, which the random positions divide by.
  ASSERT_EQ(size_t(frames) * peerFrame, ref.size());
  QzFrameRequest request{};
  request.flags = QZFRAMEREQUEST_USE_FORMAT;
  // The reader is asked for the peer's pixel size, since Psnr steps through both frames with the
  // same byte count.
  request.bitCount = uint16_t(c.bytes * 8);
  std::vector<uint8_t> got;
  QzFrameRecord record;
  const int peerField = c.fieldOrder ? PeerFieldWord(c.file) : -1;
  // A missing or mixed field order stops the test here, so that -1 is never taken for an order to
  // compare with.
  if (c.fieldOrder) ASSERT_GE(peerField, 0) << c.file << ".tff: ffprobe's field order of every frame";
  double worst = 99.0;
  // An ASSERT inside the lambda leaves only the lambda, so after a bad frame the loops go on and
  // report later ones too.
  auto check = [&](int64_t n, const char* how, uint32_t seed) {
    ASSERT_EQ(ReadFrame(video, n, &request, &got, &record), S_OK) << how << " seed " << seed << " frame " << n;
    ASSERT_EQ(record.frame, n);
    ASSERT_EQ(record.header.biWidth, c.width);
    // A positive height means a bottom-up bitmap, which is what Psnr's row flip relies on. The
    // size must match before the pixels are walked.
    ASSERT_EQ(record.header.biHeight, c.height);
    if (c.fieldOrder) ASSERT_EQ(record.extension.fieldWord, peerField) << how << " frame " << n;
    const double psnr = Psnr(got.data(), ref.data() + size_t(n) * peerFrame, c.width, c.height, c.bytes,
                             record.stride);
    worst = std::min(worst, psnr);
    if (c.exact) {
      ASSERT_EQ(psnr, 99.0) << how << " seed " << seed << " frame " << n;
    } else {
      ASSERT_GE(psnr, c.minPsnr) << how << " seed " << seed << " frame " << n;
      // The frame asked for, not a neighbour: the burnt-in numbers differ.
      const int64_t other = n + 1 < frames ? n + 1 : n - 1;
      // The neighbour is the next frame, or the one before for the last: of 25 frames, frame 24 is
      // compared with 23. The file needs at least two frames for this. The margin of 1 dB catches
      // a reader that is off by one frame where both pictures are close enough to pass the limit.
      const double neighbour = Psnr(got.data(), ref.data() + size_t(other) * peerFrame, c.width, c.height,
                                    c.bytes, record.stride);
      ASSERT_GT(psnr, neighbour + 1.0) << how << " seed " << seed << " frame " << n;
    }
  };
  for (int64_t n = 0; n < frames; ++n) check(n, "sequential", 0);
  for (uint32_t seed : kSeeds) {
    std::mt19937 random(seed);
    for (int i = 0; i < 100; ++i) check(int64_t(random() % uint64_t(frames)), "random", seed);
  }
  EXPECT_EQ(ReadFrame(video, frames, &request, &got, &record), S_FALSE);
  if (!c.exact) std::printf("%s: lowest agreement with the peer %.2f dB\n", c.file, worst);
  video->Release();
  file->Release();
}

INSTANTIATE_TEST_SUITE_P(Files, PeerVideo, ::testing::ValuesIn(kVideo),
                         [](const auto& info) {
                           std::string name = info.param.file;
                           for (char& ch : name) if (!isalnum(uint8_t(ch))) ch = '_';
                           return name;
                         });

}  // namespace

namespace {

// Several threads reading one DV stream at once (the events and prefetch
// readers of a project playing one file) each get the frame they ask for,
// the same bytes as a read alone, whatever the other threads read meanwhile.
TEST_F(ReaderTest, DvFramesReadFromSeveralThreadsAtOnceAreThoseReadAlone) {
  // These are threads per seed: with three seeds there are 12 readers and up to 720 reads for each
  // file and pixel size.
  constexpr int kThreads = 4;
  constexpr int kReadsEach = 60;
  for (const char* name : {"dv625.avi", "dv525.dv"}) {
    IQzReadFile* file = Open(Fixture(name));
    ASSERT_NE(file, nullptr) << name;
    IQzReadVideoStream* video = OpenTyped<IQzReadVideoStream>(file, QZSTREAM_VIDEO, IID_IQzReadVideoStream);
    ASSERT_NE(video, nullptr) << name;
    int64_t frames = 0;
    ASSERT_EQ(video->GetFrameCount(&frames), S_OK);
    // Both pixel sizes are read from the same open stream, so the second round starts on one that
    // has already been used.
    for (const uint16_t bits : {uint16_t(32), uint16_t(24)}) {
      QzFrameRequest request{};
      request.flags = QZFRAMEREQUEST_USE_FORMAT;
      request.bitCount = bits;
      // The frames read alone are all stored before the threads start. After that the threads only
      // compare with them, so they need no lock.
      std::vector<std::vector<uint8_t>> alone(static_cast<size_t>(frames));
      QzFrameRecord record;
      for (int64_t n = 0; n < frames; ++n) ASSERT_EQ(ReadFrame(video, n, &request, &alone[size_t(n)], &record), S_OK);
      // What one reader saw. Each index writes only its own entry and the vector does not grow
      // while they run, so this needs no lock either.
      struct Seen {
        uint32_t seed;
        int64_t frame = -1;
        HRESULT hr = S_OK;
        bool same = true;
      };
      std::vector<Seen> seen;
      // Each reader gets its own sequence: seeds 100 to 103, 700 to 703 and 202400 to 202403.
      for (uint32_t seed : kSeeds)
        for (int t = 0; t < kThreads; ++t) seen.push_back(Seen{seed * 100 + uint32_t(t)});
      ASSERT_TRUE(kerneltest::RunOnThreads(seen.size(), [&](size_t t) {
        Seen& s = seen[t];
        std::mt19937 random(s.seed);
        std::vector<uint8_t> got;
        QzFrameRecord r;
        for (int i = 0; i < kReadsEach; ++i) {
          const int64_t n = int64_t(random() % uint64_t(frames));
          const HRESULT hr = ReadFrame(video, n, &request, &got, &r);
          // The comparison covers the buffer's size as well as its bytes. A reader stops at its
          // first mismatch, so the entry keeps that frame and result; an hr of S_OK there means
          // the read succeeded with different bytes.
          if (hr != S_OK || got != alone[size_t(n)]) {
            s.frame = n;
            s.hr = hr;
            s.same = false;
            return;
          }
        }
      }));
      // The results are checked here, after the run, rather than asserted inside the readers.
      for (const Seen& s : seen)
        EXPECT_TRUE(s.same) << name << " " << bits << "-bit, seed " << s.seed << ": frame " << s.frame << " read 0x"
                            << std::hex << s.hr << " differs from the frame read alone";
    }
    video->Release();
    file->Release();
  }
}

}  // namespace
