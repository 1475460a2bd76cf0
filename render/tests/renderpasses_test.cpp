// Renders of several files or streams from the project of real media: a
// file per bus, per side of a bus, per speaker and per pair of a 5.1 master,
// a 5.1 file, an AVI with a stream per bus, the two views of a stereoscopic
// output as two streams or side by side, and the captions of caption
// command markers as an ".scc" side file and in line 21 of NTSC frames.
// Each file's samples are the engine's mix of its part, sample for sample;
// every file is left with its expectations for the peer check (ffprobe,
// ffmpeg: check_render_files.sh).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/audio/qzaudiosamples.h"
#include "kernel/fileio/writers/renderformat.h"
#include "kernel/mixer/qzmixer.h"
#include "captions/cc608/cc608codec.h"
#include "model/core/markers.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/edit/buses.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/busrowcontext.h"
#include "model/mixer/channelviews.h"
#include "model/core/event.h"
#include "model/core/eventmodes.h"
#include "render/rendercore.h"
#include "render/renderstream.h"
#include "render/tests/renderfixture.h"

namespace {

using rendertest::InFolder;
using rendertest::kHeight;
using rendertest::kSampleRate;
using rendertest::kSecond;
using rendertest::kWidth;

constexpr int64_t kFrames = 2 * int64_t(kSampleRate);
constexpr int32_t kMasterId = -1;

std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

std::vector<uint8_t> ReadAll(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) return bytes;
  uint8_t buffer[65536];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  fclose(f);
  return bytes;
}

bool WriteBytes(const std::wstring& path, const void* data, size_t bytes) {
  FILE* f = _wfopen(path.c_str(), L"wb");
  if (!f) return false;
  const bool ok = bytes == 0 || fwrite(data, 1, bytes, f) == bytes;
  fclose(f);
  return ok;
}

// The data chunk of a RIFF/WAVE file.
std::vector<uint8_t> WaveData(const std::vector<uint8_t>& bytes) {
  for (size_t at = 12; at + 8 <= bytes.size();) {
    uint32_t size = 0;
    std::memcpy(&size, bytes.data() + at + 4, 4);
    if (!std::memcmp(bytes.data() + at, "data", 4))
      return std::vector<uint8_t>(bytes.begin() + long(at + 8), bytes.begin() + long(std::min(bytes.size(), at + 8 + size)));
    at += 8 + size + (size & 1);
  }
  return {};
}

// Channels `picks` of interleaved float frames, as samples of the type.
std::vector<uint8_t> Pick(const std::vector<float>& mix, int32_t channels, const std::vector<int>& picks,
                          QzSampleType type) {
  const size_t frames = mix.size() / size_t(channels);
  std::vector<float> chosen(frames * picks.size());
  for (size_t f = 0; f < frames; ++f)
    for (size_t c = 0; c < picks.size(); ++c) chosen[f * picks.size() + c] = mix[f * size_t(channels) + size_t(picks[c])];
  std::vector<uint8_t> out(chosen.size() * QzSampleType_Bytes(type));
  EXPECT_EQ(QzAudio_Copy(out.data(), type, chosen.data(), QZSAMPLE_FLOAT32, uint32_t(frames), uint32_t(picks.size()),
                         1.0f), S_OK);
  return out;
}

