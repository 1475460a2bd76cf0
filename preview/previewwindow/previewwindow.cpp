// The preview window's frame: its classes, creation and destruction, the
// layout of its children, its messages, commands and context menu.
#include "preview/previewwindow/previewwindow.h"

#include "kernel/base/qzservice.h"
#include "kernel/vocabulary/changecodes.h"
#include "model/services/controlsurfacefeed.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>

#include "framework/appprefs.h"
#include "framework/preferencesdialog.h"
#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/video/videocontext.h"
#include "preview/previewobject/previewprefs.h"
#include "preview/previewobject/previewsurface.h"
#include "preview/previewwindow/previewcalls.h"
#include "preview/previewwindow/previewchildren.h"
#include "preview/previewwindow/previewcommands.h"
#include "preview/previewwindow/previewdrop.h"
#include "preview/previewwindow/previewprogram.h"
#include "preview/previewwindow/previewtakegrid.h"
#include "skins/programelements.h"

namespace {

constexpr wchar_t kFrameClass[] = L"Tavro.Class.VideoPreview";
constexpr int kHeaderMinWidth = 120;
constexpr int kHeaderHeight = 28;
constexpr int kStatusPadding = 2;
constexpr int kDefaultFitWidth = 320, kDefaultFitHeight = 240;
constexpr int kMinFit = 8;
constexpr uint32_t kRefreshWindowBit = 0x80000;
constexpr uint32_t kRefreshViewBit = 0x10000;
constexpr uint32_t kChangeVideoFormat = 0x40000;
constexpr POINT kKeyboardMenuPoint{4, 4};

// Set in WM_CREATE once the children exist and cleared in WM_DESTROY. While it is set,
// VideoPreview_Create returns this window and the classes stay registered.
VideoPreviewWindow* g_window = nullptr;
bool g_registered = false;
// Lives only as long as the program, since the option tables have no metric for it. The debug menu
// ticks its item while this is 0.
int32_t g_keepPreviewSizeOnSync = 1;

// A timeline that ignores commands and reports time 0 and an empty loop region. LoopRegion accepts
// null for either result.
class NoTimeline final : public IPreviewTimeline {
 public:
  int64_t CursorTime() override { return 0; }
  void Stop() override {}
  void TogglePlay() override {}
  void LoopRegion(int64_t* start, int64_t* length) override {
    if (start) *start = 0;
    if (length) *length = 0;
  }
  void MoveCursor(int64_t) override {}
};
QzService<IPreviewTimeline, NoTimeline> g_timeline;

// Room for two lines of the GUI font plus the padding. Only the height of the sample text matters;
// if no device context is available, the preset 14 gives 2 * 14 + 2 = 30 pixels.
int StatusHeight(HWND window) {
  HDC dc = GetDC(window);
  SIZE size{0, 14};
  if (dc) {
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    GetTextExtentPoint32W(dc, L"Tavro.VideoPreviewStatus", 24, &size);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
  }
  return 2 * size.cy + kStatusPadding;
}

// While the window is open, its record holds the working overlay state. This copies it to the
// preferences at WM_DESTROY, so a field added here needs its counterpart in LoadOverlays.
void SaveOverlays(const VideoPreviewWindow* w) {
  PreviewPrefs& p = g_previewPrefs;
  p.overlaysOn = w->overlaysOn;
  p.overlayGrayscale = w->grayscale;
  p.overlayChannel = w->channel;
  p.overlayGrid = w->grid;
  p.overlaySafeAreas = w->safeAreas;
  p.overlayHistogram = w->histogram;
  p.overlayCaptionChannel = w->captionChannel;
}

void LoadOverlays(VideoPreviewWindow* w) {
  const PreviewPrefs& p = g_previewPrefs;
  w->overlaysOn = p.overlaysOn;
  w->grayscale = p.overlayGrayscale;
  w->channel = p.overlayChannel;
  w->grid = p.overlayGrid;
  w->safeAreas = p.overlaySafeAreas;
  w->histogram = p.overlayHistogram;
  w->captionChannel = p.overlayCaptionChannel;
  // The multicam counts have no preference behind them and start at zero with each window.
  w->multicamCells = w->multicamActive = 0;
}

void Append(HMENU menu, UINT id, UINT text, const wchar_t* fallback, bool checked, bool grayed = false) {
  AppendMenuW(menu, MF_STRING | (checked ? MF_CHECKED : 0) | (grayed ? MF_GRAYED : 0), id, PreviewText(text, fallback));
}

void RelayoutAll(VideoPreviewWindow* w) {
  VideoPreview_Relayout(1, 0);
  VideoPreview_Invalidate(0, 0);
  (void)w;
}

// Takes commands from the context menu and from VideoPreview_ForwardCommand. The two id ranges for
// choosing a video context are tested first, then the fixed ids, and what is left goes to the
// toolbar host.
LRESULT OnCommand(VideoPreviewWindow* w, UINT id, LPARAM lParam) {
  PreviewPrefs& p = g_previewPrefs;
  QZPROJECT* project = w->ownerRecords[0].project;
  auto toggle = [&](int32_t& option) {
    option = option ? 0 : 1;
    RelayoutAll(w);
  };
  if (id >= kPreviewCmdSelectContext && id < kPreviewCmdSelectContext + 100) {
    // The offset from the base id is the context index. Offset 3 needs at least four contexts;
    // with fewer, the command is dropped but still counts as handled.
    if (project && int(id - kPreviewCmdSelectContext) < Project_GetVideoContextCount(project, FALSE))
      Project_SetActiveVideoContext(project, int(id - kPreviewCmdSelectContext), FALSE);
    return 0;
  }
  // This range has no length of its own: it runs up to kPreviewCmdSelectContext, so ids placed
  // between the two bases would be taken as context choices.
  if (id >= kPreviewCmdSelectAltContext && id < kPreviewCmdSelectContext) {
    if (project && int(id - kPreviewCmdSelectAltContext) < Project_GetVideoContextCount(project, TRUE))
      Project_SetActiveVideoContext(project, int(id - kPreviewCmdSelectAltContext), TRUE);
    return 0;
  }
  switch (id) {
    case kPreviewCmdToggleToolbar: toggle(p.showToolbar); return 0;
    case kPreviewCmdToggleStatusBar: toggle(p.showStatusBar); return 0;
    case kPreviewCmdToggleTransportBar: toggle(p.showTransportBar); return 0;
    case kPreviewCmdSimulateAspect:
    case kPreviewCmdScaleToFit:
      toggle(id == kPreviewCmdSimulateAspect ? p.simulateDeviceAspect : p.scaleToFit);
      // Besides the new layout, these two switches flag a video format change for the project; the
      // bar toggles above don't.
      RefreshFlags_Or(REFRESH_WORD_PROJECT, kChangeVideoFormat);
      return 0;
    case kPreviewCmdBackgroundWhite:
    case kPreviewCmdBackgroundBlack:
    case kPreviewCmdBackgroundSkin: {
      // The stored numbers are 0 for the skin, 1 for white and 2 for black. BuildContextMenu ticks
      // its items by the same numbers, and the option table limits the field to 0 to 2.
      const int32_t value = id == kPreviewCmdBackgroundWhite ? 1 : id == kPreviewCmdBackgroundBlack ? 2 : 0;
      if (value != p.background) {
        p.background = value;
        if (w->outputWindow) InvalidateRect(w->outputWindow, nullptr, FALSE);
      }
      return 0;
    }
    case kPreviewCmdDebugBurnIn:
      p.debugBurnIn = p.debugBurnIn ? 0 : 1;
      RefreshFlags_Or(REFRESH_WORD_PROJECT, kRefreshViewBit);
      return 0;
    case kPreviewCmdSyncHeights:
      g_keepPreviewSizeOnSync = g_keepPreviewSizeOnSync ? 0 : 1;
      RefreshFlags_Or(REFRESH_WORD_PROJECT, kRefreshViewBit);
      return 0;
    case kPreviewCmdIsolateFieldNone:
    case kPreviewCmdIsolateField0:
    case kPreviewCmdIsolateField1:
      // Relies on the three ids being consecutive: None gives 0, Field0 gives 1 and Field1 gives
      // 2, the values the menu compares with.
      p.isolateField = static_cast<int32_t>(id - kPreviewCmdIsolateFieldNone);
      RefreshFlags_Or(REFRESH_WORD_PROJECT, kRefreshViewBit);
      VideoPreview_ShowFrameAt(-1, -1, 0, 1);  // the frame at the cursor again, with the field chosen
      return 0;
    case kPreviewCmdOptimalPlayback: p.optimalPlayback = p.optimalPlayback ? 0 : 1; return 0;
    case kPreviewCmdDevicePreferences:
      // The menu's Preview Device Preferences: where the external monitor's device is chosen.
      PreviewProgram_ShowPreferences(w->window, kPrefsPagePreviewDevice);
      return 0;
    case kPreviewCmdFormat8Bit:
    case kPreviewCmdFormatFloat:
      VideoPreview_ApplyVideoFormat(project, id == kPreviewCmdFormat8Bit ? 28 : 32, 0.0, nullptr);
      return 0;
    default:
      break;
  }
  // The menu's Video Preview Preferences item has no case above, so it is answered by the toolbar
  // host through this line.
  if (w->toolbarHost) return SendMessageW(w->toolbarHost, WM_COMMAND, id, lParam);
  return 0;
}

// Client size that shows the project frame at 1:1 (or half of it).
SIZE SizeToFit(VideoPreviewWindow* w) {
  // These defaults stand when there is no project or its frame has a zero side.
  int32_t size[2] = {kDefaultFitWidth, kDefaultFitHeight};
  double aspect = 1.0;
  if (QZPROJECT* project = w->ownerRecords[0].project) {
    int32_t pixel = 0, rotation = 0, stereo = 0, frame[2] = {0, 0};
    tQZVIDEOEXTENSION ext{};
    Project_GetVideoFormat(project, 0, &pixel, &ext, frame, &rotation, &stereo, nullptr);
    if (frame[0] > 0 && frame[1] > 0) {
      size[0] = frame[0];
      size[1] = frame[1];
      aspect = ext.pixelAspect > 0 ? ext.pixelAspect : 1.0;
    }
  }
  int width = size[0], height = size[1];
  // The pixel aspect stretches the width only, rounded to nearest, and two pixels are added even
  // at aspect 1. A 720 wide frame at 0.9091 gives 654.55, then 655, then 657.
  if (g_previewPrefs.simulateDeviceAspect) width = static_cast<int>(width * aspect + 0.5) + 2;
  const int extra = (w->headerVisible ? kHeaderHeight : 0) + (w->statusVisible ? StatusHeight(w->window) : 0);
  if (width > GetSystemMetrics(SM_CXVIRTUALSCREEN) || height + extra > GetSystemMetrics(SM_CYVIRTUALSCREEN)) {
    // Halving rounds up, so 657 becomes 329. The bars in extra keep their full height.
    width = (width + 1) / 2;
    height = (height + 1) / 2;
  }
  RECT client{};
  GetClientRect(w->window, &client);
  // When the client already has exactly this size, half of it is returned, so repeated requests
  // switch between the two. With no bars, a 322 by 240 client gets 161 by 120, and the next
  // request gets 322 by 240 again.
  if (client.right == width && client.bottom == height + extra) {
    width = (width + 1) / 2;
    height = (height + 1) / 2;
  }
  return SIZE{std::max(kMinFit, width), std::max(kMinFit, height + extra)};
}

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The record is null until WM_NCCREATE stores it and again after WM_NCDESTROY, and Windows can
  // send messages before the first of these. Cases that use the record must test it.
  VideoPreviewWindow* w = reinterpret_cast<VideoPreviewWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_NCCREATE: {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
      // Falls through to DefWindowProcW, whose nonzero result lets the creation go on.
      break;
    }
    case WM_CREATE: {
      w->window = window;
      LoadOverlays(w);
      w->toolbarHost = PreviewToolbar_CreateHost(w);
      w->statusWindow = PreviewStatus_Create(w);
      w->outputWindow = PreviewOutputArea_Create(w);
      // Returning -1 makes Windows destroy the window and CreateWindowExW return null. The destroy
      // messages then clean up, with g_window not yet set.
      if (!w->toolbarHost || !w->statusWindow || !w->outputWindow) return -1;
      PreviewDrop_Register(w, w->outputWindow);
      g_window = w;
      PreviewTakeGrid_Attach(window);
      VideoPreview_CreateOutputs(w);
      // The overlays are applied between hold and release, so the two calls must stay paired
      // around any setup added here.
      VideoPreview_HoldOutputs();
      VideoPreview_ApplyOverlays(w);
      VideoPreview_ReleaseOutputs();
      // The buttons show the settings from the start (the quality button's
      // text among them), not only after the next change of the project.
      VideoPreview_UpdateToolbar(0);
      SetTimer(window, kPreviewStatusTimer, kPreviewStatusTimerMs, nullptr);
      RefreshFlags_Or(REFRESH_WORD_PROJECT, kRefreshWindowBit);
      ControlSurface_NotifyChange(kChangeKindPreview, 0, 0, nullptr);  // the surfaces read the preview's settings
      return 0;
    }
    case WM_DESTROY:
      if (w) {
        // A parent gets WM_DESTROY before its children are destroyed, so the output window's
        // handle is still valid for revoking the drop target and detaching the outputs.
        KillTimer(window, kPreviewStatusTimer);
        PreviewTakeGrid_Attach(nullptr);
        PreviewDrop_Revoke(w->outputWindow);
        VideoPreview_PopMediaSource(1, 0);
        VideoPreview_DetachOutputs(w);
        SaveOverlays(w);
        RefreshFlags_Or(REFRESH_WORD_PROJECT, kRefreshWindowBit);
        // The comparison matters after a failed WM_CREATE, when this record was never published.
        if (g_window == w) g_window = nullptr;
      }
      return 0;
    case WM_NCDESTROY:
      if (w) {
        // The children are gone by now, so nothing of theirs needs the record any more. Clearing
        // the pointer before the delete keeps a later message from finding freed memory.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        delete w;
      }
      break;
    case WM_SIZE:
      if (w) {
        VideoPreview_Layout(w, LOWORD(lParam), HIWORD(lParam));
        // Tried again at each size change until VideoPreview_AutoScale returns nonzero. After
        // that, scaling in this procedure happens only on WM_VIDEOPREVIEW_AUTOSCALE.
        if (!w->firstSizeDone) w->firstSizeDone = VideoPreview_AutoScale(w, 0);
      }
      return 0;
    case WM_ERASEBKGND:
      // Claims the background is erased, leaving the fill to WM_PAINT and avoiding a flash between
      // the two.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      RECT client{};
      GetClientRect(window, &client);
      if (!WSkyn_PaintProgramFill(window, dc, WSKYN_ID_PREVIEW_BACKGROUND, client))
        FillRect(dc, &ps.rcPaint, GetSysColorBrush(COLOR_BTNFACE));
      EndPaint(window, &ps);
      return 0;
    }
    case WM_CONTEXTMENU: {
      // The casts to short keep the sign, since screen coordinates are negative on a monitor left
      // of or above the primary one. The pair -1, -1 means the menu was opened from the keyboard,
      // and it then appears near the client's top left corner.
      POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      if (at.x == -1 && at.y == -1) {
        at = kKeyboardMenuPoint;
        ClientToScreen(window, &at);
      }
      // Holding Ctrl while opening the menu adds the Debug submenu.
      HMENU menu = VideoPreview_BuildContextMenu((GetKeyState(VK_CONTROL) & 0x8000) != 0);
      if (menu) {
        // The choice comes back to this window as WM_COMMAND and carries just the id, so the menu
        // can be destroyed at once.
        TrackPopupMenu(menu, TPM_RIGHTBUTTON, at.x, at.y, 0, window, nullptr);
        DestroyMenu(menu);
      }
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) {
        VideoPreview_Timeline()->Stop();
        return 0;
      }
      if (wParam == VK_SPACE) {
        VideoPreview_Timeline()->TogglePlay();
        return 0;
      }
      break;
    case WM_VIDEOPREVIEW_AUTOSCALE:
      if (w) VideoPreview_AutoScale(w, 0);
      return 0;
    case WM_VIDEOPREVIEW_SIZE_TO_FIT:
      if (w) {
        const SIZE size = SizeToFit(w);
        // Posted rather than sent, so the caller gets the size back and can resize the window
        // before the scaling runs.
        PostMessageW(window, WM_VIDEOPREVIEW_AUTOSCALE, 0, 0);
        return MAKELRESULT(size.cx, size.cy);
      }
      return 0;
    case WM_VIDEOPREVIEW_TAKE_GRID:
      PreviewTakeGrid_OnMessage(static_cast<int32_t>(wParam), static_cast<int32_t>(lParam));
      return 0;
    case WM_TIMER:
      if (w && wParam == kPreviewStatusTimer) PreviewStatus_Animate(w);
      return 0;
    case WM_COMMAND:
      if (w) return OnCommand(w, LOWORD(wParam), lParam);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

