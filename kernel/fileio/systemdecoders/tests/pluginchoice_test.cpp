// The file-I/O manager with its built-in plug-ins: which plug-in takes each
// fixture file (by content, whatever its extension), and that the system
// decoders' plug-ins deliver through the reader interfaces what ffmpeg
// decodes from the same files.
#include <windows.h>
#include <mmsystem.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/fileio/systemdecoders/tests/decoderfixtures.h"
#include "kernel/vocabulary/results.h"

namespace {

using decodertest::Fixture;

std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

class PluginChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_DECODER_FIXTURES();
    ASSERT_EQ(S_OK, QzFileIOMgr_Create(0, &manager_));
  }
  void TearDown() override {
    if (manager_) {
      manager_->Shutdown();
      manager_->Release();
    }
  }
  IQzFileIOMgrForApp* manager_ = nullptr;
};

TEST_F(PluginChoice, EachFileGoesToThePluginThatReadsItsContent) {
  struct Row {
    const wchar_t* file;
    const GUID* classId;  // null: no plug-in reads it
    int32_t mask;
  } const rows[] = {
      // Our own readers keep their formats.
      {L"tone.wav", &CLSID_QzWaveFileClass, QZSTREAMMASK_AUDIO},
      {L"tone.aif", &CLSID_QzAiffFileClass, QZSTREAMMASK_AUDIO},
      {L"rgb.avi", &CLSID_QzAviFileClass, QZSTREAMMASK_VIDEO},
      {L"clip.dv", &CLSID_QzDVFileClass, QZSTREAMMASK_VIDEO},
      // An AVI our reader cannot decode falls to the system decoders.
      {L"mjpeg.avi", &CLSID_QzMfFileClass, QZSTREAMMASK_VIDEO},
      {L"h264_aac.mp4", &CLSID_QzMfFileClass, QZSTREAMMASK_AUDIO | QZSTREAMMASK_VIDEO},
      {L"h264_aac.mkv", &CLSID_QzMfFileClass, QZSTREAMMASK_AUDIO | QZSTREAMMASK_VIDEO},
      {L"vp8_vorbis.webm", &CLSID_QzMfFileClass, QZSTREAMMASK_AUDIO | QZSTREAMMASK_VIDEO},
      {L"tone.mp3", &CLSID_QzMfFileClass, QZSTREAMMASK_AUDIO},
      {L"tone.aac", &CLSID_QzMfFileClass, QZSTREAMMASK_AUDIO},
      {L"still.png", &CLSID_QzWicFileClass, QZSTREAMMASK_VIDEO},
      {L"still.jpg", &CLSID_QzWicFileClass, QZSTREAMMASK_VIDEO},
      {L"still.bmp", &CLSID_QzWicFileClass, QZSTREAMMASK_VIDEO},
      {L"still.gif", &CLSID_QzWicFileClass, QZSTREAMMASK_VIDEO},
      {L"still.tiff", &CLSID_QzWicFileClass, QZSTREAMMASK_VIDEO},
      // The content decides, not the extension.
      {L"mp4_named.wav", &CLSID_QzMfFileClass, QZSTREAMMASK_AUDIO | QZSTREAMMASK_VIDEO},
      {L"wav_named.mp3", &CLSID_QzWaveFileClass, QZSTREAMMASK_AUDIO},
      {L"png_named.jpg", &CLSID_QzWicFileClass, QZSTREAMMASK_VIDEO},
      {L"mp3_named.png", &CLSID_QzMfFileClass, QZSTREAMMASK_AUDIO},
      {L"dv_named.mp4", &CLSID_QzDVFileClass, QZSTREAMMASK_VIDEO},
      // Nothing any plug-in reads.
      {L"text.mp4", nullptr, 0},
      {L"empty.mp4", nullptr, 0},
  };
  for (const Row& row : rows) {
    const std::wstring path = Fixture(row.file);
    const std::string name = Narrow(row.file);
    GUID chosen{};
    IQzReadFile* reader = nullptr;
    const HRESULT hr = manager_->OpenFileWithClass(path.c_str(), &reader, &chosen, 0);
    if (!row.classId) {
      EXPECT_EQ(QZ_E_NOREADER, hr) << name;
      EXPECT_EQ(nullptr, reader) << name;
      continue;
    }
    ASSERT_EQ(S_OK, hr) << name;
    ASSERT_NE(nullptr, reader) << name;
    EXPECT_TRUE(chosen == *row.classId) << name;
    int32_t mask = 0;
    EXPECT_EQ(S_OK, reader->GetStreamTypeMask(&mask)) << name;
    EXPECT_EQ(row.mask, mask) << name;
    wchar_t text[64] = L"";
    EXPECT_EQ(S_OK, reader->GetFileText(text, 64, QZTEXT_FORMAT_NAME)) << name;
    EXPECT_NE(0, text[0]) << name;
    reader->Release();
    // The manager names the same class without opening the file.
    IQzReadFileClass* found = nullptr;
    ASSERT_EQ(S_OK, manager_->FindFileClass(path.c_str(), &found)) << name;
    GUID id{};
    found->GetClassId(&id);
    EXPECT_TRUE(id == *row.classId) << name;
    found->Release();
  }
}

