// Renders a project of real media (DV, H.264, a still, a WAV) to every
// writer and leaves each file beside what it must hold: the peer check
// (check_render_files.sh) reads them with ffprobe and ffmpeg, compares the
// audio sample for sample with the mixdown and the pictures with the video
// engine's frames. In process: the metadata read back through our readers,
// a cancelled or failed render that leaves the target as it was, and the
// formats without an encoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <omp.h>

#include "disc/mpeg/dvdmultiplexer.h"
#include "kernel/fileio/dvdmuxservice.h"
#include "kernel/fileio/mpeg2codecservice.h"
#include "kernel/fileio/qzprojectlinkriff.h"
#include "kernel/fileio/qzsummary.h"
#include "model/core/project.h"
#include "kernel/fileio/writers/imagesequencewriter.h"
#include "kernel/fileio/writers/audiowriters.h"
#include "kernel/fileio/writers/renderformat.h"
#include "kernel/fileio/writers/writerbase.h"
#include "model/core/commandmarker.h"
#include "model/core/markers.h"
#include "mpeg2/filecodecservice.h"
#include "kernel/vocabulary/results.h"
#include "render/rendercore.h"
#include "render/renderstream.h"
#include "render/tests/renderfixture.h"

namespace {

using rendertest::InFolder;
using rendertest::kHeight;
using rendertest::kSampleRate;
using rendertest::kWidth;

struct WriterCase {
  const wchar_t* file;      // in the media folder
  const wchar_t* templateName;
  bool resize;              // the template's frame becomes the project's
  const char* format;       // ffprobe's container name
  const char* vcodec;       // "" without video
  const char* sar;
  const char* field;
  // "exact" or the worst frame's PSNR bound. JPEG's is 36 dB: Wine's WIC JPEG
  // encoder ignores the template's quality (fixed at 75, 4:2:0); see NOT-DONE.md.
  const char* vcheck;
  const char* acodec;       // "" without audio
  QzSampleType sampleType;
  int32_t fieldWord = 0;    // the project and the render in this field order; 0 the template's
};

const WriterCase kCases[] = {
    {L"out_wav16.wav", L"48,000 Hz, 16 Bit, Stereo, PCM", false, "wav", "", "", "", "", "pcm_s16le", QZSAMPLE_PCM16},
    {L"out_wav24.wav", L"48,000 Hz, 24 Bit, Stereo, PCM", false, "wav", "", "", "", "", "pcm_s24le", QZSAMPLE_PCM24},
    {L"out_wav32.wav", L"48,000 Hz, 32 Bit, Stereo, PCM", false, "wav", "", "", "", "", "pcm_s32le", QZSAMPLE_PCM32},
    {L"out_wavf.wav", L"48,000 Hz, 32 Bit Float, Stereo", false, "wav", "", "", "", "", "pcm_f32le", QZSAMPLE_FLOAT32},
    {L"out_w64_16.w64", L"Wave64 48,000 Hz, 16 Bit, Stereo", false, "w64", "", "", "", "", "pcm_s16le", QZSAMPLE_PCM16},
    {L"out_w64_24.w64", L"Wave64 48,000 Hz, 24 Bit, Stereo", false, "w64", "", "", "", "", "pcm_s24le", QZSAMPLE_PCM24},
    {L"out_w64_32.w64", L"Wave64 48,000 Hz, 32 Bit, Stereo", false, "w64", "", "", "", "", "pcm_s32le", QZSAMPLE_PCM32},
    {L"out_w64_f.w64", L"Wave64 48,000 Hz, 32 Bit Float, Stereo", false, "w64", "", "", "", "", "pcm_f32le",
     QZSAMPLE_FLOAT32},
    {L"out_aiff16.aif", L"48,000 Hz, 16 Bit, Stereo", false, "aiff", "", "", "", "", "pcm_s16be", QZSAMPLE_PCM16},
    {L"out_aiff24.aif", L"48,000 Hz, 24 Bit, Stereo", false, "aiff", "", "", "", "", "pcm_s24be", QZSAMPLE_PCM24},
    {L"out_aiff32.aif", L"48,000 Hz, 32 Bit, Stereo", false, "aiff", "", "", "", "", "pcm_s32be", QZSAMPLE_PCM32},
    {L"out_aifc.aifc", L"48,000 Hz, 32 Bit Float, Stereo (AIFC)", false, "aiff", "", "", "", "", "pcm_f32be",
     QZSAMPLE_FLOAT32},
    {L"out_dv.avi", L"PAL DV", false, "avi", "dvvideo", "16:15", "lower", "40", "pcm_s16le", QZSAMPLE_PCM16},
    // A template changed to upper field first: the frames say so.
    {L"out_dv_upper.avi", L"PAL DV", false, "avi", "dvvideo", "16:15", "upper", "40", "pcm_s16le", QZSAMPLE_PCM16,
     QZFIELDWORD_UPPER_FIRST},
    // JPEG holds the picture at computer levels: 16% more contrast for the same
    // quantizer than the engine's studio RGB had (measured worst frame 35.8 dB).
    {L"out_mjpeg.avi", L"PAL Motion JPEG", false, "avi", "mjpeg", "16:15", "", "35", "pcm_s16le", QZSAMPLE_PCM16},
    {L"out_raw.avi", L"PAL Uncompressed", false, "avi", "rawvideo", "16:15", "", "exact", "pcm_s16le", QZSAMPLE_PCM16},
    {L"out_png.png", L"PNG Sequence 1080-25p", true, "image2", "png", "", "", "exact", "", QZSAMPLE_NONE},
    {L"out_jpeg.jpg", L"JPEG Sequence 1080-25p", true, "image2", "mjpeg", "", "", "35", "", QZSAMPLE_NONE},
};

std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

bool WriteBytes(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  FILE* f = _wfopen(path.c_str(), L"wb");
  if (!f) return false;
  const bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  fclose(f);
  return ok;
}

std::wstring Stem(const std::wstring& file) { return file.substr(0, file.find_last_of(L'.')); }

class RenderFiles : public rendertest::RenderProject {
 protected:
  void SetProjectFieldWord(int32_t fieldWord) {
    QZVIDEOCONTEXT* vc = Project_LockVideoContext(project_, 0, QZVCLOCK_CHANGE);
    ASSERT_NE(vc, nullptr);
    QZVIDEOCONTEXTSETTINGS s = vc->settings;
    s.format.fieldWord = fieldWord;
    Project_RecomputeVideoContext(project_, &s, 0);
    Project_UnlockVideoContext(project_, vc, QZVCLOCK_CHANGE, TRUE);
  }
  HRESULT Render(const std::wstring& path, const wchar_t* templateName, bool resize, int32_t fieldWord,
                 RenderTarget* target) {
    RenderTarget_Init(target);
    HRESULT hr = RenderTarget_ForPath(target, project_, path.c_str(), templateName);
    if (FAILED(hr)) return hr;
    if (fieldWord) target->format->videoExtension.fieldWord = fieldWord;
    if (resize) {
      target->format->width = kWidth;
      target->format->height = kHeight;
      target->format->videoExtension.pixelAspect = rendertest::kPixelAspect;
      target->format->videoExtension.fieldWord = QZFIELDWORD_LOWER_FIRST;
    }
    hr = Render_RenderNow(project_, target, nullptr);
    return hr;
  }
};

TEST_F(RenderFiles, EveryWriterWritesTheProjectForThePeerCheck) {
  for (const WriterCase& c : kCases) {
    SCOPED_TRACE(Narrow(c.file));
    const std::wstring path = InFolder(c.file);
    if (c.fieldWord) ASSERT_NO_FATAL_FAILURE(SetProjectFieldWord(c.fieldWord));
    RenderTarget target;
    ASSERT_EQ(Render(path, c.templateName, c.resize, c.fieldWord, &target), S_OK);
    const std::wstring stem = InFolder(Stem(c.file));
    const bool video = *c.vcodec != 0;
    const bool sequence = std::string(c.format) == "image2";
    std::ofstream expect(Narrow(stem + L".expect").substr(0), std::ios::binary);
    // The folder is the same on both sides: the script reads names relative to it.
    expect << "file=" << Narrow(sequence ? QzImageSequence_FramePath(c.file, 0) : c.file) << "\n";
    expect << "format=" << c.format << "\n";
    if (sequence) {
      std::wstring pattern = c.file;
      pattern.insert(pattern.find_last_of(L'.'), L"%04d");
      expect << "pattern=" << Narrow(pattern) << "\n";
    }
    if (video) {
      expect << "vcodec=" << c.vcodec << "\nwidth=" << kWidth << "\nheight=" << kHeight << "\nrate=25/1\nframes=50\n";
      if (*c.sar) expect << "sar=" << c.sar << "\n";
      if (*c.field) expect << "field=" << c.field << "\n";
      // Our DV codec maps RGB to full-range YUV, as its decoder reads it back.
      // ffmpeg's own DV encoder on the same frames is the peer bound.
      if (std::string(c.vcodec) == "dvvideo") expect << "range=full\npeer=dvvideo\npeerfilter=format=yuv420p\n";
      expect << "vcheck=" << c.vcheck << "\n";
      std::vector<uint8_t> frames;
      for (int64_t f = 0; f < 50; ++f) {
        const std::vector<uint8_t> one = EngineFrame(f);
        frames.insert(frames.end(), one.begin(), one.end());
      }
      const bool dv = std::string(c.vcodec) == "dvvideo";
      ASSERT_TRUE(WriteBytes(stem + L".video.bgr", dv ? frames : AsComputerRgb(frames)));
    }
    if (*c.acodec) {
      expect << "acodec=" << c.acodec << "\nsrate=" << kSampleRate << "\nchannels=2\n";
      ASSERT_TRUE(WriteBytes(stem + L".audio.raw", Mixdown(0, 2 * kSampleRate, c.sampleType)));
    }
    RenderTarget_Free(&target);
    if (c.fieldWord) ASSERT_NO_FATAL_FAILURE(SetProjectFieldWord(QZFIELDWORD_LOWER_FIRST));
  }
}

std::vector<uint8_t> ReadBytes(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) return bytes;
  uint8_t chunk[65536];
  for (size_t n; (n = fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
  fclose(f);
  return bytes;
}

// The writer encodes a batch of frames on as many threads as it has (the
// project's 50 frames end in a part batch for most counts): the file is
// the same byte for byte whatever their number, one thread's too.
TEST_F(RenderFiles, DvAndMotionJpegFilesAreTheSameOnOneEncodingThreadAndOnMany) {
  const int threads = omp_get_max_threads();
  for (const wchar_t* templ : {L"PAL DV", L"PAL Motion JPEG"}) {
    SCOPED_TRACE(Narrow(templ));
    std::vector<uint8_t> one;
    for (const int count : {1, 2, 3, 7}) {
      omp_set_num_threads(count);
      const std::wstring path = InFolder(L"threads_" + std::to_wstring(count) + L".avi");
      RenderTarget target;
      const HRESULT hr = Render(path, templ, false, 0, &target);
      RenderTarget_Free(&target);
      omp_set_num_threads(threads);
      ASSERT_EQ(hr, S_OK) << count << " threads";
      const std::vector<uint8_t> bytes = ReadBytes(path);
      DeleteFileW(path.c_str());
      ASSERT_FALSE(bytes.empty()) << count << " threads";
      if (count == 1) one = bytes;
      else EXPECT_TRUE(bytes == one) << count << " threads: not the one-thread file";
    }
  }
}

// A progress whose cancel is asked for once the render has reported the
// given share of its way (0: at once).
struct CancelAtPercent {
  int at = 0;
  int percent = 0;
  int asked = 0;
};
void CancelAtPercentReport(void* context, int percent) { static_cast<CancelAtPercent*>(context)->percent = percent; }
BOOL CancelAtPercentAsked(void* context) {
  CancelAtPercent* c = static_cast<CancelAtPercent*>(context);
  ++c->asked;
  return c->percent >= c->at;
}

// A DV or Motion JPEG render cancelled half way, while frames are fetched,
// encoded and waiting to be written on the writer's threads, ends with the
// cancel and leaves no file, whatever the threads.
TEST_F(RenderFiles, ADvOrMotionJpegRenderCancelledWithFramesInFlightLeavesNoFile) {
  const int threads = omp_get_max_threads();
  for (const wchar_t* templ : {L"PAL DV", L"PAL Motion JPEG"}) {
    for (const int count : {1, 2, 7}) {
      SCOPED_TRACE(Narrow(templ) + ", " + std::to_string(count) + " threads");
      omp_set_num_threads(count);
      const std::wstring path = InFolder(L"cancel_in_flight.avi");
      DeleteFileW(path.c_str());
      RenderTarget target;
      RenderTarget_Init(&target);
      ASSERT_EQ(RenderTarget_ForPath(&target, project_, path.c_str(), templ), S_OK);
      CancelAtPercent cancel;
      cancel.at = 50;
      IQzRenderProgress* progress = nullptr;
      ASSERT_EQ(RenderProgress_Create(&CancelAtPercentReport, &CancelAtPercentAsked, &cancel, &progress), S_OK);
      EXPECT_EQ(Render_RenderNow(project_, &target, progress), QZ_E_CANCELLED);
      progress->Release();
      RenderTarget_Free(&target);
      omp_set_num_threads(threads);
      EXPECT_GE(cancel.percent, 50);
      EXPECT_LT(cancel.percent, 100);
      EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
      EXPECT_EQ(GetFileAttributesW((path + L".rendering~").c_str()), INVALID_FILE_ATTRIBUTES);
    }
  }
}

// The WAV file carries the markers, the region and the summary, and its link
// side file names the project; our readers give them back.
TEST_F(RenderFiles, TheMetadataIsReadBackThroughOurReaders) {
  const std::wstring path = InFolder(L"meta.wav");
  RenderTarget target;
  RenderTarget_Init(&target);
  ASSERT_EQ(RenderTarget_ForPath(&target, project_, path.c_str(), L"48,000 Hz, 16 Bit, Stereo, PCM"), S_OK);
  lstrcpynW(project_->path, InFolder(L"meta.tav").c_str(), MAX_PATH);
  project_->untitled = 0;
  target.linkMode = RENDER_LINK_EMBED;
  ASSERT_EQ(Render_RenderNow(project_, &target, nullptr), S_OK);
  RenderTarget_Free(&target);
  IQzReadFile* reader = nullptr;
  ASSERT_EQ(manager_->OpenFile(path.c_str(), &reader, 0), S_OK);
  IQzReadMeta* meta = nullptr;
  ASSERT_EQ(reader->GetMetadata(&meta), S_OK);
  IStream* markers = nullptr;
  ASSERT_EQ(meta->GetMarkerStream(&markers), S_OK);
  uint32_t head[3] = {};
  ULONG read = 0;
  ASSERT_EQ(markers->Read(head, sizeof(head), &read), S_OK);
  ASSERT_EQ(head[2], 2u);
  struct Expected {
    int64_t position, length;
    uint32_t region;
    std::wstring name;
  } expected[2] = {{rendertest::kSecond / 2, 0, 0, L"Half a second"},
                   {rendertest::kSecond, rendertest::kSecond / 4, 1, L"The middle"}};
  for (const Expected& e : expected) {
#pragma pack(push, 4)
    struct {
      uint32_t bytes;
      int64_t position, length;
      uint32_t region, nameBytes;
    } item;
#pragma pack(pop)
    ASSERT_EQ(markers->Read(&item, sizeof(item), &read), S_OK);
    std::wstring name(item.nameBytes / 2, L'\0');
    if (item.nameBytes) markers->Read(name.data(), item.nameBytes, &read);
    name.resize(wcsnlen(name.c_str(), name.size()));
    EXPECT_EQ(item.position, e.position);
    EXPECT_EQ(item.length, e.length);
    EXPECT_EQ(item.region, e.region);
    EXPECT_EQ(name, e.name);
  }
  markers->Release();
  wchar_t text[64] = {};
  EXPECT_EQ(meta->GetSummaryText(QzSummaryCode("INAM"), text, 64), S_OK);
  EXPECT_STREQ(text, L"Render test");
  EXPECT_EQ(meta->GetSummaryText(QzSummaryCode("IART"), text, 64), S_OK);
  EXPECT_STREQ(text, L"Tavro");
  // The link is inside the file: no side file beside it.
  EXPECT_EQ(GetFileAttributesW((path + kQzProjectLinkSuffix).c_str()), INVALID_FILE_ATTRIBUTES);
  IQzReadProjectLinkMeta* face = nullptr;
  ASSERT_EQ(meta->QueryInterface(IID_IQzReadProjectLinkMeta, reinterpret_cast<void**>(&face)), S_OK);
  CQzLinkProjectInfo link;
  ASSERT_EQ(link.Init(), S_OK);
  ASSERT_EQ(ProjectLinkReadMeta_LoadInfo(face, &link), S_OK);
  face->Release();
  meta->Release();
  reader->Release();
  wchar_t project[MAX_PATH] = {};
  ASSERT_EQ(link.GetProjectPath(project, MAX_PATH), S_OK);
  EXPECT_EQ(std::wstring(project), InFolder(L"meta.tav"));
  EXPECT_NE(link.GetCommandLineW(), nullptr);
}

// A wave file with more samples than a RIFF file holds is written as RF64:
// its ds64 chunk carries the sizes, ffmpeg (the peer check) and our reader
// read it. The limit is lowered for the test, which cannot write 4 GB.
// The render's time code items count from the ruler's start time: "TCOD"
// is the time the ruler shows at the render's start, "TCDO" at its end.
TEST_F(RenderFiles, TheTimeCodeItemsCountFromTheRulersStartTime) {
  constexpr int64_t kStart = rendertest::kSecond / 2, kLength = rendertest::kSecond / 4;
  const struct {
    const char* name;
    int64_t rulerStart;
  } cases[] = {{"a ruler from 0", 0}, {"a ruler from one hour", 3600 * rendertest::kSecond},
               {"a ruler from before 0", -rendertest::kSecond}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    project_->time.rulerOffset = -c.rulerStart;
    RenderTarget target;
    RenderTarget_Init(&target);
    ASSERT_EQ(RenderTarget_ForPath(&target, project_, InFolder(L"timecode.wav").c_str(),
                                   L"48,000 Hz, 16 Bit, Stereo, PCM"),
              S_OK);
    target.loopRegionOnly = TRUE;
    target.start = kStart;
    target.length = kLength;
    RenderRequest request{};
    ASSERT_EQ(Render_BuildRequest(project_, &target, &request), S_OK);
    ASSERT_EQ(Render_CreateStreams(project_, &request), S_OK);
    ASSERT_NE(request.passes, nullptr);
    ASSERT_NE(request.passes->meta, nullptr);
    wchar_t text[32] = {};
    EXPECT_EQ(request.passes->meta->GetSummaryText(QzSummaryCode("TCOD"), text, 32), S_OK);
    EXPECT_EQ(std::wcstoll(text, nullptr, 10), kStart + c.rulerStart);
    EXPECT_EQ(request.passes->meta->GetSummaryText(QzSummaryCode("TCDO"), text, 32), S_OK);
    EXPECT_EQ(std::wcstoll(text, nullptr, 10), kStart + kLength + c.rulerStart);
    Render_FreeRequest(&request);
    RenderTarget_Free(&target);
  }
  project_->time.rulerOffset = 0;
}

TEST_F(RenderFiles, AWaveFilePastTheRiffLimitIsWrittenAsRf64ForThePeerCheck) {
  const std::wstring path = InFolder(L"out_rf64.wav");
  RenderTarget target;
  const int64_t before = QzWaveWriter_SetRf64Threshold(1000);
  const HRESULT rendered = Render(path, L"48,000 Hz, 16 Bit, Stereo, PCM", false, 0, &target);
  QzWaveWriter_SetRf64Threshold(before);
  ASSERT_EQ(rendered, S_OK);
  RenderTarget_Free(&target);
  FILE* f = _wfopen(path.c_str(), L"rb");
  ASSERT_NE(f, nullptr);
  uint8_t head[48] = {};
  const size_t got = fread(head, 1, sizeof(head), f);
  fclose(f);
  ASSERT_EQ(got, sizeof(head));
  EXPECT_EQ(std::memcmp(head, "RF64", 4), 0);
  EXPECT_EQ(std::memcmp(head + 12, "ds64", 4), 0);
  uint64_t dataBytes = 0, sampleFrames = 0;
  std::memcpy(&dataBytes, head + 28, 8);
  std::memcpy(&sampleFrames, head + 36, 8);
  EXPECT_EQ(sampleFrames, uint64_t(2 * kSampleRate));
  EXPECT_EQ(dataBytes, sampleFrames * 4);
  IQzReadFile* reader = nullptr;
  ASSERT_EQ(manager_->OpenFile(path.c_str(), &reader, 0), S_OK);
  int64_t length = 0;
  EXPECT_EQ(reader->GetLength(&length), S_OK);
  EXPECT_EQ(length, rendertest::kProjectLength);
  reader->Release();
  const std::wstring stem = InFolder(L"out_rf64");
  std::ofstream expect(Narrow(stem + L".expect"), std::ios::binary);
  expect << "file=out_rf64.wav\nformat=wav\nacodec=pcm_s16le\nsrate=" << kSampleRate << "\nchannels=2\n";
  ASSERT_TRUE(WriteBytes(stem + L".audio.raw", Mixdown(0, 2 * kSampleRate, QZSAMPLE_PCM16)));
}

// A template of another rate than the project's gets the mixdown resampled:
// the peer check compares the file with sox's resampling of the mixdown, and
// a read that seeks gives the samples of a read straight through.
TEST_F(RenderFiles, AudioAtAnotherRateIsTheMixdownResampled) {
  const std::wstring path = InFolder(L"out_wav44k.wav");
  RenderTarget target;
  ASSERT_EQ(Render(path, L"44,100 Hz, 16 Bit, Stereo, PCM", false, 0, &target), S_OK);
  RenderTarget_Free(&target);
  const std::wstring stem = InFolder(L"out_wav44k");
  std::ofstream expect(Narrow(stem + L".expect"), std::ios::binary);
  expect << "file=out_wav44k.wav\nformat=wav\nacodec=pcm_s16le\nsrate=44100\nchannels=2\nresampled=" << kSampleRate
         << "\nsnr=60\n";
  ASSERT_TRUE(WriteBytes(stem + L".mix.raw", Mixdown(0, 2 * kSampleRate, QZSAMPLE_FLOAT32)));

  constexpr int32_t kFrames = 2 * 44100;
  WAVEFORMATEX wave{WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 44100 * 8, 8, 32, 0};
  auto read = [&](IQzReadAudioStream* stream, int64_t at, int32_t n) {
    std::vector<float> out(size_t(n) * 2, 0.0f);
    _qzmemorytoken token{};
    QzMemoryToken_Init(&token, out.data(), uint32_t(out.size() * sizeof(float)));
    int32_t got = 0;
    EXPECT_EQ(stream->ReadSamples(at, token, n, &got), S_OK);
    EXPECT_EQ(got, n);
    return out;
  };
  IQzReadAudioStream* straight = nullptr;
  ASSERT_EQ(MixdownStream_Create(project_, wave, 0, kFrames, &straight), S_OK);
  const std::vector<float> whole = read(straight, 0, kFrames);
  straight->Release();
  struct Seek {
    int64_t at;
    int32_t frames;
  };
  const Seek seeks[] = {{0, 1000}, {50000, 3000}, {12345, 777}, {87000, kFrames - 87000}, {1, 64}};
  IQzReadAudioStream* seeking = nullptr;
  ASSERT_EQ(MixdownStream_Create(project_, wave, 0, kFrames, &seeking), S_OK);
  for (const Seek& s : seeks) {
    SCOPED_TRACE(s.at);
    const std::vector<float> part = read(seeking, s.at, s.frames);
    float worst = 0;
    for (size_t i = 0; i < part.size(); ++i) worst = std::max(worst, std::fabs(part[i] - whole[size_t(s.at) * 2 + i]));
    EXPECT_LE(worst, 1e-6f) << "the samples after a seek differ from those read straight through";
  }
  seeking->Release();
  float peak = 0;
  for (float v : whole) peak = std::max(peak, std::fabs(v));
  EXPECT_GT(peak, 0.01f) << "the project's noise is there";
}

// Markers, regions, command markers, the summary and the project link of the
// project come back through our readers as the supplier handed them to the
// writer, from a wave file and from an AVI.
TEST_F(RenderFiles, ListsAndTheProjectLinkComeBackThroughOurReaders) {
  struct Case {
    const wchar_t* file;
    const wchar_t* templateName;
    bool resize;
  };
  const Case cases[] = {{L"lists.wav", L"48,000 Hz, 16 Bit, Stereo, PCM", false}, {L"lists.avi", L"PAL DV", true}};
  wchar_t command[260] = {}, parameter[4000] = {};
  CommandMarker_SplitText(command, 260, parameter, 4000, L"URL: https://example.org/");
  ASSERT_NE(command[0], 0);
  lstrcpynW(project_->path, InFolder(L"lists.tav").c_str(), MAX_PATH);
  project_->untitled = 0;
  const int64_t keyframes[] = {rendertest::kSecond / 4, 3 * rendertest::kSecond / 2};
  for (int64_t at : keyframes) {
    _qzmarker* marker = nullptr;
    ASSERT_EQ(Marker_Create(&marker, at, 0, 0, nullptr, nullptr), S_OK);
    ASSERT_EQ(QzList_InsertList(project_->keyframeMarkers, project_->keyframeMarkers->count, &marker, 1), S_OK);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file, c.file + wcslen(c.file)));
    const std::wstring path = InFolder(c.file);
    RenderTarget target;
    RenderTarget_Init(&target);
    ASSERT_EQ(RenderTarget_ForPath(&target, project_, path.c_str(), c.templateName), S_OK);
    if (c.resize) {
      target.format->width = kWidth;
      target.format->height = kHeight;
    }
    target.saveMarkers = TRUE;
    target.linkMode = RENDER_LINK_EMBED;
    ASSERT_EQ(Render_RenderNow(project_, &target, nullptr), S_OK);
    RenderTarget_Free(&target);
    IQzReadFile* reader = nullptr;
    ASSERT_EQ(manager_->OpenFile(path.c_str(), &reader, 0), S_OK);
    IQzReadMeta* meta = nullptr;
    ASSERT_EQ(reader->GetMetadata(&meta), S_OK);
    const std::vector<QzWriterMarker> markers = QzWriter_ReadMarkers(meta);
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[0].position, rendertest::kSecond / 2);
    EXPECT_FALSE(markers[0].region);
    EXPECT_EQ(markers[0].name, L"Half a second");
    EXPECT_EQ(markers[1].position, rendertest::kSecond);
    EXPECT_EQ(markers[1].length, rendertest::kSecond / 4);
    EXPECT_TRUE(markers[1].region);
    EXPECT_EQ(markers[1].name, L"The middle");
    const std::vector<QzWriterCommand> commands = QzWriter_ReadCommands(meta);
    ASSERT_EQ(commands.size(), 1u) << "the command marker";
    EXPECT_EQ(commands[0].position, rendertest::kSecond / 5);
    EXPECT_EQ(commands[0].command, command);
    EXPECT_EQ(commands[0].parameter, parameter);
    const QzStoredKeyframes kept = QzWriter_ReadKeyframes(meta);
    ASSERT_EQ(kept.positions.size(), 2u) << "the keyframe markers";
    EXPECT_EQ(kept.positions[0], keyframes[0]);
    EXPECT_EQ(kept.positions[1], keyframes[1]);
    EXPECT_DOUBLE_EQ(kept.frameRate, c.resize ? rendertest::kRate : 0.0) << "the render's frame rate";
    EXPECT_EQ(GetFileAttributesW((path + kQzProjectLinkSuffix).c_str()), INVALID_FILE_ATTRIBUTES)
        << "the link is in the file";
    wchar_t text[64] = {};
    EXPECT_EQ(meta->GetSummaryText(QzSummaryCode("INAM"), text, 64), S_OK);
    EXPECT_STREQ(text, L"Render test");
    IQzReadProjectLinkMeta* link = nullptr;
    ASSERT_EQ(meta->QueryInterface(IID_IQzReadProjectLinkMeta, reinterpret_cast<void**>(&link)), S_OK);
    CQzLinkProjectInfo info;
    ASSERT_EQ(info.Init(), S_OK);
    EXPECT_EQ(ProjectLinkReadMeta_LoadInfo(link, &info), S_OK);
    wchar_t linked[MAX_PATH] = {};
    ASSERT_EQ(info.GetProjectPath(linked, MAX_PATH), S_OK);
    EXPECT_EQ(std::wstring(linked), InFolder(L"lists.tav"));
    link->Release();
    meta->Release();
    reader->Release();
  }
  // Rendered again without a link, the file has no link face (and a side
  // file an older render left goes).
  const std::wstring bare = InFolder(L"lists.wav");
  ASSERT_TRUE(WriteBytes(bare + kQzProjectLinkSuffix, {'o', 'l', 'd'}));
  RenderTarget target;
  RenderTarget_Init(&target);
  ASSERT_EQ(RenderTarget_ForPath(&target, project_, bare.c_str(), L"48,000 Hz, 16 Bit, Stereo, PCM"), S_OK);
  ASSERT_EQ(Render_RenderNow(project_, &target, nullptr), S_OK);
  RenderTarget_Free(&target);
  EXPECT_EQ(GetFileAttributesW((bare + kQzProjectLinkSuffix).c_str()), INVALID_FILE_ATTRIBUTES);
  IQzReadFile* reader = nullptr;
  ASSERT_EQ(manager_->OpenFile(bare.c_str(), &reader, 0), S_OK);
  IQzReadProjectLinkMeta* none = nullptr;
  EXPECT_EQ(reader->QueryInterface(IID_IQzReadProjectLinkMeta, reinterpret_cast<void**>(&none)), E_NOINTERFACE);
  reader->Release();
}

