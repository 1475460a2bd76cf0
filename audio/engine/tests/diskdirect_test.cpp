// Direct reads of a file's PCM bytes: a WAV file whose sample data starts at
// an odd offset (a 46-byte header, 4-byte frames) is read from sector
// multiples with each block beginning at its first whole frame, without the
// stream's reader decoding anything, with and without the OVERLAPPED offset;
// the last block ends with the data, a block past it is silent, and a flush
// gives the lent file back.
#include "audio/engine/graph/diskreader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "kernel/fileio/qzfileiomgr.h"

namespace {

constexpr uint32_t kRate = 48000;
constexpr int64_t kFrames = 30000;
constexpr int64_t kDataOffset = 46;  // RIFF header, an 18-byte format chunk, the data chunk's header
constexpr int32_t kAlign = 4;
constexpr int32_t kBlockBytes = 8192;
constexpr int64_t kSector = 2048;

int16_t Sample(int64_t frame, int channel) { return int16_t((frame * 7 + channel * 5001) % 30011 - 15005); }

std::vector<uint8_t> WaveWithOddHeader() {
  std::vector<uint8_t> b;
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i))); };
  auto u16 = [&](uint16_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); };
  auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
  const uint32_t dataBytes = uint32_t(kFrames * kAlign);
  tag("RIFF"), u32(4 + 8 + 18 + 8 + dataBytes), tag("WAVE");
  tag("fmt "), u32(18), u16(1), u16(2), u32(kRate), u32(kRate * kAlign), u16(kAlign), u16(16), u16(0);
  tag("data"), u32(dataBytes);
  for (int64_t f = 0; f < kFrames; ++f) u16(uint16_t(Sample(f, 0))), u16(uint16_t(Sample(f, 1)));
  return b;
}

// The file reader's stream, counting what is asked of it.
class CountingStream final : public IQzReadAudioStream {
 public:
  explicit CountingStream(IQzReadAudioStream* inner) : inner_(inner) {}
  std::atomic<int> decodedReads{0}, lent{0}, givenBack{0};
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override { return inner_->QueryInterface(iid, out); }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }  // lives on the test's stack
  HRESULT STDMETHODCALLTYPE GetFileClass(IQzReadFileClass** c) override { return inner_->GetFileClass(c); }
  HRESULT STDMETHODCALLTYPE GetFile(IQzReadFile** f) override { return inner_->GetFile(f); }
  HRESULT STDMETHODCALLTYPE GetStreamFlags(int32_t* f) override { return inner_->GetStreamFlags(f); }
  HRESULT STDMETHODCALLTYPE GetStreamId(int32_t* a, int32_t* b, int32_t* c) override { return inner_->GetStreamId(a, b, c); }
  HRESULT STDMETHODCALLTYPE GetLength(int64_t* l) override { return inner_->GetLength(l); }
  HRESULT STDMETHODCALLTYPE GetStart(int64_t* s) override { return inner_->GetStart(s); }
  HRESULT STDMETHODCALLTYPE ReservedC(DWORD d) override { return inner_->ReservedC(d); }
  HRESULT STDMETHODCALLTYPE ReservedD() override { return inner_->ReservedD(); }
  HRESULT STDMETHODCALLTYPE GetSampleCount(int64_t* n) override { return inner_->GetSampleCount(n); }
  HRESULT STDMETHODCALLTYPE GetBlockAlign(int32_t* b) override { return inner_->GetBlockAlign(b); }
  HRESULT STDMETHODCALLTYPE GetFormat(_QZFILESTREAMFORMATINFOv2* f) override { return inner_->GetFormat(f); }
  HRESULT STDMETHODCALLTYPE GetNativeFormat(_QZFILESTREAMFORMATINFOv2* f) override { return inner_->GetNativeFormat(f); }
  HRESULT STDMETHODCALLTYPE SetFormat(_QZFILESTREAMFORMATINFOv2* f) override { return inner_->SetFormat(f); }
  HRESULT STDMETHODCALLTYPE ReadSamples(int64_t position, _qzmemorytoken buffer, int32_t frames,
                                        int32_t* read) override {
    ++decodedReads;
    return inner_->ReadSamples(position, buffer, frames, read);
  }
  HRESULT STDMETHODCALLTYPE GetDirectReadInfo(int64_t* offset, int64_t* size, HANDLE* file) override {
    const HRESULT hr = inner_->GetDirectReadInfo(offset, size, file);
    if (SUCCEEDED(hr) && *file != INVALID_HANDLE_VALUE) ++lent;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE ReleaseDirectRead(HANDLE file) override {
    ++givenBack;
    return inner_->ReleaseDirectRead(file);
  }

 private:
  IQzReadAudioStream* inner_;
  std::atomic<ULONG> refs_{1};
};

class DiskDirectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(S_OK, QzFileIOMgr_Create(0, &manager));
    wchar_t dir[MAX_PATH], name[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    GetTempFileNameW(dir, L"tvd", 0, name);
    DeleteFileW(name);
    path = std::wstring(name) + L".wav";
    const std::vector<uint8_t> bytes = WaveWithOddHeader();
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    DWORD written = 0;
    WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(h);
    ASSERT_EQ(S_OK, manager->OpenFile(path.c_str(), &file, 0));
    ASSERT_EQ(S_OK, file->OpenStream(&base, QZSTREAM_AUDIO, 0, 0, nullptr));
    ASSERT_EQ(S_OK, base->QueryInterface(IID_IQzReadAudioStream, reinterpret_cast<void**>(&audio)));
    // The file reader's own view of where the samples lie.
    int64_t offset = 0, size = 0;
    HANDLE lent = INVALID_HANDLE_VALUE;
    ASSERT_EQ(S_OK, audio->GetDirectReadInfo(&offset, &size, &lent));
    audio->ReleaseDirectRead(lent);
    ASSERT_EQ(kDataOffset, offset);
    ASSERT_EQ(kFrames * kAlign, size);
  }
  void TearDown() override {
    if (audio) audio->Release();
    if (base) base->Release();
    if (file) {
      file->Close();
      file->Release();
    }
    manager->Shutdown();
    manager->Release();
    DeleteFileW(path.c_str());
  }
  static DiskReader* MakeReader(int32_t seek) {
    DiskReaderSettings s;
    s.bufferBytes = kBlockBytes;
    s.poolMinBytes = kBlockBytes * 16;
    s.disableOverlappedIO = seek;
    DiskReader* r = nullptr;
    EXPECT_EQ(S_OK, DiskReader_Create(DISKREADER_MODE_PLAYBACK, &s, &r));
    return r;
  }
  // Every frame of the block the file's, and the frames in front of the data nothing it claims.
  static void ExpectFileFrames(const ReadBuffer* b) {
    const auto* s = reinterpret_cast<const int16_t*>(b->begin);
    for (int32_t f = 0; f < b->samples; ++f) {
      const int64_t frame = b->firstSample + f;
      if (frame < 0) continue;
      ASSERT_LT(frame, kFrames);
      ASSERT_EQ(Sample(frame, 0), s[2 * f]) << "frame " << frame;
      ASSERT_EQ(Sample(frame, 1), s[2 * f + 1]) << "frame " << frame;
    }
  }

  IQzFileIOMgrForApp* manager = nullptr;
  IQzReadFile* file = nullptr;
  IQzReadStream* base = nullptr;
  IQzReadAudioStream* audio = nullptr;
  std::wstring path;
};

TEST_F(DiskDirectTest, BlocksStartAtASectorAndBeginAtTheirFirstWholeFrameWithoutTheReaderDecoding) {
  for (int32_t seek : {0, 1}) {
    SCOPED_TRACE(seek ? "seek and read" : "read at the OVERLAPPED offset");
    DiskReader* reader = MakeReader(seek);
    CountingStream stream(audio);
    for (int64_t position : {int64_t(0), int64_t(1), int64_t(500), int64_t(2047), int64_t(17000), kFrames - 1}) {
      SCOPED_TRACE(position);
      DiskReader_Purge(reader, nullptr);
      HRESULT hr = E_FAIL;
      ReadBuffer* b = DiskReader_RequestBlock(1, reader, &stream, 0, DISKREADER_LOAD_DIRECT, position, 0,
                                              DISKREADER_WAIT_LOADED, &hr);
      ASSERT_NE(nullptr, b);
      ASSERT_EQ(S_OK, hr);
      // The file offset of the block's first byte is a sector multiple, and
      // its first whole frame lies at most one frame in.
      const int64_t firstByte = kDataOffset + b->firstSample * kAlign - (b->begin - b->data);
      EXPECT_EQ(0, firstByte % kSector);
      EXPECT_LT(b->begin - b->data, kAlign);
      EXPECT_LE(b->firstSample, position);
      EXPECT_LT(position, b->firstSample + b->samples);
      // A block reaching past the data ends with it.
      if (firstByte + kBlockBytes > kDataOffset + kFrames * kAlign) {
        EXPECT_EQ(kFrames, b->firstSample + b->samples);
      } else {
        EXPECT_EQ((kBlockBytes - (b->begin - b->data)) / kAlign, b->samples);
      }
      ExpectFileFrames(b);
      DiskReader_ReleaseBlock(b);
    }
    EXPECT_EQ(0, stream.decodedReads.load()) << "every block read straight from the file";
    EXPECT_EQ(stream.lent.load(), stream.givenBack.load()) << "every lent file given back";
    // Past the data: a silent block without a read.
    HRESULT hr = E_FAIL;
    ReadBuffer* past = DiskReader_RequestBlock(1, reader, &stream, 0, DISKREADER_LOAD_DIRECT, kFrames + 10, 0,
                                               DISKREADER_WAIT_LOADED, &hr);
    ASSERT_NE(nullptr, past);
    EXPECT_EQ(S_OK, hr);
    EXPECT_EQ(kFrames + 10, past->firstSample);
    const auto* bytes = past->begin;
    for (int32_t i = 0; i < past->validBytes; ++i) ASSERT_EQ(0, bytes[i]) << i;
    DiskReader_ReleaseBlock(past);
    EXPECT_EQ(stream.lent.load(), stream.givenBack.load());
    // Through the reader thread the stream's reader decodes the same frames.
    DiskReader_Purge(reader, nullptr);
    ReadBuffer* decoded = DiskReader_RequestBlock(1, reader, &stream, 0, DISKREADER_LOAD_THREAD, 1000, 0,
                                                  DISKREADER_WAIT_LOADED, &hr);
    ASSERT_NE(nullptr, decoded);
    EXPECT_EQ(1000, decoded->firstSample);
    ExpectFileFrames(decoded);
    EXPECT_GT(stream.decodedReads.load(), 0);
    DiskReader_ReleaseBlock(decoded);
    DiskReader_Purge(reader, nullptr);
    DiskReader_Destroy(&reader);
  }
}

