// Trimmer playback over real DV media with a stereo tone: the trimmer's play
// command starts a media preview of the transport (audio through the audio
// engine on the silent clocked output), preview output 1 follows its
// position frame by frame while the trimmer's strip follows it too, and the
// preview ends on its own at the end of the trimmer's selection. With
// TAVRO_TRIMMER_HOLD_MS set the trimmer stays on screen that long first (for
// a photograph under an X server).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <atomic>
#include <mutex>
#include <set>
#include <vector>

#include "audio/engine/engine.h"
#include "audio/engine/mediapreview.h"
#include "audio/hostmixer.h"
#include "kernel/mixer/qzmixerengine.h"
#include "audio/tests/transportfixture.h"
#include "audio/transportpreview.h"
#include "kernel/transport/qztransportclock.h"
#include "model/services/trimmer.h"
#include "preview/previewobject/previewtiming.h"
#include "preview/tests/previewfixture.h"
#include "preview/trimmer/trimmerpane.h"
#include "preview/trimmermodelservice.h"
#include "timeline/view/trackviewcursor.h"

namespace {

using previewtest::kFrame;

constexpr double kRate = 25.0;
constexpr int64_t kSecondUnits = 10000000;
constexpr int kAudioRate = 48000;

// The left channel's RMS level from 1 s to 3 s as ffmpeg measured it (dvAV.probe), linear.
double PeerRms() {
  const std::wstring w = frametest::Fixture(L"dvAV.probe");
  FILE* f = _wfopen(w.c_str(), L"r");
  if (!f) return -1.0;
  char line[128];
  double db = 1.0;
  while (std::fgets(line, sizeof(line), f))
    if (std::strncmp(line, "rms,", 4) == 0) db = std::atof(line + 4);
  std::fclose(f);
  return db > 0 ? -1.0 : std::pow(10.0, db / 20.0);
}

// What the media preview added to the clock's blocks: the media samples played and the tone's power.
struct Heard {
  std::mutex lock;
  int64_t first = -1, last = -1;
  double sumSquares = 0.0;
  int64_t frames = 0;
};
std::atomic<Heard*> g_heard{nullptr};

struct CapturePreview final : IQzTransportPreviewSink {
  void PreviewBlock(float* buffer, uint32_t frames, uint32_t channels, int64_t position, double speed) override {
    std::vector<float> block(size_t(frames) * channels, 0.0f);
    MediaPreview_RenderHook(nullptr, block.data(), frames, channels, position, speed);
    Heard* heard = g_heard.load();  // read once: the test takes it back while blocks may still come
    if (!heard) return;
    std::lock_guard<std::mutex> guard(heard->lock);
    for (uint32_t f = 0; f < frames; ++f) {
      buffer[size_t(f) * channels] += block[size_t(f) * channels];
      const double v = block[size_t(f) * channels];
      if (v == 0.0 && heard->first < 0) continue;
      if (heard->first < 0) heard->first = position + f;
      heard->last = position + f;
      heard->sumSquares += v * v;
      ++heard->frames;
    }
  }
} g_capture;

class TrimmerPlaybackTest : public previewtest::PreviewProjectFixtureT<TransportFixture> {
 protected:
  void SetUp() override {
    PreviewProjectFixtureT::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    savedTrimmer_ = g_trimmerSettings;
    g_trimmerSettings.showVideoMonitor = 1;
    g_trimmerSettings.videoPreviewOn = 1;
    AudioEngineSettings settings = AudioEngineSettings_Default();
    settings.systemOutput = false;
    ASSERT_EQ(S_OK, AudioEngine_Startup(nullptr, &settings));
    ASSERT_EQ(S_OK, QzMixerEngine::Create(&mixer_, 2, 2));
    ASSERT_EQ(S_OK, HostMixer_Create(mixer_, FALSE));
    g_heard = &heard_;
    Transport_InstallPreviewSink(&g_capture);
    App_CurrentProject = project_->get();
    ModelServices_SetTrimmer(Trimmer_ModelService());
    BuildTwoTracks();
    OpenWindow();
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TavroTrimmerPlayHost";
    RegisterClassW(&wc);
    host_ = CreateWindowExW(0, wc.lpszClassName, L"Trimmer", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 830, 0, 640, 560,
                            nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(host_, nullptr);
    pane_ = Trimmer_CreatePane(host_);
    ASSERT_NE(pane_, nullptr);
    RECT r{};
    GetClientRect(host_, &r);
    MoveWindow(pane_->window, 0, 0, r.right, r.bottom, TRUE);
    const std::wstring path = frametest::Fixture(L"dvAV.dv");
    const wchar_t* paths[] = {path.c_str()};
    ASSERT_EQ(Trimmer_OpenMedia(paths, 1, TRUE, FALSE), S_OK);
    Pump();
    ASSERT_EQ(pane_->area.rowCount, 2);
  }
  void TearDown() override {
    if (!IsSkipped()) {
      if (IQzAXVideoPreview* out = VideoPreview_GetOutputObject(1)) VideoPreview_SetFrameLog(out, nullptr, nullptr);
      TransportClient_StopPreview(0);
      WaitUntil([] { return !TransportState_IsPreviewPlaying(); });
      Trimmer_DestroyPane();
      if (host_) DestroyWindow(host_);
      UnregisterClassW(L"TavroTrimmerPlayHost", GetModuleHandleW(nullptr));
      ModelServices_SetTrimmer(nullptr);
      App_CurrentProject = nullptr;
      g_trimmerSettings = savedTrimmer_;
    }
    Transport_InstallPreviewSink(nullptr);
    g_heard = nullptr;
    PreviewProjectFixtureT::TearDown();
    if (!IsSkipped()) {
      AudioEngine_Shutdown();
      HostMixer_Shutdown();
      if (mixer_) mixer_->Release();
      mixer_ = nullptr;
    }
  }
  static void Log(void* user, const PreviewFrameLogEntry& entry) {
    auto* self = static_cast<TrimmerPlaybackTest*>(user);
    std::lock_guard<std::mutex> lock(self->logMutex_);
    self->log_.push_back(entry);
  }
  std::vector<PreviewFrameLogEntry> Entries() {
    std::lock_guard<std::mutex> lock(logMutex_);
    return log_;
  }
  void Hold() {
    const char* hold = std::getenv("TAVRO_TRIMMER_HOLD_MS");
    if (!hold) return;
    const DWORD until = GetTickCount() + static_cast<DWORD>(std::atoi(hold));
    while (GetTickCount() < until) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
      Pump();
    }
  }

