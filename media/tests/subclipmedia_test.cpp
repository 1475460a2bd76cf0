// Sub-clip media records over real files made by ffmpeg: the record opens the
// sub-clip reader from its path, and reads through the record's streams give
// exactly the source's frames and samples of the range, in reverse order when
// the sub-clip is reversed.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/vocabulary/results.h"
#include "media/medialist.h"
#include "media/mediaopen.h"
#include "media/mediastreamopen.h"
#include "media/subclipmedia.h"
#include "media/tests/fakereader.h"
#include "media/tests/fileiomanager.h"
#include "media/tests/wavfile.h"

using reader_test::Token;

namespace {

constexpr int64_t kSecond = 10000000;
constexpr int kRate = 48000;
constexpr int kChannels = 2;

std::wstring FixtureFolder() {
  wchar_t dir[MAX_PATH] = {};
  if (!GetEnvironmentVariableW(L"TAVRO_READER_FIXTURES", dir, MAX_PATH)) return {};
  return dir;
}

std::wstring SubClipPath(const std::wstring& source, int64_t start, int64_t length, int reversed, int number = 1) {
  return L"META:\\SubClip\\{" + source + L"} (" + std::to_wstring(number) + L")[" + std::to_wstring(start) + L"][" +
         std::to_wstring(length) + L"][" + std::to_wstring(reversed) + L"][0:0:0:0:0:0:0]";
}

template <typename T>
T* OpenDirect(const std::wstring& path, int32_t type, REFIID iid, IQzReadFile** file) {
  IQzFileIOMgrForApp* manager = nullptr;
  EXPECT_EQ(QzFileIOMgr_GetInstance(&manager), S_OK);
  if (!manager) return nullptr;
  EXPECT_EQ(manager->OpenFile(path.c_str(), file, 0), S_OK);
  manager->Release();
  if (!*file) return nullptr;
  IQzReadStream* s = nullptr;
  EXPECT_EQ((*file)->OpenStream(&s, type, 0, 0, nullptr), S_OK);
  if (!s) return nullptr;
  T* typed = nullptr;
  s->QueryInterface(iid, reinterpret_cast<void**>(&typed));
  s->Release();
  return typed;
}

std::vector<int16_t> ReadSamples(IQzReadAudioStream* audio, int64_t position, int32_t count, int32_t* got,
                                 HRESULT* hr) {
  std::vector<int16_t> samples(size_t(count) * kChannels, 0x5555);
  *hr = audio->ReadSamples(position, Token(samples.data(), uint32_t(samples.size() * 2)), count, got);
  samples.resize(size_t(*got > 0 ? *got : 0) * kChannels);
  return samples;
}

// The frames of `samples` in reverse order (channels kept together).
std::vector<int16_t> ReversedFrames(const std::vector<int16_t>& samples) {
  std::vector<int16_t> out(samples.size());
  const size_t frames = samples.size() / kChannels;
  for (size_t f = 0; f < frames; ++f)
    for (int c = 0; c < kChannels; ++c) out[f * kChannels + c] = samples[(frames - 1 - f) * kChannels + c];
  return out;
}

std::vector<uint8_t> ReadFrameBytes(IQzReadVideoStream* video, int64_t frame, HRESULT* hr) {
  int32_t bytes = 0;
  *hr = video->GetFrameBufferSize(frame < 0 ? 0 : frame, nullptr, &bytes);
  if (FAILED(*hr) || bytes <= 0) return {};
  std::vector<uint8_t> data(size_t(bytes), 0);
  QzFrameRecord record{};
  int32_t written = 0;
  *hr = video->ReadFrame(frame, nullptr, Token(data.data(), uint32_t(bytes)), &record, &written);
  return data;
}

// A project list beside the program-wide one, with the test's file manager.
class SubClipMediaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = FixtureFolder();
    if (folder.empty()) GTEST_SKIP() << "TAVRO_READER_FIXTURES is not set";
    ASSERT_EQ(project.CreateTree(&owner), S_OK);
  }
  void TearDown() override {
    if (!folder.empty()) project.DestroyTree();
  }
  QZMEDIA* Record(const std::wstring& path) {
    QZMEDIA* media = nullptr;
    int added = 0;
    EXPECT_EQ(project.FindOrCreate(path.c_str(), nullptr, &media, MEDIALIST_KEEPFAILED, &added, 0), S_OK);
    return media;
  }
  test_media::FileIOManagerScope files;
  std::wstring folder;
  int owner = 0;
  MediaList project{};
};

