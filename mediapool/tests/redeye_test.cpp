// The image view's zoom and keys, and red-eye reduction as a user does it: a
// region drawn with the mouse on a still in the red-eye window lands in the
// media record, and the render engine's frames of the media then carry the
// correction inside the region (and nothing outside it).
#include <gtest/gtest.h>

#include <windowsx.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "kernel/base/qzlist.h"
#include "media/mediarecord.h"
#include "mediapool/imageview/imageview.h"
#include "mediapool/imageview/redeye.h"
#include "mediapool/tests/poolfixture.h"
#include "mediapool/tests/windowshot.h"
#include "model/core/compositing.h"
#include "model/core/event.h"
#include "model/core/playbacksegments.h"
#include "model/core/projectlength.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/takeedit.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/video/videocontext.h"
#include "persistence/undocommands.h"
#include "ui/tests/dialogdriver.h"
#include "video/compositing/framescenebuilder.h"
#include "video/frames/projectframes.h"
#include "video/frames/renderservices.h"

namespace {

// A picture source of a given size that renders nothing (the geometry tests).
bool RenderNothing(ImageViewSource*, const RECT*, const RECT*) { return true; }

// A picture source whose picture point (x, y) has the colour
// (x mod 256, y mod 256, (x + y) mod 256): it renders the area asked for at
// the target's size, each target pixel from the picture point under it.
bool RenderRamp(ImageViewSource* source, const RECT* target, const RECT* area) {
  const RECT whole{0, 0, source->width, source->height};
  const RECT a = area ? *area : whole;
  const int tw = target ? target->right - target->left : a.right - a.left;
  const int th = target ? target->bottom - target->top : a.bottom - a.top;
  if (tw <= 0 || th <= 0) return false;
  const int stride = (tw * 3 + 3) & ~3;
  source->bitmap = BITMAPINFOHEADER{};
  source->bitmap.biSize = sizeof(BITMAPINFOHEADER);
  source->bitmap.biWidth = tw;
  source->bitmap.biHeight = th;  // bottom-up
  source->bitmap.biPlanes = 1;
  source->bitmap.biBitCount = 24;
  source->bitmap.biSizeImage = static_cast<DWORD>(stride * th);
  source->pixels.assign(static_cast<size_t>(stride) * th, 0);
  for (int y = 0; y < th; ++y)
    for (int x = 0; x < tw; ++x) {
      const int px = a.left + x * (a.right - a.left) / tw, py = a.top + y * (a.bottom - a.top) / th;
      uint8_t* out = source->pixels.data() + static_cast<size_t>(th - 1 - y) * stride + 3 * x;
      out[0] = static_cast<uint8_t>(px + py);
      out[1] = static_cast<uint8_t>(py);
      out[2] = static_cast<uint8_t>(px);
    }
  return true;
}

class ImageViewTest : public ::testing::Test {
 protected:
  void Make(int pictureW, int pictureH, int areaW, int areaH) {
    ImageView_RegisterClass(GetModuleHandleW(nullptr));
    source.width = pictureW;
    source.height = pictureH;
    source.render = &RenderNothing;
    const int w = areaW + CImageView::VerticalBarWidth(), h = areaH + CImageView::HorizontalBarHeight();
    RECT r{0, 0, w, h};
    AdjustWindowRectEx(&r, WS_POPUP | WS_VISIBLE, FALSE, 0);
    window = CreateWindowExW(0, kImageViewClassName, L"", WS_POPUP | WS_VISIBLE, 0, 0, r.right - r.left,
                             r.bottom - r.top, nullptr, nullptr, GetModuleHandleW(nullptr), &source);
    ASSERT_NE(window, nullptr);
    view = ImageView_FromWindow(window);
    ASSERT_NE(view, nullptr);
  }
  void TearDown() override {
    if (window) DestroyWindow(window);
  }
  void Key(UINT key) {
    SendMessageW(window, WM_KEYDOWN, key, 1);
    SendMessageW(window, WM_KEYUP, key, 0xC0000001);
  }
  int64_t VisibleX() {
    int64_t x = 0, w = 0, y = 0, h = 0;
    view->GetVisible(&x, &w, &y, &h);
    return x;
  }
  ImageViewSource source;
  HWND window = nullptr;
  CImageView* view = nullptr;
};

TEST_F(ImageViewTest, ZoomLevelsOfALargePictureInASmallArea) {
  Make(4000, 3000, 1000, 750);
  EXPECT_EQ(view->Area().right - view->Area().left, 1000);
  EXPECT_EQ(view->Area().bottom - view->Area().top, 750);
  EXPECT_DOUBLE_EQ(view->BaseY(), 512.0);
  EXPECT_NEAR(view->BaseX(), 682.67, 0.01);
  EXPECT_EQ(view->VisibleSizeAt(0, 0), 683);
  EXPECT_EQ(view->VisibleSizeAt(0, 1), 512);
  EXPECT_EQ(view->VisibleSizeAt(1, 0), 1024);
  EXPECT_EQ(view->VisibleSizeAt(1, 1), 768);
  EXPECT_EQ(view->VisibleSizeAt(4, 0), 2731);
  EXPECT_EQ(view->VisibleSizeAt(4, 1), 2048);
  EXPECT_EQ(view->FitLevel(), 6);
  EXPECT_EQ(view->Level(), 6);  // made fitted
  // Five levels past the fit draw the picture at 0.8^5 of its fitted size, centred.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(view->Zoom(1, 0, 0, 0));
  const RECT& shown = view->ViewRect();
  EXPECT_NEAR(shown.right - shown.left, 1000 * std::pow(0.8, 5), 1.5);
  EXPECT_NEAR((shown.left + shown.right) / 2.0, view->Area().left + 500, 1.0);
}

TEST_F(ImageViewTest, KeysScrollAndTheWheelZoomsAboutThePointer) {
  Make(4000, 3000, 1000, 750);
  ASSERT_TRUE(view->Zoom(-3, 0, 0, 0));  // level 3: part of the picture
  Key(VK_HOME);
  EXPECT_EQ(VisibleX(), 0);
  Key(VK_LEFT);  // at the left end nothing moves
  EXPECT_EQ(VisibleX(), 0);
  Key('E');
  EXPECT_GT(VisibleX(), 0);
  Key('W');
  EXPECT_EQ(VisibleX(), 0);
  // One notch forward over the picture: one level in, the picture point under the pointer stays.
  const POINT client{view->Area().left + 300, view->Area().top + 200};
  const int64_t before = view->ScreenToImageX(client.x), level = view->Level();
  POINT screen = client;
  ClientToScreen(window, &screen);
  SendMessageW(window, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(screen.x, screen.y));
  EXPECT_EQ(view->Level(), level - 1);
  EXPECT_NEAR(static_cast<double>(view->ScreenToImageX(client.x)), static_cast<double>(before), 4.0);
}

// What the window shows: at each zoom the view rectangle holds the visible
// part of the picture pixel for pixel as the source rendered it at the
// view's size, the margins around it hold the two greys of their hatch, and
// the scroll tracks the dither of the kernel's brush.
TEST_F(ImageViewTest, ThePaintedViewShowsTheRenderedPictureOneToOne) {
  Make(300, 200, 400, 300);
  source.render = &RenderRamp;
  struct Case {
    const char* name;
    int32_t steps;  // zoom steps from the fit
  };
  const Case cases[] = {{"fitted", 0}, {"zoomed in", -3}, {"zoomed out past the fit", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view->Zoom(kZoomFit, 0, 0, 0);
    if (c.steps) ASSERT_TRUE(view->Zoom(c.steps, 0, 150, 100));
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const RECT shown = view->ViewRect();
    const int w = shown.right - shown.left, h = shown.bottom - shown.top;
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    ASSERT_EQ(source.bitmap.biWidth, w) << "the source was asked for the view's size";
    ASSERT_EQ(std::abs(source.bitmap.biHeight), h);
    const int stride = (w * 3 + 3) & ~3;
    HDC dc = GetDC(window);
    int wrong = 0;
    for (int y = 0; y < h; y += 7)
      for (int x = 0; x < w; x += 5) {
        const uint8_t* p = source.pixels.data() + static_cast<size_t>(h - 1 - y) * stride + 3 * x;
        if (GetPixel(dc, shown.left + x, shown.top + y) != RGB(p[2], p[1], p[0])) ++wrong;
      }
    EXPECT_EQ(wrong, 0) << "pixels of the view that differ from the rendered picture";
    // The margins: the hatch of areas without data from the area's corner,
    // a set bit in the light grey, a clear one in the dark.
    constexpr uint8_t kHatch[8] = {0x7E, 0xBD, 0xDB, 0xE7, 0xE7, 0xDB, 0xBD, 0x7E};
    const RECT& area = view->Area();
    int margins = 0, stray = 0;
    for (int y = area.top; y < area.bottom; y += 3)
      for (int x = area.left; x < area.right; ++x) {
        if (PtInRect(&shown, POINT{x, y})) continue;
        const int dx = x - area.left, dy = y - area.top;
        const COLORREF hatch = (kHatch[dy % 8] >> (7 - dx % 8)) & 1 ? RGB(0xA0, 0xA0, 0xA0) : RGB(0x80, 0x80, 0x80);
        ++margins;
        if (GetPixel(dc, x, y) != hatch) ++stray;
      }
    EXPECT_EQ(stray, 0) << "of " << margins << " margin pixels looked at";
    // The scroll tracks: the dither of the highlight and face colours, where
    // the thumb and the arrows leave the track free.
    RECT client{};
    GetClientRect(window, &client);
    const int column = client.right - GetSystemMetrics(SM_CXVSCROLL) / 2;
    int dithered = 0;
    for (int y = area.top; y + 1 < area.bottom; ++y) {
      const COLORREF a = GetPixel(dc, column, y), b = GetPixel(dc, column, y + 1);
      const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), face = GetSysColor(COLOR_BTNFACE);
      if ((a == light && b == face) || (a == face && b == light)) ++dithered;
    }
    if (c.steps < 0) EXPECT_GT(dithered, 4) << "the zoomed-in view's vertical track shows no dither";
    ReleaseDC(window, dc);
  }
}

// A 64 x 48 still with red "eyes": a red disc on grey.
std::wstring WriteEyes(const std::wstring& path) {
  std::vector<uint8_t> png = test_media::PngBytes(64, 48, 255, 40, 40);
  test_media::WriteBytes(path, png);
  return path;
}

class RedEyeTest : public PoolTest {
 protected:
  void SetUp() override {
    PoolTest::SetUp();
    FrameSceneBuilder_Install(true);
    ASSERT_EQ(VideoServices_Start(), S_OK);
    started = true;
    if (QZVIDEOCONTEXT* vc = Project_LockVideoContext(project, 0, QZVCLOCK_CHANGE)) {
      QZVIDEOCONTEXTSETTINGS s = vc->settings;
      s.width = 64;
      s.height = 48;
      s.format.size = sizeof(tQZVIDEOEXTENSION);
      s.format.frameRate = 25;
      s.format.pixelAspect = 1.0;
      s.format.fieldWord = 0;
      s.scaleX = s.scaleY = 1;
      s.idleQuality = s.playbackQuality = s.effectiveQuality = 3;
      Project_RecomputeVideoContext(project, &s, 0);
      Project_UnlockVideoContext(project, vc, QZVCLOCK_CHANGE, TRUE);
    }
    still = Import(WriteEyes(folder_.Path() + L"\\portrait.png"));
    ASSERT_NE(still, nullptr);
    QZTRACK* track = nullptr;
    ASSERT_EQ(Project_AddTrack(&track, project, QZTRACK_VIDEO, -1, nullptr, FALSE), S_OK);
    QZEVENT* event = nullptr;
    ASSERT_EQ(Track_AddEvent(&event, project, track, 0, 10000000), S_OK);
    QZTAKE pattern{};
    pattern.length = 10000000;
    ASSERT_EQ(Event_AddTake(project, event, still, &pattern, TRUE, TRUE), S_OK);
    ASSERT_EQ(Track_RebuildPlaybackSegments(track, FALSE, FALSE), S_OK);
    Project_UpdateCompositingHierarchy(project);
    Project_UpdateLength(project, TRUE, TRUE);
  }
  void TearDown() override {
    if (started) VideoServices_Stop();
    FrameSceneBuilder_Install(false);
    PoolTest::TearDown();
  }
  std::vector<uint8_t> Frame() {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof(h);
    h.biWidth = 64;
    h.biHeight = -48;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biSizeImage = 64 * 3 * 48;
    std::vector<uint8_t> pixels(h.biSizeImage, 0);
    EXPECT_EQ(VideoEngine_RenderProjectFrame(project, 0, h, pixels.data(), h.biSizeImage), S_OK);
    return pixels;
  }
  int UndoSteps() { return Undo_GetStepCount(project, kCmdEditUndo); }
  QZMEDIA* still = nullptr;
  bool started = false;
};

TEST_F(RedEyeTest, ARegionDrawnInTheWindowIsCorrectedInTheRenderedFrames) {
  const std::vector<uint8_t> plain = Frame();
  const int steps = UndoSteps();
  RECT drawn{};
  DialogDriver driver({[&](HWND dialog) {
                         HWND view = GetDlgItem(dialog, kRedEyeViewId);
                         CImageView* v = ImageView_FromWindow(view);
                         ASSERT_NE(v, nullptr);
                         // Drag from picture pixel (16, 12) to (48, 36).
                         const POINT from{v->ImageToScreenX(16), v->ImageToScreenY(12)};
                         const POINT to{v->ImageToScreenX(48), v->ImageToScreenY(36)};
                         auto at = [](POINT p) { return MAKELPARAM(p.x, p.y); };
                         SendMessageW(view, WM_MOUSEMOVE, 0, at(from));
                         SendMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON, at(from));
                         SendMessageW(view, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(from.x + 3, from.y + 3));
                         SendMessageW(view, WM_MOUSEMOVE, MK_LBUTTON, at(to));
                         SendMessageW(view, WM_LBUTTONUP, 0, at(to));
                       },
                       [&](HWND dialog) {
                         SaveWindowShot(dialog, L"redeye-window");
                         EXPECT_TRUE(UnseenControls(dialog, {IDOK, kRedEyeViewId}).empty());
                         // The Close button stays inside the window, under the picture, as it is resized.
                         for (int grow : {0, 120}) {
                           RECT w{};
                           GetWindowRect(dialog, &w);
                           SetWindowPos(dialog, nullptr, 0, 0, w.right - w.left + grow, w.bottom - w.top + grow,
                                        SWP_NOMOVE | SWP_NOZORDER);
                           RECT client{}, close{}, view{};
                           GetClientRect(dialog, &client);
                           GetWindowRect(GetDlgItem(dialog, IDOK), &close);
                           GetWindowRect(GetDlgItem(dialog, kRedEyeViewId), &view);
                           MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&close), 2);
                           MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&view), 2);
                           EXPECT_GT(close.top, client.bottom - 40) << grow;
                           EXPECT_LE(close.bottom, client.bottom) << grow;
                           EXPECT_LE(view.bottom, close.top) << grow;
                           EXPECT_GT(view.bottom - view.top, client.bottom / 2) << grow;
                         }
                         DialogDriver::Click(dialog, IDOK);
                       }});
  ASSERT_EQ(RedEye_RunCommand(nullptr, project, still, L"mediapool_redeye"), S_OK);
  EXPECT_TRUE(driver.finished());
  ASSERT_NE(still->redEyeRecords, nullptr);
  ASSERT_EQ(still->redEyeRecords->count, 1);
  drawn = *QzList_Item<RECT>(still->redEyeRecords, 0);
  EXPECT_NEAR(drawn.left, 16, 1);
  EXPECT_NEAR(drawn.top, 12, 1);
  EXPECT_NEAR(drawn.right, 48, 1);
  EXPECT_NEAR(drawn.bottom, 36, 1);
  EXPECT_EQ(UndoSteps(), steps + 1);

  const std::vector<uint8_t> corrected = Frame();
  auto pixel = [](const std::vector<uint8_t>& p, int x, int y) { return &p[(static_cast<size_t>(y) * 64 + x) * 3]; };
  // The region's centre: red became the mean of green and blue.
  const uint8_t* c = pixel(corrected, 32, 24);
  const uint8_t* before = pixel(plain, 32, 24);
  EXPECT_NEAR(c[2], (c[1] + c[0]) / 2, 2) << "red " << int(c[2]) << " was " << int(before[2]);
  EXPECT_EQ(c[1], before[1]);
  // Outside the ellipse nothing changed.
  for (const POINT p : {POINT{2, 2}, POINT{60, 44}, POINT{17, 13}})
    EXPECT_EQ(std::memcmp(pixel(corrected, p.x, p.y), pixel(plain, p.x, p.y), 3), 0) << p.x << "," << p.y;
  // Undo takes the region back.
  ASSERT_TRUE(SUCCEEDED(Undo_RunSteps(project, kCmdEditUndo, 1, nullptr)));
  QZMEDIA* back = Media_FindInList(project, still->path);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(!back->redEyeRecords || back->redEyeRecords->count == 0);
}

