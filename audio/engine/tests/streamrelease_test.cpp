// A media stream's reader goes away: the media preview's and the event
// stream's chains let go of it and build again on their next read, closing
// the media stream tells the engine through its release hook, and a restart
// of the engine's disk reader leaves no preview or peak reader on the old one.
#include "audio/engine/streamrelease.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "audio/engine/engine.h"
#include "audio/engine/mediapreview.h"
#include "audio/engine/peakstreamreader.h"
#include "audio/engine/tests/fakeaudiostream.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "media/mediastreamopen.h"
#include "model/core/event.h"

namespace {

constexpr uint32_t kStreamReleaseRate = 48000;
constexpr int64_t kFrames = 40000;
constexpr int32_t kRead = 960;

float Expected(int64_t frame, int channel) { return FakeSample(frame, channel) / 32768.0f; }

WAVEFORMATEX StereoFloat() {
  return {WAVE_FORMAT_IEEE_FLOAT, 2, kStreamReleaseRate, kStreamReleaseRate * 8, 8, 32, 0};
}

class StreamReleaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AudioEngineSettings settings = AudioEngineSettings_Default();
    settings.systemOutput = false;
    settings.reader.bufferBytes = 8192;
    settings.reader.renderBufferBytes = 16384;
    settings.reader.poolMinBytes = 8192 * 32;
    ASSERT_EQ(S_OK, AudioEngine_Startup(nullptr, &settings));
    media = Media_Create(L"Z:\\release\\known.wav");
    audio = media->AddStream(kMediaStreamAudio, kFrames * 10000000 / kStreamReleaseRate);
    audio->typedInterface = &stream;
    audio->sampleRate = kStreamReleaseRate;
    audio->channels = 2;
  }
  void TearDown() override {
    MediaStream_InstallRelease(nullptr);
    MediaPreview_Close();
    EventStream_Close();
    AudioEngine_Shutdown();
    audio->typedInterface = nullptr;
    MediaList* list = MediaList_GetGlobal();
    if (list && list->GetRefCount(media) >= 0) list->RemoveByPath(media->path);
    else Media_Destroy(media);
  }
  DiskReader* Reader() { return AudioEngine_Current()->GetDiskReader(); }
  // Whether the engine's reader holds a block of the stream at the frame.
  bool Cached(int64_t frame) {
    ReadBuffer* b = DiskReader_FindBlock(0, Reader(), &stream, 0, frame, UINT32_MAX);
    DiskReader_ReleaseBlock(b);
    return b != nullptr;
  }
  // A preview read of the stream's frames from `at`, checked.
  void ExpectPreviewRead(int64_t at) {
    std::vector<float> out(size_t(kRead) * 2);
    ASSERT_EQ(kRead, MediaPreview_Read(out.data(), at, kRead, 1.0));
    for (int32_t f = 0; f < kRead; ++f)
      for (int c = 0; c < 2; ++c) ASSERT_EQ(Expected(at + f, c), out[size_t(2 * f + c)]) << "frame " << at + f;
  }

  FakeAudioStream stream{kFrames, kStreamReleaseRate, 2};
  FakeAudioStream other{kFrames, kStreamReleaseRate, 2};
  QZMEDIA* media = nullptr;
  MediaStream* audio = nullptr;
};