class RenderPasses : public rendertest::RenderProject {
 protected:
  void SetUp() override {
    RenderProject::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    saved_ = g_appPrefs.render;
  }
  void TearDown() override {
    g_appPrefs.render = saved_;
    RenderProject::TearDown();
  }
  QZTRACK* AudioTrack() {
    for (int i = 0; i < project_->tracks->count; ++i) {
      QZTRACK* t = *QzList_Item<QZTRACK*>(project_->tracks, i);
      if (t->type == QZTRACK_AUDIO) return t;
    }
    return nullptr;
  }
  // A bus the audio track plays into, with the multi-stream preference on.
  void RouteToABus() {
    // Bus A into the master, as the mixer's own bus list would have it.
    project_->audioProps->busCount = 1;
    project_->audioProps->busOutputs[0] = kMixerRouteToBus;
    ASSERT_EQ(Project_GetBusCount(project_), 1);
    AudioTrack()->audio.outputSelection = 1;
    g_appPrefs.render.enableMultiStreamRender = 1;
  }
  // Renders the path with the template of that name (the project's frame for video).
  HRESULT Render(const std::wstring& path, const wchar_t* templateName, bool routing = false) {
    RenderTarget target;
    RenderTarget_Init(&target);
    HRESULT hr = RenderTarget_ForPath(&target, project_, path.c_str(), templateName);
    target.multichannelRouting = routing ? 1 : 0;
    if (SUCCEEDED(hr)) hr = Render_RenderNow(project_, &target, nullptr);
    RenderTarget_Free(&target);
    return hr;
  }
  // The file's samples against the expected ones, and its expectations for the peer.
  void Check(const std::wstring& file, const std::vector<uint8_t>& expected, int channels, const char* codec) {
    SCOPED_TRACE(Narrow(file));
    const std::vector<uint8_t> data = WaveData(ReadAll(InFolder(file)));
    ASSERT_EQ(data.size(), expected.size()) << "no such file, or another length";
    EXPECT_TRUE(data == expected) << "the samples differ from the engine's mix of the part";
    const std::wstring stem = InFolder(file.substr(0, file.rfind(L'.')));
    std::ofstream expect(Narrow(stem + L".expect"), std::ios::binary);
    expect << "file=" << Narrow(file) << "\nformat=wav\nacodec=" << codec << "\nsrate=" << kSampleRate
           << "\nchannels=" << channels << "\n";
    ASSERT_TRUE(WriteBytes(stem + L".audio.raw", expected.data(), expected.size()));
  }
  AppRenderPrefs saved_;
};

TEST_F(RenderPasses, EachBusAndEachSideOfABusGetsAFileOfItsMix) {
  ASSERT_NO_FATAL_FAILURE(RouteToABus());
  const std::vector<float> master = BusMix(kMasterId, 0, kFrames, 2);
  const std::vector<float> bus = BusMix(1, 0, kFrames, 2);
  ASSERT_NE(bus, std::vector<float>(bus.size(), 0.0f)) << "the track plays into the bus";
  ASSERT_EQ(Render(InFolder(L"perbus.wav"), L"48,000 Hz, 16 Bit, Stereo, One File per Part"), S_OK);
  Check(L"perbus Master.wav", Pick(master, 2, {0, 1}, QZSAMPLE_PCM16), 2, "pcm_s16le");
  Check(L"perbus Bus A.wav", Pick(bus, 2, {0, 1}, QZSAMPLE_PCM16), 2, "pcm_s16le");
  EXPECT_EQ(GetFileAttributesW(InFolder(L"perbus.wav").c_str()), INVALID_FILE_ATTRIBUTES) << "no file of the whole";
  ASSERT_EQ(Render(InFolder(L"perside.wav"), L"48,000 Hz, 16 Bit, Mono, One File per Channel"), S_OK);
  Check(L"perside Master Left.wav", Pick(master, 2, {0}, QZSAMPLE_PCM16), 1, "pcm_s16le");
  Check(L"perside Master Right.wav", Pick(master, 2, {1}, QZSAMPLE_PCM16), 1, "pcm_s16le");
  Check(L"perside Bus A Left.wav", Pick(bus, 2, {0}, QZSAMPLE_PCM16), 1, "pcm_s16le");
  Check(L"perside Bus A Right.wav", Pick(bus, 2, {1}, QZSAMPLE_PCM16), 1, "pcm_s16le");
}

TEST_F(RenderPasses, WithoutMultiStreamRenderOneFileHoldsTheMaster) {
  ASSERT_NO_FATAL_FAILURE(RouteToABus());
  g_appPrefs.render.enableMultiStreamRender = 0;
  const std::vector<float> master = BusMix(kMasterId, 0, kFrames, 2);
  ASSERT_EQ(Render(InFolder(L"single.wav"), L"48,000 Hz, 16 Bit, Stereo, One File per Part"), S_OK);
  Check(L"single.wav", Pick(master, 2, {0, 1}, QZSAMPLE_PCM16), 2, "pcm_s16le");
}