// The reader a path opens to, and its stream of a type, through the interfaces.
struct Opened {
  IQzReadFile* file = nullptr;
  IQzReadStream* stream = nullptr;
  ~Opened() {
    if (stream) stream->Release();
    if (file) file->Release();
  }
};

TEST_F(PluginChoice, CompressedVideoFramesAreFfmpegsFramesBottomUp) {
  constexpr int kWidth = 320, kHeight = 240;
  constexpr size_t kFrameBytes = size_t(kWidth) * kHeight * 4;
  constexpr double kMinPsnr = 40.0;
  const std::vector<uint8_t> ref = decodertest::ReadAll(Fixture(L"h264_aac.mp4.bgra"));
  ASSERT_GE(ref.size(), 100 * kFrameBytes);
  Opened o;
  ASSERT_EQ(S_OK, manager_->OpenFile(Fixture(L"h264_aac.mp4").c_str(), &o.file, 0));
  ASSERT_EQ(S_OK, o.file->OpenStream(&o.stream, QZSTREAM_VIDEO, 0, 0, nullptr));
  IQzReadVideoStream* video = nullptr;
  ASSERT_EQ(S_OK, o.stream->QueryInterface(IID_IQzReadVideoStream, reinterpret_cast<void**>(&video)));
  int64_t frames = 0;
  double rate = 0;
  EXPECT_EQ(S_OK, video->GetFrameCount(&frames));
  EXPECT_EQ(100, frames);
  EXPECT_EQ(S_OK, video->GetFrameRate(&rate));
  EXPECT_DOUBLE_EQ(25.0, rate);
  int64_t length = 0;
  EXPECT_EQ(S_OK, o.stream->GetLength(&length));
  EXPECT_EQ(40000000, length);

  std::vector<uint8_t> bottomUp(kFrameBytes), topDown(kFrameBytes);
  _qzmemorytoken token;
  QzMemoryToken_Init(&token, bottomUp.data(), static_cast<uint32_t>(bottomUp.size()));
  for (int64_t frame : {0, 37, 99, 12}) {
    QzFrameRecord record{};
    int32_t written = 0;
    ASSERT_EQ(S_OK, video->ReadFrame(frame, nullptr, token, &record, &written)) << frame;
    EXPECT_EQ(static_cast<int32_t>(kFrameBytes), written);
    EXPECT_EQ(frame, record.frame);
    EXPECT_EQ(32, record.header.biBitCount);
    EXPECT_EQ(uint32_t(kWidth * 4), record.stride);
    for (int y = 0; y < kHeight; ++y)
      std::memcpy(&topDown[size_t(y) * kWidth * 4], &bottomUp[size_t(kHeight - 1 - y) * kWidth * 4], kWidth * 4);
    EXPECT_GE(decodertest::PsnrStudioBgr(topDown.data(), ref.data() + frame * kFrameBytes, size_t(kWidth) * kHeight),
              kMinPsnr)
        << "frame " << frame;
  }
  // 24-bit rows on request; past the end nothing is written.
  QzFrameRequest rgb24{};
  rgb24.flags = QZFRAMEREQUEST_USE_FORMAT;
  rgb24.compression = BI_RGB;
  rgb24.bitCount = 24;
  int32_t bytes = 0;
  EXPECT_EQ(S_OK, video->GetFrameBufferSize(0, &rgb24, &bytes));
  EXPECT_EQ(kWidth * 3 * kHeight, bytes);
  QzFrameRequest coded = rgb24;
  coded.compression = mmioFOURCC('H', '2', '6', '4');
  EXPECT_EQ(E_INVALIDARG, video->GetFrameBufferSize(0, &coded, &bytes));
  int32_t written = -1;
  EXPECT_EQ(S_FALSE, video->ReadFrame(100, nullptr, token, nullptr, &written));
  EXPECT_EQ(0, written);
  video->Release();
}

