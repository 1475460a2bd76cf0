// Two places of one file read through one reader, as two events of one
// file are at a cut or a cross-fade: read interleaved in the orders of a
// seed table and from two threads at once, every frame and every sample is
// the one a single reader reading the file through from its start delivers,
// byte for byte; as the same edit with the second event on a copy of the
// file reads it. The fixture is 30 frames a second (its frames' times fall
// between 100-ns units, where a seek lands on the picture before) with one
// key frame, and its sound a tone in noise that the AAC encoder codes as
// noise of a level, which the decoder draws. ADTS and Matroska AAC read the same way,
// and their read-through is ffmpeg's decode. A failure names its seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/fileio/systemdecoders/mfaudiocursor.h"
#include "kernel/fileio/systemdecoders/mfsourcereader.h"
#include "kernel/fileio/systemdecoders/tests/decoderfixtures.h"
#include "kernel/tests/threadedruns.h"

namespace {

using decodertest::Fixture;

const wchar_t kFile[] = L"places30.mp4";  // 160x120, 90 frames, one key frame; 3 s of stereo AAC
constexpr int64_t kMostChunk = 5000;        // sample frames of one audio read, at most
constexpr int kReadsAPlace = 24;            // reads of each place, a video frame and a chunk of sound each
const uint64_t kSeeds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
const uint64_t kSoundSeeds[] = {1, 2, 3, 4, 5, 6};  // of the sound-only streams

// The whole file read through by one reader, frame after frame and chunk
// after chunk from the start.
struct Whole {
  QzDecodedStreamInfo video, audio;
  size_t frameBytes = 0;
  std::vector<uint8_t> frames;
  std::vector<float> samples;
};

void ReadWhole(Whole* whole) {
  QzMfSourceReader reader;
  ASSERT_EQ(S_OK, reader.Open(Fixture(kFile).c_str()));
  const int video = reader.FindStream(QZ_STREAMTYPE_VIDEO, 0), audio = reader.FindStream(QZ_STREAMTYPE_AUDIO, 0);
  ASSERT_GE(video, 0);
  ASSERT_GE(audio, 0);
  ASSERT_EQ(S_OK, reader.GetStreamInfo(video, &whole->video));
  ASSERT_EQ(S_OK, reader.GetStreamInfo(audio, &whole->audio));
  whole->frameBytes = QzBgraFrameBytes(whole->video.width, whole->video.height);
  whole->frames.assign(size_t(whole->video.length) * whole->frameBytes, 0);
  for (int64_t n = 0; n < whole->video.length; ++n)
    ASSERT_EQ(S_OK, reader.ReadVideoFrame(video, n, whole->frames.data() + size_t(n) * whole->frameBytes,
                                          whole->frameBytes))
        << "frame " << n;
  const int channels = whole->audio.channels;
  whole->samples.assign(size_t(whole->audio.length) * channels, 0.0f);
  constexpr int64_t kChunk = 4096;
  for (int64_t at = 0; at < whole->audio.length; at += kChunk) {
    const int64_t want = std::min(kChunk, whole->audio.length - at);
    int64_t got = 0;
    ASSERT_EQ(S_OK, reader.ReadAudio(audio, at, QzSampleLayout::Float32, whole->samples.data() + at * channels, want,
                                     &got));
    ASSERT_EQ(want, got) << "sample " << at;
  }
}

// One place of the file (an event): the frame and the sample it reads next,
// and how much sound each of its reads asks.
struct Place {
  int64_t frame = 0;
  int64_t sample = 0;
  std::vector<int64_t> chunks;
};

// Two places, each somewhere in the file with room for its reads.
std::vector<Place> PlacesOf(decodertest::SplitMix& random, const Whole& whole) {
  std::vector<Place> places(2);
  for (Place& p : places) {
    p.frame = random.Below(whole.video.length - kReadsAPlace);
    for (int i = 0; i < kReadsAPlace; ++i) p.chunks.push_back(1 + random.Below(kMostChunk));
    int64_t span = 0;
    for (int64_t c : p.chunks) span += c;
    p.sample = random.Below(whole.audio.length - span);
  }
  return places;
}

std::string Describe(const std::vector<Place>& places) {
  std::string text;
  for (const Place& p : places)
    text += " place at frame " + std::to_string(p.frame) + ", sample " + std::to_string(p.sample) + ";";
  return text;
}

// The place's next read, a frame and a chunk of sound, checked against the
// whole file's; empty when it matches, else what differs.
std::string ReadOn(QzMfSourceReader& reader, int video, int audio, const Whole& whole, Place& p, int read) {
  std::vector<uint8_t> frame(whole.frameBytes);
  HRESULT hr = reader.ReadVideoFrame(video, p.frame, frame.data(), frame.size());
  if (hr != S_OK) return "frame " + std::to_string(p.frame) + " failed " + std::to_string(hr);
  if (std::memcmp(frame.data(), whole.frames.data() + size_t(p.frame) * whole.frameBytes, whole.frameBytes) != 0)
    return "frame " + std::to_string(p.frame) + " is not the whole read's";
  ++p.frame;
  const int channels = whole.audio.channels;
  const int64_t want = p.chunks[size_t(read)];
  std::vector<float> sound(size_t(want) * channels);
  int64_t got = 0;
  hr = reader.ReadAudio(audio, p.sample, QzSampleLayout::Float32, sound.data(), want, &got);
  if (hr != S_OK || got != want) return "sound at " + std::to_string(p.sample) + " failed " + std::to_string(hr);
  const float* theirs = whole.samples.data() + p.sample * channels;
  for (int64_t i = 0; i < want * channels; ++i)
    if (std::memcmp(&sound[size_t(i)], &theirs[i], sizeof(float)) != 0)
      return "sample " + std::to_string(p.sample + i / channels) + " (read at " + std::to_string(p.sample) +
             ") is not the whole read's";
  p.sample += want;
  return {};
}

class SamePlaces : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_DECODER_FIXTURES();
    ReadWhole(&whole_);
  }
  Whole whole_;
};

