#include "kernel/fileio/systemdecoders/mfsourcereader.h"
#include "kernel/fileio/systemdecoders/adtsaac.h"
#include "kernel/fileio/systemdecoders/matroskaaac.h"

#include "kernel/fileio/systemdecoders/mp3gapless.h"
#include "kernel/fileio/systemdecoders/mp4aac.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "kernel/fileio/systemdecoders/tests/decoderfixtures.h"

namespace {

using decodertest::Fixture;

constexpr int kWidth = 320, kHeight = 240;
constexpr uint32_t kRate = 25;
constexpr double kMinPsnr = 40.0;
constexpr double kMinJpegPsnr = 38.0;
constexpr int kSeeksPerSeed = 100;
// The last samples of a stream, where decoders differ in how much of the
// coding's padding they drop, are compared with silence or ffmpeg's alike.
constexpr int64_t kEndMargin = 2048;
const uint64_t kSeekSeeds[] = {20261215};

struct FilmCase {
  const wchar_t* file;
  bool video;
  bool audio;
  // The largest difference between one of our samples and ffmpeg's, for the
  // decoder that stands behind each coding: the same decoding code gives
  // the same floats; another implementation of the same coding rounds
  // differently within this.
  float sampleBound;
  uint32_t sampleRate;
  // Samples at the start where two implementations of a coding differ more
  // (their handling of the priming), and the bound there.
  int64_t settleSamples;
  float settleBound;
  // The least PSNR of a frame against ffmpeg's decode of it. Where both use
  // the same decoder the frames agree to the converter's rounding; JPEG
  // pictures are decoded by another library than ffmpeg's, whose inverse
  // transform and chroma differ by up to 21 codes at sharp colour edges
  // (above 38 dB on this picture, both sides interpolating chroma by the
  // cubic). A neighbouring frame scores below 20 dB, so the bound still
  // names the frame.
  double minPsnr;
};

const FilmCase kFilms[] = {
    // AAC: the decoder behind Media Foundation here is ffmpeg's own.
    // Its first coding frame varies from run to run under this decoder, so it
    // is not compared.
    {L"h264_aac.mp4", true, true, 1e-3f, 48000, 1024, 1.0f, kMinPsnr},
    // Vorbis: the reference library against ffmpeg's decoder: float rounding.
    {L"vp8_vorbis.webm", true, true, 1e-5f, 48000, 0, 0, kMinPsnr},
    // Opus: the reference library against ffmpeg's own decoder, which is not
    // bit-exact; they converge after the first frames.
    {L"opus_vp9.webm", true, true, 1e-2f, 48000, 4096, 0.25f, kMinPsnr},
    {L"mjpeg.avi", true, false, 0, 0, 0, 0, kMinJpegPsnr},
    // MP3: the same decoding code; the encoder's priming is dropped as ffmpeg does.
    {L"tone.mp3", false, true, 1e-4f, 44100, 0, 0, 0},
};

std::string Name(const FilmCase& c) {
  std::wstring w(c.file);
  return std::string(w.begin(), w.end());
}

class Reference {
 public:
  explicit Reference(const FilmCase& c) {
    if (c.video) frames_ = decodertest::ReadAll(Fixture(std::wstring(c.file) + L".bgra"));
    if (c.audio) {
      const std::vector<uint8_t> raw = decodertest::ReadAll(Fixture(std::wstring(c.file) + L".f32"));
      samples_.resize(raw.size() / sizeof(float));
      std::memcpy(samples_.data(), raw.data(), samples_.size() * sizeof(float));
    }
  }
  int64_t FrameCount() const { return int64_t(frames_.size() / kFrameBytes); }
  const uint8_t* Frame(int64_t n) const { return frames_.data() + n * kFrameBytes; }
  int64_t SampleFrames(int channels) const { return int64_t(samples_.size()) / channels; }
  const float* Samples(int64_t at, int channels) const { return samples_.data() + at * channels; }

  static constexpr size_t kFrameBytes = size_t(kWidth) * kHeight * 4;