BOOL CancelAtOnce(void*) { return TRUE; }

// Cancelled or failed, a render leaves no file under the target name and a
// file that was there before unchanged, and nothing beside it.
TEST_F(RenderFiles, ACancelledOrFailedRenderLeavesTheTargetAsItWas) {
  const std::vector<uint8_t> before = {'k', 'e', 'e', 'p'};
  struct Case {
    const wchar_t* file;
    const wchar_t* templateName;
  } cases[] = {{L"cancel.wav", L"48,000 Hz, 16 Bit, Stereo, PCM"}, {L"cancel.avi", L"PAL DV"},
               {L"cancel.aif", L"48,000 Hz, 16 Bit, Stereo"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.file));
    const std::wstring path = InFolder(c.file);
    for (bool existed : {false, true}) {
      DeleteFileW(path.c_str());
      if (existed) ASSERT_TRUE(WriteBytes(path, before));
      RenderTarget target;
      RenderTarget_Init(&target);
      ASSERT_EQ(RenderTarget_ForPath(&target, project_, path.c_str(), c.templateName), S_OK);
      IQzRenderProgress* progress = nullptr;
      ASSERT_EQ(RenderProgress_Create(nullptr, &CancelAtOnce, nullptr, &progress), S_OK);
      EXPECT_EQ(Render_RenderNow(project_, &target, progress), QZ_E_CANCELLED);
      progress->Release();
      RenderTarget_Free(&target);
      const DWORD attributes = GetFileAttributesW(path.c_str());
      if (existed) {
        std::ifstream in(Narrow(path), std::ios::binary);
        const std::vector<uint8_t> now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(now, before);
      } else {
        EXPECT_EQ(attributes, INVALID_FILE_ATTRIBUTES);
      }
      EXPECT_EQ(GetFileAttributesW((path + L".rendering~").c_str()), INVALID_FILE_ATTRIBUTES);
    }
  }
  // A folder that does not exist: the system's answer, no file.
  RenderTarget target;
  RenderTarget_Init(&target);
  const std::wstring nowhere = InFolder(L"no such folder\\out.wav");
  ASSERT_EQ(RenderTarget_ForPath(&target, project_, nowhere.c_str(), L"48,000 Hz, 16 Bit, Stereo, PCM"), S_OK);
  const HRESULT hr = Render_RenderNow(project_, &target, nullptr);
  EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
  RenderTarget_Free(&target);
}

