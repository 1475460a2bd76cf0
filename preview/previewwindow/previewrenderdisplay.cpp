#include "preview/previewwindow/previewrenderdisplay.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/dib/qzvideolevels.h"
#include "preview/previewobject/previewsurface.h"
#include "preview/previewobject/videopreview.h"
#include "preview/previewwindow/previewcalls.h"
#include "preview/previewwindow/previewchildren.h"
#include "preview/previewwindow/previewwindow.h"

namespace {

// Messages to the output window: a frame made (wParam 1 when a picture waits
// in the copy), and the end of the render.
constexpr UINT WM_VIDEOPREVIEW_RENDER_FRAME = WM_APP + 0x1A6;
constexpr UINT WM_VIDEOPREVIEW_RENDER_DONE = WM_APP + 0x1A7;
constexpr int kMinRenderPicture = 5;
constexpr int32_t kPreviewPartStatus = 2;  // VideoPreview_Invalidate's status bar

// The window the render thread posts to, and the picture it hands over.
std::atomic<HWND> g_outputWindow{nullptr};
std::atomic<int64_t> g_lastFrame{-1};
std::atomic<bool> g_framePosted{false};
std::mutex g_copyLock;
struct FrameCopy {
  int64_t frame = -1;
  BITMAPINFOHEADER header{};
  std::vector<uint8_t> pixels;
  bool waiting = false;
};
FrameCopy g_copy;

// The window's side: whether the render's frames are shown, where, and the
// frame the status bar names.
bool g_shown = false;
RECT g_picture{};
int64_t g_shownFrame = -1;

uint32_t RowBytes(const BITMAPINFOHEADER& h) { return ((uint32_t(h.biWidth) * h.biBitCount + 31) / 32) * 4; }

bool TakeCopy(const BITMAPINFOHEADER& header, const void* pixels, int64_t frame) {
  if (header.biCompression != BI_RGB || (header.biBitCount != 24 && header.biBitCount != 32) || header.biWidth <= 0 ||
      header.biHeight == 0 || !pixels)
    return false;
  const size_t bytes = size_t(RowBytes(header)) * size_t(header.biHeight < 0 ? -header.biHeight : header.biHeight);
  std::lock_guard<std::mutex> hold(g_copyLock);
  try {
    g_copy.pixels.resize(bytes);
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::memcpy(g_copy.pixels.data(), pixels, bytes);
  // The engine's studio RGB made computer RGB, as the screen shows the preview's frames.
  QzLevels_StudioToFull(g_copy.pixels.data(), ptrdiff_t(RowBytes(header)), header.biWidth, std::abs(header.biHeight),
                        header.biBitCount / 8);
  g_copy.header = header;
  g_copy.header.biSizeImage = DWORD(bytes);
  g_copy.frame = frame;
  g_copy.waiting = true;
  return true;
}

// The project's frame fitted into the client by whole factors and centred.
RECT RenderPicture(HWND window, const BITMAPINFOHEADER& header) {
  RECT client{};
  GetClientRect(window, &client);
  const int32_t box[2] = {std::max<int32_t>(client.right, kMinRenderPicture),
                          std::max<int32_t>(client.bottom, kMinRenderPicture)};
  int32_t size[2] = {header.biWidth, header.biHeight < 0 ? -header.biHeight : header.biHeight};
  VideoPreview_FitByWholeFactor(size, box, 1.0);
  const int left = (client.right - size[0]) / 2, top = (client.bottom - size[1]) / 2;
  return RECT{left, top, left + size[0], top + size[1]};
}

void DrawWaitingPicture(HWND window) {
  std::lock_guard<std::mutex> hold(g_copyLock);
  if (!g_copy.waiting) return;
  g_copy.waiting = false;
  if (!g_shown) {
    g_picture = RenderPicture(window, g_copy.header);
    g_shown = true;
    InvalidateRect(window, nullptr, FALSE);  // the background round the render's picture
  }
  g_shownFrame = g_copy.frame;
  const RECT r = g_picture;
  BITMAPINFO info{};
  info.bmiHeader = g_copy.header;
  const uint8_t* bits = g_copy.pixels.data();
  const int width = g_copy.header.biWidth, height = std::abs(g_copy.header.biHeight);
  PreviewSurface_Draw(window, r, [&](HDC dc) {
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0, width, height, bits, &info,
                  DIB_RGB_COLORS, SRCCOPY);
    return S_OK;
  });
}

// The Frame value is written at once (a paint may come later), then drawn.
void ShowFrameNumber() {
  if (VideoPreviewWindow* w = VideoPreview_Get()) PreviewStatus_FormatTexts(w);
  VideoPreview_Invalidate(kPreviewPartStatus, 0);
}

}  // namespace

void VideoPreview_ShowRenderFrame(int64_t frame, const BITMAPINFOHEADER& header, const void* pixels, bool last) {
  HWND window = g_outputWindow.load();
  if (!window || !g_appPrefs.render.showProgressInPreview) return;
  const int32_t every = std::max<int32_t>(1, g_appPrefs.render.previewUpdateEvery);
  g_lastFrame.store(frame);
  const bool picture = (frame % every == 0 || last) && TakeCopy(header, pixels, frame);
  // One message at a time for the number alone; a picture always tells.
  if (picture || !g_framePosted.exchange(true)) PostMessageW(window, WM_VIDEOPREVIEW_RENDER_FRAME, picture ? 1 : 0, 0);
}

void VideoPreview_EndRenderDisplay() {
  if (HWND window = g_outputWindow.load()) PostMessageW(window, WM_VIDEOPREVIEW_RENDER_DONE, 0, 0);
}

void PreviewRenderDisplay_SetWindow(HWND outputWindow) {
  g_outputWindow.store(outputWindow);
  g_shown = false;
  g_shownFrame = -1;
}

bool PreviewRenderDisplay_OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_VIDEOPREVIEW_RENDER_FRAME:
      g_framePosted.store(false);
      // A picture names its own frame; a number alone the last one made.
      if (wParam) DrawWaitingPicture(window);
      else if (g_shown) g_shownFrame = g_lastFrame.load();
      if (g_shown) ShowFrameNumber();
      return true;
    case WM_VIDEOPREVIEW_RENDER_DONE:
      if (!g_shown) return true;
      g_shown = false;
      g_shownFrame = -1;
      g_lastFrame.store(-1);
      PostMessageW(window, WM_VIDEOPREVIEW_STATUS, 0, kPreviewStatusDrawn);
      InvalidateRect(window, nullptr, FALSE);
      ShowFrameNumber();
      return true;
    default:
      return false;
  }
}

bool PreviewRenderDisplay_Shown(RECT* picture) {
  if (g_shown && picture) *picture = g_picture;
  return g_shown;
}

int64_t PreviewRenderDisplay_Frame() { return g_shown ? g_shownFrame : -1; }