// The buses chosen for multichannel renders (in their rows, per channel
// count) make one file of their mixes side by side in their order, whatever
// the template's channels: a bus's mono fold is the mean of its sides, the
// 5.1 master's stereo row its fold to two channels and its 5.1 row its six
// speakers. Buses left unchosen and rows of another channel count are not
// in it; a render that does not ask for the routing is the master's pair.
TEST_F(RenderPasses, TheBusesChosenForMultichannelRendersLieSideBySideInOneFile) {
  struct Choice {
    int32_t bus;  // 0 the master
    int32_t channels;
    int32_t order;
  };
  struct Case {
    const wchar_t* file;
    bool surround;
    std::vector<Choice> chosen;
    int32_t channels;
  };
  const Case cases[] = {
      {L"routed stereo.wav", false, {{1, 1, 1}, {0, 2, 2}}, 3},
      {L"routed surround.wav", true, {{0, 6, 2}, {0, 2, 1}, {1, 2, 0}}, 10},
  };
  ASSERT_NO_FATAL_FAILURE(RouteToABus());
  g_appPrefs.render.enableMultiStreamRender = 0;
  // The mixer's channels the buses' rows hang on: the video bus, the master, bus A.
  ASSERT_EQ(project_->audioProps->channels, nullptr);
  QzMixer* mixer = nullptr;
  ASSERT_EQ(QzMixer::Create(&mixer, 2, 0), S_OK);
  MixerChannel* bus = nullptr;
  ASSERT_EQ(mixer->AddChannel(kMixerBus, 1, &bus), S_OK);
  bus->Release();  // the mixer keeps it
  MixerChannel* list[3] = {mixer->FindChannel(kMixerVideoBus, -1), mixer->FindChannel(kMixerMaster, 0), bus};
  ASSERT_EQ(QzList_CreateEx(&project_->audioProps->channels, sizeof(void*), 4, 4, QZLIST_F_ZEROED), S_OK);
  QzList_InsertList(project_->audioProps->channels, -1, list, 3);
  struct Restore {
    QZPROJECT* project;
    QzMixer* mixer;
    ~Restore() {
      for (int32_t i = 0; i < project->audioProps->channels->count; ++i)
        Channel_DestroyComponents(*QzList_Item<MixerChannel*>(project->audioProps->channels, i));
      QzList_Destroy(project->audioProps->channels);
      project->audioProps->channels = nullptr;
      QzMixer::Destroy(mixer);
    }
  } restore{project_, mixer};
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.file));
    project_->audioProps->masterBusMode = c.surround ? kMasterModeSurround : 1;
    project_->audioProps->outputChannelCount = c.surround ? 6 : 2;
    STrackViewBusContext* rows[2] = {};
    MixerChannel* channels[2] = {Project_GetMasterBus(project_), Project_GetBus(project_, 0)};
    for (int b = 0; b < 2; ++b) {
      const ChannelComponentFindArgs find{project_, channels[b], kContextBusTrack, TRUE};
      rows[b] = static_cast<STrackViewBusContext*>(Channel_FindComponent(&find));
      ASSERT_NE(rows[b], nullptr);
      rows[b]->renderChannelMask = 0;
    }
    std::vector<Choice> sorted = c.chosen;
    for (const Choice& choice : c.chosen) {
      rows[choice.bus]->SetRenderChannel(choice.channels, TRUE);
      rows[choice.bus]->SetRenderChannelOrder(choice.channels, choice.order);
    }
    std::stable_sort(sorted.begin(), sorted.end(), [](const Choice& a, const Choice& b) { return a.order < b.order; });
    std::vector<std::vector<float>> mixes;
    for (const Choice& choice : sorted) mixes.push_back(BusMix(choice.bus ? choice.bus : kMasterId, 0, kFrames, choice.channels));
    std::vector<float> laid;
    for (int64_t f = 0; f < kFrames; ++f)
      for (size_t i = 0; i < sorted.size(); ++i)
        for (int32_t k = 0; k < sorted[i].channels; ++k) laid.push_back(mixes[i][size_t(f) * sorted[i].channels + k]);
    ASSERT_EQ(laid.size(), size_t(kFrames) * size_t(c.channels));
    ASSERT_NE(laid, std::vector<float>(laid.size(), 0.0f));
    std::vector<int> all(size_t(c.channels));
    for (int32_t k = 0; k < c.channels; ++k) all[size_t(k)] = k;
    ASSERT_EQ(Render(InFolder(c.file), L"48,000 Hz, 16 Bit, Stereo, PCM", true), S_OK);
    Check(c.file, Pick(laid, c.channels, all, QZSAMPLE_PCM16), c.channels, "pcm_s16le");
    // A render that does not ask for the routing (Render to New Track) takes the master's pair.
    const std::wstring plain = std::wstring(L"unrouted ") + c.file;
    ASSERT_EQ(Render(InFolder(plain), L"48,000 Hz, 16 Bit, Stereo, PCM"), S_OK);
    Check(plain, Pick(BusMix(kMasterId, 0, kFrames, 2), 2, {0, 1}, QZSAMPLE_PCM16), 2, "pcm_s16le");
  }
}