// Every block read through the record equals the source's block of the
// range, mirrored for a reversed sub-clip; a read that runs past the end is
// cut, and one at the end answers S_FALSE.
TEST_F(SubClipMediaTest, AudioReadsThroughTheRecordGiveTheSourcesSamplesOfTheRange) {
  const std::wstring tone = folder + L"\\tone.wav";
  IQzReadFile* direct = nullptr;
  IQzReadAudioStream* source = OpenDirect<IQzReadAudioStream>(tone, QZSTREAM_AUDIO, IID_IQzReadAudioStream, &direct);
  ASSERT_NE(source, nullptr);
  struct Case {
    int64_t start, length;
    int reversed;
    int64_t position;
    int32_t count, expectRead;
  } cases[] = {
      {0, kSecond, 0, 0, 1000, 1000},                // the range's first block
      {kSecond / 2, kSecond, 0, 47500, 1000, 500},   // cut at the range's end
      {kSecond / 2, kSecond, 1, 47500, 1000, 500},   // reversed: the range's first 500 frames, backwards
      {kSecond / 2, kSecond, 1, 0, 700, 700},        // reversed: the range's last frames, backwards
      {2 * kSecond, kSecond / 4, 1, 12000, 10, 0},    // at the end: nothing
      {kSecond / 3, 2 * kSecond, 0, 33333, 2048, 2048},
  };
  int number = 1;
  for (const Case& c : cases) {
    const std::wstring path = SubClipPath(tone, c.start, c.length, c.reversed, number++);
    SCOPED_TRACE(testing::Message() << c.start << " " << c.length << " reversed " << c.reversed << " at "
                                    << c.position);
    QZMEDIA* clip = Record(path);
    ASSERT_NE(clip, nullptr);
    EXPECT_FALSE(clip->flags & QZMEDIA_F_OFFLINE);
    MediaStream* stream = clip->GetStreamOfType(kMediaStreamAudio, 0);
    ASSERT_NE(stream, nullptr);
    const int64_t startFrame = (c.start * kRate + kSecond / 2) / kSecond;
    const int64_t frames = (c.length * kRate + kSecond / 2) / kSecond;
    EXPECT_EQ(stream->sampleCount, frames);
    IQzReadAudioStream* audio = nullptr;
    ASSERT_EQ(MediaStream_GetAudioStream(stream, &audio), S_OK);
    int32_t got = -1;
    HRESULT hr = E_FAIL;
    const std::vector<int16_t> viaClip = ReadSamples(audio, c.position, c.count, &got, &hr);
    audio->Release();
    EXPECT_EQ(got, c.expectRead);
    if (!c.expectRead) {
      EXPECT_EQ(hr, S_FALSE);
      continue;
    }
    ASSERT_EQ(hr, S_OK);
    const int64_t from = c.reversed ? startFrame + frames - c.position - got : startFrame + c.position;
    int32_t gotDirect = 0;
    std::vector<int16_t> expected = ReadSamples(source, from, got, &gotDirect, &hr);
    ASSERT_EQ(gotDirect, got);
    if (c.reversed) expected = ReversedFrames(expected);
    EXPECT_TRUE(expected == viaClip);
  }
  source->Release();
  direct->Release();
}

// A 25 fps source: sub-clip frames are the source's frames of the range,
// counted backwards when reversed; a frame past the range fails.
TEST_F(SubClipMediaTest, VideoFramesThroughTheRecordAreTheSourcesFramesOfTheRange) {
  const std::wstring avi = folder + L"\\video.avi";
  IQzReadFile* direct = nullptr;
  IQzReadVideoStream* source = OpenDirect<IQzReadVideoStream>(avi, QZSTREAM_VIDEO, IID_IQzReadVideoStream, &direct);
  ASSERT_NE(source, nullptr);
  struct Case {
    int reversed;
    std::vector<std::pair<int64_t, int64_t>> frames;  // sub-clip frame -> source frame, -1 fails
  } cases[] = {{0, {{0, 13}, {24, 37}, {25, -1}}}, {1, {{0, 37}, {24, 13}, {12, 25}, {25, -1}}}};
  int number = 1;
  for (const Case& c : cases) {
    // A start of 0.51 s is quantized to the frame boundary at 0.52 s.
    QZMEDIA* clip = Record(SubClipPath(avi, 5100000, kSecond, c.reversed, number++));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->sourceStart, 5200000);
    MediaStream* stream = clip->GetStreamOfType(kMediaStreamVideo, 0);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->frameCount, 25);
    IQzReadVideoStream* video = nullptr;
    ASSERT_EQ(MediaStream_GetVideoStream(stream, &video), S_OK);
    for (const auto& [frame, sourceFrame] : c.frames) {
      SCOPED_TRACE(testing::Message() << "reversed " << c.reversed << " frame " << frame);
      HRESULT hr = S_OK;
      const std::vector<uint8_t> viaClip = ReadFrameBytes(video, frame, &hr);
      if (sourceFrame < 0) {
        EXPECT_EQ(hr, E_FAIL);
        continue;
      }
      ASSERT_EQ(hr, S_OK);
      const std::vector<uint8_t> expected = ReadFrameBytes(source, sourceFrame, &hr);
      ASSERT_EQ(hr, S_OK);
      EXPECT_TRUE(expected == viaClip);
      const std::vector<uint8_t> neighbour = ReadFrameBytes(source, sourceFrame + 1, &hr);
      EXPECT_FALSE(neighbour == viaClip);  // the frames differ, so the match names the frame
    }
    video->Release();
  }
  source->Release();
  direct->Release();
}

