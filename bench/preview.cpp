// The Video Preview window playing 25 fps timelines on the silent clocked
// transport, as a user plays them: the window open at its default size with
// the picture fitted to it, the quality and size chosen from its Preview
// Quality menu (the DV cases in a 720x576 project at Best (Full), the H.264
// cases in a 1920x1080 project at Preview (Half); PREVIEW_BENCH_VIEW=default
// keeps the window's default, Auto, in a 1920x1080 project for every case),
// the transport run for ten seconds twice (the
// second pass shows what the cache and prefetch recover; PREVIEW_BENCH_SECONDS
// plays longer passes, over media of that length: bench/preview.sh makes
// them). Each case prints the frames shown per second, the frames dropped
// (clock frames never shown) and the lateness of each shown frame behind the
// clock (min/median/max).
//   OneDvTrack              one DV track
//   TwoDvTracksCrossFade    a DV track cross-fading to a second clip over a DV track
//   TwoH264TracksCrossFade  the same over 1080p H.264 of photographs (Media Foundation)
//   OneH264Event            one 1080p H.264 event for the whole pass
//   TwoH264EventsCut        two events of that one file, the second from 2 s of it at a cut halfway
//   TwoH264EventsCrossFade  the same two overlapping by a second halfway, cross-faded
// With TAVRO_PREVIEW_SHOT=dv or =crossfade the Shot case instead shows the
// window on screen with an overlay on (grid; safe areas) at one frame for
// TAVRO_PREVIEW_SHOT_SECONDS, for a screenshot (bench/preview.sh --shots).
// Media: TAVRO_FRAME_FIXTURES, made by bench/preview.sh. Render threads:
// PREVIEW_BENCH_THREADS (4).
#include <gtest/gtest.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "audio/tests/transportfixture.h"
#include "audio/transportoperations.h"
#include "kernel/fileio/systemdecoders/keptpictures.h"
#include "kernel/fileio/systemdecoders/mfsourcereader.h"
#include "kernel/fileio/systemdecoders/mfvideocursor.h"
#include "preview/previewobject/previewtiming.h"
#include "preview/previewwindow/previewcommands.h"
#include "preview/tests/previewfixture.h"
#include "model/video/videocontext.h"
#include "video/frames/frameentry.h"
#include "video/buffers/imagebuffer.h"