// A drag draws the region from the press to the release however the moves
// between them reach the window: a busy program may see its hand's steps
// run together into one move at the end, or into one halfway.
struct RedEyeDragCase {
  const char* name;
  std::vector<POINT> moves;  // picture pixels the moves report, after the press at (16, 12)
};
const RedEyeDragCase kRedEyeDragCases[] = {
    {"hand's steps", {{17, 13}, {32, 24}, {48, 36}}},
    {"run together at the end", {{48, 36}}},
    {"run together halfway", {{32, 24}, {48, 36}}},
};

TEST_F(RedEyeTest, ADraggedRegionSpansThePressToTheReleaseWhateverMovesCameBetween) {
  for (const RedEyeDragCase& c : kRedEyeDragCases) {
    SCOPED_TRACE(c.name);
    DialogDriver driver({[&](HWND dialog) {
      HWND view = GetDlgItem(dialog, kRedEyeViewId);
      CImageView* v = ImageView_FromWindow(view);
      ASSERT_NE(v, nullptr);
      auto at = [&](POINT p) { return MAKELPARAM(v->ImageToScreenX(p.x), v->ImageToScreenY(p.y)); };
      SendMessageW(view, WM_MOUSEMOVE, 0, at(POINT{16, 12}));
      SendMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON, at(POINT{16, 12}));
      for (const POINT& p : c.moves) SendMessageW(view, WM_MOUSEMOVE, MK_LBUTTON, at(p));
      SendMessageW(view, WM_LBUTTONUP, 0, at(c.moves.back()));
      DialogDriver::Click(dialog, IDOK);
    }});
    ASSERT_EQ(RedEye_RunCommand(nullptr, project, still, L"mediapool_redeye"), S_OK);
    EXPECT_TRUE(driver.finished());
    ASSERT_NE(still->redEyeRecords, nullptr);
    ASSERT_EQ(still->redEyeRecords->count, 1);
    const RECT drawn = *QzList_Item<RECT>(still->redEyeRecords, 0);
    EXPECT_NEAR(drawn.left, 16, 1);
    EXPECT_NEAR(drawn.top, 12, 1);
    EXPECT_NEAR(drawn.right, 48, 1);
    EXPECT_NEAR(drawn.bottom, 36, 1);
    ASSERT_TRUE(SUCCEEDED(Undo_RunSteps(project, kCmdEditUndo, 1, nullptr)));
    still = Media_FindInList(project, still->path);
    ASSERT_NE(still, nullptr);
  }
}