// A sub-clip of a pair of files (video from one, audio from the other, each
// with its own start): the record has both files' streams, each reading its
// own file's range, reversed as one.
TEST_F(SubClipMediaTest, APairOfFilesReadsEachFilesRange) {
  const std::wstring avi = folder + L"\\video.avi", tone = folder + L"\\tone.wav";
  const std::wstring path = L"META:\\SubClip\\{" + avi + L"|" + tone + L"} (1)[" + std::to_wstring(kSecond) + L"|" +
                            std::to_wstring(kSecond / 2) + L"][" + std::to_wstring(kSecond) + L"][1][0:0:0:0:0:0:0]";
  QZMEDIA* clip = Record(path);
  ASSERT_NE(clip, nullptr);
  ASSERT_FALSE(clip->flags & QZMEDIA_F_OFFLINE);
  MediaStream* videoStream = clip->GetStreamOfType(kMediaStreamVideo, 0);
  MediaStream* audioStream = clip->GetStreamOfType(kMediaStreamAudio, 0);
  ASSERT_NE(videoStream, nullptr);
  ASSERT_NE(audioStream, nullptr);
  EXPECT_EQ(videoStream->frameCount, 25);
  EXPECT_EQ(audioStream->sampleCount, kRate);

  IQzReadFile* directVideo = nullptr;
  IQzReadVideoStream* sourceVideo =
      OpenDirect<IQzReadVideoStream>(avi, QZSTREAM_VIDEO, IID_IQzReadVideoStream, &directVideo);
  ASSERT_NE(sourceVideo, nullptr);
  IQzReadVideoStream* video = nullptr;
  ASSERT_EQ(MediaStream_GetVideoStream(videoStream, &video), S_OK);
  HRESULT hr = S_OK;
  const std::vector<uint8_t> first = ReadFrameBytes(video, 0, &hr);  // reversed: the range's last frame
  ASSERT_EQ(hr, S_OK);
  EXPECT_TRUE(ReadFrameBytes(sourceVideo, 25 + 24, &hr) == first);
  video->Release();
  sourceVideo->Release();
  directVideo->Release();

  IQzReadFile* directAudio = nullptr;
  IQzReadAudioStream* sourceAudio =
      OpenDirect<IQzReadAudioStream>(tone, QZSTREAM_AUDIO, IID_IQzReadAudioStream, &directAudio);
  ASSERT_NE(sourceAudio, nullptr);
  IQzReadAudioStream* audio = nullptr;
  ASSERT_EQ(MediaStream_GetAudioStream(audioStream, &audio), S_OK);
  int32_t got = 0, gotDirect = 0;
  const std::vector<int16_t> viaClip = ReadSamples(audio, 0, 300, &got, &hr);
  ASSERT_EQ(got, 300);
  // The audio range starts half a second in; reversed, its first block is the range's last 300 frames.
  const std::vector<int16_t> expected = ReadSamples(sourceAudio, kRate / 2 + kRate - 300, 300, &gotDirect, &hr);
  ASSERT_EQ(gotDirect, 300);
  EXPECT_TRUE(ReversedFrames(expected) == viaClip);
  audio->Release();
  sourceAudio->Release();
  directAudio->Release();
}