TEST_F(DiskDirectTest, AFlushOfQueuedDirectLoadsGivesEveryLentFileBack) {
  DiskReader* reader = MakeReader(0);
  CountingStream stream(audio);
  DiskReader_SetBusy(reader, 1);  // the thread takes none of them
  std::vector<ReadBuffer*> queued;
  for (int64_t at = 0; at < kFrames; at += kBlockBytes / kAlign) {
    HRESULT hr = E_FAIL;
    const DiskReadRequest q = {1, reader, &stream, 0, DISKREADER_LOAD_DIRECT, at, uint32_t(at), &hr};
    ReadBuffer* b = DiskReader_GetBlock(&q);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(S_FALSE, hr) << "queued";
    queued.push_back(b);
  }
  EXPECT_EQ(int(queued.size()), stream.lent.load());
  DiskReader_Flush(reader);
  EXPECT_EQ(stream.lent.load(), stream.givenBack.load());
  for (ReadBuffer* b : queued) {
    EXPECT_EQ(QZ_E_DISKREADER_CANCELLED, b->result);
    DiskReader_ReleaseBlock(b);
  }
  DiskReader_SetBusy(reader, 0);
  DiskReader_Destroy(&reader);
}

// The file lends every direct read the same handle, made at the first lend;
// a file closed while a read holds it keeps that handle readable until the
// read gives it back, and closes it then (a closed handle has no information).
TEST_F(DiskDirectTest, DirectReadsShareOneLentHandleThatOutlivesACloseUntilGivenBack) {
  int64_t offset = 0, size = 0;
  HANDLE first = INVALID_HANDLE_VALUE, second = INVALID_HANDLE_VALUE;
  ASSERT_EQ(S_OK, audio->GetDirectReadInfo(&offset, &size, &first));
  ASSERT_EQ(S_OK, audio->GetDirectReadInfo(&offset, &size, &second));
  EXPECT_EQ(first, second) << "one handle for the file";
  EXPECT_EQ(S_OK, audio->ReleaseDirectRead(second));
  ASSERT_EQ(S_OK, file->Close());
  DWORD flags = 0;
  ASSERT_TRUE(GetHandleInformation(first, &flags)) << "still held by a read";
  int16_t frame[2] = {};
  DWORD got = 0;
  LARGE_INTEGER at;
  at.QuadPart = kDataOffset + 5 * kAlign;
  ASSERT_TRUE(SetFilePointerEx(first, at, nullptr, FILE_BEGIN));
  ASSERT_TRUE(ReadFile(first, frame, sizeof frame, &got, nullptr));
  EXPECT_EQ(Sample(5, 0), frame[0]);
  EXPECT_EQ(Sample(5, 1), frame[1]);
  EXPECT_EQ(S_OK, audio->ReleaseDirectRead(first));
  EXPECT_FALSE(GetHandleInformation(first, &flags)) << "closed with its last read";
  HANDLE closed = INVALID_HANDLE_VALUE;
  EXPECT_TRUE(FAILED(audio->GetDirectReadInfo(&offset, &size, &closed)));
  EXPECT_EQ(INVALID_HANDLE_VALUE, closed);
  // Opened again, the file lends a handle anew.
  ASSERT_EQ(S_OK, file->Open(0, 0));
  HANDLE again = INVALID_HANDLE_VALUE;
  ASSERT_EQ(S_OK, audio->GetDirectReadInfo(&offset, &size, &again));
  EXPECT_TRUE(GetHandleInformation(again, &flags));
  EXPECT_EQ(S_OK, audio->ReleaseDirectRead(again));
}

}  // namespace
