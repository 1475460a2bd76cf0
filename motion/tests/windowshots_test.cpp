// Pictures of the Event Pan/Crop and Track Motion windows over a real media
// file, for a person to look at. Runs only when TAVRO_MOTION_SHOTS names a
// folder holding "source.avi" (a DV file); the pictures are written there as
// BMP files read back from the screen, so a display driver must be running
// (Xvfb with Wine's X11 driver). Under ctest it skips.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/takeedit.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/services/eventmotion.h"
#include "model/services/motiondata.h"
#include "model/services/trackmotion.h"
#include "motion/eventmotionmodelservice.h"
#include "motion/modelview/modelview.h"
#include "motion/pancrop/pancropmodelservice.h"
#include "motion/pancrop/pancropeval.h"
#include "motion/pancropwindow/pancropwindow.h"
#include "motion/pancropwindow/workspace.h"
#include "motion/trackmotion/trackmotiondata.h"
#include "motion/trackmotionmodelservice.h"
#include "motion/trackmotionwindow/trackmotionpane.h"
#include "motion/trackmotionwindow/trackmotionwindow.h"
#include "persistence/tests/undo_fixture.h"
#include "video/tests/framefixtures.h"

namespace {

// Times are counted in ten-millionths of a second: the two seconds given to the media, the event
// and the take are 20000000, which at 25 frames a second makes the 50 frames set below.
constexpr int64_t kSecond = 10000000;

// The call returns 0 for a missing variable and a size larger than the buffer for one that doesn't
// fit; both come back as an empty string, which makes SetUp skip.
std::wstring ShotFolder() {
  wchar_t buffer[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableW(L"TAVRO_MOTION_SHOTS", buffer, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::wstring(buffer) : std::wstring();
}

// Posted messages, timers and paints are dispatched here, so a wait before a picture lets the
// window draw. The queue is emptied at least once, even for 0 ms, and the signed difference keeps
// the loop right when GetTickCount wraps past zero.
void Pump(DWORD ms) {
  const DWORD end = GetTickCount() + ms;
  do {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    Sleep(10);
  } while (static_cast<int>(end - GetTickCount()) > 0);
}

// The window's screen rectangle copied from the screen into a 24-bit BMP.
bool SaveShot(HWND window, const std::wstring& path) {
  RECT r;
  if (!GetWindowRect(window, &r)) return false;
  const int width = r.right - r.left, height = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  // A positive height makes the rows run from the bottom up, the order of a plain BMP file, so the
  // bits can be written as they are.
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, dib);
  BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
  // GDI may still hold the copy in its batch; it must be finished before the program reads the
  // bitmap's memory directly.
  GdiFlush();
  // Rows are padded to a multiple of 4 bytes: a width of 1001 takes 3003 bytes of colour and a
  // stride of 3004.
  const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof(file) + sizeof(info.bmiHeader);
  file.bfSize = file.bfOffBits + stride * height;
  bool ok = false;
  if (FILE* f = _wfopen(path.c_str(), L"wb")) {
    ok = fwrite(&file, sizeof(file), 1, f) == 1 && fwrite(&info.bmiHeader, sizeof(info.bmiHeader), 1, f) == 1 &&
         fwrite(bits, stride * height, 1, f) == 1;
    fclose(f);
  }
  // The bitmap must be out of the memory DC before it can be deleted. Its bits go with it, so the
  // file is written first.
  SelectObject(memory, old);
  DeleteObject(dib);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return ok;
}

LPARAM At(POINT p) { return MAKELPARAM(static_cast<short>(p.x), static_cast<short>(p.y)); }

// SendMessage returns once the window has handled the message, so the drag needs no pumping. The
// moves go by quarters in whole-number division and the last lands exactly on the target: 70
// pixels are covered as 17, 35, 52 and 70.
void Drag(HWND window, POINT from, POINT to) {
  SendMessageW(window, WM_MOUSEMOVE, 0, At(from));
  SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, At(from));
  for (int i = 1; i <= 4; ++i)
    SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON,
                 At({from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4}));
  SendMessageW(window, WM_LBUTTONUP, 0, At(to));
}