TEST_F(PluginChoice, CompressedAudioIsNegotiatedToPcmAndMatchesFfmpeg) {
  constexpr int kChannels = 2;
  constexpr int64_t kAt = 24000, kFrames = 2000;
  constexpr double kPcmBound = 2.0 / 32768.0;  // the decoders agree within the 16-bit rounding
  const std::vector<uint8_t> raw = decodertest::ReadAll(Fixture(L"vp8_vorbis.webm.f32"));
  ASSERT_GE(raw.size(), size_t(kAt + kFrames) * kChannels * sizeof(float));
  std::vector<float> ref(raw.size() / sizeof(float));
  std::memcpy(ref.data(), raw.data(), ref.size() * sizeof(float));

  Opened o;
  ASSERT_EQ(S_OK, manager_->OpenFile(Fixture(L"vp8_vorbis.webm").c_str(), &o.file, 0));
  int32_t index = -1;
  ASSERT_EQ(S_OK, o.file->GetStreamIndex(0, QZSTREAM_AUDIO, &index));
  // The stream's own format is the coding's: no sample type of ours.
  _QZFILESTREAMFORMATINFOv2 native{};
  native.size = QZFILESTREAMFORMATINFO_SIZE;
  ASSERT_EQ(S_OK, o.file->GetStreamFormat(&native, index, 1));
  EXPECT_EQ(QZSAMPLE_NONE, native.format.wave.sampleType);
  EXPECT_EQ(48000u, native.format.wave.sampleRate);
  EXPECT_EQ(kChannels, native.format.wave.channels);
  // As the media record asks: 16-bit PCM at the same rate and channels.
  _QZFILESTREAMFORMATINFOv2 request = native;
  request.format.wave.Init(QZSAMPLE_PCM16, 48000, kChannels);
  EXPECT_EQ(S_OK, o.file->NegotiateStreamFormat(index, 0, &request));
  _QZFILESTREAMFORMATINFOv2 other = request;
  other.format.wave.Init(QZSAMPLE_PCM24, 44100, kChannels);
  EXPECT_EQ(S_FALSE, o.file->NegotiateStreamFormat(index, 0, &other));
  EXPECT_EQ(QZSAMPLE_FLOAT32, other.format.wave.sampleType);
  EXPECT_EQ(48000u, other.format.wave.sampleRate);
  IQzReadStream* refused = nullptr;
  _QZFILESTREAMFORMATINFOv2 wrong = request;
  wrong.format.wave.Init(QZSAMPLE_PCM16, 44100, kChannels);
  EXPECT_EQ(QZ_E_NOCODEC, o.file->OpenStream(&refused, QZSTREAM_ANY, index, 0, &wrong));
  EXPECT_EQ(nullptr, refused);

  ASSERT_EQ(S_OK, o.file->OpenStream(&o.stream, QZSTREAM_ANY, index, 0, &request));
  IQzReadAudioStream* audio = nullptr;
  ASSERT_EQ(S_OK, o.stream->QueryInterface(IID_IQzReadAudioStream, reinterpret_cast<void**>(&audio)));
  int32_t align = 0;
  EXPECT_EQ(S_OK, audio->GetBlockAlign(&align));
  EXPECT_EQ(2 * kChannels, align);
  std::vector<int16_t> pcm(size_t(kFrames) * kChannels);
  _qzmemorytoken token;
  QzMemoryToken_Init(&token, pcm.data(), static_cast<uint32_t>(pcm.size() * sizeof(int16_t)));
  int32_t read = 0;
  ASSERT_EQ(S_OK, audio->ReadSamples(kAt, token, static_cast<int32_t>(kFrames), &read));
  EXPECT_EQ(kFrames, read);
  for (size_t i = 0; i < pcm.size(); ++i) {
    ASSERT_NEAR(ref[size_t(kAt) * kChannels + i], pcm[i] / 32768.0, kPcmBound) << "sample value " << i;
  }
  // A read from the end on gives nothing.
  int64_t samples = 0;
  EXPECT_EQ(S_OK, audio->GetSampleCount(&samples));
  EXPECT_EQ(S_FALSE, audio->ReadSamples(samples, token, 10, &read));
  EXPECT_EQ(0, read);
  EXPECT_EQ(S_OK, audio->ReleaseDirectRead(INVALID_HANDLE_VALUE));
  audio->Release();
}