// A missing or empty string resource gives the fallback, so menu items keep a readable English
// label.
const wchar_t* PreviewText(UINT id, const wchar_t* fallback) {
  const wchar_t* text = QzGetString(nullptr, id);
  return text && *text ? text : fallback;
}

void VideoPreview_InstallTimeline(IPreviewTimeline* timeline) { g_timeline.Install(timeline); }
IPreviewTimeline* VideoPreview_Timeline() { return &g_timeline.Get(); }

int32_t VideoPreview_KeepSizeOnSync() { return g_keepPreviewSizeOnSync; }

HRESULT VideoPreview_RegisterClasses() {
  if (g_registered) return S_OK;
  WNDCLASSW wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = &FrameProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kFrameClass;
  // An existing class counts as success. That lets a second attempt work when the frame class was
  // registered but the children's classes failed, which leaves g_registered false.
  if (!RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return HRESULT_FROM_WIN32(GetLastError());
  const HRESULT hr = PreviewChildren_RegisterClasses();
  if (FAILED(hr)) return hr;
  g_registered = true;
  return S_OK;
}

void VideoPreview_UnregisterClasses() {
  // Windows won't unregister a class that still has a window, so the frame must be destroyed
  // before this has any effect.
  if (!g_registered || g_window) return;
  PreviewChildren_UnregisterClasses();
  UnregisterClassW(kFrameClass, GetModuleHandleW(nullptr));
  g_registered = false;
}

VideoPreviewWindow* VideoPreview_Create(HWND parent, QZPROJECT* project) {
  // With a window already open, the parent and project passed in are ignored.
  if (g_window) return g_window;
  if (FAILED(VideoPreview_RegisterClasses())) return nullptr;
  auto* w = new (std::nothrow) VideoPreviewWindow{};
  if (!w) return nullptr;
  w->parent = parent;
  w->ownerRecords[0] = VideoFrameContextRef{project, 0};
  w->ownerRecords[1] = VideoFrameContextRef{project, 1};
  w->activeOutput = 0;
  w->shownCursor = -1;
  w->lastSeenPosition = -1;
  RECT client{};
  if (parent) GetClientRect(parent, &client);
  // The record travels as the creation parameter and WM_NCCREATE attaches it to the window. From
  // then on the window owns it, and callers must not delete the pointer they get back. Without a
  // parent the frame is a top-level window of 640 by 480.
  HWND window = CreateWindowExW(0, kFrameClass, L"", (parent ? WS_CHILD : WS_OVERLAPPEDWINDOW) | WS_VISIBLE |
                                WS_CLIPCHILDREN, 0, 0, parent ? client.right : 640, parent ? client.bottom : 480,
                                parent, nullptr, GetModuleHandleW(nullptr), w);
  if (!window) return nullptr;  // WM_NCDESTROY freed the record
  VideoPreview_Layout(w, parent ? client.right : 640, parent ? client.bottom : 480);
  return w;
}

void VideoPreview_Destroy() {
  // DestroyWindow sends WM_DESTROY and WM_NCDESTROY before it returns, so the record is freed by
  // then and pointers from VideoPreview_Get are stale. It must run on the thread that created the
  // window.
  if (g_window && g_window->window) DestroyWindow(g_window->window);
}

VideoPreviewWindow* VideoPreview_Get() { return g_window; }

LRESULT VideoPreview_ForwardCommand(UINT id, LPARAM lParam) {
  if (!g_window || !g_window->window) return 0;
  return SendMessageW(g_window->window, WM_COMMAND, id, lParam);
}

// Stacks the toolbar at the top and the status bar at the bottom, and gives the rest to the
// output. At a height of 480 with one toolbar row and a 30 pixel status bar, the output runs from
// 28 to 450.
void VideoPreview_Layout(VideoPreviewWindow* w, int width, int height) {
  if (!w) return;
  const RECT none{};
  w->headerRect = w->statusRect = w->stripRect = w->outputRect = none;
  const PreviewPrefs& p = g_previewPrefs;
  int top = 0, bottom = height;
  w->headerVisible = p.showToolbar && width > kHeaderMinWidth && height > 0;
  if (w->headerVisible) {
    // The toolbar reports how many rows it needs at this width; two rows take 56 pixels, cut to
    // the window's height.
    w->headerRect = RECT{0, 0, width, std::min(height, kHeaderHeight * PreviewToolbar_WrapTo(w, width))};
    top = w->headerRect.bottom;
  }
  w->statusVisible = p.showStatusBar && w->statusWindow;
  if (w->statusVisible) {
    const int h = StatusHeight(w->window);
    // The lower bound keeps the status bar off the toolbar in a short window. At a height of 40, a
    // 30 pixel bar would start at 10 but starts at 28, and the output is left empty and hidden.
    w->statusRect = RECT{0, std::max(top, bottom - h), width, bottom};
    bottom = w->statusRect.top;
  }
  // The transport bar is not embedded: its area stays with the output.
  w->stripVisible = 0;
  w->outputRect = RECT{0, top, width, std::max(top, bottom)};
  w->outputVisible = width > 0 && bottom > top;
  auto place = [](HWND child, const RECT& r, bool show, UINT extra = 0) {
    if (!child) return;
    SetWindowPos(child, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | extra | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
  };
  place(w->toolbarHost, w->headerRect, w->headerVisible != 0);
  place(w->statusWindow, w->statusRect, w->statusVisible != 0);
  RECT before{};
  // The old position is converted from screen to frame coordinates so it can be compared with
  // outputRect below.
  if (w->outputWindow) {
    GetWindowRect(w->outputWindow, &before);
    MapWindowPoints(nullptr, w->window, reinterpret_cast<POINT*>(&before), 2);
  }
  // SWP_NOCOPYBITS discards the old pixels, so the output is repainted in full instead of shifting
  // a stale picture.
  place(w->outputWindow, w->outputRect, w->outputVisible != 0, SWP_NOCOPYBITS);
  // Windows sends no WM_SIZE when the rectangle is unchanged. It is sent by hand here so that a
  // relayout after an option change still reaches the output.
  if (w->outputWindow && EqualRect(&before, &w->outputRect)) {
    SendMessageW(w->outputWindow, WM_SIZE, SIZE_RESTORED,
                 MAKELPARAM(w->outputRect.right - w->outputRect.left, w->outputRect.bottom - w->outputRect.top));
    InvalidateRect(w->outputWindow, nullptr, FALSE);
  }
  PreviewStatus_LayoutCells(w);
}

// The caller owns the returned menu and must destroy it. Ticks are read from the preferences at
// this moment, so the menu is built afresh for each opening.
HMENU VideoPreview_BuildContextMenu(bool debug) {
  const PreviewPrefs& p = g_previewPrefs;
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  Append(menu, kPreviewCmdBackgroundSkin, 16848, L"&Default Background", p.background == 0);
  Append(menu, kPreviewCmdBackgroundBlack, 16849, L"&Black Background", p.background == 2);
  Append(menu, kPreviewCmdBackgroundWhite, 16850, L"&White Background", p.background == 1);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  Append(menu, kPreviewCmdSimulateAspect, 16861, L"&Simulate Device Aspect Ratio", p.simulateDeviceAspect != 0);
  Append(menu, kPreviewCmdScaleToFit, 18401, L"Scale Video to &Fit Preview Window", p.scaleToFit != 0);
  // Grayed while scaling to fit is off, though its tick still shows the stored choice.
  Append(menu, kPreviewCmdOptimalPlayback, 18409, L"&Adjust Size and Quality for Optimal Playback",
         p.optimalPlayback != 0, !p.scaleToFit);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  Append(menu, kPreviewCmdToggleToolbar, 16854, L"Show &Toolbar", p.showToolbar != 0);
  Append(menu, kPreviewCmdToggleStatusBar, 16875, L"Show Stat&us Bar", p.showStatusBar != 0);
  Append(menu, kPreviewCmdToggleTransportBar, 21361, L"Show Tra&nsport Bar", p.showTransportBar != 0);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  Append(menu, kPreviewCmdPreferencesVideo, 18419, L"&Video Preview Preferences...", false);
  Append(menu, kPreviewCmdDevicePreferences, 18315, L"&Preview Device Preferences...", false);
  if (debug) {
    HMENU sub = CreatePopupMenu();
    Append(sub, kPreviewCmdDebugBurnIn, 16855, L"Debug &Burn-in", p.debugBurnIn != 0);
    AppendMenuW(sub, MF_SEPARATOR, 0, nullptr);
    Append(sub, kPreviewCmdIsolateFieldNone, 16856, L"Isolate Field: &None", p.isolateField == 0);
    Append(sub, kPreviewCmdIsolateField0, 16857, L"Isolate Field &0", p.isolateField == 1);
    Append(sub, kPreviewCmdIsolateField1, 16858, L"Isolate Field &1", p.isolateField == 2);
    Append(sub, kPreviewCmdSyncHeights, 18569, L"Sync Preview and Trimmer heights", g_keepPreviewSizeOnSync == 0);
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    // Once appended, the submenu belongs to the menu, and DestroyMenu on the parent frees both.
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), PreviewText(kPreviewStrDebug, L"Debug"));
  }
  return menu;
}
