#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/vocabulary/refreshflags.h"
#include "kernel/vocabulary/results.h"
#include "media/medialist.h"
#include "media/mediaopen.h"
#include "media/mediastreamopen.h"
#include "media/tests/diskfiles.h"
#include "media/tests/wavfile.h"

namespace {

using test_files::MoveTimeStamp;

constexpr uint32_t kRate = 8000;

// Writes a 16-bit mono WAV file of `samples` samples.
void WriteWav(const std::wstring& path, uint32_t samples) {
  ASSERT_TRUE(test_wav::WriteBytes(path, test_wav::PcmBytes(kRate, 1, samples, 37)));
}

// A manager with the built-in readers as the program-wide instance, and a
// project list; both go again at the end.
class MediaOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FAILED(QzFileIOMgr_GetInstance(&previous_))) previous_ = nullptr;
    ASSERT_EQ(QzFileIOMgr_Create(0, &manager_), S_OK);
    QzFileIOMgr_SetInstance(manager_);
    ASSERT_EQ(project.CreateTree(&owner_), S_OK);
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    path = std::wstring(folder) + L"tavro_media_open_" + std::to_wstring(GetCurrentProcessId()) + L".wav";
  }
  void TearDown() override {
    project.DestroyTree();
    MediaList_GetGlobal()->Clear();
    QzFileIOMgr_SetInstance(previous_);
    if (previous_) previous_->Release();
    manager_->Shutdown();
    manager_->Release();
    DeleteFileW(path.c_str());
  }
  MediaList project{};
  std::wstring path;

 private:
  int owner_ = 0;
  IQzFileIOMgrForApp* manager_ = nullptr;
  IQzFileIOMgrForApp* previous_ = nullptr;
};

TEST_F(MediaOpenTest, AFileOpensOnceIsSharedAndReopensWhenItChanges) {
  WriteWav(path, kRate);  // one second
  QZMEDIA* media = nullptr;
  int added = 0;
  ASSERT_EQ(project.FindOrCreate(path.c_str(), nullptr, &media, 0, &added, 0), S_OK);
  ASSERT_NE(media, nullptr);
  EXPECT_FALSE(media->flags & QZMEDIA_F_OFFLINE);
  ASSERT_EQ(media->streamCount, 1);
  MediaStream* audio = media->FindStream(kMediaStreamAudio);
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(audio->sampleCount, kRate);
  EXPECT_EQ(audio->length, 10000000);
  EXPECT_EQ(audio->sampleRate, static_cast<int32_t>(kRate));
  EXPECT_EQ(audio->channels, 1);
  IUnknown* reader = media->reader;
  ASSERT_NE(reader, nullptr);

  // Found again by path and by id: the same record and reader, one more use.
  QZMEDIA* again = nullptr;
  ASSERT_EQ(project.FindOrCreate(path.c_str(), nullptr, &again, 0, &added, 0), S_OK);
  EXPECT_EQ(again, media);
  EXPECT_EQ(added, 0);
  EXPECT_EQ(project.AddUse(media, FALSE), 2);
  QZMEDIA* byId = nullptr;
  EXPECT_EQ(project.FindById(media->id, &byId), S_OK);
  EXPECT_EQ(byId, media);
  EXPECT_EQ(Media_Reopen(media, FALSE), S_OK);  // unchanged: nothing reopens
  EXPECT_EQ(media->reader, reader);

  IQzReadAudioStream* stream = nullptr;
  EXPECT_EQ(MediaStream_GetAudioStream(audio, &stream), S_OK);
  ASSERT_NE(stream, nullptr);
  stream->Release();
  IQzReadVideoStream* video = nullptr;
  EXPECT_EQ(MediaStream_GetVideoStream(audio, &video), QZ_E_WRONGSTREAMTYPE);
  EXPECT_EQ(video, nullptr);

  // The file changes on disk: two seconds, a later time stamp.
  WriteWav(path, 2 * kRate);
  MoveTimeStamp(path, 10);
  EXPECT_EQ(Media_Reopen(media, FALSE), S_OK);
  audio = media->FindStream(kMediaStreamAudio);
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(audio->sampleCount, 2 * kRate);
  EXPECT_EQ(audio->length, 20000000);
  EXPECT_TRUE(media->flags & QZMEDIA_F_CHANGED);

  // Gone from disk: offline, with its result and message.
  Media_ReleaseReaders(media, FALSE);
  DeleteFileW(path.c_str());
  EXPECT_EQ(Media_Reopen(media, FALSE), QZ_E_MEDIANOTFOUND);
  EXPECT_TRUE(media->flags & QZMEDIA_F_OFFLINE);
  EXPECT_EQ(media->lastResult, QZ_E_MEDIANOTFOUND);
  ASSERT_NE(media->lastMessage, nullptr);

  // Back on disk: the offline record in use reopens.
  WriteWav(path, kRate);
  EXPECT_EQ(project.ReopenOffline(), S_OK);
  EXPECT_FALSE(media->flags & QZMEDIA_F_OFFLINE);
  EXPECT_EQ(media->FindStream(kMediaStreamAudio)->sampleCount, kRate);
}