namespace {

constexpr double kRate = 25.0;
constexpr double kMegabyte = 1024.0 * 1024.0;
constexpr int64_t kDefaultPlaySeconds = 10;

// The length of a pass, and of the timeline's events and media.
int64_t PlaySeconds() {
  const char* text = std::getenv("PREVIEW_BENCH_SECONDS");
  const int64_t seconds = text ? std::atoll(text) : kDefaultPlaySeconds;
  return seconds >= 4 ? seconds : kDefaultPlaySeconds;
}
const int64_t kPlaySeconds = PlaySeconds();
const int64_t kFrames = kPlaySeconds * 25;
const int64_t kMediaFrames = kFrames;
const int64_t kMiddle = kPlaySeconds * enginetest::kSecond / 2;  // where the cross-fades and the cut are

// The project a case plays and the Preview Quality menu's choice for it.
struct CaseView {
  enginetest::OutputFormat project;
  UINT qualityCommand;  // 0: the window's default
};
// The menu's commands run Best, Good, Preview, Draft, each with Auto, Full, Half, Quarter.
constexpr UINT kQualitySizes = 4;
constexpr UINT kBestFull = kPreviewCmdQualityFirst + 1;
constexpr UINT kPreviewHalf = kPreviewCmdQualityFirst + 2 * kQualitySizes + 2;
const CaseView kHd{{1920, 1080, 1.0, 0}, 0};

bool DefaultView() {
  const char* text = std::getenv("PREVIEW_BENCH_VIEW");
  return text && std::string(text) == "default";
}
// One and two DV tracks at full quality in their own format; 1080p H.264 at preview quality, half size.
const CaseView kDvView = DefaultView() ? kHd : CaseView{{720, 576, previewtest::kDvAspect, 0}, kBestFull};
const CaseView kH264View = DefaultView() ? kHd : CaseView{{1920, 1080, 1.0, 0}, kPreviewHalf};

class PreviewBench : public previewtest::PreviewProjectFixtureT<TransportFixture> {
 protected:
  PreviewBench() {
    const char* threads = std::getenv("PREVIEW_BENCH_THREADS");
    threads_ = threads ? std::max(1, std::atoi(threads)) : 4;
  }
  void SetUp() override {
    PreviewProjectFixtureT::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The window's defaults: the preview size chosen from the window's size, the picture fitted.
    g_previewPrefs.sizeMode = PreviewPrefs{}.sizeMode;
    g_previewPrefs.scaleToFit = 1;
  }
  void UseView(const CaseView& view) {
    view_ = view;
    project_->SetOutput(view.project);
  }
  // A track of `first` cross-fading to `second` over one second halfway, over a back track of `back`.
  void BuildCrossFade(const wchar_t* first, const wchar_t* second, const wchar_t* back, int32_t width,
                      int32_t height, double aspect) {
    QZMEDIA* a = project_->AddMedia(first, width, height, aspect, kMediaFrames);
    QZMEDIA* b = project_->AddMedia(second, width, height, aspect, kMediaFrames);
    QZMEDIA* c = project_->AddMedia(back, width, height, aspect, kMediaFrames);
    ASSERT_TRUE(a && b && c);
    QZTRACK* front = project_->AddTrack(1.0f);
    QZTRACK* rear = project_->AddTrack(1.0f);
    project_->AddEvent(front, a, 0, kMiddle + kSecond, 0);
    project_->AddEvent(front, b, kMiddle, kPlaySeconds * kSecond - kMiddle, 0);
    project_->AddEvent(rear, c, 0, kPlaySeconds * kSecond, 0);
    project_->Finish();
  }
  // One H.264 file: one event, or two events of it (the second showing the
  // file from 2 s) at a cut halfway or overlapping by a second there.
  void BuildOneFile(int events, int64_t overlap) {
    QZMEDIA* a = project_->AddMedia(L"hA.mp4", 1920, 1080, 1.0, kMediaFrames);
    ASSERT_NE(a, nullptr);
    g_appPrefs.autoCrossfade = overlap > 0;
    QZTRACK* track = project_->AddTrack(1.0f);
    if (events == 1) {
      project_->AddEvent(track, a, 0, kPlaySeconds * kSecond, 0);
    } else {
      project_->AddEvent(track, a, 0, kMiddle + overlap / 2, 0);
      project_->AddEvent(track, a, kMiddle - overlap / 2, kPlaySeconds * kSecond - kMiddle + overlap / 2, 2 * kSecond);
    }
    project_->Finish();
  }
  void BuildOne(const wchar_t* name) {
    QZMEDIA* a = project_->AddMedia(name, 720, 576, previewtest::kDvAspect, kMediaFrames);
    ASSERT_NE(a, nullptr);
    project_->AddEvent(project_->AddTrack(1.0f), a, 0, kPlaySeconds * kSecond, 0);
    project_->Finish();
  }

  static void Log(void* user, const PreviewFrameLogEntry& entry) {
    auto* self = static_cast<PreviewBench*>(user);
    std::lock_guard<std::mutex> lock(self->logMutex_);
    self->log_.push_back(entry);
  }

