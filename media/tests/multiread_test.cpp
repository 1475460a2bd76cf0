// Multi-file streams over in-memory parts and over two WAV files made by ffmpeg.
#include <gtest/gtest.h>

#include <vector>

#include "media/readers/multiread.h"
#include "media/tests/fakereader.h"

using namespace reader_test;

namespace {

// The reference taken by QueryInterface keeps the stream alive once the base pointer is released,
// so the caller must release the result. It stays null when the stream does not offer the
// interface asked for.
template <typename T>
T* PartOf(FakeSource* source, REFIID iid) {
  IQzReadStream* s = nullptr;
  EXPECT_EQ(source->OpenStream(&s, QZSTREAM_ANY, 0, 0, nullptr), S_OK);
  T* typed = nullptr;
  s->QueryInterface(iid, reinterpret_cast<void**>(&typed));
  s->Release();
  return typed;
}

}  // namespace

TEST(MultiReadVideo, FramesRunOverThePartsEndToEnd) {
  IQzReadVideoRenderStream* multi = nullptr;
  ASSERT_EQ(MultiRead_CreateVideoStream(3, &multi), S_OK);
  for (int64_t frames : {100, 50}) {
    FakeSource* file = new FakeSource({{QZSTREAM_VIDEO, frames, 25.0, 0, 0}});
    IQzReadVideoStream* part = PartOf<IQzReadVideoStream>(file, IID_IQzReadVideoStream);
    // The test drops its own references to the part and its file right after this call, so the
    // later reads work only because the joined stream holds what it was given.
    ASSERT_EQ(MultiRead_AppendVideoPart(multi, part), S_OK);
    part->Release();
    file->Release();
  }
  int64_t frames = 0;
  ASSERT_EQ(multi->GetFrameCount(&frames), S_OK);
  EXPECT_EQ(frames, 150);  // the third slot is still empty and counts 0
  struct Case {
    int64_t frame;
    HRESULT result;
    int64_t partFrame;
  } cases[] = {{0, S_OK, 0}, {99, S_OK, 99}, {100, S_OK, 0}, {149, S_OK, 49}, {150, S_FALSE, 0}, {-1, S_FALSE, 0}};
  for (const auto& c : cases) {
    // The fake writes its own frame number into these 8 bytes. -1 is no frame number, so a read
    // that delivers nothing cannot pass for frame 0.
    int64_t value = -1;
    QzFrameRecord record{};
    int32_t written = 0;
    EXPECT_EQ(multi->ReadFrame(c.frame, nullptr, Token(&value, 8), &record, &written), c.result) << c.frame;
    if (c.result != S_OK) continue;
    EXPECT_EQ(value, c.partFrame) << c.frame;
    // The record carries the number within the join although the picture comes from the part: for
    // frame 149 the buffer holds 49 and the record 149.
    EXPECT_EQ(record.frame, c.frame);
  }
  // A frame inside the join cannot be locked and gives E_FAIL, while one past the end gives the
  // same S_FALSE as a read, so callers can tell the two apart.
  EXPECT_EQ(multi->LockFrame(10, nullptr, nullptr, nullptr, nullptr), E_FAIL);
  EXPECT_EQ(multi->LockFrame(150, nullptr, nullptr, nullptr, nullptr), S_FALSE);
  // The announced number of parts is a limit.
  FakeSource* extra = new FakeSource({{QZSTREAM_VIDEO, 5, 25.0, 0, 0}});
  IQzReadVideoStream* part = PartOf<IQzReadVideoStream>(extra, IID_IQzReadVideoStream);
  // This append takes the third slot, left empty until now. With all three in use, the next one is
  // refused.
  EXPECT_EQ(MultiRead_AppendVideoPart(multi, part), S_OK);
  EXPECT_EQ(MultiRead_AppendVideoPart(multi, part), E_UNEXPECTED);
  part->Release();
  extra->Release();
  multi->Release();
}