// A record left offline opens again on its next use once its file is back:
// marked changed, with the media pool's refresh raised (the idle refresh fits
// the events to the file's streams then). Clearing the marks counts the change.
TEST_F(MediaOpenTest, AnOfflineRecordUsedAgainOpensMarkedChangedAndRaisesTheRefresh) {
  QZMEDIA* media = nullptr;
  int added = 0;
  ASSERT_EQ(project.FindOrCreate(path.c_str(), nullptr, &media, MEDIALIST_KEEPFAILED, &added, 0), S_OK);
  ASSERT_TRUE(media->flags & QZMEDIA_F_OFFLINE);
  project.ClearChangedFlags();
  EXPECT_FALSE(media->flags & (QZMEDIA_F_CHANGED | QZMEDIA_F_REFRESH));
  EXPECT_EQ(media->pictureChanges, 0u);
  InterlockedAnd(&RefreshFlags[kMediaPoolRefreshMask], ~static_cast<LONG>(kMediaPoolRefreshBit));

  WriteWav(path, kRate);
  QZMEDIA* again = nullptr;
  ASSERT_EQ(project.FindOrCreate(path.c_str(), nullptr, &again, 0, &added, 0), S_OK);
  EXPECT_EQ(again, media);
  EXPECT_FALSE(media->flags & QZMEDIA_F_OFFLINE);
  EXPECT_TRUE(media->flags & QZMEDIA_F_CHANGED);
  EXPECT_TRUE(RefreshFlags[kMediaPoolRefreshMask] & kMediaPoolRefreshBit);
  project.ClearChangedFlags();
  EXPECT_FALSE(media->flags & (QZMEDIA_F_CHANGED | QZMEDIA_F_REFRESH));
  EXPECT_EQ(media->pictureChanges, 1u);
  project.ClearChangedFlags();  // nothing changed since: not counted again
  EXPECT_EQ(media->pictureChanges, 1u);
  InterlockedAnd(&RefreshFlags[kMediaPoolRefreshMask], ~static_cast<LONG>(kMediaPoolRefreshBit));
}

TEST_F(MediaOpenTest, AFileNoReaderReadsStaysOfflineWhenKept) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, "not a media file at all", 23, &written, nullptr);
  CloseHandle(file);
  QZMEDIA* media = nullptr;
  int added = 0;
  EXPECT_EQ(project.FindOrCreate(path.c_str(), nullptr, &media, 0, &added, 0), QZ_E_MEDIAOPEN);
  EXPECT_EQ(media, nullptr);
  EXPECT_EQ(project.GetCount(), 0);
  ASSERT_EQ(project.FindOrCreate(path.c_str(), nullptr, &media, MEDIALIST_KEEPFAILED, &added, 0), S_OK);
  EXPECT_TRUE(media->flags & QZMEDIA_F_OFFLINE);
  EXPECT_EQ(media->lastResult, QZ_E_MEDIAOPEN);
  EXPECT_EQ(media->GetAudioTimeTolerance(), 1134);  // no audio stream
}