  void Play(const char* name, int pass) {
    IQzAXVideoPreview* out = VideoPreview_GetOutputObject(0);
    ASSERT_NE(out, nullptr);
    {
      std::lock_guard<std::mutex> lock(logMutex_);
      log_.clear();
    }
    VideoPreview_SetFrameLog(out, &PreviewBench::Log, this);
    ClearSeen();
    const int64_t seeks = QzMfVideoCursor_SeekCount(), pictures = QzMfVideoCursor_DecodedCount();
    const int64_t prepared = QzMfSourceReader_PreparedCount(), ready = QzMfSourceReader_PreparedReadyCount();
    const DWORD started = GetTickCount();
    ASSERT_EQ(S_OK, TransportClient_Play(project_->get(), 0, kPlaySeconds * kSecond, -1, -1, QZTF_TIME, FALSE, 1.0,
                                         nullptr));
    ASSERT_TRUE(WaitStarted());
    ASSERT_TRUE(WaitStopped());
    const double seconds = (GetTickCount() - started) / 1000.0;
    SettleOutput();
    const long long madeSeeks = QzMfVideoCursor_SeekCount() - seeks;
    const long long madePictures = QzMfVideoCursor_DecodedCount() - pictures;
    const long long madePrepared = QzMfSourceReader_PreparedCount() - prepared;
    const long long madeReady = QzMfSourceReader_PreparedReadyCount() - ready;
    VideoPreview_SetFrameLog(out, nullptr, nullptr);
    std::vector<PreviewFrameLogEntry> entries;
    {
      std::lock_guard<std::mutex> lock(logMutex_);
      entries = log_;
    }
    std::set<int64_t> shown;
    std::vector<int64_t> late, cost;
    PreviewFrameLogEntry slowest{};  // the shown frame whose render took longest
    slowest.shownFrame = -1;
    for (const PreviewFrameLogEntry& e : entries) {
      if (e.shownFrame < 0) continue;
      if (slowest.shownFrame < 0 || e.costMs > slowest.costMs) slowest = e;
      shown.insert(e.shownFrame);
      late.push_back(e.clockAfter - PreviewTime_FromFrame(e.shownFrame, kRate));
      cost.push_back(e.costMs);
    }
    int64_t dropped = 0;
    // Frame 0 is on screen before the transport starts (the cursor's frame).
    std::string runs;  // where the dropped frames are, as first-last runs
    for (int64_t n = 1; n < kFrames - 1; ++n) {
      if (shown.count(n)) continue;
      ++dropped;
      if (n == 1 || shown.count(n - 1)) runs += (runs.empty() ? "" : ",") + std::to_string(n);
      if (n + 1 >= kFrames - 1 || shown.count(n + 1)) {
        const std::string first = runs.substr(runs.find_last_of(',') == std::string::npos ? 0 : runs.find_last_of(',') + 1);
        if (first != std::to_string(n)) runs += "-" + std::to_string(n);
      }
    }
    std::sort(late.begin(), late.end());
    std::sort(cost.begin(), cost.end());
    if (late.empty()) late.push_back(0), cost.push_back(0);
    std::printf("%-24s pass %d: %5.1f frames/s shown (%zu in %.1f s), %lld dropped; lateness ms min %.1f median %.1f "
                "max %.1f; render ms median %lld max %lld; H.264 decoder %lld seeks, %lld pictures, %lld decoders placed "
                "ahead (%lld got ready); slowest render frame %lld%s%s\n",
                name, pass, shown.size() / seconds, shown.size(), seconds, static_cast<long long>(dropped),
                late.front() / 1e4, late[late.size() / 2] / 1e4, late.back() / 1e4,
                static_cast<long long>(cost[cost.size() / 2]), static_cast<long long>(cost.back()), madeSeeks,
                madePictures, madePrepared, madeReady, static_cast<long long>(slowest.shownFrame), runs.empty() ? "" : "; dropped frames ", runs.c_str());
    // What the process holds after the pass: the system decoders' memory grows with every decoder made.
    PROCESS_MEMORY_COUNTERS memory{};
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof(memory));
    std::printf("%-24s working set after pass %d, %.0f MB; decoded pictures kept %.0f MB\n", name, pass,
                double(memory.WorkingSetSize) / kMegabyte, double(QzKeptPictures_Bytes()) / kMegabyte);
    std::fflush(stdout);
  }
  void TwoPasses(const char* name) {
    OpenWindow();
    SettleOutput();
    if (view_.qualityCommand) {
      SendMessageW(window_->toolbarHost, WM_COMMAND, view_.qualityCommand, 0);
      SettleOutput();
    }
    if (const QZVIDEOCONTEXT* c = Project_GetVideoContext(project_->get(), 0))
      std::printf("%-24s rendered at %dx%d of %dx%d, quality %d\n", name, c->settings.previewWidth,
                  c->settings.previewHeight, c->settings.width, c->settings.height, c->settings.effectiveQuality);
    {
      // The engine alone: frames 100 to 139 asked one after another on this thread.
      VideoFrameContextRef ref{project_->get(), 0};
      LARGE_INTEGER f, a, b;
      QueryPerformanceFrequency(&f);
      QueryPerformanceCounter(&a);
      int got = 0;
      for (int64_t n = 100; n < 140; ++n) {
        BITMAPINFOHEADER header{};
        BYTE* pixels = nullptr;
        CImageBuffer* buffer = nullptr;
        if (VideoFrame_Get(n, &ref, &header, nullptr, &pixels, nullptr, nullptr, &buffer, nullptr, nullptr, 0,
                           nullptr, 1, kSecondPassNone, nullptr, 0, 0, 0, 0, 1, 0, nullptr) == S_OK)
          ++got;
        if (buffer) ImageBuffer_ReleaseCallback(nullptr, nullptr, nullptr, buffer);
      }
      QueryPerformanceCounter(&b);
      std::printf("%-24s VideoFrame_Get alone: %.1f ms a frame (%d frames)\n", name,
                  (b.QuadPart - a.QuadPart) * 1000.0 / f.QuadPart / 40, got);
      // What asking for the sources of a frame ahead costs the preview's thread
      // each frame: as a play standing at frame 139 asks 1 to 40 frames on.
      QueryPerformanceCounter(&a);
      for (int64_t k = 1; k <= 40; ++k)
        VideoFrame_PrepareSources(&ref, 139 + k, k * kSecond / 25, 1, 0, kSecondPassNone);
      QueryPerformanceCounter(&b);
      std::printf("%-24s VideoFrame_PrepareSources alone: %.2f ms a frame\n", name,
                  (b.QuadPart - a.QuadPart) * 1000.0 / f.QuadPart / 40);
    }
    // Those reads stood elsewhere in the media for as many reads as make a
    // place's decoder idle, so the one that showed the cursor's frame may
    // have gone. A user puts the cursor where the play starts, and the
    // window shows its frame from a decoder placed there: so does the bench.
    MoveCursorAndWait(1);
    MoveCursorAndWait(0);
    SettleOutput();
    for (int pass = 1; pass <= 2; ++pass) {
      Play(name, pass);
      if (HasFatalFailure()) return;
    }
  }

