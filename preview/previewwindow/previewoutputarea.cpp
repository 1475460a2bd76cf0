// The output area of the preview window: where the picture of each output
// goes, what is painted around and instead of it, the preview objects'
// private messages, the split-screen selection and the multicamera take
// selection with the mouse.
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "audio/transportclient.h"
#include "model/video/videocontext.h"
#include "preview/previewwindow/previewtakegrid.h"
#include "preview/previewobject/previewoverlays.h"
#include "framework/appprefs.h"
#include "preview/previewobject/previewprefs.h"
#include "preview/previewobject/previewsurface.h"
#include "preview/previewwindow/previewcalls.h"
#include "preview/previewwindow/previewchildren.h"
#include "preview/previewwindow/previewcommands.h"
#include "preview/previewwindow/previewrenderdisplay.h"
#include "preview/previewwindow/previewsnapshots.h"
#include "preview/previewwindow/previewwindow.h"
#include "video/output/stereooutput.h"

void VideoPreview_OnPrerenderProgress(WPARAM phase, LPARAM frame);

namespace {

// The trimmer's own display of output 1: its output window and the picture in it.
struct TrimmerDisplay {
  HWND window;
  RECT picture;
};
TrimmerDisplay g_trimmerDisplay{};

bool TrimmerDisplayOpen() {
  return g_previewPrefs.trimmerOwnDisplay && g_trimmerDisplay.window && IsWindow(g_trimmerDisplay.window);
}

// The media on top of output 1 is the trimmer's: it is the entry the trimmer
// keeps there (sticky) or a preview of that same stream.
bool TopIsTrimmerMedia(const VideoPreviewWindow* w) {
  if (w->mediaDepth <= 0) return true;
  const MediaStream* top = w->mediaStreams[w->mediaDepth - 1];
  for (int32_t i = 0; i < w->mediaDepth; ++i)
    if (w->mediaSticky[i] && w->mediaStreams[i] == top) return true;
  return false;
}

// Output 1 goes to the trimmer's own display only while the trimmer has one
// open and the media shown are its own: a media preview from Project Media
// or an explorer (or any while the Trimmer is closed) shows in the preview
// window's picture.
bool OutputOneInTrimmer(const VideoPreviewWindow* w) { return TrimmerDisplayOpen() && TopIsTrimmerMedia(w); }

constexpr int kDisplayStatusRecompressed = 1;
constexpr int kDisplayStatusNothing = 3;
constexpr int kDisplayStatusNoRecompression = 4;
constexpr int kMinSelection = 4;
constexpr int kSecondLineOffset = 25;

struct OutputArea {
  VideoPreviewWindow* owner;
  RECT picture0;
  RECT picture1;
  int displayStatus;
  POINT dragStart;
  int dragging;
  RECT focusRect;
  int focusShown;
  int dragOnStill;
};

OutputArea* AreaOf(HWND window) { return reinterpret_cast<OutputArea*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

int32_t StereoModeOf(QZPROJECT* project, int context) {
  int32_t stereo = kStereoOff;
  if (project) Project_GetVideoFormat(project, context, nullptr, nullptr, nullptr, nullptr, &stereo, nullptr);
  return stereo;
}

// A frame of a stereoscopic mode that puts the views side by side or one
// above the other at their full size is twice as wide or as high.
void WithBothViews(int32_t stereo, int32_t size[2]) {
  SIZE both{size[0], size[1]};
  if (!Stereo3D_AdjustFrameSize(stereo, &both)) return;
  size[0] = both.cx;
  size[1] = both.cy;
}

void Layout(OutputArea* a, HWND window, int W, int H) {
  VideoPreviewWindow* w = a->owner;
  a->picture0 = a->picture1 = RECT{};
  IQzAXVideoPreview* out0 = VideoPreview_GetOutputObject(0);
  if (!out0 || W <= 0 || H <= 0) {
    if (out0) {
      const RECT none{};
      out0->SetOutputRect(&none);
    }
    return;
  }
  const PreviewPrefs& p = g_previewPrefs;
  const bool trimmerOwn = OutputOneInTrimmer(w);
  const int context = trimmerOwn ? 0 : std::max(0, w->activeOutput);
  int32_t box[2] = {W, H};
  int32_t type = 0, size[2] = {0, 0};
  tQZVIDEOEXTENSION ext{};
  VideoPreview_GetPreviewFormat(w->ownerRecords[context].project, context, &type, &ext, size);
  const bool mediaShown = context == 1 && w->mediaDisplaySize[0] > 0;
  if (mediaShown) {
    size[0] = w->mediaDisplaySize[0];
    size[1] = w->mediaDisplaySize[1];
  }
  const double aspect = ext.pixelAspect > 0 ? ext.pixelAspect : 1.0;
  if (p.sizeMode == kPreviewSizeFull || p.sizeMode == kPreviewSizeHalf || p.sizeMode == kPreviewSizeQuarter) {
    // Full, half and quarter are sizes of the project frame.
    int32_t frame[2] = {0, 0}, rotation = 0, stereo = 0;
    if (QZPROJECT* project = w->ownerRecords[context].project)
      Project_GetVideoFormat(project, context, &type, &ext, frame, &rotation, &stereo, nullptr);
    if (frame[0] > 0) {
      size[0] = frame[0];
      size[1] = frame[1];
      WithBothViews(stereo, size);
    }
    const double f = p.sizeMode == kPreviewSizeHalf ? 0.5 : p.sizeMode == kPreviewSizeQuarter ? 0.25 : 1.0;
    size[0] = static_cast<int32_t>(std::lround(size[0] * f));
    size[1] = static_cast<int32_t>(std::lround(size[1] * f));
    if (p.simulateDeviceAspect) size[0] = static_cast<int32_t>(std::lround(size[0] * aspect));
  } else {
    if (!mediaShown) WithBothViews(StereoModeOf(w->ownerRecords[context].project, context), size);
    VideoPreview_FitByWholeFactor(size, box, aspect);
  }
  if (p.scaleToFit) VideoPreview_FitKeepAspect(size, box);
  if (size[0] >= 1 && size[1] >= 1) {
    const int left = (W - size[0]) / 2, top = (H - size[1]) / 2;
    a->picture0 = RECT{left, top, left + size[0], top + size[1]};
  }
  const RECT none{};
  out0->SetWindow(window);
  if (trimmerOwn || w->activeOutput == 0) {
    out0->SetOutputRect(&a->picture0);
    if (IQzAXVideoPreview* out1 = VideoPreview_GetOutputObject(1)) {
      // The trimmer shows its media in a window of its own when it has one.
      out1->SetWindow(trimmerOwn ? g_trimmerDisplay.window : window);
      out1->SetOutputRect(trimmerOwn ? &g_trimmerDisplay.picture : &none);
    }
  } else {
    out0->SetOutputRect(&none);
    if (IQzAXVideoPreview* out1 = VideoPreview_GetOutputObject(1)) {
      out1->SetWindow(window);
      out1->SetOutputRect(&a->picture0);
    }
  }
}

void FillBackground(HDC dc, const RECT& area) {
  const int32_t bg = g_previewPrefs.background;
  HBRUSH brush = bg == 1 ? static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))
                 : bg == 2 ? static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))
                           : GetSysColorBrush(COLOR_APPWORKSPACE);
  FillRect(dc, &area, brush);
}