TEST_F(SamePlaces, TwoPlacesReadInTurnGetTheFramesAndSamplesOfOneReadThrough) {
  for (uint64_t seed : kSeeds) {
    decodertest::SplitMix random(seed);
    std::vector<Place> places = PlacesOf(random, whole_);
    SCOPED_TRACE("seed " + std::to_string(seed) + ":" + Describe(places));
    QzMfSourceReader reader;
    ASSERT_EQ(S_OK, reader.Open(Fixture(kFile).c_str()));
    const int video = reader.FindStream(QZ_STREAMTYPE_VIDEO, 0), audio = reader.FindStream(QZ_STREAMTYPE_AUDIO, 0);
    // Which place reads next, as the seed orders them: runs of one place and turns about.
    int reads[2] = {0, 0};
    while (reads[0] < kReadsAPlace || reads[1] < kReadsAPlace) {
      size_t which = size_t(random.Below(2));
      if (reads[which] == kReadsAPlace) which = 1 - which;
      const std::string failure = ReadOn(reader, video, audio, whole_, places[which], reads[which]);
      ASSERT_EQ("", failure) << "place " << which << ", its read " << reads[which];
      ++reads[which];
    }
  }
}

TEST_F(SamePlaces, TwoPlacesReadFromTwoThreadsAtOnceGetTheFramesAndSamplesOfOneReadThrough) {
  for (uint64_t seed : kSeeds) {
    decodertest::SplitMix random(seed);
    std::vector<Place> places = PlacesOf(random, whole_);
    SCOPED_TRACE("seed " + std::to_string(seed) + ":" + Describe(places));
    QzMfSourceReader reader;
    ASSERT_EQ(S_OK, reader.Open(Fixture(kFile).c_str()));
    const int video = reader.FindStream(QZ_STREAMTYPE_VIDEO, 0), audio = reader.FindStream(QZ_STREAMTYPE_AUDIO, 0);
    std::vector<std::string> failures(places.size());
    ASSERT_TRUE(kerneltest::RunOnThreads(places.size(), [&](size_t t) {
      for (int read = 0; read < kReadsAPlace && failures[t].empty(); ++read) {
        failures[t] = ReadOn(reader, video, audio, whole_, places[t], read);
        if (!failures[t].empty()) failures[t] = "its read " + std::to_string(read) + ": " + failures[t];
      }
    }));
    for (size_t t = 0; t < places.size(); ++t) EXPECT_EQ("", failures[t]) << "place " << t << " on a thread of its own";
  }
}

