// The Video Preview window over a project of real DV media, as a user uses
// it: the picture it shows (read back from its output window's surface) is
// the engine's frame (VideoFrame_Get) at the cursor, after cursor moves and
// after edits of the event, the opacity and a fade; the toolbar's buttons
// and drop-down arrows clicked with the mouse (their menus answered with
// keys) turn the overlays on and choose the quality; Escape and Space reach the
// timeline's transport; a render's frames show one in every so many and the
// cursor's frame comes back at its end; closing the window leaves no worker
// and no buffer.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/dib/qzvideolevels.h"
#include "kernel/transport/qztransportclock.h"
#include "model/edit/eventedit.h"
#include "preview/previewobject/previewprefs.h"
#include "preview/previewobject/previewsurface.h"
#include "preview/previewwindow/previewcalls.h"
#include "preview/previewwindow/previewchildren.h"
#include "preview/previewwindow/previewcommands.h"
#include "preview/previewwindow/previewengineviews.h"
#include "preview/previewwindow/previewframesource.h"
#include "preview/previewwindow/previewprogram.h"
#include "preview/previewwindow/previewrenderdisplay.h"
#include "preview/previewwindow/previewwindow.h"
#include "preview/tests/previewfixture.h"
#include "preview/previewwindow/trimmeroutput.h"
#include "video/frames/frameentry.h"
#include "video/frames/renderservices.h"
#include "video/buffers/imagebuffer.h"
#include "video/buffers/imagebufferpool.h"
#include "kernel/tests/menuletters.h"

namespace {

using previewtest::kFrame;

class PreviewWindowTest : public previewtest::PreviewProjectFixture {
 protected:
  void SetUp() override {
    previewtest::PreviewProjectFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    BuildTwoTracks();
    OpenWindow();
  }

  // The engine's frame n as the screen shows it (its studio RGB made
  // computer RGB), top row first, 0x00RRGGBB.
  std::vector<uint32_t> EngineFrame(int64_t n, int* width, int* height) {
    VideoFrameContextRef ref{project_->get(), 0};
    CImageBuffer* buffer = nullptr;
    BITMAPINFOHEADER header{};
    BYTE* pixels = nullptr;
    const HRESULT hr = VideoFrame_Get(n, &ref, &header, nullptr, &pixels, nullptr, nullptr, &buffer, nullptr, nullptr,
                                      0, nullptr, 1, kSecondPassNone, nullptr, 0, 0, 0, 0, 1, 0, nullptr);
    std::vector<uint32_t> out;
    EXPECT_EQ(hr, S_OK) << "frame " << n;
    if (hr != S_OK || !buffer) return out;
    *width = buffer->GetWidth();
    *height = buffer->GetHeight();
    for (int y = 0; y < *height; ++y) {
      const uint32_t* row = reinterpret_cast<const uint32_t*>(buffer->GetData(1) + ptrdiff_t(y) * buffer->GetStride(1));
      const size_t at = out.size();
      out.insert(out.end(), row, row + *width);
      QzLevels_StudioToScreen(reinterpret_cast<uint8_t*>(out.data() + at), 0, *width, 1);
    }
    for (uint32_t& p : out) p &= 0xFFFFFFu;
    ImageBuffer_ReleaseCallback(nullptr, nullptr, nullptr, buffer);
    return out;
  }