void Click(HWND window, POINT p) {
  SendMessageW(window, WM_MOUSEMOVE, 0, At(p));
  SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, At(p));
  SendMessageW(window, WM_LBUTTONUP, 0, At(p));
}

class WindowShots : public UndoTest {
 protected:
  void SetUp() override {
    folder_ = ShotFolder();
    // The skip returns before anything is set up, but gtest still calls TearDown, which therefore
    // tests the folder too.
    if (folder_.empty()) GTEST_SKIP() << "TAVRO_MOTION_SHOTS is not set";
    UndoTest::SetUp();
    ModelServices_SetMotionData(PanCrop_MotionDataService());
    ModelServices_SetEventMotion(EventMotion_ModelService());
    ModelServices_SetTrackMotion(TrackMotion_ModelService());
    manager_ = std::make_unique<frametest::ManagerScope>();
    const std::wstring path = folder_ + L"\\source.avi";
    stream_ = frametest::OpenVideo(manager_->get(), path);
    ASSERT_NE(stream_, nullptr);
    ASSERT_EQ(project->mediaList.FindOrCreateByPath(path.c_str(), &media_), S_OK);
    // The format is filled in by hand, not read from the file. Pixels 16/15 as wide as they are
    // high make 720 by 576 show as 768 by 576, which is 4:3.
    MediaStream* s = media_->AddStream(3, 2 * kSecond);
    s->hasVideoFormat = 1;
    s->width = 720;
    s->height = 576;
    s->pixelFormat = 28;
    s->SetFrameRate(25.0);
    s->videoExtension.size = sizeof(tQZVIDEOEXTENSION);
    s->videoExtension.frameRate = 25.0;
    s->videoExtension.pixelAspect = 16.0 / 15.0;
    s->pixelAspect = 16.0 / 15.0;
    s->firstFrame = 0;
    s->endFrame = 50;
    // The media stream's pointer gets a reference of its own, apart from the one TearDown
    // releases.
    stream_->AddRef();
    s->typedInterface = stream_;
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track_, project, QZTRACK_VIDEO, -1, nullptr, FALSE)));
    ASSERT_EQ(Track_AddEvent(&event_, project, track_, 0, 2 * kSecond), S_OK);
    QZTAKE pattern{};
    pattern.length = 2 * kSecond;
    ASSERT_EQ(Event_AddTake(project, event_, media_, &pattern, TRUE, TRUE), S_OK);
  }
  void TearDown() override {
    if (folder_.empty()) return;
    // The base tears down first, while the motion services are still registered and the fixture
    // still holds its stream. The stream is released before the manager that opened it, and is
    // null when SetUp stopped early.
    UndoTest::TearDown();
    ModelServices_SetTrackMotion(nullptr);
    ModelServices_SetEventMotion(nullptr);
    ModelServices_SetMotionData(nullptr);
    if (stream_) stream_->Release();
    manager_.reset();
  }
  std::wstring folder_;
  std::unique_ptr<frametest::ManagerScope> manager_;
  IQzReadVideoStream* stream_ = nullptr;
  QZMEDIA* media_ = nullptr;
  QZTRACK* track_ = nullptr;
  QZEVENT* event_ = nullptr;
};

