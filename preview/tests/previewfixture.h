// What the preview's window tests share: the video services started, a
// project of real DV media (made by make_preview_fixtures.sh), a stand-in
// main timeline with a cursor the test moves, and the Video Preview window
// over the project at full size.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <utility>
#include <memory>
#include <vector>

#include <commctrl.h>

#include "audio/previewvideo.h"
#include "preview/previewobject/previewhost.h"
#include "preview/previewobject/previewprefs.h"
#include "ui/toolbars/toolbarhelpers.h"
#include "preview/previewobject/previewsurface.h"
#include "preview/previewwindow/previewcalls.h"
#include "preview/previewwindow/previewchildren.h"
#include "preview/previewwindow/previewprogram.h"
#include "preview/previewwindow/previewsnapshots.h"
#include "preview/previewwindow/previewwindow.h"
#include "video/tests/engineproject.h"

namespace previewtest {

// The program around the preview as the snapshot tests see it: nothing opens,
// and a snapshot added to the media goes to `added`.
struct SnapshotMediaProgram final : IPreviewProgram {
  explicit SnapshotMediaProgram(std::function<void(const wchar_t*)> added) : added(std::move(added)) {}
  HRESULT ShowProjectProperties(HWND, int32_t) override { return S_FALSE; }
  HRESULT ShowPreferences(HWND, int32_t) override { return S_FALSE; }
  void AddSnapshotToMedia(const wchar_t* path) override { added(path); }
  void OpenVideoPreview() override {}
  std::function<void(const wchar_t*)> added;
};

// Answers the snapshot's save dialog: `answer(path, capacity, png)`, false for Cancel.
struct SnapshotDialogAnswer final : IPreviewSnapshotDialog {
  bool Ask(HWND, wchar_t* path, int capacity, const wchar_t*, bool* png) override {
    return answer && answer(path, capacity, png);
  }
  std::function<bool(wchar_t* path, int capacity, bool* png)> answer;
};

constexpr int64_t kFrame = 400000;  // 25 fps
constexpr double kDvAspect = 1.0926;
constexpr int64_t kMediaFrames = 250;
constexpr DWORD kGuardMs = 20000;

// The main timeline as the preview sees it: a cursor and transport keys.
struct TestTimeline final : IPreviewTimeline {
  int64_t CursorTime() override { return cursor.load(); }
  void Stop() override { ++stops; }
  void TogglePlay() override { ++toggles; }
  void LoopRegion(int64_t* start, int64_t* length) override {
    *start = loopStart;
    *length = loopLength;
  }
  void MoveCursor(int64_t time) override { cursor = time; }
  std::atomic<int64_t> cursor{0};
  int stops = 0, toggles = 0;
  int64_t loopStart = 0, loopLength = 0;
};

// Base is ::testing::Test, or a fixture of the transport.
template <class Base>
class PreviewProjectFixtureT : public Base {
 protected:
  void SetUp() override {
    REQUIRE_FRAME_FIXTURES();
    Base::SetUp();
    if (this->HasFatalFailure()) return;
    saved_ = g_previewPrefs;
    g_previewPrefs.sizeMode = kPreviewSizeFull;
    g_previewPrefs.scaleToFit = 0;
    g_previewPrefs.simulateDeviceAspect = 0;
    services_ = std::make_unique<enginetest::ServicesScope>(threads_);
    project_ = std::make_unique<enginetest::EngineProject>(manager_.get());
    project_->SetOutput(enginetest::OutputFormat{720, 576, kDvAspect, 0});
    VideoPreview_InstallTimeline(&timeline_);
    // As start-up installs them: the window answers while it has its outputs.
    PreviewHost_Install(VideoPreview_OutputsHost());
    PreviewVideo_InstallOutputs(VideoPreview_MediaOutputs());
  }
  void TearDown() override {
    CloseWindow();
    TrimmerOutput_PopSource(TRUE);
    PreviewVideo_InstallOutputs(nullptr);
    PreviewHost_Install(nullptr);
    VideoPreview_InstallTimeline(nullptr);
    VideoPreview_UnregisterClasses();
    Toolbar_SetSharedImageLists(nullptr, nullptr, nullptr);
    if (images_) ImageList_Destroy(images_);
    images_ = nullptr;
    project_.reset();
    services_.reset();
    g_previewPrefs = saved_;
    if (!this->IsSkipped()) Base::TearDown();
  }