TEST_F(PluginChoice, AStillAnswersEveryFrameWithItsPicture) {
  constexpr int kWidth = 96, kHeight = 60;
  // ffmpeg's decode made studio RGB, as the engine's pictures are.
  std::vector<uint8_t> ref = decodertest::ReadAll(Fixture(L"still.png.bgra"));
  ASSERT_EQ(size_t(kWidth) * kHeight * 4, ref.size());
  QzLevels_FullToStudio(ref.data(), 0, kWidth * kHeight, 1, 4);
  Opened o;
  ASSERT_EQ(S_OK, manager_->OpenFile(Fixture(L"png_named.jpg").c_str(), &o.file, 0));
  ASSERT_EQ(S_OK, o.file->OpenStream(&o.stream, QZSTREAM_ANY, 0, 0, nullptr));
  IQzReadVideoStream* video = nullptr;
  ASSERT_EQ(S_OK, o.stream->QueryInterface(IID_IQzReadVideoStream, reinterpret_cast<void**>(&video)));
  int64_t frames = 0;
  EXPECT_EQ(S_OK, video->GetFrameCount(&frames));
  EXPECT_EQ(1, frames);
  double rate = -1;
  EXPECT_EQ(S_OK, video->GetFrameRate(&rate));
  EXPECT_EQ(0.0, rate);
  std::vector<uint8_t> out(ref.size());
  _qzmemorytoken token;
  QzMemoryToken_Init(&token, out.data(), static_cast<uint32_t>(out.size()));
  for (int64_t frame : {0, 1, 5000}) {
    ASSERT_EQ(S_OK, video->ReadFrame(frame, nullptr, token, nullptr, nullptr)) << frame;
    for (int y = 0; y < kHeight; ++y)
      ASSERT_EQ(0, std::memcmp(&out[size_t(kHeight - 1 - y) * kWidth * 4], &ref[size_t(y) * kWidth * 4], kWidth * 4))
          << "frame " << frame << " row " << y;
  }
  // A buffer too small is refused, not overrun.
  _qzmemorytoken small;
  QzMemoryToken_Init(&small, out.data(), 100);
  EXPECT_EQ(E_INVALIDARG, video->ReadFrame(0, nullptr, small, nullptr, nullptr));
  video->Release();
  // The stream holds its file; closed, the stream answers so.
  EXPECT_EQ(S_OK, o.file->Close());
  EXPECT_EQ(E_UNEXPECTED, o.stream->GetLength(&frames));
}

// A still's format tells its alpha: an image with an alpha channel of its own
// (a PNG cut-out) straight, one without it unknown, so the picture of the
// first is composited by its alpha and of the second as opaque.
TEST_F(PluginChoice, AStillsFormatTellsWhetherItCarriesStraightAlpha) {
  struct Case {
    const wchar_t* file;
    int32_t alphaType;
  };
  constexpr int32_t kUnknownAlpha = -1, kStraightAlpha = 1;
  for (const Case& c : {Case{L"still_alpha.png", kStraightAlpha}, Case{L"still.png", kUnknownAlpha},
                        Case{L"still.jpg", kUnknownAlpha}}) {
    Opened o;
    ASSERT_EQ(S_OK, manager_->OpenFile(Fixture(c.file).c_str(), &o.file, 0)) << Narrow(c.file);
    _QZFILESTREAMFORMATINFOv2 format{};
    format.size = QZFILESTREAMFORMATINFO_SIZE;
    ASSERT_EQ(S_OK, o.file->GetStreamFormat(&format, 0, 1)) << Narrow(c.file);
    EXPECT_EQ(format.extension.video.reserved1, c.alphaType) << Narrow(c.file);
  }
}