// A row that crosses the file's 32nd channel keeps its first channels: the
// 5.1 master's row after nine buses' stereo and mono rows (27 channels)
// gives the file its first five speakers, not a fold of the master.
TEST_F(RenderPasses, ARowPastTheFilesLastChannelKeepsItsFirstChannels) {
  constexpr int32_t kBuses = 9;
  constexpr int32_t kFileChannels = 32;
  ASSERT_NO_FATAL_FAILURE(RouteToABus());
  g_appPrefs.render.enableMultiStreamRender = 0;
  project_->audioProps->busCount = kBuses;
  for (int32_t b = 0; b < kBuses; ++b) project_->audioProps->busOutputs[b] = kMixerRouteToBus;
  project_->audioProps->masterBusMode = kMasterModeSurround;
  project_->audioProps->outputChannelCount = 6;
  ASSERT_EQ(project_->audioProps->channels, nullptr);
  QzMixer* mixer = nullptr;
  ASSERT_EQ(QzMixer::Create(&mixer, 2, 0), S_OK);
  std::vector<MixerChannel*> list = {mixer->FindChannel(kMixerVideoBus, -1), mixer->FindChannel(kMixerMaster, 0)};
  for (int32_t b = 0; b < kBuses; ++b) {
    MixerChannel* bus = nullptr;
    ASSERT_EQ(mixer->AddChannel(kMixerBus, b + 1, &bus), S_OK);
    bus->Release();  // the mixer keeps it
    list.push_back(bus);
  }
  ASSERT_EQ(QzList_CreateEx(&project_->audioProps->channels, sizeof(void*), 16, 16, QZLIST_F_ZEROED), S_OK);
  QzList_InsertList(project_->audioProps->channels, -1, list.data(), int32_t(list.size()));
  struct Restore {
    QZPROJECT* project;
    QzMixer* mixer;
    ~Restore() {
      for (int32_t i = 0; i < project->audioProps->channels->count; ++i)
        Channel_DestroyComponents(*QzList_Item<MixerChannel*>(project->audioProps->channels, i));
      QzList_Destroy(project->audioProps->channels);
      project->audioProps->channels = nullptr;
      QzMixer::Destroy(mixer);
    }
  } restore{project_, mixer};
  ASSERT_EQ(Project_GetBusCount(project_), kBuses);
  auto row = [&](MixerChannel* channel) {
    const ChannelComponentFindArgs find{project_, channel, kContextBusTrack, TRUE};
    return static_cast<STrackViewBusContext*>(Channel_FindComponent(&find));
  };
  std::vector<std::vector<float>> mixes;
  std::vector<int32_t> widths;
  for (int32_t b = 0; b < kBuses; ++b) {
    STrackViewBusContext* r = row(Project_GetBus(project_, b));
    ASSERT_NE(r, nullptr);
    r->renderChannelMask = 0;
    for (int32_t channels : {2, 1}) {
      r->SetRenderChannel(channels, TRUE);
      r->SetRenderChannelOrder(channels, 2 * b + (channels == 2 ? 1 : 2));
      mixes.push_back(BusMix(b + 1, 0, kFrames, channels));
      widths.push_back(channels);
    }
  }
  STrackViewBusContext* master = row(Project_GetMasterBus(project_));
  ASSERT_NE(master, nullptr);
  master->renderChannelMask = 0;
  master->SetRenderChannel(6, TRUE);
  master->SetRenderChannelOrder(6, 2 * kBuses + 1);
  mixes.push_back(BusMix(kMasterId, 0, kFrames, 6));
  widths.push_back(5);  // of its six, what the file has room for
  std::vector<float> laid;
  for (int64_t f = 0; f < kFrames; ++f)
    for (size_t i = 0; i < mixes.size(); ++i) {
      const int32_t stride = i + 1 == mixes.size() ? 6 : widths[i];
      for (int32_t k = 0; k < widths[i]; ++k) laid.push_back(mixes[i][size_t(f) * stride + k]);
    }
  ASSERT_EQ(laid.size(), size_t(kFrames) * kFileChannels);
  std::vector<int> all(kFileChannels);
  for (int32_t k = 0; k < kFileChannels; ++k) all[size_t(k)] = k;
  ASSERT_EQ(Render(InFolder(L"routed past 32.wav"), L"48,000 Hz, 16 Bit, Stereo, PCM", true), S_OK);
  Check(L"routed past 32.wav", Pick(laid, kFileChannels, all, QZSAMPLE_PCM16), kFileChannels, "pcm_s16le");
}