  // The window's picture equals the engine's frame at the cursor.
  void ExpectShowsFrame(int64_t n, const char* what) {
    SettleOutput();
    const RECT picture = PreviewOutputArea_PictureRect(window_);
    int w = 0, h = 0;
    const std::vector<uint32_t> expected = EngineFrame(n, &w, &h);
    ASSERT_EQ(picture.right - picture.left, w) << what;
    ASSERT_EQ(picture.bottom - picture.top, h) << what;
    std::vector<uint32_t> shown;
    ASSERT_EQ(PreviewSurface_ReadPixels(window_->outputWindow, picture, &shown), S_OK);
    ASSERT_EQ(shown.size(), expected.size());
    size_t differ = 0;
    for (size_t i = 0; i < shown.size(); ++i) differ += shown[i] != expected[i];
    EXPECT_EQ(differ, 0u) << what << ": " << differ << " of " << shown.size() << " pixels differ at frame " << n;
  }
};

TEST_F(PreviewWindowTest, ShowsTheFrameAtTheCursorAndFollowsEdits) {
  MoveCursorAndWait(12);
  ExpectShowsFrame(12, "first show");
  const std::vector<uint32_t> before = ShownPicture();

  // The cursor moves in the timeline: the window notices and shows the new frame.
  MoveCursorAndWait(40);
  ExpectShowsFrame(40, "after the cursor moved");
  EXPECT_NE(ShownPicture(), before) << "the picture changed with the cursor";

  // Opacity of the front track.
  project_->StoreTrackValue(project_->tracks()[0], kParamCompositeLevel, 0.5f);
  Edited();
  ExpectShowsFrame(40, "after the opacity changed");

  // A fade-in of the front event over the cursor.
  front_->fade.fadeIn = 3 * 10000000LL;
  Edited();
  ExpectShowsFrame(40, "after the fade changed");

  // The front event moves: another frame of its media is under the cursor.
  ASSERT_EQ(Event_Move(project_->get(), front_, 10 * kFrame, nullptr, TRUE), S_OK);
  Edited();
  ExpectShowsFrame(40, "after the event moved");
}

// A render's frames, each a grey of its own: with "Update Preview Every X
// Frames" at 3 the picture shows frames 0, 3 and 6 and the last (7), made
// computer RGB, the Frame value names every frame made; the render's end
// gives back the frame at the cursor, and with the switch off nothing shows.
TEST_F(PreviewWindowTest, ARendersFramesShowOneInEverySoManyAndTheLastThenTheCursorsFrame) {
  MoveCursorAndWait(12);
  ExpectShowsFrame(12, "before the render");
  const AppRenderPrefs kept = g_appPrefs.render;
  g_appPrefs.render.showProgressInPreview = 1;
  g_appPrefs.render.previewUpdateEvery = 3;
  constexpr int kWidth = 64, kHeight = 48, kFrames = 8, kGreyStep = 20;
  BITMAPINFOHEADER header{sizeof(header), kWidth, kHeight, 1, 24, BI_RGB};
  std::vector<uint8_t> pixels(size_t((kWidth * 3 + 3) & ~3) * kHeight);
  const int kShownAfter[kFrames] = {0, 0, 0, 3, 3, 3, 6, 7};
  for (int f = 0; f < kFrames; ++f) {
    std::fill(pixels.begin(), pixels.end(), uint8_t(kQzStudioBlack + kGreyStep * f));
    VideoPreview_ShowRenderFrame(f, header, pixels.data(), f == kFrames - 1);
    Pump();
    ASSERT_TRUE(PreviewRenderDisplay_Shown(nullptr)) << "frame " << f;
    const RECT picture = PreviewOutputArea_PictureRect(window_);
    std::vector<uint32_t> shown;
    ASSERT_EQ(PreviewSurface_ReadPixels(window_->outputWindow, picture, &shown), S_OK);
    ASSERT_FALSE(shown.empty());
    const uint8_t studio[3] = {uint8_t(kQzStudioBlack + kGreyStep * kShownAfter[f]), studio[0], studio[0]};
    uint8_t full[3];
    QzLevels_StudioToFullReference(studio, full);
    EXPECT_EQ(shown[shown.size() / 2] & 0xFFu, full[0]) << "after frame " << f;
    EXPECT_EQ(std::wstring(window_->statusText[kPreviewStatusFrameValue]), std::to_wstring(f));
  }
  VideoPreview_EndRenderDisplay();
  Pump();
  EXPECT_FALSE(PreviewRenderDisplay_Shown(nullptr));
  ExpectShowsFrame(12, "after the render");

  g_appPrefs.render.showProgressInPreview = 0;
  VideoPreview_ShowRenderFrame(0, header, pixels.data(), true);
  Pump();
  EXPECT_FALSE(PreviewRenderDisplay_Shown(nullptr)) << "shown with the switch off";
  g_appPrefs.render = kept;
}

TEST_F(PreviewWindowTest, OverlayCommandsTurnTheGridOnAndOff) {
  MoveCursorAndWait(20);
  ExpectShowsFrame(20, "plain");
  HWND toolbar = PreviewToolbar_GetToolbar(window_);
  ASSERT_NE(toolbar, nullptr);
  // The overlays button's command as the toolbar sends it to its host, then the grid from the menu.
  SendMessageW(window_->toolbarHost, WM_COMMAND, kPreviewCmdOverlays, 0);
  Pump();
  EXPECT_EQ(window_->overlaysOn, 1) << "the overlays button toggled them on";
  EXPECT_EQ(VideoPreview_AreOverlaysOn(), 1);
  SendMessageW(window_->toolbarHost, WM_COMMAND, kPreviewCmdGrid, 0);
  EXPECT_EQ(window_->grid, 1);
  SettleOutput();
  const RECT picture = PreviewOutputArea_PictureRect(window_);
  std::vector<uint32_t> shown;
  ASSERT_EQ(PreviewSurface_ReadPixels(window_->outputWindow, picture, &shown), S_OK);
  const int width = picture.right - picture.left, height = picture.bottom - picture.top;
  const int x = MulDiv(width, 1, g_appPrefs.video.gridColumns);
  int grey = 0;
  for (int y = 0; y < height; ++y) grey += shown[size_t(y) * width + x] == 0xC0C0C0u;
  EXPECT_EQ(grey, height) << "the first vertical grid line runs the picture's height";
  // Off again: the frame without guides.
  SendMessageW(window_->toolbarHost, WM_COMMAND, kPreviewCmdOverlays, 0);
  Pump();
  EXPECT_EQ(window_->overlaysOn, 0);
  ExpectShowsFrame(20, "overlays off");
}

TEST_F(PreviewWindowTest, QualityMenuChosenWithMouseAndKeysSetsTheSizeAndTheStatusShowsIt) {
  MoveCursorAndWait(5);
  // Preview quality at half size, chosen with the mouse and the menu's keys: the
  // quality button clicked, Down twice to Preview, Right into its sizes, Down
  // twice to Half, Enter. The preview divisors become 2, the picture half the frame.
  HWND toolbar = PreviewToolbar_GetToolbar(window_);
  const LRESULT index = SendMessageW(toolbar, TB_COMMANDTOINDEX, kPreviewCmdQuality, 0);
  RECT r{};
  ASSERT_TRUE(SendMessageW(toolbar, TB_GETITEMRECT, WPARAM(index), LPARAM(&r)));
  const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  PostMessageW(toolbar, WM_MOUSEMOVE, 0, at);
  PostMessageW(toolbar, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(toolbar, WM_LBUTTONUP, 0, at);
  for (UINT key : {VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_DOWN, VK_RETURN}) {
    PostMessageW(toolbar, WM_KEYDOWN, key, 1);
    PostMessageW(toolbar, WM_KEYUP, key, 0xC0000001);
  }
  for (int i = 0; i < 20; ++i) {
    Pump();
    Sleep(5);
  }
  SettleOutput();
  int32_t divisors[2] = {0, 0}, quality = 0, usePlayback = 0;
  Project_GetPreviewScale(project_->get(), 0, divisors, &quality, &usePlayback);
  EXPECT_EQ(divisors[0], 2);
  EXPECT_EQ(divisors[1], 2);
  EXPECT_EQ(g_previewPrefs.previewQuality, 2);
  int32_t previewSize[2] = {0, 0};
  Project_GetPreviewFrameInfo(project_->get(), 0, previewSize, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(previewSize[0], 360) << "the context's preview size";
  EXPECT_EQ(usePlayback, 1);
  const RECT picture = PreviewOutputArea_PictureRect(window_);
  EXPECT_EQ(picture.right - picture.left, 360);
  EXPECT_EQ(picture.bottom - picture.top, 288);
  // The engine composites the frame at the preview's half size, and the
  // picture shows it pixel for pixel.
  SettleOutput();
  int fw = 0, fh = 0;
  const std::vector<uint32_t> small = EngineFrame(5, &fw, &fh);
  ASSERT_EQ(fw, 360) << "the frame composited at the preview's size";
  ASSERT_EQ(fh, 288);
  std::vector<uint32_t> half;
  ASSERT_EQ(PreviewSurface_ReadPixels(window_->outputWindow, picture, &half), S_OK);
  int worst = 0;
  for (int y = 0; y < 288; ++y)
    for (int x = 0; x < 360; ++x)
      for (int c = 0; c < 24; c += 8)
        worst = std::max(worst, std::abs(int((half[size_t(y) * 360 + x] >> c) & 0xFF) -
                                         int((small[size_t(y) * fw + x] >> c) & 0xFF)));
  // Two codes of the engine's studio RGB, made computer RGB (255 / 219 as large).
  EXPECT_LE(worst, 3) << "the half-size picture is the engine's frame";
  PreviewStatus_FormatTexts(window_);
  EXPECT_STREQ(window_->statusText[4], L"720x576x32, 25.000p");
  EXPECT_STREQ(window_->statusText[5], L"360x288x32, 25.000p");
  // The frame number, then the busy dots the status animates while the output is still at work.
  EXPECT_EQ(std::wstring(window_->statusText[6]).substr(0, std::wstring(window_->statusText[6]).find_last_not_of(L'.') + 1),
            L"5");
  // Back to full size.
  SendMessageW(window_->toolbarHost, WM_COMMAND, 32926, 0);
  ExpectShowsFrame(5, "full size again");
}

TEST_F(PreviewWindowTest, DraggingOnThePictureSetsTheSplitScreenSelection) {
  MoveCursorAndWait(8);
  SendMessageW(window_->toolbarHost, WM_COMMAND, kPreviewCmdSplitScreen, 0);
  ASSERT_EQ(g_appPrefs.video.bypassSelectionOn, 1) << "split screen on";
  const RECT pic = PreviewOutputArea_PictureRect(window_);
  const int w = pic.right - pic.left, h = pic.bottom - pic.top;
  HWND out = window_->outputWindow;
  // From a quarter of the picture to three quarters, a little beyond the picture at the bottom.
  const POINT from{pic.left + w / 4, pic.top + h / 4}, to{pic.left + 3 * w / 4, pic.bottom + 20};
  SendMessageW(out, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
  SendMessageW(out, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((from.x + to.x) / 2, (from.y + to.y) / 2));
  SendMessageW(out, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
  SendMessageW(out, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
  const float* s = g_appPrefs.video.bypassSelection;
  EXPECT_NEAR(s[0], 0.25, 0.01);
  EXPECT_NEAR(s[1], 0.25, 0.01);
  EXPECT_NEAR(s[2], 0.5, 0.01);
  EXPECT_NEAR(s[3], 0.75, 0.01) << "clipped to the picture";
  // A click without a drag keeps the selection (at most 4 pixels).
  SendMessageW(out, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
  SendMessageW(out, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(from.x + 1, from.y + 1));
  SendMessageW(out, WM_LBUTTONUP, 0, MAKELPARAM(from.x + 1, from.y + 1));
  EXPECT_NEAR(s[2], 0.5, 0.01);
  // The shown picture is the engine's split view at the cursor.
  ExpectShowsFrame(8, "split view");
  SendMessageW(window_->toolbarHost, WM_COMMAND, kPreviewCmdSplitScreen, 0);
  EXPECT_EQ(g_appPrefs.video.bypassSelectionOn, 0);
}

// Puts a 24-bit picture on the clipboard, as a paint program copies one: its
// top half `top`, its bottom half `bottom` (0xRRGGBB).
bool CopyPictureToClipboard(int width, int height, uint32_t top, uint32_t bottom) {
  const int stride = (width * 3 + 3) & ~3;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(BITMAPINFOHEADER) + size_t(stride) * height);
  if (!block) return false;
  auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
  *h = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  BYTE* rows = reinterpret_cast<BYTE*>(h + 1);
  for (int y = 0; y < height; ++y) {  // bottom-up rows
    const uint32_t c = y < height / 2 ? bottom : top;
    for (int x = 0; x < width; ++x) {
      BYTE* p = rows + size_t(y) * stride + size_t(x) * 3;
      p[0] = BYTE(c), p[1] = BYTE(c >> 8), p[2] = BYTE(c >> 16);
    }
  }
  GlobalUnlock(block);
  if (!OpenClipboard(nullptr)) {
    GlobalFree(block);
    return false;
  }
  EmptyClipboard();
  const bool ok = SetClipboardData(CF_DIB, block) != nullptr;
  if (!ok) GlobalFree(block);
  CloseClipboard();
  return ok;
}

// Within a few codes of `colour` (0xRRGGBB).
bool Near(uint32_t pixel, uint32_t colour) {
  for (int c = 0; c < 24; c += 8)
    if (std::abs(int((pixel >> c) & 0xFF) - int((colour >> c) & 0xFF)) > 4) return false;
  return true;
}

TEST_F(PreviewWindowTest, TheSplitViewsClipboardSourceShowsTheCopiedPicture) {
  if (!CopyPictureToClipboard(64, 48, 0xFF0000, 0x0000FF)) GTEST_SKIP() << "the clipboard takes no picture here";
  MoveCursorAndWait(8);
  // Split > Clipboard, then Select Left Half, as the split button's menu sends them.
  SendMessageW(window_->toolbarHost, WM_COMMAND, kPreviewCmdSplitClipboard, 0);
  SendMessageW(window_->toolbarHost, WM_COMMAND, kPreviewCmdSplitLeft, 0);
  ASSERT_EQ(g_appPrefs.video.auxiliaryVideoSource, 1);
  ASSERT_EQ(g_appPrefs.video.bypassSelectionOn, 1);
  MoveCursorAndWait(9);
  SettleOutput();
  const RECT pic = PreviewOutputArea_PictureRect(window_);
  const int w = pic.right - pic.left, h = pic.bottom - pic.top;
  int fw = 0, fh = 0;
  const std::vector<uint32_t> frame = EngineFrame(9, &fw, &fh);
  ASSERT_EQ(fw, w);
  ASSERT_EQ(fh, h);
  std::vector<uint32_t> shown;
  ASSERT_EQ(PreviewSurface_ReadPixels(window_->outputWindow, pic, &shown), S_OK);
  ASSERT_EQ(shown.size(), size_t(w) * h);
  // The left half is the left half of the clipboard's picture, stretched: red above, blue below.
  size_t wrong = 0, checked = 0;
  for (int y = 2; y < h - 2; ++y) {
    if (std::abs(y - h / 2) < 3) continue;  // the filtered edge between the colours
    for (int x = 0; x < w / 2 - 2; ++x, ++checked)
      wrong += !Near(shown[size_t(y) * w + x], y < h / 2 ? 0xFF0000u : 0x0000FFu);
  }
  EXPECT_EQ(wrong, 0u) << "of " << checked << " pixels of the clipboard half (top left "
                       << std::hex << shown[size_t(2) * w + 2] << ")";
  // The right half is the timeline's frame.
  size_t differ = 0;
  for (int y = 0; y < h; ++y)
    for (int x = w / 2 + 1; x < w; ++x) differ += shown[size_t(y) * w + x] != frame[size_t(y) * w + x];
  EXPECT_EQ(differ, 0u) << "pixels of the frame's half differ";

  // A new copy shows at the next frame shown.
  ASSERT_TRUE(CopyPictureToClipboard(32, 32, 0x00FF00, 0x00FF00));
  MoveCursorAndWait(10);
  SettleOutput();
  ASSERT_EQ(PreviewSurface_ReadPixels(window_->outputWindow, pic, &shown), S_OK);
  EXPECT_TRUE(Near(shown[size_t(h / 4) * w + w / 4], 0x00FF00u)) << std::hex << shown[size_t(h / 4) * w + w / 4];
  EXPECT_TRUE(Near(shown[size_t(3 * h / 4) * w + w / 4], 0x00FF00u));

  // Split > Bypass Effects: the split half is the frame again (it has no effects).
  SendMessageW(window_->toolbarHost, WM_COMMAND, kPreviewCmdSplitBypassed, 0);
  EXPECT_EQ(g_appPrefs.video.auxiliaryVideoSource, 0);
  MoveCursorAndWait(11);
  ExpectShowsFrame(11, "split view of the bypassed effects");
}

// The engine's change handling over the preview: a track's level changed
// while nothing plays raises only the "show the frame again when idle" bit;
// the window shows the new frame once the engine hears of it.
struct EngineViews final : PreviewEngineViews {};

TEST_F(PreviewWindowTest, ALevelChangedWhileStoppedShowsOnceTheEngineHearsOfIt) {
  MoveCursorAndWait(20);
  ExpectShowsFrame(20, "before");
  const std::vector<uint32_t> before = ShownPicture();
  project_->StoreTrackValue(project_->tracks()[0], kParamCompositeLevel, 0.25f);
  SettleOutput();
  EXPECT_EQ(ShownPicture(), before) << "nothing else shows the frame again";
  EngineViews views;
  const uint32_t words[4] = {kEngineShowFrameWhenIdle, 0, 0, 0};
  CVideoServices* services = GetVideoServices();
  ASSERT_EQ(RenderEngine_OnRefresh(words, project_->get(), services->GetImageBufferPool(), &views, nullptr), S_OK);
  ExpectShowsFrame(20, "after the engine heard of the change");
  EXPECT_NE(ShownPicture(), before) << "the picture shows the new level";
}

TEST_F(PreviewWindowTest, EscapeAndSpaceReachTheTimelinesTransport) {
  SetFocus(window_->window);
  SendMessageW(window_->window, WM_KEYDOWN, VK_SPACE, 0);
  SendMessageW(window_->window, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(timeline_.toggles, 1);
  EXPECT_EQ(timeline_.stops, 1);
}

TEST_F(PreviewWindowTest, ContextMenuHasTheDebugItemsOnlyWithCtrl) {
  HMENU plain = VideoPreview_BuildContextMenu(false);
  HMENU debug = VideoPreview_BuildContextMenu(true);
  EXPECT_EQ(GetMenuItemCount(debug), GetMenuItemCount(plain) + 2);
  EXPECT_EQ(GetMenuState(plain, kPreviewCmdScaleToFit, MF_BYCOMMAND) & MF_CHECKED, 0u) << "scale to fit is off here";
  EXPECT_NE(GetMenuState(plain, kPreviewCmdOptimalPlayback, MF_BYCOMMAND) & MF_GRAYED, 0u)
      << "optimal playback is grayed without scale to fit";
  DestroyMenu(plain);
  DestroyMenu(debug);
}

// Each item of the menu, with the debug items too, has a letter of its own
// in its popup.
TEST_F(PreviewWindowTest, EachPopupsItemsHaveLettersOfTheirOwn) {
  for (const bool debug : {false, true}) {
    HMENU menu = VideoPreview_BuildContextMenu(debug);
    ASSERT_NE(menu, nullptr);
    for (const std::string& clash : menuletters::Clashes(menu, debug ? "preview with Ctrl" : "preview"))
      ADD_FAILURE() << clash;
    DestroyMenu(menu);
  }
}

// The quality button names the quality and size ("Good (Auto)") each time the
// window is made, a window opened again after it was closed too.
TEST_F(PreviewWindowTest, TheQualityButtonNamesTheQualityEachTimeTheWindowOpens) {
  auto buttonText = [&] {
    wchar_t text[80] = L"";
    TBBUTTONINFOW info{};
    info.cbSize = sizeof(info);
    info.dwMask = TBIF_TEXT;
    info.pszText = text;
    info.cchText = 80;
    SendMessageW(PreviewToolbar_GetToolbar(window_), TB_GETBUTTONINFOW, kPreviewCmdQuality, LPARAM(&info));
    return std::wstring(text);
  };
  const std::wstring first = buttonText();
  EXPECT_NE(first.find(L" ("), std::wstring::npos) << "the first window's button reads \"" << first.c_str() << "\"";
  CloseWindow();
  OpenWindow();
  EXPECT_EQ(buttonText(), first) << "the window opened again";
}

TEST_F(PreviewWindowTest, HoldsNestAndClosingLeavesNothingBehind) {
  IQzAXVideoPreview* out = VideoPreview_GetOutputObject(0);
  ASSERT_NE(out, nullptr);
  VideoPreview_HoldOutputs();
  VideoPreview_HoldOutputs();
  EXPECT_EQ(out->IdleTimeline(), S_FALSE) << "held";
  VideoPreview_ReleaseOutputs();
  EXPECT_EQ(out->IdleTimeline(), S_FALSE) << "still held after one release";
  VideoPreview_ReleaseOutputs();
  EXPECT_EQ(out->IdleTimeline(), S_OK) << "resumed";
  MoveCursorAndWait(30);
  CloseWindow();
  EXPECT_EQ(VideoPreview_CountRunningWorkers(), 0);
  EXPECT_EQ(VideoPreview_CountLiveObjects(), 0);
  ImageBufferPoolStats stats{};
  GetVideoServices()->GetImageBufferPool()->GetStatistics(&stats);
  EXPECT_EQ(stats.inUse, 0) << "a frame buffer is still held";
}

// The video of a media preview reaches the window's output 1 while the window
// has its outputs and the trimmer output otherwise: a preview started with
// the window closed moves onto the window when it opens, and one started after
// it closed again is not lost.
TEST_F(PreviewWindowTest, AMediaPreviewsVideoGoesToTheOpenWindowAndToTheTrimmerOutputWhileItIsClosed) {
  const std::wstring path = frametest::Fixture(L"dvA.avi");
  IQzReadVideoStream* reader = frametest::OpenVideo(manager_.get(), path);
  ASSERT_NE(reader, nullptr);
  QZMEDIA* media = nullptr;
  ASSERT_EQ(project_->get()->mediaList.FindOrCreateByPath(path.c_str(), &media), S_OK);
  MediaStream* stream = media->GetStreamOfType(kMediaStreamVideo, 0);
  ASSERT_NE(stream, nullptr);

  // Open: the window shows it on output 1 and the trimmer output holds nothing.
  ASSERT_EQ(TrimmerOutput_PushSource(reader, stream, 0), kTrimmerSourceShown);
  EXPECT_EQ(window_->mediaDepth, 1);
  EXPECT_EQ(VideoPreview_GetActiveOutput(), 1);
  EXPECT_EQ(TrimmerOutput_CountSources(), 0);
  EXPECT_EQ(TrimmerOutput_PopSource(FALSE), 0);
  EXPECT_EQ(VideoPreview_GetActiveOutput(), 0);

  // Closed: the trimmer output holds it (before, the closed window's slot was left empty).
  CloseWindow();
  ASSERT_EQ(TrimmerOutput_PushSource(reader, stream, 0), kTrimmerSourceShown);
  EXPECT_EQ(TrimmerOutput_GetShown(), reader);
  EXPECT_EQ(TrimmerOutput_CountSources(), 1);

  // Opened again while it plays: the window takes it over and shows it.
  OpenWindow();
  EXPECT_EQ(TrimmerOutput_CountSources(), 0);
  EXPECT_EQ(window_->mediaDepth, 1);
  EXPECT_EQ(VideoPreview_GetActiveOutput(), 1);
  // The preview's end takes it off the window.
  EXPECT_EQ(TrimmerOutput_PopSource(FALSE), 0);
  EXPECT_EQ(window_->mediaDepth, 0);
  reader->Release();
}

// From the moment a media preview's video is pushed, before the transport
// has started the preview, the media clocks output 1 follows give the
// preview's start: not the media's first frame, nor where the last preview
// was, whether the clock was made before (the window open) or after (the
// window opened during the preview).
TEST_F(PreviewWindowTest, AMediaPreviewsClockGivesItsStartFromThePushOn) {
  const std::wstring path = frametest::Fixture(L"dvA.avi");
  IQzReadVideoStream* reader = frametest::OpenVideo(manager_.get(), path);
  ASSERT_NE(reader, nullptr);
  QZMEDIA* media = nullptr;
  ASSERT_EQ(project_->get()->mediaList.FindOrCreateByPath(path.c_str(), &media), S_OK);
  MediaStream* stream = media->GetStreamOfType(kMediaStreamVideo, 0);
  ASSERT_NE(stream, nullptr);
  ASSERT_LT(Transport_GetPreviewPos(), 0) << "a preview plays already";
  IQzPreviewClock* before = PreviewFrameSource_CreateMediaPreviewClock();
  ASSERT_NE(before, nullptr);
  constexpr int64_t kSecond = 10000000;
  // Each start after one later than it: a clock left at the last start is caught.
  for (const int64_t start : {kSecond, 3 * kSecond, kSecond / 2}) {
    SCOPED_TRACE(start);
    ASSERT_EQ(TrimmerOutput_PushSource(reader, stream, start), kTrimmerSourceShown);
    IQzPreviewClock* after = PreviewFrameSource_CreateMediaPreviewClock();
    ASSERT_NE(after, nullptr);
    int64_t seenBefore = -1, seenAfter = -1;
    EXPECT_EQ(before->GetPosition(&seenBefore), S_OK);
    EXPECT_EQ(after->GetPosition(&seenAfter), S_OK);
    EXPECT_EQ(seenBefore, start) << "the clock made before the push";
    EXPECT_EQ(seenAfter, start) << "a clock made during the preview";
    after->Release();
    EXPECT_EQ(TrimmerOutput_PopSource(FALSE), 0);
  }
  before->Release();
  reader->Release();
}

// The program around the window: asked to open the Video Preview, it opens
// it as the View command would (the fixture's window).
struct OpeningProgram final : IPreviewProgram {
  HRESULT ShowProjectProperties(HWND, int32_t) override { return S_FALSE; }
  HRESULT ShowPreferences(HWND, int32_t) override { return S_FALSE; }
  void AddSnapshotToMedia(const wchar_t*) override {}
  void OpenVideoPreview() override {
    ++asked;
    if (open) open();
  }
  int asked = 0;
  std::function<void()> open;
};

// A media preview's video started while the Video Preview is closed opens
// it, and the window shows the video on output 1, following the preview from
// the start it was given; a program that opens nothing leaves it on the
// trimmer output.
TEST_F(PreviewWindowTest, AMediaPreviewsVideoStartedWhileTheWindowIsClosedOpensIt) {
  const std::wstring path = frametest::Fixture(L"dvA.avi");
  IQzReadVideoStream* reader = frametest::OpenVideo(manager_.get(), path);
  ASSERT_NE(reader, nullptr);
  QZMEDIA* media = nullptr;
  ASSERT_EQ(project_->get()->mediaList.FindOrCreateByPath(path.c_str(), &media), S_OK);
  MediaStream* stream = media->GetStreamOfType(kMediaStreamVideo, 0);
  ASSERT_NE(stream, nullptr);
  OpeningProgram program;
  IPreviewProgram* previous = PreviewProgram_Install(&program);
  CloseWindow();

  struct Case {
    const char* name;
    bool opens;
  };
  for (const Case& c : {Case{"the program opens the window", true}, Case{"the program opens nothing", false}}) {
    SCOPED_TRACE(c.name);
    program.asked = 0;
    program.open = c.opens ? std::function<void()>([this] { OpenWindow(); }) : nullptr;
    ASSERT_EQ(TrimmerOutput_PushSource(reader, stream, 0), kTrimmerSourceShown);
    EXPECT_EQ(program.asked, 1);
    if (c.opens) {
      ASSERT_NE(window_, nullptr);
      EXPECT_EQ(window_->mediaDepth, 1);
      EXPECT_EQ(VideoPreview_GetActiveOutput(), 1);
      EXPECT_EQ(TrimmerOutput_CountSources(), 0);
      // Open now, the next preview goes to it without asking again.
      EXPECT_EQ(TrimmerOutput_PopSource(FALSE), 0);
      ASSERT_EQ(TrimmerOutput_PushSource(reader, stream, 0), kTrimmerSourceShown);
      EXPECT_EQ(program.asked, 1);
      EXPECT_EQ(TrimmerOutput_PopSource(FALSE), 0);
      EXPECT_EQ(VideoPreview_GetActiveOutput(), 0);
      CloseWindow();
    } else {
      EXPECT_EQ(window_, nullptr);
      EXPECT_EQ(TrimmerOutput_CountSources(), 1);
      EXPECT_EQ(TrimmerOutput_PopSource(FALSE), 0);
    }
  }
  PreviewProgram_Install(previous);
  OpenWindow();
  reader->Release();
}

}  // namespace

namespace {
// A click of the toolbar's button with the mouse, as the user gives it.
class PreviewToolbarClickTest : public PreviewWindowTest {
 protected:
  // Clicks the button's face `dx` pixels from its left edge (its middle when negative).
  void Click(UINT command, int dx) {
    HWND toolbar = PreviewToolbar_GetToolbar(window_);
    const LRESULT index = SendMessageW(toolbar, TB_COMMANDTOINDEX, command, 0);
    ASSERT_GE(index, 0);
    RECT r{};
    ASSERT_TRUE(SendMessageW(toolbar, TB_GETITEMRECT, WPARAM(index), LPARAM(&r)));
    const LPARAM at = MAKELPARAM(dx < 0 ? (r.left + r.right) / 2 : r.left + dx, (r.top + r.bottom) / 2);
    PostMessageW(toolbar, WM_MOUSEMOVE, 0, at);
    PostMessageW(toolbar, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(toolbar, WM_LBUTTONUP, 0, at);
    for (int i = 0; i < 20; ++i) {
      Pump();
      Sleep(5);
    }
  }
};

TEST_F(PreviewToolbarClickTest, TheOverlaysArrowOpensTheMenuAndItsGridItemTurnsTheGridOn) {
  MoveCursorAndWait(20);
  // The menu's loop reads the keys queued behind the click: G, the grid's mnemonic.
  HWND toolbar = PreviewToolbar_GetToolbar(window_);
  const LRESULT index = SendMessageW(toolbar, TB_COMMANDTOINDEX, kPreviewCmdOverlays, 0);
  RECT r{};
  ASSERT_TRUE(SendMessageW(toolbar, TB_GETITEMRECT, WPARAM(index), LPARAM(&r)));
  const LPARAM at = MAKELPARAM(r.right - 3, (r.top + r.bottom) / 2);
  PostMessageW(toolbar, WM_MOUSEMOVE, 0, at);
  PostMessageW(toolbar, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(toolbar, WM_LBUTTONUP, 0, at);
  PostMessageW(toolbar, WM_KEYDOWN, 'G', 0x00220001);
  PostMessageW(toolbar, WM_KEYUP, 'G', 0xC0220001);
  for (int i = 0; i < 20; ++i) {
    Pump();
    Sleep(5);
  }
  EXPECT_EQ(window_->grid, 1) << "the menu's Grid item was chosen";
  EXPECT_EQ(window_->overlaysOn, 1);
}

TEST_F(PreviewToolbarClickTest, ClickingTheOverlaysButtonFaceTogglesThem) {
  MoveCursorAndWait(20);
  Click(kPreviewCmdOverlays, 4);
  EXPECT_EQ(window_->overlaysOn, 1) << "the click turned the overlays on";
  Click(kPreviewCmdOverlays, 4);
  EXPECT_EQ(window_->overlaysOn, 0) << "and off again";
}

}  // namespace