TEST(MultiReadAudio, AReadStopsAtTheEndOfItsPart) {
  IQzReadAudioStream* multi = nullptr;
  ASSERT_EQ(MultiRead_CreateAudioStream(2, &multi), S_OK);
  int16_t sample[2];
  // The odd start value shows that a failing read also sets the count to 0.
  int32_t read = 7;
  EXPECT_EQ(multi->ReadSamples(0, Token(sample, 4), 1, &read), E_FAIL);  // no parts
  EXPECT_EQ(read, 0);
  for (int64_t samples : {48000, 1000}) {
    FakeSource* file = new FakeSource({{QZSTREAM_AUDIO, samples, 48000, 2, 0}});
    IQzReadAudioStream* part = PartOf<IQzReadAudioStream>(file, IID_IQzReadAudioStream);
    ASSERT_EQ(MultiRead_AppendAudioPart(multi, part), S_OK);
    part->Release();
    file->Release();
  }
  int64_t total = 0;
  multi->GetSampleCount(&total);
  EXPECT_EQ(total, 49000);
  // The caller fills in the size before GetFormat. The length that comes back is the sum of the
  // parts, 48000 + 1000, not the first part's own.
  _QZFILESTREAMFORMATINFOv2 format{};
  format.size = QZFILESTREAMFORMATINFO_SIZE;
  ASSERT_EQ(multi->GetFormat(&format), S_OK);
  EXPECT_EQ(format.length, 49000);
  std::vector<int16_t> buffer(2000);
  // 47999 is the first part's last sample, so a request for 1000 delivers 1 and still returns
  // S_OK. A caller has to go by the count and read on at 48000. The 4000 bytes hold 1000 frames of
  // two 16-bit channels.
  ASSERT_EQ(multi->ReadSamples(47999, Token(buffer.data(), 4000), 1000, &read), S_OK);
  EXPECT_EQ(read, 1);
  EXPECT_EQ(buffer[0], FakeSample(47999, 0));
  ASSERT_EQ(multi->ReadSamples(48000, Token(buffer.data(), 4000), 1000, &read), S_OK);
  EXPECT_EQ(read, 1000);
  EXPECT_EQ(buffer[1], FakeSample(0, 1));
  // Past the end an audio read fails with E_FAIL, unlike the video stream's S_FALSE.
  EXPECT_EQ(multi->ReadSamples(49000, Token(buffer.data(), 4000), 10, &read), E_FAIL);
  IQzReadVideoRenderStream* wrong = nullptr;
  EXPECT_EQ(MultiRead_AppendVideoPart(wrong, nullptr), E_NOINTERFACE);
  multi->Release();
}

// Two WAV files joined: every sample of the joined stream equals the sample
// read from its own file.
TEST(MultiReadFiles, TwoWavFilesJoin) {
  wchar_t dir[MAX_PATH] = {};
  if (!GetEnvironmentVariableW(L"TAVRO_READER_FIXTURES", dir, MAX_PATH)) GTEST_SKIP() << "no fixtures";
  IQzFileIOMgrForApp* manager = nullptr;
  ASSERT_EQ(QzFileIOMgr_Create(0, &manager), S_OK);
  // MultiRead_AddFile is given only a path and no manager, so the manager has to be set for the
  // process before the first file is added.
  QzFileIOMgr_SetInstance(manager);
  const std::wstring files[] = {std::wstring(dir) + L"\\tone.wav", std::wstring(dir) + L"\\part2.wav"};
  IQzReadStream* slots[1] = {};
  // Both files go to the same single slot: the first call fills it, the second adds its file to
  // the stream already there.
  for (const auto& f : files) ASSERT_EQ(MultiRead_AddFile(slots, 1, f.c_str(), 2, 0), S_OK);
  ASSERT_NE(slots[0], nullptr);
  IQzReadAudioStream* joined = nullptr;
  ASSERT_EQ(slots[0]->QueryInterface(IID_IQzReadAudioStream, reinterpret_cast<void**>(&joined)), S_OK);
  int64_t total = 0;
  joined->GetSampleCount(&total);
  EXPECT_EQ(total, 3 * 48000 + 2 * 48000);
  // The first file is stereo and the second mono: the joined reads deliver each part's own layout.
  std::vector<int16_t> direct(2048), viaJoin(2048);
  int64_t start = 0;
  for (const auto& f : files) {
    IQzReadFile* file = nullptr;
    ASSERT_EQ(manager->OpenFile(f.c_str(), &file, 0), S_OK);
    IQzReadStream* s = nullptr;
    ASSERT_EQ(file->OpenStream(&s, QZSTREAM_AUDIO, 0, 0, nullptr), S_OK);
    IQzReadAudioStream* a = nullptr;
    s->QueryInterface(IID_IQzReadAudioStream, reinterpret_cast<void**>(&a));
    int64_t samples = 0;
    a->GetSampleCount(&samples);
    // The start, a place inside and the last 500 samples. None of these reads crosses a border
    // between parts, so the direct and the joined read must deliver equal counts.
    for (int64_t p : {int64_t(0), samples / 3, samples - 500}) {
      int32_t got = 0, gotJoined = 0;
      ASSERT_EQ(a->ReadSamples(p, Token(direct.data(), 4096), 500, &got), S_OK);
      ASSERT_EQ(joined->ReadSamples(start + p, Token(viaJoin.data(), 4096), 500, &gotJoined), S_OK);
      EXPECT_EQ(got, gotJoined);
      // Whole buffers can be compared although the mono file fills only 500 of the 2048 values:
      // both start zeroed and take the same reads in the same order, so what is left over is equal
      // too.
      EXPECT_TRUE(direct == viaJoin) << "position " << start + p;
    }
    start += samples;
    a->Release();
    s->Release();
    file->Release();
  }
  joined->Release();
  slots[0]->Release();
  EXPECT_NE(MultiRead_AddFile(slots, 1, (std::wstring(dir) + L"\\missing.wav").c_str(), 2, 0), S_OK);
  // The process must not keep pointing at the manager once it is shut down and released, so the
  // instance is cleared first.
  QzFileIOMgr_SetInstance(nullptr);
  manager->Shutdown();
  manager->Release();
}