 private:
  std::vector<uint8_t> frames_;
  std::vector<float> samples_;
};

class MfSourceReaderPeer : public ::testing::TestWithParam<FilmCase> {
 protected:
  void SetUp() override {
    REQUIRE_DECODER_FIXTURES();
    ASSERT_EQ(S_OK, reader_.Open(Fixture(GetParam().file).c_str())) << Name(GetParam());
  }
  QzMfSourceReader reader_;
};

TEST_P(MfSourceReaderPeer, ListsItsStreamsWithFormatAndLength) {
  const FilmCase& c = GetParam();
  const Reference ref(c);
  const int video = reader_.FindStream(QZ_STREAMTYPE_VIDEO, 0);
  const int audio = reader_.FindStream(QZ_STREAMTYPE_AUDIO, 0);
  EXPECT_EQ(c.video, video >= 0);
  EXPECT_EQ(c.audio, audio >= 0);
  EXPECT_EQ(reader_.StreamCount(), int(c.video) + int(c.audio));
  QzDecodedStreamInfo info;
  if (video >= 0) {
    ASSERT_EQ(S_OK, reader_.GetStreamInfo(video, &info));
    EXPECT_EQ(info.width, kWidth);
    EXPECT_EQ(info.height, kHeight);
    EXPECT_DOUBLE_EQ(double(info.rateNumerator) / info.rateDenominator, kRate);
    EXPECT_EQ(info.length, ref.FrameCount());
  }
  if (audio >= 0) {
    ASSERT_EQ(S_OK, reader_.GetStreamInfo(audio, &info));
    EXPECT_EQ(info.sampleRate, c.sampleRate);
    EXPECT_EQ(info.channels, 2);
    // The container's duration against the samples ffmpeg decodes: a coding
    // frame of padding at most.
    EXPECT_NEAR(double(info.length), double(ref.SampleFrames(2)), 2048.0);
  }
}

TEST_P(MfSourceReaderPeer, SequentialFramesAreFfmpegsFrames) {
  const FilmCase& c = GetParam();
  if (!c.video) GTEST_SKIP() << "no video";
  const Reference ref(c);
  const int video = reader_.FindStream(QZ_STREAMTYPE_VIDEO, 0);
  std::vector<uint8_t> frame(Reference::kFrameBytes);
  for (int64_t n = 0; n < ref.FrameCount(); ++n) {
    ASSERT_EQ(S_OK, reader_.ReadVideoFrame(video, n, frame.data(), frame.size())) << Name(c) << " frame " << n;
    const double psnr = decodertest::PsnrStudioBgr(frame.data(), ref.Frame(n), size_t(kWidth) * kHeight);
    ASSERT_GE(psnr, c.minPsnr) << Name(c) << " frame " << n;
  }
}

// A detailed 1080p clip without colour tags: the chroma interpolated as
// ffmpeg's scaler interpolates it (nearest-neighbour chroma scores about
// 35 dB here, a bilinear one about 44) and the BT.601 matrix ffmpeg takes
// for an untagged stream (BT.709 would tint every colour).
TEST(MfSourceReaderHd, ChromaIsInterpolatedAsFfmpegDoes) {
  REQUIRE_DECODER_FIXTURES();
  constexpr int kHdWidth = 1920, kHdHeight = 1080;
  constexpr size_t kHdFrameBytes = size_t(kHdWidth) * kHdHeight * 4;
  constexpr double kMinHdPsnr = 40.0;
  const std::vector<uint8_t> ref = decodertest::ReadAll(Fixture(L"h264_hd.mp4.bgra"));
  ASSERT_GE(ref.size(), kHdFrameBytes);
  QzMfSourceReader reader;
  ASSERT_EQ(S_OK, reader.Open(Fixture(L"h264_hd.mp4").c_str()));
  const int video = reader.FindStream(QZ_STREAMTYPE_VIDEO, 0);
  ASSERT_GE(video, 0);
  std::vector<uint8_t> frame(kHdFrameBytes);
  for (int64_t n = 0; n < int64_t(ref.size() / kHdFrameBytes); ++n) {
    ASSERT_EQ(S_OK, reader.ReadVideoFrame(video, n, frame.data(), frame.size())) << "frame " << n;
    const double psnr = decodertest::PsnrStudioBgr(frame.data(), ref.data() + n * kHdFrameBytes,
                                                   size_t(kHdWidth) * kHdHeight);
    std::printf("h264_hd.mp4 frame %d: %.2f dB\n", int(n), psnr);
    EXPECT_GE(psnr, kMinHdPsnr) << "frame " << n;
  }
}

// Widths whose planar chroma rows a source pads otherwise than to half the
// luma rows' pitch: each clip's frames are still ffmpeg's, whichever layout
// the reader takes the decoder's pictures in.
TEST(MfSourceReaderWidths, FramesOfEveryWidthAreFfmpegsFrames) {
  REQUIRE_DECODER_FIXTURES();
  constexpr int kClipHeight = 120;
  const struct {
    const wchar_t* file;
    int width;
  } kClips[] = {{L"h264_w162.mp4", 162}, {L"h264_w164.mp4", 164}, {L"h264_w166.mp4", 166}};
  for (const auto& clip : kClips) {
    const size_t frameBytes = size_t(clip.width) * kClipHeight * 4;
    const std::vector<uint8_t> ref = decodertest::ReadAll(Fixture(std::wstring(clip.file) + L".bgra"));
    ASSERT_GE(ref.size(), frameBytes) << clip.width;
    QzMfSourceReader reader;
    ASSERT_EQ(S_OK, reader.Open(Fixture(clip.file).c_str())) << clip.width;
    const int video = reader.FindStream(QZ_STREAMTYPE_VIDEO, 0);
    ASSERT_GE(video, 0);
    std::vector<uint8_t> frame(frameBytes);
    for (int64_t n = 0; n < int64_t(ref.size() / frameBytes); ++n) {
      ASSERT_EQ(S_OK, reader.ReadVideoFrame(video, n, frame.data(), frame.size())) << clip.width << " frame " << n;
      const double psnr = decodertest::PsnrStudioBgr(frame.data(), ref.data() + n * frameBytes,
                                                     size_t(clip.width) * kClipHeight);
      EXPECT_GE(psnr, kMinPsnr) << "width " << clip.width << " frame " << n;
    }
  }
}

TEST_P(MfSourceReaderPeer, RandomSeeksLandOnTheFrameAsked) {
  const FilmCase& c = GetParam();
  if (!c.video) GTEST_SKIP() << "no video";
  const Reference ref(c);
  const int video = reader_.FindStream(QZ_STREAMTYPE_VIDEO, 0);
  std::vector<uint8_t> frame(Reference::kFrameBytes);
  for (uint64_t seed : kSeekSeeds) {
    decodertest::SplitMix random(seed);
    for (int i = 0; i < kSeeksPerSeed; ++i) {
      const int64_t n = random.Below(ref.FrameCount());
      ASSERT_EQ(S_OK, reader_.ReadVideoFrame(video, n, frame.data(), frame.size()))
          << Name(c) << " seed " << seed << " seek " << i << " frame " << n;
      const double psnr = decodertest::PsnrStudioBgr(frame.data(), ref.Frame(n), size_t(kWidth) * kHeight);
      ASSERT_GE(psnr, c.minPsnr) << Name(c) << " seed " << seed << " seek " << i << " frame " << n;
    }
  }
}

// Compares `count` frames of ours from `at` with ffmpeg's; the largest difference.
// Compares `count` frames of ours from `at` with ffmpeg's: the position of the
// first sample outside the case's bound, or -1.
int64_t FirstOutsideBound(const FilmCase& c, const Reference& ref, const std::vector<float>& ours, int64_t at,
                          int64_t count) {
  const float* theirs = ref.Samples(at, 2);
  for (int64_t i = 0; i < count * 2; ++i) {
    const float bound = at + i / 2 < c.settleSamples ? c.settleBound : c.sampleBound;
    if (std::fabs(ours[size_t(i)] - theirs[i]) > bound) return at + i / 2;
  }
  return -1;
}

// For a failure message: the shift of our samples against ffmpeg's that fits
// best, searched within +-3000 frames.
int64_t BestShift(const Reference& ref, const std::vector<float>& ours, int64_t at, int64_t count) {
  int64_t best = 0;
  double bestError = INFINITY;
  for (int64_t shift = -3000; shift <= 3000; ++shift) {
    if (at + shift < 0 || at + shift + count > ref.SampleFrames(2)) continue;
    const float* theirs = ref.Samples(at + shift, 2);
    double error = 0;
    for (int64_t i = 0; i < count * 2; i += 2) error += std::fabs(ours[size_t(i)] - theirs[i]);
    if (error < bestError) bestError = error, best = shift;
  }
  return best;
}

TEST_P(MfSourceReaderPeer, SequentialSamplesAreFfmpegsSamples) {
  const FilmCase& c = GetParam();
  if (!c.audio) GTEST_SKIP() << "no audio";
  const Reference ref(c);
  const int audio = reader_.FindStream(QZ_STREAMTYPE_AUDIO, 0);
  QzDecodedStreamInfo info;
  ASSERT_EQ(S_OK, reader_.GetStreamInfo(audio, &info));
  const int64_t total = std::min(info.length, ref.SampleFrames(2)) - kEndMargin;
  constexpr int64_t kChunk = 4000;  // not a multiple of any coding frame
  std::vector<float> ours(kChunk * 2);
  for (int64_t at = 0; at < total; at += kChunk) {
    const int64_t want = std::min(kChunk, total - at);
    int64_t got = 0;
    ASSERT_EQ(S_OK, reader_.ReadAudio(audio, at, QzSampleLayout::Float32, ours.data(), want, &got)) << at;
    ASSERT_EQ(got, want) << at;
    ASSERT_EQ(-1, FirstOutsideBound(c, ref, ours, at, want)) << Name(c) << " read at sample " << at;
  }
}

TEST_P(MfSourceReaderPeer, RandomSampleReadsMatchFfmpeg) {
  const FilmCase& c = GetParam();
  if (!c.audio) GTEST_SKIP() << "no audio";
  const Reference ref(c);
  const int audio = reader_.FindStream(QZ_STREAMTYPE_AUDIO, 0);
  QzDecodedStreamInfo info;
  ASSERT_EQ(S_OK, reader_.GetStreamInfo(audio, &info));
  const int64_t total = std::min(info.length, ref.SampleFrames(2)) - kEndMargin;
  constexpr int64_t kMaxRead = 3000;
  std::vector<float> ours(kMaxRead * 2);
  for (uint64_t seed : kSeekSeeds) {
    decodertest::SplitMix random(seed);
    for (int i = 0; i < kSeeksPerSeed; ++i) {
      const int64_t want = 1 + random.Below(kMaxRead);
      const int64_t at = random.Below(total - want);
      int64_t got = 0;
      ASSERT_EQ(S_OK, reader_.ReadAudio(audio, at, QzSampleLayout::Float32, ours.data(), want, &got))
          << Name(c) << " seed " << seed << " read " << i;
      ASSERT_EQ(got, want);
      ASSERT_EQ(-1, FirstOutsideBound(c, ref, ours, at, want))
          << Name(c) << " seed " << seed << " read " << i << " at sample " << at << ", best shift "
          << BestShift(ref, ours, at, want);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Films, MfSourceReaderPeer, ::testing::ValuesIn(kFilms),
                         [](const ::testing::TestParamInfo<FilmCase>& info) {
                           std::string n = Name(info.param);
                           std::replace(n.begin(), n.end(), '.', '_');
                           return n;
                         });

}  // namespace

namespace {

// An AAC track reaches its end: the stream is as long as ffmpeg's decode
// within the encoder's delay (one coding frame, 1024 samples), and its last
// samples are ffmpeg's, not silence: each of the last eight 256-sample
// blocks before the stream's end holds ffmpeg's energy within 1.5 dB, and
// tones (which both decoders decode alike) ffmpeg's very samples. Noise is
// coded by the encoder as noise of a level (perceptual noise substitution),
// which each decoder draws anew, so only its energy compares.
TEST(AacTrack, TheWholeTrackIsDecodedToItsLastSample) {
  REQUIRE_DECODER_FIXTURES();
  constexpr int64_t kEncoderDelay = 1024;
  constexpr int64_t kBlock = 256;
  constexpr int kBlocks = 8;
  constexpr double kEnergyDb = 1.5;
  constexpr float kBound = 1e-3f;
  const struct {
    const wchar_t* file;
    bool sameSamples;
  } rows[] = {{L"noise_aac.m4a", false}, {L"noise_aac.aac", false}, {L"h264_aac.mp4", true}};
  for (const auto& row : rows) {
    const std::string name(row.file, row.file + wcslen(row.file));
    SCOPED_TRACE(name);
    const std::vector<uint8_t> raw = decodertest::ReadAll(Fixture(std::wstring(row.file) + L".f32"));
    std::vector<float> theirs(raw.size() / sizeof(float));
    std::memcpy(theirs.data(), raw.data(), theirs.size() * sizeof(float));
    const int64_t theirFrames = int64_t(theirs.size() / 2);
    QzMfSourceReader reader;
    ASSERT_EQ(S_OK, reader.Open(Fixture(row.file).c_str()));
    const int audio = reader.FindStream(QZ_STREAMTYPE_AUDIO, 0);
    ASSERT_GE(audio, 0);
    QzDecodedStreamInfo info;
    ASSERT_EQ(S_OK, reader.GetStreamInfo(audio, &info));
    EXPECT_NEAR(double(info.length), double(theirFrames), double(kEncoderDelay)) << "ffmpeg decodes " << theirFrames;
    const int64_t end = std::min(info.length, theirFrames);
    const int64_t from = end - kBlock * kBlocks;
    std::vector<float> ours(size_t(kBlock * kBlocks) * 2);
    int64_t got = 0;
    ASSERT_EQ(S_OK, reader.ReadAudio(audio, from, QzSampleLayout::Float32, ours.data(), kBlock * kBlocks, &got));
    ASSERT_EQ(got, kBlock * kBlocks);
    for (int b = 0; b < kBlocks; ++b) {
      double mine = 0, want = 0, worst = 0;
      for (int64_t i = b * kBlock * 2; i < (b + 1) * kBlock * 2; ++i) {
        const double theirSample = theirs[size_t(from * 2 + i)];
        mine += double(ours[size_t(i)]) * ours[size_t(i)];
        want += theirSample * theirSample;
        worst = std::max(worst, std::fabs(double(ours[size_t(i)]) - theirSample));
      }
      SCOPED_TRACE(testing::Message() << "block " << b << " of the last " << kBlocks << " (samples "
                                      << from + b * kBlock << " on of " << end << ")");
      ASSERT_GT(want, 1e-4) << "ffmpeg's decode is silent there";
      EXPECT_NEAR(10 * std::log10(std::max(mine, 1e-12) / want), 0.0, kEnergyDb);
      if (row.sameSamples) EXPECT_LE(worst, kBound);
    }
  }
}

// The MP4 file's AAC track as its boxes record it: the fixture's edit (1024
// samples of priming, two seconds of sound) and 95 coding frames that lie
// inside the file; then a seed table of byte mutations of its "moov" box,
// each parsed or refused, never read past its end, and what is parsed
// still holds together.
TEST(Mp4AacTrack, ReadsTheFixturesTrackAndSurvivesMutations) {
  REQUIRE_DECODER_FIXTURES();
  QzMp4AacTrack track;
  ASSERT_TRUE(QzMp4_ReadAacTrack(Fixture(L"noise_aac.m4a").c_str(), &track));
  EXPECT_EQ(track.objectType, 2u);  // AAC LC
  EXPECT_EQ(track.sampleRate, 48000u);
  EXPECT_EQ(track.channelConfig, 2u);
  EXPECT_EQ(track.leadingSamples, 1024);
  EXPECT_EQ(track.lengthSamples, 96000);
  ASSERT_EQ(track.sizes.size(), 95u);
  const std::vector<uint8_t> file = decodertest::ReadAll(Fixture(L"noise_aac.m4a"));
  for (size_t i = 0; i < track.sizes.size(); ++i) ASSERT_LE(track.offsets[i] + track.sizes[i], file.size()) << i;
  EXPECT_FALSE(QzMp4_ReadAacTrack(Fixture(L"noise_aac.aac").c_str(), &track)) << "an ADTS file is no MP4 file";
  EXPECT_FALSE(QzMp4_ReadAacTrack(Fixture(L"vp8_vorbis.webm").c_str(), &track));

  // The "moov" box's content, found by its name.
  size_t at = 0;
  for (; at + 8 <= file.size(); ++at) {
    if (std::memcmp(file.data() + at + 4, "moov", 4) == 0) break;
  }
  ASSERT_LT(at + 8, file.size());
  const size_t size = (size_t(file[at]) << 24 | size_t(file[at + 1]) << 16 | size_t(file[at + 2]) << 8 | file[at + 3]) - 8;
  const std::vector<uint8_t> moov(file.begin() + ptrdiff_t(at + 8), file.begin() + ptrdiff_t(at + 8 + size));
  ASSERT_TRUE(QzMp4_ParseAacTrack(moov.data(), moov.size(), &track));
  for (uint64_t seed : {1ull, 2ull, 3ull, 17ull, 99ull, 1234ull, 65537ull, 987654321ull}) {
    decodertest::SplitMix random(seed);
    for (int round = 0; round < 200; ++round) {
      // An exact copy on the heap for each round, so that a read past its end shows.
      std::vector<uint8_t> bytes = moov;
      const int changes = 1 + int(random.Below(8));
      for (int c = 0; c < changes; ++c) bytes[size_t(random.Below(int64_t(bytes.size())))] = uint8_t(random.Below(256));
      if (random.Below(4) == 0) bytes.resize(size_t(random.Below(int64_t(bytes.size()))));
      QzMp4AacTrack mutated;
      if (QzMp4_ParseAacTrack(bytes.data(), bytes.size(), &mutated)) {
        ASSERT_EQ(mutated.offsets.size(), mutated.sizes.size()) << "seed " << seed << " round " << round;
        ASSERT_FALSE(mutated.sizes.empty()) << "seed " << seed << " round " << round;
        ASSERT_GE(mutated.objectType, 1u) << "seed " << seed << " round " << round;
        ASSERT_LE(mutated.objectType, 4u) << "seed " << seed << " round " << round;
      }
    }
  }
}

// The ADTS copy of the MP4 fixture's track holds the same coding frames:
// the walk over its headers finds each one, byte for byte the MP4 track's,
// with the configuration the MP4 file records; a stream with an ID3 tag in
// front reads the same, and what is no ADTS stream is refused. Then a seed
// table of byte mutations and cuts, each walked or refused, never read past
// the bytes' end, every frame it finds inside them.
TEST(AdtsAacTrack, ReadsTheFixturesFramesAndSurvivesMutations) {
  REQUIRE_DECODER_FIXTURES();
  QzMp4AacTrack mp4, adts;
  ASSERT_TRUE(QzMp4_ReadAacTrack(Fixture(L"noise_aac.m4a").c_str(), &mp4));
  ASSERT_TRUE(QzAdts_ReadAacTrack(Fixture(L"noise_aac.aac").c_str(), &adts));
  EXPECT_EQ(adts.objectType, mp4.objectType);
  EXPECT_EQ(adts.frequencyIndex, mp4.frequencyIndex);
  EXPECT_EQ(adts.channelConfig, mp4.channelConfig);
  EXPECT_EQ(adts.sampleRate, 48000u);
  EXPECT_EQ(adts.leadingSamples, 0);
  ASSERT_EQ(adts.sizes, mp4.sizes);
  const std::vector<uint8_t> stream = decodertest::ReadAll(Fixture(L"noise_aac.aac"));
  const std::vector<uint8_t> file = decodertest::ReadAll(Fixture(L"noise_aac.m4a"));
  for (size_t i = 0; i < adts.sizes.size(); ++i) {
    ASSERT_LE(adts.offsets[i] + adts.sizes[i], stream.size()) << "frame " << i;
    ASSERT_EQ(0, std::memcmp(stream.data() + adts.offsets[i], file.data() + mp4.offsets[i], mp4.sizes[i]))
        << "frame " << i;
  }
  std::vector<uint8_t> tagged = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 5, 1, 2, 3, 4, 5};
  tagged.insert(tagged.end(), stream.begin(), stream.end());
  QzMp4AacTrack fromTagged;
  ASSERT_TRUE(QzAdts_ParseAacTrack(tagged.data(), tagged.size(), &fromTagged));
  EXPECT_EQ(fromTagged.sizes, adts.sizes);
  EXPECT_EQ(fromTagged.offsets.front(), adts.offsets.front() + 15);
  for (const wchar_t* other : {L"noise_aac.m4a", L"tone.mp3", L"tone.wav"})
    EXPECT_FALSE(QzAdts_ReadAacTrack(Fixture(other).c_str(), &adts)) << decodertest::Narrow(other);
  for (uint64_t seed : {1ull, 2ull, 3ull, 17ull, 99ull, 1234ull, 65537ull, 987654321ull}) {
    decodertest::SplitMix random(seed);
    for (int round = 0; round < 200; ++round) {
      std::vector<uint8_t> bytes = stream;
      const int changes = 1 + int(random.Below(8));
      for (int c = 0; c < changes; ++c) {
        // Mostly in the headers, where the walk reads.
        const size_t frame = size_t(random.Below(int64_t(mp4.sizes.size())));
        const size_t at = random.Below(2) ? size_t(adts.offsets[frame] - 7 + random.Below(9))
                                          : size_t(random.Below(int64_t(bytes.size())));
        bytes[std::min(at, bytes.size() - 1)] = uint8_t(random.Below(256));
      }
      if (random.Below(4) == 0) bytes.resize(size_t(random.Below(int64_t(bytes.size()))));
      QzMp4AacTrack mutated;
      if (QzAdts_ParseAacTrack(bytes.data(), bytes.size(), &mutated)) {
        ASSERT_EQ(mutated.offsets.size(), mutated.sizes.size()) << "seed " << seed << " round " << round;
        ASSERT_FALSE(mutated.sizes.empty()) << "seed " << seed << " round " << round;
        for (size_t i = 0; i < mutated.sizes.size(); ++i)
          ASSERT_LE(mutated.offsets[i] + mutated.sizes[i], bytes.size()) << "seed " << seed << " round " << round;
        ASSERT_GE(mutated.objectType, 1u) << "seed " << seed << " round " << round;
        ASSERT_LE(mutated.objectType, 4u) << "seed " << seed << " round " << round;
        ASSERT_GT(mutated.sampleRate, 0u) << "seed " << seed << " round " << round;
      }
    }
  }
}

// The Matroska copy of the MP4 fixture's track holds the same coding
// frames: the walk over its elements finds each one, byte for byte the MP4
// track's, with the configuration the MP4 file records; what is no Matroska
// file with an AAC track is refused. Then a seed table of byte mutations
// and cuts, each walked or refused, never read past the bytes' end, every
// frame it finds inside them.
TEST(MatroskaAacTrack, ReadsTheFixturesFramesAndSurvivesMutations) {
  REQUIRE_DECODER_FIXTURES();
  QzMp4AacTrack mp4, mkv;
  ASSERT_TRUE(QzMp4_ReadAacTrack(Fixture(L"noise_aac.m4a").c_str(), &mp4));
  ASSERT_TRUE(QzMatroska_ReadAacTrack(Fixture(L"noise_aac.mka").c_str(), &mkv));
  EXPECT_EQ(mkv.objectType, mp4.objectType);
  EXPECT_EQ(mkv.frequencyIndex, mp4.frequencyIndex);
  EXPECT_EQ(mkv.channelConfig, mp4.channelConfig);
  EXPECT_EQ(mkv.sampleRate, 48000u);
  EXPECT_EQ(mkv.leadingSamples, 0);
  ASSERT_EQ(mkv.sizes, mp4.sizes);
  const std::vector<uint8_t> stream = decodertest::ReadAll(Fixture(L"noise_aac.mka"));
  const std::vector<uint8_t> file = decodertest::ReadAll(Fixture(L"noise_aac.m4a"));
  for (size_t i = 0; i < mkv.sizes.size(); ++i) {
    ASSERT_LE(mkv.offsets[i] + mkv.sizes[i], stream.size()) << "frame " << i;
    ASSERT_EQ(0, std::memcmp(stream.data() + mkv.offsets[i], file.data() + mp4.offsets[i], mp4.sizes[i]))
        << "frame " << i;
  }
  QzMp4AacTrack film;
  EXPECT_TRUE(QzMatroska_ReadAacTrack(Fixture(L"h264_aac.mkv").c_str(), &film)) << "the sound track beside the picture";
  for (const wchar_t* other : {L"noise_aac.m4a", L"noise_aac.aac", L"vp8_vorbis.webm", L"opus_vp9.webm"})
    EXPECT_FALSE(QzMatroska_ReadAacTrack(Fixture(other).c_str(), &film)) << decodertest::Narrow(other);
  for (uint64_t seed : {1ull, 2ull, 3ull, 17ull, 99ull, 1234ull, 65537ull, 987654321ull}) {
    decodertest::SplitMix random(seed);
    for (int round = 0; round < 200; ++round) {
      std::vector<uint8_t> bytes = stream;
      const int changes = 1 + int(random.Below(8));
      for (int c = 0; c < changes; ++c) {
        // Mostly in the elements' heads before the first frame and about the blocks.
        const size_t frame = size_t(random.Below(int64_t(mkv.sizes.size())));
        const int64_t where = random.Below(3);
        const size_t at = where == 0   ? size_t(random.Below(int64_t(mkv.offsets.front())))
                          : where == 1 ? size_t(mkv.offsets[frame] - 8 + random.Below(8))
                                       : size_t(random.Below(int64_t(bytes.size())));
        bytes[std::min(at, bytes.size() - 1)] = uint8_t(random.Below(256));
      }
      if (random.Below(4) == 0) bytes.resize(size_t(random.Below(int64_t(bytes.size()))));
      QzMp4AacTrack mutated;
      if (QzMatroska_ParseAacTrack(bytes.data(), bytes.size(), &mutated)) {
        ASSERT_EQ(mutated.offsets.size(), mutated.sizes.size()) << "seed " << seed << " round " << round;
        ASSERT_FALSE(mutated.sizes.empty()) << "seed " << seed << " round " << round;
        for (size_t i = 0; i < mutated.sizes.size(); ++i)
          ASSERT_LE(mutated.offsets[i] + mutated.sizes[i], bytes.size()) << "seed " << seed << " round " << round;
        ASSERT_GE(mutated.objectType, 1u) << "seed " << seed << " round " << round;
        ASSERT_LE(mutated.objectType, 4u) << "seed " << seed << " round " << round;
        ASSERT_GT(mutated.sampleRate, 0u) << "seed " << seed << " round " << round;
      }
    }
  }
}

// Blocks of several frames (laced as the other Matroska writers lace them:
// sizes in 255-runs, as EBML differences, or all alike), in simple blocks
// and block groups of a cluster of unknown size, beside another track's
// blocks: the walk finds every frame of the AAC track, in order, each where
// the test put it. With another sound track before it, the AAC track is not
// taken.
std::vector<uint8_t> MkvElement(uint32_t id, const std::vector<uint8_t>& body, bool unknownSize = false) {
  std::vector<uint8_t> out;
  for (int shift = 24; shift >= 0; shift -= 8)
    if ((id >> shift) || shift == 0) out.push_back(uint8_t(id >> shift));
  if (unknownSize) {
    out.push_back(0x01);
    for (int i = 0; i < 7; ++i) out.push_back(0xFF);
  } else {
    const uint64_t size = body.size();
    out.push_back(0x01);  // eight bytes of size
    for (int shift = 48; shift >= 0; shift -= 8) out.push_back(uint8_t(size >> shift));
  }
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

TEST(MatroskaAacTrack, FindsTheFramesOfLacedBlocks) {
  enum Lacing { kNone = 0, kXiph = 1, kFixed = 2, kEbml = 3 };
  const struct Block {
    int track;
    Lacing lacing;
    bool inGroup;
    std::vector<size_t> sizes;
  } blocks[] = {
      {1, kNone, false, {77}},         {1, kXiph, false, {300, 5, 700}}, {2, kNone, false, {50}},
      {1, kEbml, false, {40, 1000, 260}}, {1, kFixed, true, {128, 128}}, {1, kEbml, true, {900, 20, 20, 510}},
      {1, kXiph, true, {255, 510, 1}},
  };
  auto text = [](const char* s) { return std::vector<uint8_t>(s, s + std::strlen(s)); };
  // The track entries: number, type (1 video, 2 audio) and codec id each.
  struct Entry {
    int number, type;
    const char* codec;
  };
  auto entriesOf = [&text](std::initializer_list<Entry> list) {
    std::vector<uint8_t> all;
    for (const Entry& t : list) {
      std::vector<uint8_t> entry = MkvElement(0xD7, {uint8_t(t.number)});
      auto add = [&entry](const std::vector<uint8_t>& e) { entry.insert(entry.end(), e.begin(), e.end()); };
      add(MkvElement(0x83, {uint8_t(t.type)}));
      add(MkvElement(0x86, text(t.codec)));
      if (std::strcmp(t.codec, "A_AAC") == 0) add(MkvElement(0x63A2, {0x11, 0x90}));  // AAC LC, 48 kHz, stereo
      const std::vector<uint8_t> e = MkvElement(0xAE, entry);
      all.insert(all.end(), e.begin(), e.end());
    }
    return all;
  };
  const std::vector<uint8_t> entries = entriesOf({{2, 1, "V_MPEG4/ISO/AVC"}, {1, 2, "A_AAC"}});
  std::vector<uint8_t> cluster = MkvElement(0xE7, {0});
  struct Placed {
    size_t at;
    std::vector<uint8_t> bytes;
  };
  std::vector<Placed> frames;  // of track 1, where each lands relative to the cluster's body
  uint8_t fill = 1;
  for (const Block& b : blocks) {
    std::vector<uint8_t> body = {uint8_t(0x80 | b.track), 0, 0, uint8_t(b.lacing << 1)};
    if (b.lacing != kNone) {
      body.push_back(uint8_t(b.sizes.size() - 1));
      for (size_t i = 0; i + 1 < b.sizes.size(); ++i) {
        if (b.lacing == kXiph) {
          size_t left = b.sizes[i];
          for (; left >= 255; left -= 255) body.push_back(0xFF);
          body.push_back(uint8_t(left));
        } else if (b.lacing == kEbml) {
          // Two-byte numbers: the first size, then differences biased by 8191.
          const int64_t v = i == 0 ? int64_t(b.sizes[0]) : int64_t(b.sizes[i]) - int64_t(b.sizes[i - 1]) + 8191;
          body.push_back(uint8_t(0x40 | (v >> 8)));
          body.push_back(uint8_t(v));
        }
      }
    }
    std::vector<std::pair<size_t, std::vector<uint8_t>>> mine;
    for (size_t size : b.sizes) {
      std::vector<uint8_t> frame(size);
      for (uint8_t& x : frame) x = fill++;
      mine.push_back({body.size(), frame});
      body.insert(body.end(), frame.begin(), frame.end());
    }
    // Where the body lands: after the block's head (1 + 8 bytes), and the group's when grouped.
    const size_t head = 9 + (b.inGroup ? 9 : 0);
    const std::vector<uint8_t> element = b.inGroup ? MkvElement(0xA0, MkvElement(0xA1, body)) : MkvElement(0xA3, body);
    if (b.track == 1)
      for (auto& m : mine) frames.push_back({cluster.size() + head + m.first, m.second});
    cluster.insert(cluster.end(), element.begin(), element.end());
  }
  std::vector<uint8_t> file = MkvElement(0x1A45DFA3, MkvElement(0x4282, text("matroska")));
  std::vector<uint8_t> segment = MkvElement(0x1654AE6B, entries);
  const size_t clusterBody = file.size() + 12 + segment.size() + 4 + 8;  // the segment's head and the cluster's
  const std::vector<uint8_t> clusterElement = MkvElement(0x1F43B675, cluster, true);
  segment.insert(segment.end(), clusterElement.begin(), clusterElement.end());
  const std::vector<uint8_t> segmentElement = MkvElement(0x18538067, segment, true);
  file.insert(file.end(), segmentElement.begin(), segmentElement.end());

  QzMp4AacTrack track;
  ASSERT_TRUE(QzMatroska_ParseAacTrack(file.data(), file.size(), &track));
  EXPECT_EQ(track.objectType, 2u);
  EXPECT_EQ(track.sampleRate, 48000u);
  EXPECT_EQ(track.channelConfig, 2u);
  ASSERT_EQ(track.sizes.size(), frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(track.offsets[i], clusterBody + frames[i].at) << "frame " << i;
    ASSERT_EQ(track.sizes[i], frames[i].bytes.size()) << "frame " << i;
    EXPECT_EQ(0, std::memcmp(file.data() + track.offsets[i], frames[i].bytes.data(), frames[i].bytes.size()))
        << "frame " << i;
  }
  // The system's source lists the first sound track first: an AAC track
  // after another sound track is not the one it decodes.
  std::vector<uint8_t> second = MkvElement(0x1A45DFA3, MkvElement(0x4282, text("matroska")));
  std::vector<uint8_t> secondSegment = MkvElement(0x1654AE6B, entriesOf({{2, 2, "A_VORBIS"}, {1, 2, "A_AAC"}}));
  secondSegment.insert(secondSegment.end(), clusterElement.begin(), clusterElement.end());
  const std::vector<uint8_t> secondElement = MkvElement(0x18538067, secondSegment, true);
  second.insert(second.end(), secondElement.begin(), secondElement.end());
  EXPECT_FALSE(QzMatroska_ParseAacTrack(second.data(), second.size(), &track));
}

// The encoder's delay and padding of the fixture MP3 (576 and 1584 samples, as
// it records them) become the samples to drop at either end.
TEST(Mp3Gapless, ReadsTheEncodersDelayAndPadding) {
  REQUIRE_DECODER_FIXTURES();
  QzMp3Gapless gapless;
  ASSERT_TRUE(QzMp3_ReadGapless(Fixture(L"tone.mp3").c_str(), &gapless));
  EXPECT_EQ(gapless.leadingSamples, 576 + 529);
  EXPECT_EQ(gapless.trailingSamples, 1584 - 529);
}

// Cut records and other files are not taken for one.
TEST(Mp3Gapless, RefusesWhatIsNotARecord) {
  REQUIRE_DECODER_FIXTURES();
  const std::vector<uint8_t> mp3 = decodertest::ReadAll(Fixture(L"tone.mp3"));
  const std::vector<uint8_t> mp4 = decodertest::ReadAll(Fixture(L"h264_aac.mp4"));
  ASSERT_GT(mp3.size(), 400u);
  QzMp3Gapless gapless;
  for (size_t cut : {size_t(0), size_t(10), size_t(60), size_t(120), size_t(220)})
    EXPECT_FALSE(QzMp3_ParseGapless(mp3.data(), cut, &gapless)) << cut;
  EXPECT_FALSE(QzMp3_ParseGapless(mp4.data(), mp4.size(), &gapless));
  EXPECT_FALSE(QzMp3_ParseGapless(nullptr, 100, &gapless));
}

}  // namespace