// A frame asked for at a half, a quarter and an eighth of its size comes
// reduced: (width >> shift) x (height >> shift), its scale in the record,
// each pixel the average of the area it covers, as ffmpeg's area scaling
// makes it (an H.264 picture converted straight at the size; a still
// averaged down from its decoded picture). Full size is asked by a scale of
// 1 or of 0 (a request that names none).
TEST_F(PluginChoice, AReducedScaleDeliversThePictureAveragedDown) {
  struct Case {
    const wchar_t* file;
    int width, height;
    double minPsnr;
  };
  // The box of luma and chroma against ffmpeg's area average (its chroma at
  // full resolution), which weighs the samples the same way: 57 dB for the
  // H.264 picture, 53 for the still (its studio levels made computer RGB
  // again) at every reduction.
  constexpr double kMinReducedPsnr = 50.0;
  const Case cases[] = {{L"h264_hd.mp4", 1920, 1080, kMinReducedPsnr}, {L"still_320.png", 320, 240, kMinReducedPsnr}};
  for (const Case& c : cases) {
    Opened o;
    ASSERT_EQ(S_OK, manager_->OpenFile(Fixture(c.file).c_str(), &o.file, 0)) << Narrow(c.file);
    ASSERT_EQ(S_OK, o.file->OpenStream(&o.stream, QZSTREAM_VIDEO, 0, 0, nullptr));
    IQzReadVideoStream* video = nullptr;
    ASSERT_EQ(S_OK, o.stream->QueryInterface(IID_IQzReadVideoStream, reinterpret_cast<void**>(&video)));
    for (double scale : {0.0, 1.0}) {
      QzFrameRequest request{};
      request.scale = scale;
      QzFrameRecord record{};
      ASSERT_EQ(S_OK, video->GetFrameInfo(0, &request, &record));
      EXPECT_EQ(c.width, record.header.biWidth) << Narrow(c.file) << " at scale " << scale;
      EXPECT_EQ(1.0, record.scale);
    }
    for (int shift = 1; shift <= 3; ++shift) {
      const int w = c.width >> shift, h = c.height >> shift;
      QzFrameRequest request{};
      request.scale = std::ldexp(1.0, -shift);
      int32_t bytes = 0;
      ASSERT_EQ(S_OK, video->GetFrameBufferSize(0, &request, &bytes));
      ASSERT_EQ(w * 4 * h, bytes) << Narrow(c.file) << " shift " << shift;
      std::vector<uint8_t> bottomUp(static_cast<size_t>(bytes)), topDown(static_cast<size_t>(bytes));
      _qzmemorytoken token;
      QzMemoryToken_Init(&token, bottomUp.data(), static_cast<uint32_t>(bottomUp.size()));
      QzFrameRecord record{};
      int32_t written = 0;
      ASSERT_EQ(S_OK, video->ReadFrame(0, &request, token, &record, &written));
      EXPECT_EQ(bytes, written);
      EXPECT_EQ(w, record.header.biWidth);
      EXPECT_EQ(h, std::abs(record.header.biHeight));
      EXPECT_EQ(std::ldexp(1.0, -shift), record.scale);
      for (int y = 0; y < h; ++y)
        std::memcpy(&topDown[size_t(y) * w * 4], &bottomUp[size_t(h - 1 - y) * w * 4], size_t(w) * 4);
      const std::wstring refName = std::wstring(c.file) + L".area" + std::to_wstring(1 << shift) + L".bgra";
      const std::vector<uint8_t> ref = decodertest::ReadAll(Fixture(refName));
      ASSERT_EQ(size_t(bytes), ref.size()) << Narrow(refName);
      const double psnr = decodertest::PsnrStudioBgr(topDown.data(), ref.data(), size_t(w) * h);
      std::printf("%s at 1/%d: %.2f dB against ffmpeg's area scaling\n", Narrow(c.file).c_str(), 1 << shift, psnr);
      EXPECT_GE(psnr, c.minPsnr) << Narrow(c.file) << " at 1/" << (1 << shift);
    }
    video->Release();
  }
}

}  // namespace