// A still the system imaging codecs read, whatever its extension: the record
// gets one video stream of the picture's size with no frame rate.
TEST_F(MediaOpenTest, AStillOpensThroughTheManagersImagingPlugin) {
  constexpr int kWidth = 8, kHeight = 4;
  constexpr uint32_t kRow = kWidth * 3;  // 24-bit rows, already a multiple of 4 bytes
  std::vector<uint8_t> bmp(54 + kRow * kHeight, 0x7F);
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&bmp[at], &v, 4); };
  auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&bmp[at], &v, 2); };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(2, static_cast<uint32_t>(bmp.size()));
  put32(6, 0);
  put32(10, 54);
  put32(14, 40);
  put32(18, kWidth);
  put32(22, kHeight);
  put16(26, 1);
  put16(28, 24);
  put32(30, 0);
  put32(34, kRow * kHeight);
  put32(38, 2835);
  put32(42, 2835);
  put32(46, 0);
  put32(50, 0);
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);  // named .wav
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, bmp.data(), static_cast<DWORD>(bmp.size()), &written, nullptr);
  CloseHandle(file);

  QZMEDIA* media = nullptr;
  int added = 0;
  ASSERT_EQ(project.FindOrCreate(path.c_str(), nullptr, &media, 0, &added, 0), S_OK);
  EXPECT_TRUE(media->readerClassId == CLSID_QzWicFileClass);
  ASSERT_EQ(media->streamCount, 1);
  MediaStream* video = media->FindStream(kMediaStreamVideo);
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(video->width, kWidth);
  EXPECT_EQ(video->height, kHeight);
  EXPECT_EQ(video->frameCount, 1);
  EXPECT_EQ(video->frameRate, 0.0);
  IQzReadVideoStream* stream = nullptr;
  ASSERT_EQ(MediaStream_GetVideoStream(video, &stream), S_OK);
  std::vector<uint8_t> pixels(kWidth * 4 * kHeight);
  _qzmemorytoken token;
  QzMemoryToken_Init(&token, pixels.data(), static_cast<uint32_t>(pixels.size()));
  EXPECT_EQ(stream->ReadFrame(0, nullptr, token, nullptr, nullptr), S_OK);
  // The still's 0x7F in the engine's studio RGB: 16 + 127 * 219 / 255.
  EXPECT_EQ(pixels[0], 125);
  EXPECT_EQ(pixels[3], 0xFF);  // opaque
  stream->Release();
  Media_ReleaseReaders(media, FALSE);
}

// Whether a file may be written is found without taking its data: a file
// another program reads sharing it for reading only is still writable, and
// while the record is open that program can open the file again; a file
// marked read-only is not writable.
TEST_F(MediaOpenTest, TheWritableCheckNeitherRefusesNorIsRefusedByAReaderThatSharesReadingOnly) {
  struct Case {
    const wchar_t* suffix;
    bool readOnly;
    bool heldByReader;
    int32_t writable;
  };
  const Case cases[] = {
      {L"_plain.wav", false, false, 1},
      {L"_held.wav", false, true, 1},
      {L"_readonly.wav", true, false, 0},
      {L"_readonly_held.wav", true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "file " << testing::PrintToString(std::wstring(c.suffix)));
    const std::wstring file = path + c.suffix;
    WriteWav(file, kRate / 10);
    if (c.readOnly) ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
    HANDLE reader = c.heldByReader ? CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                 OPEN_EXISTING, 0, nullptr)
                                   : INVALID_HANDLE_VALUE;
    if (c.heldByReader) ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    QZMEDIA* media = nullptr;
    int added = 0;
    ASSERT_EQ(project.FindOrCreate(file.c_str(), nullptr, &media, 0, &added, 0), S_OK);
    EXPECT_FALSE(media->flags & QZMEDIA_F_OFFLINE);
    EXPECT_EQ(media->writable, c.writable);
    HANDLE again = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(again, INVALID_HANDLE_VALUE) << "the open record holds the file for writing";
    if (again != INVALID_HANDLE_VALUE) CloseHandle(again);
    if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
    Media_ReleaseReaders(media, FALSE);
    project.Release(media, TRUE, nullptr, FALSE);
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(file.c_str());
  }
}

}  // namespace