  // Two tracks: the front one an event of dvA from 0 to 6 s, the back one dvB for 10 s.
  void BuildTwoTracks() {
    QZMEDIA* a = project_->AddMedia(L"dvA.avi", 720, 576, kDvAspect, kMediaFrames);
    QZMEDIA* b = project_->AddMedia(L"dvB.avi", 720, 576, kDvAspect, kMediaFrames);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    QZTRACK* front = project_->AddTrack(1.0f);
    QZTRACK* back = project_->AddTrack(1.0f);
    front_ = project_->AddEvent(front, a, 0, 6 * 10000000LL, 0);
    back_ = project_->AddEvent(back, b, 0, 10 * 10000000LL, 0);
    project_->Finish();
  }

  void OpenWindow() {
    // The program's toolbar images: 16 x 16 cells, as many as the preview's buttons name.
    if (!images_) {
      images_ = ImageList_Create(16, 16, ILC_COLOR32, kImageCount, 0);
      BITMAPINFO info{};
      info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 16 * kImageCount, 16, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
      void* bits = nullptr;
      HBITMAP strip = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
      ImageList_Add(images_, strip, nullptr);
      DeleteObject(strip);
      Toolbar_SetSharedImageLists(images_, images_, images_);
    }
    window_ = VideoPreview_Create(nullptr, project_->get());
    ASSERT_NE(window_, nullptr);
    RECT r{0, 0, 820, 720};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    SetWindowPos(window_->window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOZORDER);
    VideoPreview_AutoScale(window_, 1);
    Pump();
  }
  void CloseWindow() {
    if (!window_) return;
    VideoPreview_Destroy();
    window_ = nullptr;
    Pump();
  }

  void Pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }
  // Messages handled and the timeline output's worker done with what it was asked.
  void SettleOutput() {
    for (int i = 0; i < 3; ++i) {
      Pump();
      if (IQzAXVideoPreview* out = VideoPreview_GetOutputObject(0)) out->IdleTimeline();
    }
    Pump();
  }
  // The timeline's cursor moves; the window notices on its own.
  void SetCursorFrame(int64_t n) { timeline_.cursor = n * kFrame; }
  void MoveCursorAndWait(int64_t n) {
    SetCursorFrame(n);
    WaitForCursorFrame(n);
  }
  // Runs the window's messages until it showed the cursor's frame.
  void WaitForCursorFrame(int64_t n) {
    const DWORD start = GetTickCount();
    while (window_->shownCursor != n * kFrame && GetTickCount() - start < kGuardMs) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
      Pump();
    }
    ASSERT_EQ(window_->shownCursor, n * kFrame) << "the window did not follow the cursor";
  }
  // After an edit: segments and tree again, then what the frame's refresh does for the preview.
  void Edited() {
    project_->Finish();
    VideoPreview_RefreshIfIdle();
  }
  std::vector<uint32_t> ShownPicture() {
    std::vector<uint32_t> pixels;
    PreviewSurface_ReadPixels(window_->outputWindow, PreviewOutputArea_PictureRect(window_), &pixels);
    return pixels;
  }

  static constexpr int kImageCount = 120;
  HIMAGELIST images_ = nullptr;
  int threads_ = 1;
  frametest::ManagerScope manager_;
  std::unique_ptr<enginetest::ServicesScope> services_;
  std::unique_ptr<enginetest::EngineProject> project_;
  TestTimeline timeline_;
  VideoPreviewWindow* window_ = nullptr;
  QZEVENT* front_ = nullptr;
  QZEVENT* back_ = nullptr;
  PreviewPrefs saved_;
};
using PreviewProjectFixture = PreviewProjectFixtureT<::testing::Test>;

}  // namespace previewtest