  CaseView view_ = kHd;
  std::mutex logMutex_;
  std::vector<PreviewFrameLogEntry> log_;
};

TEST_F(PreviewBench, OneDvTrack) {
  UseView(kDvView);
  BuildOne(L"dvA.avi");
  TwoPasses("one DV track");
}

TEST_F(PreviewBench, TwoDvTracksCrossFade) {
  UseView(kDvView);
  BuildCrossFade(L"dvA.avi", L"dvB.avi", L"dvB.avi", 720, 576, previewtest::kDvAspect);
  TwoPasses("two DV tracks, x-fade");
}

TEST_F(PreviewBench, TwoH264TracksCrossFade) {
  UseView(kH264View);
  BuildCrossFade(L"hA.mp4", L"hB.mp4", L"hB.mp4", 1920, 1080, 1.0);
  TwoPasses("two H.264 tracks, x-fade");
}

TEST_F(PreviewBench, OneH264Event) {
  UseView(kH264View);
  BuildOneFile(1, 0);
  TwoPasses("one H.264 event");
}

TEST_F(PreviewBench, TwoH264EventsCut) {
  UseView(kH264View);
  BuildOneFile(2, 0);
  TwoPasses("one H.264 file, cut");
}

TEST_F(PreviewBench, TwoH264EventsCrossFade) {
  UseView(kH264View);
  BuildOneFile(2, kSecond);
  TwoPasses("one H.264 file, x-fade");
}

TEST_F(PreviewBench, Shot) {
  const char* which = std::getenv("TAVRO_PREVIEW_SHOT");
  if (!which) GTEST_SKIP() << "TAVRO_PREVIEW_SHOT not set";
  const char* secondsText = std::getenv("TAVRO_PREVIEW_SHOT_SECONDS");
  const DWORD holdMs = DWORD((secondsText ? std::atoi(secondsText) : 8) * 1000);
  const bool crossFade = std::string(which) == "crossfade";
  if (crossFade) {
    project_->SetOutput(enginetest::OutputFormat{720, 576, previewtest::kDvAspect, 0});
    BuildCrossFade(L"dvA.avi", L"dvB.avi", L"dvB.avi", 720, 576, previewtest::kDvAspect);
  } else {
    project_->SetOutput(enginetest::OutputFormat{720, 576, previewtest::kDvAspect, 0});
    BuildOne(L"dvA.avi");
  }
  g_previewPrefs.scaleToFit = 0;
  OpenWindow();
  SetWindowTextW(window_->window, L"Video Preview");
  SetWindowPos(window_->window, HWND_TOP, 20, 20, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
  // Half way through the cross-fade (5.5 s), or 2 s into the clip.
  MoveCursorAndWait(crossFade ? 5 * 25 + 12 : 50);
  // The overlay as the overlays menu chooses it.
  SendMessageW(window_->toolbarHost, WM_COMMAND, crossFade ? UINT(kPreviewCmdSafeAreas) : UINT(kPreviewCmdGrid), 0);
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < holdMs) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    Pump();
  }
}

}  // namespace