void CentredText(HDC dc, const RECT& r, const wchar_t* first, const wchar_t* second) {
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_BASELINE | TA_CENTER);
  const int x = (r.left + r.right) / 2, y = r.top + (r.bottom - r.top) / 3;
  SetTextColor(dc, GetSysColor(COLOR_WINDOW));
  if (first) TextOutW(dc, x, y, first, lstrlenW(first));
  SetTextColor(dc, RGB(255, 0, 0));
  if (second) TextOutW(dc, x, y + kSecondLineOffset, second, lstrlenW(second));
}

void Paint(OutputArea* a, HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  VideoPreviewWindow* w = a->owner;
  // A render's frames take their own place until the render ends.
  RECT pic = a->picture0;
  const bool rendering = PreviewRenderDisplay_Shown(&pic);
  const bool playing = (TransportClient_GetState() & kTransportPlaying) != 0;
  if (a->displayStatus == kDisplayStatusNoRecompression) {
    CentredText(dc, pic, PreviewText(kPreviewStrNoRecompression, L"The render does not need to recompress."),
                nullptr);
  } else if (w->refreshSuspended || a->displayStatus == kDisplayStatusNothing) {
    FillRect(dc, &pic, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  } else {
    // The last picture drawn, until the frame at the cursor replaces it.
    if (!PreviewSurface_Paint(window, dc, pic)) FillRect(dc, &pic, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    if (w->activeOutput == 0 && !playing && !w->prerendering && !rendering) VideoPreview_ShowFrameAt(-1, 0, 0, 0);
  }
  ExcludeClipRect(dc, pic.left, pic.top, pic.right, pic.bottom);
  FillBackground(dc, ps.rcPaint);
  EndPaint(window, &ps);
}

void DrawFocus(OutputArea* a, HWND window) {
  if (HDC dc = GetDC(window)) {
    DrawFocusRect(dc, &a->focusRect);
    ReleaseDC(window, dc);
  }
}

void EndSelection(OutputArea* a, HWND window, const RECT* whole) {
  if (a->focusShown) DrawFocus(a, window);
  a->focusShown = 0;
  const RECT r = whole ? *whole : a->focusRect;
  const RECT& pic = a->picture0;
  const int pw = pic.right - pic.left, ph = pic.bottom - pic.top;
  if (r.right - r.left > kMinSelection && r.bottom - r.top > kMinSelection && pw > 0 && ph > 0) {
    float* s = g_appPrefs.video.bypassSelection;
    s[0] = std::clamp(float(r.left - pic.left) / pw, 0.0f, 1.0f);
    s[1] = std::clamp(float(r.top - pic.top) / ph, 0.0f, 1.0f);
    s[2] = float(r.right - r.left) / pw;
    s[3] = float(r.bottom - r.top) / ph;
    VideoPreview_Invalidate(0, 0);
    VideoPreview_ShowFrameAt(-1, 0, 0, 0);
  }
}

void OnButtonDown(OutputArea* a, HWND window, int x, int y) {
  VideoPreviewWindow* w = a->owner;
  const RECT& pic = a->picture0;
  if (w->multicamCells > 0) {
    const int n = std::min(w->multicamCells, g_previewPrefs.multicamMaxCells);
    const int k = PreviewOverlay_GridSide(n);
    if (k > 0 && x >= pic.left && x < pic.right && y >= pic.top && y < pic.bottom) {
      const int row = k * (y - pic.top) / (pic.bottom - pic.top), column = k * (x - pic.left) / (pic.right - pic.left);
      const int take = k * row + column;
      if (take < n) PreviewTakeGrid_SelectCell(take, GetKeyState(VK_CONTROL) < 0);
    }
    return;
  }
  if (!g_appPrefs.video.bypassSelectionOn) return;
  a->dragStart = POINT{x, y};
  a->dragging = 1;
  a->dragOnStill = (TransportClient_GetState() & kTransportPlaying) ? 0 : 1;
  a->focusRect = RECT{x, y, x, y};
  SetCapture(window);
}

void OnMouseMove(OutputArea* a, HWND window, int x, int y) {
  if (!a->dragging) return;
  if (a->focusShown) DrawFocus(a, window);
  RECT r{std::min<int>(a->dragStart.x, x), std::min<int>(a->dragStart.y, y), std::max<int>(a->dragStart.x, x),
         std::max<int>(a->dragStart.y, y)};
  IntersectRect(&r, &r, &a->picture0);
  a->focusRect = r;
  DrawFocus(a, window);
  a->focusShown = 1;
}

LRESULT CALLBACK OutputProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  OutputArea* a = AreaOf(window);
  switch (message) {
    case WM_NCCREATE: {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
      OutputArea* area = new (std::nothrow) OutputArea{};
      if (!area) return FALSE;
      area->owner = static_cast<VideoPreviewWindow*>(create->lpCreateParams);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(area));
      break;
    }
    case WM_CREATE:
      if (FAILED(PreviewSurface_Attach(window))) return -1;
      PreviewRenderDisplay_SetWindow(window);
      return 0;
    case WM_NCDESTROY:
      PreviewRenderDisplay_SetWindow(nullptr);
      PreviewSurface_Detach(window);
      delete a;
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      break;
    default:
      break;
  }
  if (!a) return DefWindowProcW(window, message, wParam, lParam);
  if (PreviewRenderDisplay_OnMessage(window, message, wParam, lParam)) return 0;
  switch (message) {
    case WM_SIZE:
      Layout(a, window, LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      Paint(a, window);
      return 0;
    case WM_VIDEOPREVIEW_STATUS:
      if (static_cast<int>(lParam) != a->displayStatus) {
        a->displayStatus = static_cast<int>(lParam);
        InvalidateRect(window, nullptr, FALSE);
      }
      return 0;
    case WM_VIDEOPREVIEW_SNAPSHOT_DONE:
      PreviewSnapshot_OnDone(wParam, lParam);
      return 0;
    case WM_VIDEOPREVIEW_PLAYSTATE:
      if (lParam) InvalidateRect(window, nullptr, FALSE);
      VideoPreview_UpdateToolbar(lParam ? 1 : 2);
      return 0;
    case WM_VIDEOPREVIEW_PRERENDER:
      VideoPreview_OnPrerenderProgress(wParam, lParam);
      return 0;
    case WM_VIDEOPREVIEW_POSITION:
      VideoPreview_Invalidate(2, 0);
      return 0;
    case WM_VIDEOPREVIEW_FALLING_BEHIND:
      VideoPreview_SetQuality(a->owner->ownerRecords[0].project, static_cast<int32_t>(wParam),
                              static_cast<int32_t>(lParam), 0);
      VideoPreview_Relayout(1, 1);
      VideoPreview_ApplyOverlays(a->owner);
      VideoPreview_UpdateToolbar(0);
      return 0;
    case WM_VIDEOPREVIEW_KEEPING_UP:
      PreviewToolbar_RestoreRemembered(a->owner);
      VideoPreview_Relayout(1, 1);
      VideoPreview_ApplyOverlays(a->owner);
      VideoPreview_UpdateToolbar(0);
      return 0;
    case WM_SETCURSOR:
      SetCursor(LoadCursorW(nullptr, g_appPrefs.video.bypassSelectionOn ? IDC_CROSS : IDC_ARROW));
      return TRUE;
    case WM_LBUTTONDOWN:
      OnButtonDown(a, window, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(a, window, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
      if (a->dragging) {
        a->dragging = 0;
        if (GetCapture() == window) ReleaseCapture();
        EndSelection(a, window, nullptr);
      }
      return 0;
    case WM_LBUTTONDBLCLK:
      if (g_appPrefs.video.bypassSelectionOn) EndSelection(a, window, &a->picture0);
      return 0;
    case WM_CONTEXTMENU:
      return SendMessageW(GetParent(window), message, wParam, lParam);
    case WM_KEYDOWN:
      return SendMessageW(GetParent(window), message, wParam, lParam);
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

HRESULT PreviewOutputArea_RegisterClass() {
  WNDCLASSW wc{};
  wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = &OutputProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kPreviewOutputClass;
  if (!RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return HRESULT_FROM_WIN32(GetLastError());
  return S_OK;
}

HWND PreviewOutputArea_Create(VideoPreviewWindow* w) {
  return CreateWindowExW(0, kPreviewOutputClass, L"Video Preview Window", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                         w->window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kPreviewOutputWindowId)),
                         GetModuleHandleW(nullptr), w);
}

RECT PreviewOutputArea_PictureRect(VideoPreviewWindow* w) {
  OutputArea* a = w && w->outputWindow ? AreaOf(w->outputWindow) : nullptr;
  RECT picture = a ? a->picture0 : RECT{};
  if (a) PreviewRenderDisplay_Shown(&picture);
  return picture;
}

int PreviewOutputArea_DisplayStatus(VideoPreviewWindow* w) {
  OutputArea* a = w && w->outputWindow ? AreaOf(w->outputWindow) : nullptr;
  return a ? a->displayStatus : 0;
}

void VideoPreview_SetTrimmerDisplay(HWND window, const RECT* picture) {
  const bool wasOpen = TrimmerDisplayOpen();
  g_trimmerDisplay.window = window;
  g_trimmerDisplay.picture = picture ? *picture : RECT{};
  // The trimmer's display opening or closing moves output 1 between it and the preview window.
  if (wasOpen != TrimmerDisplayOpen()) {
    VideoPreview_Relayout(0, 0);
    return;
  }
  if (IQzAXVideoPreview* out1 = VideoPreview_GetOutputObject(1)) {
    VideoPreviewWindow* w = VideoPreview_Get();
    if (!g_previewPrefs.trimmerOwnDisplay || !window || (w && !TopIsTrimmerMedia(w))) return;
    out1->SetWindow(window);
    out1->SetOutputRect(&g_trimmerDisplay.picture);
  }
}

void VideoPreview_GetOutputRect(HWND outputWindow, RECT* rect, int32_t trimmerSide) {
  if (!rect) return;
  OutputArea* a = outputWindow ? AreaOf(outputWindow) : nullptr;
  *rect = a ? (trimmerSide && g_previewPrefs.trimmerOwnDisplay ? a->picture1 : a->picture0) : RECT{};
}

void VideoPreview_FitByWholeFactor(int32_t size[2], const int32_t box[2], double pixelAspect) {
  if (g_previewPrefs.simulateDeviceAspect) size[0] = static_cast<int32_t>(size[0] * pixelAspect + 0.5);
  if (size[0] <= 0 || size[1] <= 0 || box[0] <= 0 || box[1] <= 0) return;
  if (size[0] > box[0] || size[1] > box[1]) {
    const int32_t d = std::max((size[0] + box[0] - 1) / box[0], (size[1] + box[1] - 1) / box[1]);
    size[0] /= d;
    size[1] /= d;
  } else {
    const int32_t m = std::min(box[0] / size[0], box[1] / size[1]);
    size[0] *= m;
    size[1] *= m;
  }
}

void VideoPreview_FitKeepAspect(int32_t size[2], const int32_t box[2]) {
  if (size[0] <= 0 || size[1] <= 0) return;
  if (static_cast<int64_t>(box[0]) * size[1] > static_cast<int64_t>(box[1]) * size[0]) {
    size[0] = static_cast<int32_t>(std::lround(double(box[1]) * size[0] / size[1]));
    size[1] = box[1];
  } else {
    size[1] = static_cast<int32_t>(std::lround(double(box[0]) * size[1] / size[0]));
    size[0] = box[0];
  }
}