TEST_F(WindowShots, EventPanCropAndTrackMotion) {

  ASSERT_EQ(EventPanCrop_ShowForEvent(event_, nullptr), S_OK);
  EventPanCropWindow* w = EventPanCrop_GetWindow();
  ASSERT_NE(w, nullptr);
  SetWindowPos(w->main, HWND_TOP, 20, 20, 1000, 720, 0);
  Pump(300);
  w->event->video.panCrop.zoomFitStamp = -1;
  SendMessageW(w->main, WM_SIZE, 0, 0);
  Pump(300);
  // The crop turned a little and made smaller by its corner handle.
  const WorkspaceMap map = Workspace_Map(w);
  // Turns frame pixels into window pixels; x is first stretched by the map's aspect, y is not. The
  // map is taken once, after the resize, and serves the mask points too, so the view must not zoom
  // or scroll in between.
  auto win = [&](double x, double y) {
    return POINT{Workspace_Round(map.ToWindowX(x * map.aspect)), Workspace_Round(map.ToWindowY(y))};
  };
  Drag(w->workspace, win(720, 576), win(640, 520));
  // A second keyframe a second in, turned a little, for the strip to show.
  EventPanCropWnd_SetCursor(w, kSecond);
  {
    PanCropPositionKeyframe k;
    EventPanCropWnd_GetCurrentPositionKeyframe(w, &k);
    PanCropKeyframe_Rotate(&k, 0.2);
    Workspace_StorePositionKeyframe(w, k);
    EventPanCropWnd_Refresh(w, FALSE);
  }
  Pump(300);
  // EXPECT lets the later pictures be tried when one can't be saved. It checks that the file was
  // written, not what it shows.
  EXPECT_TRUE(SaveShot(w->main, folder_ + L"\\pancrop.bmp"));
  // A mask drawn with the anchor tool.
  SendMessageW(w->main, WM_COMMAND, kCmdRowMask, 0);
  SendMessageW(w->main, WM_COMMAND, kCmdToolAddAnchor, 0);
  const std::vector<POINT> points = {win(200, 150), win(520, 120), win(560, 420), win(260, 460)};
  for (POINT p : points) Click(w->workspace, p);
  Click(w->workspace, points.front());
  SendMessageW(w->main, WM_COMMAND, kCmdToolNormal, 0);
  Pump(500);
  EXPECT_TRUE(SaveShot(w->main, folder_ + L"\\pancrop-mask.bmp"));
  EventPanCrop_Close();

  ASSERT_EQ(TrackMotionWindow_Open(track_, FALSE, 0), S_OK);
  TrackMotionWindow* t = TrackMotionWindow_Get();
  ASSERT_NE(t, nullptr);
  SetWindowPos(t->window, HWND_TOP, 20, 20, 1000, 720, 0);
  Pump(300);
  HWND view = t->views[0];
  double px, py;
  // The view itself says where the frame point falls, so the press doesn't depend on a fixed
  // layout of the window.
  ASSERT_TRUE(ModelView_ProjectFramePoint(view, 0.6, 0.5, 0, &px, &py));
  const POINT from{static_cast<LONG>(px), static_cast<LONG>(py)};
  Drag(view, from, {from.x + 70, from.y + 40});
  Pump(400);
  EXPECT_TRUE(SaveShot(t->window, folder_ + L"\\trackmotion-2d.bmp"));
  // The shadow row: its box beside the picture's, its blur, intensity and colour in the pane.
  TrackMotionWindow_SetRow(t, kTrackMotionRowShadow);
  Pump(400);
  EXPECT_TRUE(SaveShot(t->window, folder_ + L"\\trackmotion-shadow.bmp"));
  TrackMotionWindow_SetRow(t, kTrackMotionRowPosition);
  // The mode is written straight into the track's data, so the refresh has to follow for the
  // change to be taken up.
  track_->video.blocks[0].mode = kCompositing3DSourceAlpha;
  TrackMotion_RefreshTrack(track_);
  // The stereoscopic camera section open, the rest folded but the position.
  t->paneCtl->SetExpansionMask(1u << kTmGroupPosition | 1u << kTmGroupCamera);
  Pump(500);
  EXPECT_TRUE(SaveShot(t->window, folder_ + L"\\trackmotion-3d.bmp"));
  TrackMotionWindow_Close();
}

}  // namespace