TEST_F(RenderPasses, AFiveOneProjectRendersItsSpeakersAsOneFilePairsOrSingleSpeakers) {
  project_->audioProps->masterBusMode = kMasterModeSurround;
  project_->audioProps->outputChannelCount = 6;
  const std::vector<float> surround = BusMix(kMasterId, 0, kFrames, 6);
  ASSERT_NE(surround, std::vector<float>(surround.size(), 0.0f));
  ASSERT_EQ(Render(InFolder(L"surround.wav"), L"48,000 Hz, 24 Bit, 5.1 Surround, PCM"), S_OK);
  Check(L"surround.wav", Pick(surround, 6, {0, 1, 2, 3, 4, 5}, QZSAMPLE_PCM24), 6, "pcm_s24le");
  ASSERT_EQ(Render(InFolder(L"pairs.wav"), L"48,000 Hz, 16 Bit, Stereo, One File per Part"), S_OK);
  Check(L"pairs Front.wav", Pick(surround, 6, {0, 1}, QZSAMPLE_PCM16), 2, "pcm_s16le");
  Check(L"pairs Rear.wav", Pick(surround, 6, {4, 5}, QZSAMPLE_PCM16), 2, "pcm_s16le");
  Check(L"pairs Center LFE.wav", Pick(surround, 6, {2, 3}, QZSAMPLE_PCM16), 2, "pcm_s16le");
  ASSERT_EQ(Render(InFolder(L"speakers.wav"), L"48,000 Hz, 16 Bit, Mono, One File per Channel"), S_OK);
  const wchar_t* names[6] = {L"Left", L"Right", L"Center", L"LFE", L"Surround Left", L"Surround Right"};
  for (int c = 0; c < 6; ++c)
    Check(std::wstring(L"speakers ") + names[c] + L".wav", Pick(surround, 6, {c}, QZSAMPLE_PCM16), 1, "pcm_s16le");
}

// Expectations of an uncompressed AVI for the peer check: its pictures as
// the engine's frames (one file per video stream), its audio streams.
void ExpectAvi(const std::wstring& file, int width, int videoStreams, const std::vector<std::vector<uint8_t>>& video,
               const std::vector<std::vector<uint8_t>>& audio) {
  const std::wstring stem = InFolder(file.substr(0, file.rfind(L'.')));
  std::ofstream expect(Narrow(stem + L".expect"), std::ios::binary);
  expect << "file=" << Narrow(file) << "\nformat=avi\nvcodec=rawvideo\nwidth=" << width << "\nheight=" << kHeight
         << "\nrate=25/1\nframes=50\nvcheck=exact\nvstreams=" << videoStreams << "\n";
  for (size_t v = 0; v < video.size(); ++v)
    ASSERT_TRUE(WriteBytes(stem + (v ? L".video" + std::to_wstring(v) : std::wstring(L".video")) + L".bgr",
                           video[v].data(), video[v].size()));
  if (audio.empty()) return;
  expect << "acodec=pcm_s16le\nsrate=" << kSampleRate << "\nchannels=2\nastreams=" << audio.size() << "\n";
  for (size_t a = 0; a < audio.size(); ++a)
    ASSERT_TRUE(WriteBytes(stem + (a ? L".audio" + std::to_wstring(a) : std::wstring(L".audio")) + L".raw",
                           audio[a].data(), audio[a].size()));
}