// The window shows the still upright: the still's white diagonal stripes
// ((x + y) / 8 mod 4 = 0, from its top-left corner) are white on the painted
// view exactly where the file has them, and the picture between them is not.
TEST_F(RedEyeTest, TheWindowShowsTheStillUpright) {
  int compared = 0, wrong = 0;
  DialogDriver driver({[&](HWND dialog) {
                         HWND view = GetDlgItem(dialog, kRedEyeViewId);
                         CImageView* v = ImageView_FromWindow(view);
                         ASSERT_NE(v, nullptr);
                         RedrawWindow(view, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
                         HDC dc = GetDC(view);
                         for (int y = 1; y < 48; y += 3)
                           for (int x = 1; x < 64; x += 3) {
                             if ((x + y) % 8 == 0 || (x + y) % 8 == 7) continue;  // a stripe's edge
                             const int sx = (v->ImageToScreenX(x) + v->ImageToScreenX(x + 1)) / 2;
                             const int sy = (v->ImageToScreenY(y) + v->ImageToScreenY(y + 1)) / 2;
                             const bool stripe = ((x + y) / 8) % 4 == 0;
                             ++compared;
                             if ((GetGValue(GetPixel(dc, sx, sy)) > 128) != stripe) ++wrong;
                           }
                         ReleaseDC(view, dc);
                         DialogDriver::Click(dialog, IDOK);
                       }});
  EXPECT_EQ(RedEye_ShowDialog(nullptr, still), 1);
  EXPECT_TRUE(driver.finished());
  EXPECT_GT(compared, 100);
  EXPECT_EQ(wrong, 0) << "of " << compared << " sampled pixels of the window";
}

TEST_F(RedEyeTest, ClosingWithoutChangesAnswersOneAndLeavesNoStep) {
  const int steps = UndoSteps();
  DialogDriver driver({[](HWND dialog) { DialogDriver::Click(dialog, IDOK); }});
  EXPECT_EQ(RedEye_ShowDialog(nullptr, still), 1);
  EXPECT_EQ(UndoSteps(), steps);
  // The correction on caller pixels: the centre of a 20 x 10 region.
  std::vector<uint8_t> p(20 * 10 * 3);
  for (size_t i = 0; i < p.size(); i += 3) {
    p[i] = 40;
    p[i + 1] = 60;
    p[i + 2] = 250;
  }
  ASSERT_EQ(RedEye_ApplyToPixels(p.data(), SIZE{20, 10}, 60, RECT{0, 0, 20, 10}, 27, kRedEyeStrength), S_OK);
  EXPECT_EQ(p[(5 * 20 + 10) * 3 + 2], 50);
  EXPECT_EQ(p[2], 250);  // the corner lies outside the ellipse
  EXPECT_EQ(RedEye_ApplyToPixels(p.data(), SIZE{20, 10}, 60, RECT{0, 0, 20, 10}, 30, kRedEyeStrength), S_OK);
  EXPECT_EQ(RedEye_ApplyToPixels(p.data(), SIZE{20, 10}, 60, RECT{0, 0, 20, 10}, 5, kRedEyeStrength), E_NOTIMPL);
}

}  // namespace