TEST_F(StreamReleaseTest, ThePreviewAndTheEventStreamLetGoOfTheStreamAndBuildAgainOnTheirNextRead) {
  const WAVEFORMATEX format = StereoFloat();
  ASSERT_EQ(S_OK, MediaPreview_Open(nullptr, audio, &format, nullptr));
  ExpectPreviewRead(100);
  ASSERT_EQ(1, MediaPreview_GetBuildCount());
  ASSERT_TRUE(Cached(100));
  // Another stream's release leaves the preview's chain as it is.
  AudioEngine_ReleaseMediaStream(&other);
  ExpectPreviewRead(100 + kRead);
  EXPECT_EQ(1, MediaPreview_GetBuildCount());
  // Its own: the chain lets go of its block (the reader drops it) and is built again.
  AudioEngine_ReleaseMediaStream(&stream);
  EXPECT_FALSE(Cached(100 + kRead));
  ExpectPreviewRead(100 + 2 * kRead);
  EXPECT_EQ(2, MediaPreview_GetBuildCount());
  AudioEngine_ReleaseMediaStream(nullptr);
  ExpectPreviewRead(5000);
  EXPECT_EQ(3, MediaPreview_GetBuildCount());

  std::vector<uint8_t> eventBytes(sizeof(QZEVENT), 0);
  auto* event = reinterpret_cast<QZEVENT*>(eventBytes.data());
  event->type = 2;
  event->rate = 1.0;
  event->audio.stretch = 0x2;  // the rate is a speed change
  event->audio.channelMode = 1000;
  ASSERT_EQ(S_OK, EventStream_Open(nullptr, audio, &format, event));
  for (bool release : {false, true}) {
    if (release) AudioEngine_ReleaseMediaStream(&stream);
    std::vector<float> out(size_t(kRead) * 2);
    ASSERT_EQ(kRead, EventStream_Read(out.data(), 2000, kRead)) << "after a release: " << release;
    for (int32_t f = 0; f < kRead; ++f) ASSERT_EQ(Expected(2000 + f, 1), out[size_t(2 * f + 1)]) << f;
  }
}

TEST_F(StreamReleaseTest, ClosingTheMediaStreamReleasesItInTheEngineFirst) {
  const WAVEFORMATEX format = StereoFloat();
  ASSERT_EQ(S_OK, MediaPreview_Open(nullptr, audio, &format, nullptr));
  ExpectPreviewRead(0);
  ASSERT_TRUE(Cached(0));
  MediaStream_InstallRelease(AudioEngine_StreamRelease());
  stream.AddRef();  // the close releases the media's reference
  MediaStream_Close(audio);
  EXPECT_EQ(nullptr, audio->typedInterface);
  EXPECT_FALSE(Cached(0)) << "the engine let go of the stream's blocks before its reader went";
  // The preview holds the reader it was opened with and plays on from a new chain.
  ExpectPreviewRead(kRead);
  EXPECT_EQ(2, MediaPreview_GetBuildCount());
  audio->typedInterface = &stream;
}

TEST_F(StreamReleaseTest, ARestartOfTheDiskReaderMovesThePreviewAndThePeakReadersToTheNewOne) {
  const WAVEFORMATEX format = StereoFloat();
  ASSERT_EQ(S_OK, MediaPreview_Open(nullptr, audio, &format, nullptr));
  ExpectPreviewRead(0);
  std::unique_ptr<CQzAudioPeakStreamReader> peaks(PeakStreamReader_CreateForMedia(audio));
  ASSERT_NE(nullptr, peaks);
  std::vector<int16_t> frames(size_t(4096) * 2);
  int32_t read = 0;
  ASSERT_EQ(S_OK, peaks->Read(0, 4096, frames.data(), 4096, &read));
  ASSERT_GT(read, 0);
  const DiskReader* before = Reader();
  ASSERT_EQ(S_OK, AudioEngine_Current()->RestartReader(1));
  ASSERT_NE(before, Reader());
  EXPECT_EQ(16384, DiskReader_GetBlockSize(Reader()));
  // Both read on, through the new reader.
  ExpectPreviewRead(kRead);
  EXPECT_TRUE(Cached(kRead));
  read = 0;
  ASSERT_EQ(S_OK, peaks->Read(10000, 1000, frames.data(), 4096, &read));
  ASSERT_GT(read, 0);
  for (int32_t f = 0; f < read; ++f) ASSERT_EQ(FakeSample(10000 + f, 0), frames[size_t(2 * f)]) << f;
  EXPECT_TRUE(Cached(10000));
  EXPECT_EQ(E_INVALIDARG, AudioEngine_Current()->RestartReader(2));
}

}  // namespace