  TrimmerPane* pane_ = nullptr;
  HWND host_ = nullptr;
  std::mutex logMutex_;
  std::vector<PreviewFrameLogEntry> log_;
  TrimmerSettings savedTrimmer_;
  QzMixerEngine* mixer_ = nullptr;
  Heard heard_;
};

TEST_F(TrimmerPlaybackTest, PlayRunsTheMediaPreviewAndOutputOneFollowsItInStep) {
  // The selection 1 s to 3 s, the cursor at its start.
  TrackView_SetCursorAndSelection(pane_->ctx, kSecondUnits, 2 * kSecondUnits, 0);
  Pump();
  Hold();
  IQzAXVideoPreview* out = VideoPreview_GetOutputObject(1);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(VideoPreview_SetFrameLog(out, &TrimmerPlaybackTest::Log, this), S_OK);
  PostMessageW(pane_->window, WM_COMMAND, MAKEWPARAM(CMD_TRANSPORT_PLAY, 0), 0);
  ASSERT_TRUE(WaitUntil([] { return TransportState_IsPreviewPlaying() != FALSE; })) << "no media preview started";
  const TransportPreviewSaved* saved = TransportPreview_GetSaved();
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->ownerView, pane_->ctx);
  EXPECT_EQ(saved->request.media, pane_->area.media);
  EXPECT_EQ(saved->rangeStart, kSecondUnits);
  EXPECT_EQ(saved->rangeLength, 2 * kSecondUnits);
  EXPECT_EQ(saved->audioIndex, 0);
  EXPECT_EQ(saved->videoIndex, 0);
  // The strip follows the preview's position while it plays.
  int64_t stripSeen = -1;
  ASSERT_TRUE(WaitUntil([&] {
    if (pane_->ctx->playPosition > kSecondUnits) stripSeen = pane_->ctx->playPosition;
    return Entries().size() > 20 && stripSeen > 0;
  })) << "output 1 does not follow the media preview";
  // The preview ends on its own at the selection's end; the strip stops with it.
  ASSERT_TRUE(WaitUntil([&] { return !TransportState_IsPreviewPlaying() && pane_->playing == 0; }))
      << "the preview did not end at the selection's end";
  PumpPending();
  VideoPreview_SetFrameLog(out, nullptr, nullptr);
  const std::vector<PreviewFrameLogEntry> entries = Entries();
  std::set<int64_t> shown;
  int64_t previous = -1;
  for (const PreviewFrameLogEntry& e : entries) {
    if (e.shownFrame < 0) continue;
    const int64_t shownTime = PreviewTime_FromFrame(e.shownFrame, kRate);
    EXPECT_LE(std::llabs(shownTime - e.askedTime), kFrame)
        << "frame " << e.shownFrame << " shown for the media position " << e.askedTime;
    EXPECT_GE(e.askedTime, kSecondUnits - kFrame) << "a frame before the range";
    EXPECT_LE(e.askedTime, 3 * kSecondUnits + kFrame) << "a frame past the range";
    EXPECT_GE(e.shownFrame, previous) << "frames went back";
    previous = e.shownFrame;
    shown.insert(e.shownFrame);
  }
  std::printf("trimmer playback: %zu frames of 50 shown on output 1, last %lld\n", shown.size(),
              static_cast<long long>(previous));
  EXPECT_GE(shown.size(), size_t(50 / 4)) << "most frames are shown";
  EXPECT_GE(previous, 75 - 3) << "output 1 followed to the end of the range";
  // The audio engine played the range's tone.
  std::lock_guard<std::mutex> guard(heard_.lock);
  ASSERT_GT(heard_.frames, kAudioRate);
  EXPECT_NEAR(static_cast<double>(heard_.first), kAudioRate, kAudioRate / 25.0);
  EXPECT_NEAR(static_cast<double>(heard_.last), 3.0 * kAudioRate, kAudioRate / 10.0);
  const double rms = std::sqrt(heard_.sumSquares / static_cast<double>(heard_.frames));
  const double peer = PeerRms();
  ASSERT_GT(peer, 0.0) << "dvAV.probe has no RMS line";
  EXPECT_NEAR(rms, peer, peer * 0.02);
  std::printf("trimmer playback: audio heard from sample %lld to %lld, RMS %.4f (ffmpeg %.4f)\n",
              static_cast<long long>(heard_.first), static_cast<long long>(heard_.last), rms, peer);
}

}  // namespace