TEST_F(RenderPasses, AnAviHoldsAnAudioStreamPerBusWithMultiStreamRender) {
  ASSERT_NO_FATAL_FAILURE(RouteToABus());
  const std::vector<float> master = BusMix(kMasterId, 0, kFrames, 2);
  const std::vector<float> bus = BusMix(1, 0, kFrames, 2);
  ASSERT_EQ(Render(InFolder(L"streams.avi"), L"PAL Uncompressed"), S_OK);
  std::vector<uint8_t> frames;
  for (int64_t f = 0; f < 50; ++f) {
    const std::vector<uint8_t> one = EngineFrame(f);
    frames.insert(frames.end(), one.begin(), one.end());
  }
  ExpectAvi(L"streams.avi", kWidth, 1, {AsComputerRgb(frames)},
            {Pick(master, 2, {0, 1}, QZSAMPLE_PCM16), Pick(bus, 2, {0, 1}, QZSAMPLE_PCM16)});
}

// Both views of a stereoscopic output: two video streams, or side by side in
// one picture twice as wide. The project has no stereoscopic media, so each
// view is the picture the engine makes.
TEST_F(RenderPasses, TheTwoViewsAreTwoStreamsOrSideBySide) {
  std::vector<uint8_t> frames, sideBySide;
  for (int64_t f = 0; f < 50; ++f) {
    const std::vector<uint8_t> one = EngineFrame(f);
    frames.insert(frames.end(), one.begin(), one.end());
    for (int y = 0; y < kHeight; ++y)
      for (int half = 0; half < 2; ++half)
        sideBySide.insert(sideBySide.end(), one.begin() + long(size_t(y) * kWidth * 3),
                          one.begin() + long(size_t(y + 1) * kWidth * 3));
  }
  ASSERT_EQ(Render(InFolder(L"views.avi"), L"PAL Uncompressed 3D, Two Streams"), S_OK);
  ExpectAvi(L"views.avi", kWidth, 2, {AsComputerRgb(frames), AsComputerRgb(frames)},
            {Mixdown(0, kFrames, QZSAMPLE_PCM16)});
  ASSERT_EQ(Render(InFolder(L"sidebyside.avi"), L"PAL Uncompressed 3D, Side by Side"), S_OK);
  ExpectAvi(L"sidebyside.avi", 2 * kWidth, 1, {AsComputerRgb(sideBySide)}, {Mixdown(0, kFrames, QZSAMPLE_PCM16)});
}

// Caption command markers: an NTSC-sized render carries them in line 21 of
// its frames and writes them to an ".scc" file beside it (the peer reads
// both); a render without video writes no side file.
TEST_F(RenderPasses, CaptionMarkersGoIntoAnSccFileAndLine21) {
  _qzmarker* marker = nullptr;
  // A pop-on caption: loaded off screen, then shown.
  const std::wstring caption = CC608_TextToPopOnMarkup(L"HELLO");
  ASSERT_EQ(Marker_Create(&marker, kSecond / 10, 0, 0, caption.c_str(), L"608CC1:"), S_OK);
  ASSERT_EQ(QzList_InsertList(project_->commandMarkers, project_->commandMarkers->count, &marker, 1), S_OK);
  const std::wstring path = InFolder(L"captions.avi");
  DeleteFileW((path + L".scc").c_str());
  RenderTarget target;
  RenderTarget_Init(&target);
  ASSERT_EQ(RenderTarget_ForPath(&target, project_, path.c_str(), L"NTSC Uncompressed"), S_OK);
  target.format->height = 486;  // line 21 lies in a 486-line frame
  ASSERT_EQ(Render_RenderNow(project_, &target, nullptr), S_OK);
  RenderTarget_Free(&target);
  const std::vector<uint8_t> scc = ReadAll(path + L".scc");
  ASSERT_FALSE(scc.empty()) << "the side file";
  EXPECT_EQ(std::string(scc.begin(), scc.begin() + 18), "Scenarist_SCC V1.0");
  std::ofstream expect(Narrow(InFolder(L"captions.expect")), std::ios::binary);
  expect << "file=captions.avi\nformat=avi\nscc=captions.avi.scc\ncaption=HELLO\nline21=yes\n";
  const std::wstring wave = InFolder(L"nocaptions.wav");
  ASSERT_EQ(Render(wave, L"48,000 Hz, 16 Bit, Stereo, PCM"), S_OK);
  EXPECT_EQ(GetFileAttributesW((wave + L".scc").c_str()), INVALID_FILE_ATTRIBUTES) << "no video, no captions";
}