// Two places of an ADTS (.aac) stream or a Matroska AAC track, read in turn in the orders of the
// seed table, get the samples of one read-through byte for byte, and the
// read-through is ffmpeg's decode of the file: the tones (coded without
// noise bands) sample for sample, the noise (coded as noise of a level,
// which each decoder draws anew) in its energy over each block.
TEST(SamePlacesSound, TwoPlacesOfAnAdtsOrMatroskaTrackGetOneReadThroughWhichIsFfmpegs) {
  REQUIRE_DECODER_FIXTURES();
  constexpr int64_t kBlock = 2048;
  constexpr double kEnergyDb = 1.5;
  constexpr float kToneBound = 1e-3f;
  constexpr int64_t kChunk = 4096;
  const struct {
    const wchar_t* file;
    bool sameSamples;
  } rows[] = {{L"noise_aac.aac", false}, {L"tones_aac.aac", true}, {L"noise_aac.mka", false}, {L"h264_aac.mkv", true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(decodertest::Narrow(row.file));
    const std::vector<uint8_t> raw = decodertest::ReadAll(Fixture(std::wstring(row.file) + L".f32"));
    std::vector<float> theirs(raw.size() / sizeof(float));
    std::memcpy(theirs.data(), raw.data(), theirs.size() * sizeof(float));
    QzMfSourceReader whole;
    ASSERT_EQ(S_OK, whole.Open(Fixture(row.file).c_str()));
    const int stream = whole.FindStream(QZ_STREAMTYPE_AUDIO, 0);
    ASSERT_GE(stream, 0);
    QzDecodedStreamInfo info;
    ASSERT_EQ(S_OK, whole.GetStreamInfo(stream, &info));
    const int channels = info.channels;
    ASSERT_EQ(size_t(info.length) * channels, theirs.size()) << "ffmpeg decodes every coding frame's samples";
    std::vector<float> ours(theirs.size());
    for (int64_t at = 0; at < info.length; at += kChunk) {
      const int64_t want = std::min(kChunk, info.length - at);
      int64_t got = 0;
      ASSERT_EQ(S_OK, whole.ReadAudio(stream, at, QzSampleLayout::Float32, ours.data() + at * channels, want, &got));
      ASSERT_EQ(want, got);
    }
    for (int64_t b = 0; b + kBlock <= info.length; b += kBlock) {
      double mine = 0, want = 0, worst = 0;
      for (int64_t i = b * channels; i < (b + kBlock) * channels; ++i) {
        mine += double(ours[size_t(i)]) * ours[size_t(i)];
        want += double(theirs[size_t(i)]) * theirs[size_t(i)];
        worst = std::max(worst, std::fabs(double(ours[size_t(i)]) - theirs[size_t(i)]));
      }
      if (row.sameSamples) {
        ASSERT_LE(worst, kToneBound) << "samples " << b << " on";
      } else if (want > 1e-6) {
        ASSERT_NEAR(10 * std::log10(std::max(mine, 1e-12) / want), 0.0, kEnergyDb) << "samples " << b << " on";
      }
    }
    for (uint64_t seed : kSoundSeeds) {
      decodertest::SplitMix random(seed);
      QzMfSourceReader reader;
      ASSERT_EQ(S_OK, reader.Open(Fixture(row.file).c_str()));
      int64_t next[2] = {random.Below(info.length / 2), info.length / 2 + random.Below(info.length / 4)};
      SCOPED_TRACE("seed " + std::to_string(seed) + ": places at samples " + std::to_string(next[0]) + " and " +
                   std::to_string(next[1]));
      for (int read = 0; read < 2 * kReadsAPlace; ++read) {
        const size_t which = size_t(random.Below(2));
        const int64_t at = next[which];
        const int64_t want = std::min<int64_t>(1 + random.Below(kMostChunk), info.length - at);
        if (want <= 0) continue;
        std::vector<float> sound(size_t(want) * channels);
        int64_t got = 0;
        ASSERT_EQ(S_OK, reader.ReadAudio(stream, at, QzSampleLayout::Float32, sound.data(), want, &got))
            << "place " << which << " at " << at;
        ASSERT_EQ(want, got);
        ASSERT_EQ(0, std::memcmp(sound.data(), ours.data() + at * channels, sound.size() * sizeof(float)))
            << "place " << which << ", read at " << at << ", is not the read-through's";
        next[which] += want;
      }
    }
  }
}

// A place of an MP3, Vorbis or Opus stream opened after another place has been
// read through past it (an event further on the timeline that starts
// earlier in the file, or one whose decoder was let go): its decoder seeks
// into what the other decoded, not decoding from the stream's start again
// (well under a second of samples decoded for a place three seconds in),
// and its samples are those of the read-through: Vorbis byte for byte, MP3
// and Opus within one 16-bit step (the system's decoders of those make
// 16-bit samples, which come out a step apart here and there after a seek;
// Opus's decoder starts from a state that differs from run to run, and has
// settled by the end of the seek's pre-roll).
TEST(SamePlacesSound, ANewPlaceSeeksIntoWhatAnotherPlaceDecoded) {
  REQUIRE_DECODER_FIXTURES();
  constexpr int64_t kChunk = 4096;
  constexpr double kSixteenBitStep = 1.0 / 32768;
  const struct {
    const wchar_t* file;
    double bound;
  } rows[] = {{L"tone.mp3", kSixteenBitStep}, {L"vp8_vorbis.webm", 0}, {L"opus_vp9.webm", kSixteenBitStep}};
  // Places in seconds, past the container's second seek point (a seek lands
  // on the key point before it), two on no block's edge.
  const double kPlaces[] = {3.0, 2.5021, 3.3001};
  for (const auto& row : rows) {
    const wchar_t* file = row.file;
    SCOPED_TRACE(decodertest::Narrow(file));
    for (double seconds : kPlaces) {
      QzMfSourceReader reader;
      ASSERT_EQ(S_OK, reader.Open(Fixture(file).c_str()));
      const int stream = reader.FindStream(QZ_STREAMTYPE_AUDIO, 0);
      ASSERT_GE(stream, 0);
      QzDecodedStreamInfo info;
      ASSERT_EQ(S_OK, reader.GetStreamInfo(stream, &info));
      const int channels = info.channels;
      const int64_t place = int64_t(seconds * info.sampleRate);
      ASSERT_GT(info.length, place + kChunk);
      std::vector<float> through(size_t(info.length) * channels);
      for (int64_t at = 0; at < info.length; at += kChunk) {
        const int64_t want = std::min(kChunk, info.length - at);
        int64_t got = 0;
        ASSERT_EQ(S_OK,
                  reader.ReadAudio(stream, at, QzSampleLayout::Float32, through.data() + at * channels, want, &got));
        ASSERT_EQ(want, got);
      }
      const int64_t before = QzMfAudioCursor_DecodedFrames();
      std::vector<float> sound(size_t(kChunk) * channels);
      int64_t got = 0;
      ASSERT_EQ(S_OK, reader.ReadAudio(stream, place, QzSampleLayout::Float32, sound.data(), kChunk, &got));
      ASSERT_EQ(kChunk, got);
      EXPECT_LT(QzMfAudioCursor_DecodedFrames() - before, int64_t(info.sampleRate))
          << "sample frames decoded for the new place at " << place;
      double worst = 0;
      for (size_t i = 0; i < sound.size(); ++i)
        worst = std::max(worst, std::fabs(double(sound[i]) - through[size_t(place * channels) + i]));
      EXPECT_LE(worst, row.bound) << "the new place's samples (at " << place << ") against the read-through's";
    }
  }
}

}  // namespace