// With the MPEG-2 encoder and the DVD multiplexer installed (as the program
// installs them), a render to an elementary stream, a DVD's video object or
// a transport stream cancelled at once or half way leaves no file under the target
// name (a file that was there stays as it was), nor the one it wrote into;
// without the multiplexer a DVD's render answers the missing-codec error and
// leaves none.
TEST_F(RenderFiles, ACancelledMpeg2RenderLeavesTheTargetAsItWas) {
  IQzMpeg2CodecService* previous = QzFio_GetMpeg2CodecService();
  IQzDvdMuxService* previousMux = QzFio_GetDvdMuxService();
  QzFio_InstallMpeg2Codec(Mpeg2_FileCodecService());
  QzFio_InstallDvdMux(nullptr);
  {
    const std::wstring path = InFolder(L"nomux.mpg");
    RenderTarget target;
    RenderTarget_Init(&target);
    ASSERT_EQ(RenderTarget_ForPath(&target, project_, path.c_str(), L"DVD PAL"), S_OK);
    EXPECT_EQ(Render_RenderNow(project_, &target, nullptr), QZ_E_NOCODEC);
    RenderTarget_Free(&target);
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
  }
  QzFio_InstallDvdMux(DiscMpeg_DvdMuxService());
  const std::vector<uint8_t> before = {'k', 'e', 'e', 'p'};
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"cancel.mpg", L"DVD PAL"}, {L"cancel.m2t", L"HDV 1080-50i"}, {L"cancel.m2v", L"Blu-ray 1920 x 1080-50i"}};
  for (const auto& [file, templateName] : cases) {
    const std::wstring path = InFolder(file);
    for (const auto& [existed, at] : {std::pair{false, 0}, std::pair{false, 50}, std::pair{true, 50}}) {
      SCOPED_TRACE(Narrow(file) + (existed ? " over a file" : "") + " cancelled at " + std::to_string(at) + "%");
      DeleteFileW(path.c_str());
      if (existed) ASSERT_TRUE(WriteBytes(path, before));
      RenderTarget target;
      RenderTarget_Init(&target);
      ASSERT_EQ(RenderTarget_ForPath(&target, project_, path.c_str(), templateName), S_OK);
      EXPECT_EQ(target.fileClass->CheckAccessible(), S_OK);
      CancelAtPercent cancel;
      cancel.at = at;
      IQzRenderProgress* progress = nullptr;
      ASSERT_EQ(RenderProgress_Create(&CancelAtPercentReport, &CancelAtPercentAsked, &cancel, &progress), S_OK);
      EXPECT_EQ(Render_RenderNow(project_, &target, progress), QZ_E_CANCELLED);
      progress->Release();
      RenderTarget_Free(&target);
      if (at > 0) {  // the render got under way: it reported half its frames and was asked more than once
        EXPECT_GE(cancel.percent, at);
        EXPECT_LT(cancel.percent, 100);
        EXPECT_GT(cancel.asked, 1);
      }
      if (existed) {
        std::ifstream in(Narrow(path), std::ios::binary);
        const std::vector<uint8_t> now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(now, before);
      } else {
        EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
      }
      EXPECT_EQ(GetFileAttributesW((path + L".rendering~").c_str()), INVALID_FILE_ATTRIBUTES);
    }
  }
  QzFio_InstallDvdMux(previousMux);
  QzFio_InstallMpeg2Codec(previous);
}