// Another output frame rate: an event that resamples gets, between two of
// its media frames, the blend of both; one that does not shows one of them;
// the event stretched to the frame or kept at its aspect between bars.
class RenderPassesOfEvents : public RenderPasses, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    keepAspect_ = GetParam();
    RenderPasses::SetUp();
  }
};

TEST_P(RenderPassesOfEvents, ADoubledFrameRateBlendsTheFramesOfAResamplingEvent) {
  QZTRACK* video = *QzList_Item<QZTRACK*>(project_->tracks, 0);
  ASSERT_EQ(video->type, QZTRACK_VIDEO);
  QZEVENT* h264 = *QzList_Item<QZEVENT*>(video->events, 1);  // progressive 25 fps, from 0.8 s
  std::vector<std::vector<uint8_t>> at25;
  for (int64_t f = 20; f <= 30; ++f) at25.push_back(EngineFrame(f));
  BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), kWidth, kHeight, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  tQZVIDEOEXTENSION fifty{};
  fifty.size = sizeof(fifty);
  fifty.frameRate = 50.0;
  fifty.pixelAspect = rendertest::kPixelAspect;
  auto frameAt = [&](IQzReadVideoRenderStream* stream, int64_t frame) {
    _qzmemorytoken token{};
    void* handle = nullptr;
    QzFrameRecord record{};
    int32_t bytes = 0;
    std::vector<uint8_t> rows(size_t(kWidth) * kHeight * 3, 0);
    EXPECT_EQ(stream->LockFrame(frame, &token, &handle, &record, &bytes), S_OK);
    const auto* pixels = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(token.offset));
    for (int y = 0; pixels && y < kHeight; ++y)
      std::memcpy(&rows[size_t(y) * kWidth * 3], pixels + size_t(kHeight - 1 - y) * record.stride, size_t(kWidth) * 3);
    stream->UnlockFrame(handle);
    return rows;
  };
  auto worst = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int most = 0;
    for (size_t i = 0; i < a.size(); ++i) most = std::max(most, std::abs(int(a[i]) - int(b[i])));
    return most;
  };
  for (bool resample : {false, true}) {
    SCOPED_TRACE(resample ? "force resample" : "no resampling");
    h264->video.switches &= ~uint32_t(QZVIDEOSW_SMART_RESAMPLE | QZVIDEOSW_FORCE_RESAMPLE);
    if (resample) h264->video.switches |= QZVIDEOSW_FORCE_RESAMPLE;
    IQzReadVideoRenderStream* stream = nullptr;
    ASSERT_EQ(RenderStream_Create(project_, header, fifty, 0, 100, &stream), S_OK);
    for (int k = 0; k < 8; ++k) {
      const int64_t even = 40 + 2 * k, odd = even + 1;
      EXPECT_EQ(worst(frameAt(stream, even), at25[size_t(k)]), 0) << "frame " << even << " is a media frame";
      const std::vector<uint8_t> between = frameAt(stream, odd);
      if (!resample) {
        // Half way between two media frames: either neighbour, whole.
        EXPECT_EQ(std::min(worst(between, at25[size_t(k)]), worst(between, at25[size_t(k) + 1])), 0)
            << "frame " << odd << " repeats a media frame";
        continue;
      }
      std::vector<uint8_t> blend(between.size());
      for (size_t i = 0; i < blend.size(); ++i)
        blend[i] = uint8_t((int(at25[size_t(k)][i]) + int(at25[size_t(k) + 1][i]) + 1) / 2);
      EXPECT_LE(worst(between, blend), 3) << "frame " << odd << " is the two media frames blended";
      EXPECT_GT(worst(between, at25[size_t(k)]), 3) << "frame " << odd << " is not the one before";
    }
    stream->Release();
  }
}

INSTANTIATE_TEST_SUITE_P(Events, RenderPassesOfEvents, ::testing::Bool(), rendertest::EventPlacementName);

}  // namespace