// The timeline's route (a blank record made a sub-clip of a listed source)
// reads through the same reader; after its readers are released a reopen
// makes the reader again from the path.
TEST_F(SubClipMediaTest, AnInitialisedSubClipReadsThroughItsReaderAndReopensFromItsPath) {
  const std::wstring tone = folder + L"\\tone.wav";
  const std::wstring path = SubClipPath(tone, kSecond, kSecond / 2, 1);
  QZMEDIA* clip = nullptr;
  ASSERT_EQ(project.FindOrCreateByPath(path.c_str(), &clip), S_OK);
  ASSERT_EQ(Media_InitSubclip(clip, &project), S_OK);
  ASSERT_NE(clip->source, nullptr);
  ASSERT_EQ(clip->streamCount, 1);
  auto firstBlock = [&](HRESULT* hr) {
    IQzReadAudioStream* audio = nullptr;
    *hr = MediaStream_GetAudioStream(clip->GetStreamOfType(kMediaStreamAudio, 0), &audio);
    if (FAILED(*hr)) return std::vector<int16_t>();
    int32_t got = 0;
    std::vector<int16_t> samples = ReadSamples(audio, 0, 256, &got, hr);
    audio->Release();
    return samples;
  };
  HRESULT hr = E_FAIL;
  const std::vector<int16_t> before = firstBlock(&hr);
  ASSERT_EQ(hr, S_OK);
  ASSERT_EQ(before.size(), size_t(256 * kChannels));
  // Reversed: the first block is the range's last 256 frames backwards.
  IQzReadFile* direct = nullptr;
  IQzReadAudioStream* source = OpenDirect<IQzReadAudioStream>(tone, QZSTREAM_AUDIO, IID_IQzReadAudioStream, &direct);
  ASSERT_NE(source, nullptr);
  int32_t got = 0;
  const std::vector<int16_t> tail = ReadSamples(source, kRate + kRate / 2 - 256, 256, &got, &hr);
  EXPECT_TRUE(ReversedFrames(tail) == before);
  source->Release();
  direct->Release();

  ASSERT_EQ(Media_ReleaseReaders(clip, FALSE), S_OK);
  EXPECT_EQ(clip->reader, nullptr);
  // Letting the sub-clip's reader go leaves the source's own reader open.
  IQzReadFile* sourceReader = nullptr;
  ASSERT_EQ(Media_OpenReader(clip->source, &sourceReader), S_OK);
  EXPECT_EQ(sourceReader->IsOpen(), S_OK);
  sourceReader->Release();
  ASSERT_EQ(Media_Reopen(clip, FALSE), S_OK);
  EXPECT_FALSE(clip->flags & QZMEDIA_F_OFFLINE);
  EXPECT_TRUE(firstBlock(&hr) == before);
  EXPECT_EQ(Media_ReleaseSubclipSource(clip, &project), S_OK);
}