// Formats whose encoders this machine lacks have templates, and rendering
// to them answers the missing-codec error without leaving a file.
TEST_F(RenderFiles, FormatsWithoutAnEncoderAnswerTheMissingCodecError) {
  for (const wchar_t* file : {L"none.mp4", L"none.mpg", L"none.wmv", L"none.wma", L"none.mxf"}) {
    SCOPED_TRACE(Narrow(file));
    IQzRenderFileClass* renderClass = nullptr;
    const wchar_t* dot = wcsrchr(file, L'.');
    ASSERT_EQ(manager_->FindRenderFileClass(dot, &renderClass), S_OK);
    int32_t count = 0;
    EXPECT_EQ(renderClass->GetTemplateCount(&count), S_OK);
    EXPECT_GT(count, 0);
    EXPECT_EQ(renderClass->CheckAccessible(), QZ_E_NOCODEC);
    renderClass->Release();
    RenderTarget target;
    RenderTarget_Init(&target);
    const std::wstring path = InFolder(file);
    ASSERT_EQ(RenderTarget_ForPath(&target, project_, path.c_str(), nullptr), S_OK);
    EXPECT_EQ(Render_RenderNow(project_, &target, nullptr), QZ_E_NOCODEC);
    RenderTarget_Free(&target);
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
  }
}

}  // namespace