// A source that is offline (its file gone, its streams as the project stored
// them) with picture and sound: a sub-clip made over it takes the shape of
// every stream, each cut to the span, in the source's order, and holds a use
// of the source.
TEST_F(SubClipMediaTest, ASubclipOfAnOfflineSourceTakesEveryStreamCutToItsSpan) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring gone = std::wstring(temp) + L"tavro_subclip_gone_" + std::to_wstring(GetCurrentProcessId()) +
                            L".avi";
  DeleteFileW(gone.c_str());
  QZMEDIA* source = Record(gone);
  ASSERT_NE(source, nullptr);
  ASSERT_TRUE(source->flags & QZMEDIA_F_OFFLINE);
  ASSERT_EQ(source->streamCount, 0);
  MediaStream* picture = source->AddStream(kMediaStreamVideo, 8 * kSecond);
  ASSERT_NE(picture, nullptr);
  picture->width = 320;
  picture->height = 240;
  picture->SetFrameRate(25.0);
  picture->frameCount = 200;
  MediaStream* sound = source->AddStream(kMediaStreamAudio, 8 * kSecond);
  ASSERT_NE(sound, nullptr);
  sound->sampleRate = kRate;
  sound->channels = kChannels;
  sound->sampleCount = 8 * kRate;
  const int usesBefore = project.GetRefCount(source);
  struct Case {
    int64_t start, length, expectLength;
  } cases[] = {
      {kSecond, 2 * kSecond, 2 * kSecond},             // inside the source
      {7 * kSecond, 3 * kSecond, kSecond},             // cut at the source's end
      {2 * kSecond, 0, 6 * kSecond},                   // no length: to the end
      {9 * kSecond, kSecond, 0},                       // past the end: empty streams
  };
  int number = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.start << " length " << c.length);
    QZMEDIA* clip = nullptr;
    ASSERT_EQ(project.FindOrCreateByPath(SubClipPath(gone, c.start, c.length, 0, number++).c_str(), &clip), S_OK);
    ASSERT_EQ(Media_InitSubclip(clip, &project), S_OK);
    EXPECT_EQ(clip->source, source);
    ASSERT_EQ(clip->streamCount, 2) << "both of the source's streams";
    const MediaStream& video = clip->streams[0];
    const MediaStream& audio = clip->streams[1];
    EXPECT_EQ(video.type, kMediaStreamVideo);
    EXPECT_EQ(video.index, 0);
    EXPECT_EQ(video.width, 320);
    EXPECT_EQ(video.length, c.expectLength);
    EXPECT_EQ(video.frameCount, c.expectLength * 25 / kSecond);
    EXPECT_EQ(video.media, clip);
    EXPECT_NE(video.streamId, picture->streamId);
    EXPECT_EQ(audio.type, kMediaStreamAudio);
    EXPECT_EQ(audio.index, 0);
    EXPECT_EQ(audio.channels, kChannels);
    EXPECT_EQ(audio.length, c.expectLength);
    EXPECT_EQ(audio.sampleCount, c.expectLength * kRate / kSecond);
    EXPECT_EQ(audio.media, clip);
    EXPECT_EQ(clip->GetStreamOfType(kMediaStreamAudio, 0), &clip->streams[1]);
  }
  EXPECT_EQ(project.GetRefCount(source), usesBefore + static_cast<int>(std::size(cases)))
      << "each sub-clip holds one use of its source";
  project.DestroyTree();
  ASSERT_EQ(project.CreateTree(&owner), S_OK);
  MediaList_GetGlobal()->Clear();
}

// A sub-clip whose source is missing is kept offline and comes online, with
// the source's samples, once the file is there.
TEST_F(SubClipMediaTest, AMissingSourceKeepsTheRecordOfflineUntilTheFileAppears) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring wav = std::wstring(temp) + L"tavro_subclip_late_" + std::to_wstring(GetCurrentProcessId()) +
                           L".wav";
  DeleteFileW(wav.c_str());
  QZMEDIA* clip = Record(SubClipPath(wav, kSecond / 10, kSecond / 10, 0));
  ASSERT_NE(clip, nullptr);
  EXPECT_TRUE(clip->flags & QZMEDIA_F_OFFLINE);
  EXPECT_EQ(clip->reader, nullptr);
  // A source that no reader takes keeps its sub-clip's record too, offline.
  const std::wstring junk = wav + L".junk";
  ASSERT_TRUE(test_wav::WriteBytes(junk, std::vector<uint8_t>(512, 0x5A)));
  QZMEDIA* unread = Record(SubClipPath(junk, 0, kSecond, 0));
  ASSERT_NE(unread, nullptr);
  EXPECT_TRUE(unread->flags & QZMEDIA_F_OFFLINE);
  EXPECT_EQ(unread->reader, nullptr);

  ASSERT_TRUE(test_wav::WriteBytes(wav, test_wav::PcmBytes(kRate, kChannels, kRate, 3)));
  ASSERT_EQ(Media_Reopen(clip, FALSE), S_OK);
  EXPECT_FALSE(clip->flags & QZMEDIA_F_OFFLINE);
  MediaStream* stream = clip->GetStreamOfType(kMediaStreamAudio, 0);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->sampleCount, kRate / 10);
  IQzReadAudioStream* audio = nullptr;
  ASSERT_EQ(MediaStream_GetAudioStream(stream, &audio), S_OK);
  int32_t got = 0;
  HRESULT hr = E_FAIL;
  const std::vector<int16_t> samples = ReadSamples(audio, 0, 4, &got, &hr);
  audio->Release();
  ASSERT_EQ(got, 4);
  // Sample i of the file is 3 * i: frame 4800 starts at sample 9600.
  EXPECT_EQ(samples[0], static_cast<int16_t>(3 * 9600));
  EXPECT_EQ(samples[7], static_cast<int16_t>(3 * 9607));
  project.DestroyTree();
  ASSERT_EQ(project.CreateTree(&owner), S_OK);
  MediaList_GetGlobal()->Clear();
  DeleteFileW(wav.c_str());
  DeleteFileW(junk.c_str());
}

}  // namespace
