// The trimmer pane window: header (history combo box and toolbar), the output
// window output 1 draws the media's video into, the splitter and the strip.
#include <windowsx.h>
#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "framework/appprefs.h"
#include "kernel/text/qzlang.h"
#include "media/mediarecord.h"
#include "preview/previewobject/videopreview.h"
#include "preview/previewwindow/previewcalls.h"
#include "preview/previewwindow/previewsnapshots.h"
#include "preview/previewwindow/previewwindow.h"
#include "preview/trimmer/trimmercommands.h"
#include "preview/trimmer/trimmerdrop.h"
#include "preview/trimmer/trimmerhistory.h"
#include "preview/trimmer/trimmermarkers.h"
#include "preview/trimmer/trimmerpane.h"
#include "preview/trimmer/trimmerplayback.h"
#include "preview/trimmer/trimmerstrip.h"
#include "preview/trimmer/trimmertoolbar.h"
#include "timeline/rulers/markerbar.h"
#include "timeline/rulers/timeboxmenu.h"
#include "timeline/rulers/timeruler.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/trackviewtimeboxes.h"
#include "timeline/view/trackviewtoolbar.h"
#include "timeline/view/trackviewwindow.h"
#include "timeline/view/layout/trimmerview.h"
#include "ui/skinlook.h"

namespace {

constexpr wchar_t kPaneClass[] = L"Tavro.Class.Trimmer";
constexpr wchar_t kOutputClass[] = L"Tavro.Class.Trimmer.Output";
constexpr int kSplitterHeight = 6;
constexpr int kToolbarCustomiseRoom = 10;
constexpr int kComboWidth = 100;
constexpr int kComboDropRows = 20;
constexpr int kMinComboChars = 6;
constexpr int kStripMinExtra = 16;
constexpr int kRulerSpare = 8;
constexpr int kTooFewRows = 24;
constexpr UINT kIdsTrimmerTitle = 17123;
constexpr UINT kMsgSplitterHit = 1860;
constexpr int kTrimmerWindowTitlePane = 5;

TrimmerPane* g_pane = nullptr;
int g_classes = 0;

const wchar_t* Title() {
  const wchar_t* text = QzGetString(nullptr, kIdsTrimmerTitle);
  return text[0] ? text : L"Trimmer";
}

// The metrics start zeroed and the result is at least 8, so the sizes computed from it stay
// positive even if the font can't be measured.
int FontHeight() {
  TEXTMETRICW tm{};
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return std::max<int>(tm.tmHeight, 8);
}

// Can be called again to replace the combo box: the selected index is read before the old window
// goes and is handed to the refill. No selection is reported as -1 and becomes 0.
void CreateCombo(TrimmerPane* pane) {
  int keep = 0;
  if (pane->combo) {
    keep = std::max<int>(static_cast<int>(SendMessageW(pane->combo, CB_GETCURSEL, 0, 0)), 0);
    DestroyWindow(pane->combo);
  }
  pane->combo = CreateWindowExW(WS_EX_NOPARENTNOTIFY, L"COMBOBOX", L"",
                                WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST |
                                    CBS_AUTOHSCROLL,
                                0, 0, kComboWidth, FontHeight() * kComboDropRows, pane->window,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTrimmerComboId)), nullptr, nullptr);
  if (!pane->combo) return;
  SendMessageW(pane->combo, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  TrimmerHistory_FillCombo(App_CurrentProject, pane->combo, keep);
}

void CreateToolbar(TrimmerPane* pane) {
  if (pane->toolbar) DestroyWindow(pane->toolbar);
  pane->toolbar = TrimmerToolbar_Create(pane->window);
  Trimmer_UpdateToolbar(pane);
}

// The toolbar's buttons and a little room after them: a double click there opens its customise dialog.
SIZE ToolbarSize(const TrimmerPane* pane) {
  SIZE size{0, 0};
  if (pane->toolbar && SendMessageW(pane->toolbar, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&size)))
    size.cx += kToolbarCustomiseRoom;
  return size;
}

// The output window gets room only when the preference is on and a video preview exists. Layout,
// PlacePicture and the relayout check all ask here, so they agree on the answer.
bool MonitorShown(const TrimmerPane*) { return g_appPrefs.trimmer.showVideoMonitor && VideoPreview_Get() != nullptr; }

int MarkerBarHeight(const TrimmerPane* pane) { return std::max(pane->ctx->panes[kPaneMarkerBar]->height, 0); }

// The strip's panes fitted into a height h: the ruler, then the scroll bar go first.
int FitStrip(TrimmerPane* pane, int h) {
  TrackViewContext* ctx = pane->ctx;
  const int m = MarkerBarHeight(pane) + std::max(ctx->panes[kPaneTimeBoxes]->height, 0);
  const int s = m + std::max(ctx->panes[kPaneHorizontalBar]->height, 0);
  const int t = s + kStripMinExtra + std::max(ctx->panes[kPaneRuler]->height, 0);
  // With markers 20, time boxes 20, scroll bar 16 and ruler 24, m is 40, s is 56 and t is 96. A
  // height of 105 or more is kept; 81 to 104 becomes 96; 65 to 80 becomes 72, without the ruler;
  // 64 or less becomes 56, without the scroll bar too. The result can be larger than h (90 gives
  // 96), so Layout limits it again to the room there is.
  if (t + kRulerSpare < h) return h;
  if (s + kTooFewRows >= h && m + kTooFewRows < h) return s + kStripMinExtra;
  if (m + kTooFewRows >= h) return m + kStripMinExtra;
  return t;
}

// The picture of output 1 inside the output window: the media's display size fitted keeping its aspect.
// Without a video row the picture is empty: the window shows its fill, as
// it does whatever drew into it before.
void PlacePicture(TrimmerPane* pane) {
  RECT client{};
  if (pane->output) GetClientRect(pane->output, &client);
  RECT picture{};
  MediaStream* video = nullptr;
  Trimmer_GetRowStreams(pane, nullptr, &video);
  if (video && video->width > 0 && video->height > 0 && client.right > 0 && client.bottom > 0) {
    // The width is stretched by the pixel aspect before fitting. A 1440 x 1080 video with aspect
    // 4/3 counts as 1920 x 1080; in a window of 960 x 600 the factor is the smaller of 0.5 and
    // 0.556, so the picture is 960 x 540 and starts 30 pixels down.
    const double aspect = video->pixelAspect > 0 ? video->pixelAspect : 1.0;
    const double w = video->width * aspect, h = video->height;
    const double f = std::min(client.right / w, client.bottom / h);
    const int pw = std::max(1, static_cast<int>(std::lround(w * f)));
    const int ph = std::max(1, static_cast<int>(std::lround(h * f)));
    picture = {(client.right - pw) / 2, (client.bottom - ph) / 2, (client.right - pw) / 2 + pw,
               (client.bottom - ph) / 2 + ph};
  }
  pane->pictureRect = picture;
  const bool own = MonitorShown(pane) && client.bottom > 0;
  // Null for both hands the display back when the monitor is off or the output window has no
  // height.
  VideoPreview_SetTrimmerDisplay(own ? pane->output : nullptr, own ? &picture : nullptr);
}

// Splits the pane from top to bottom into header, output window, splitter bar and strip. With a
// height of 500, a header of 24 and a strip of 200, splitterBottom is 300, the bar takes 294 to
// 300 and the output window is 270 high. Without the monitor the strip gets everything below the
// header.
void Layout(TrimmerPane* pane) {
  if (!pane || !pane->window) return;
  RECT client{};
  GetClientRect(pane->window, &client);
  const int W = client.right, H = client.bottom;
  const SIZE tool = ToolbarSize(pane);
  int comboHeight = 0;
  if (pane->combo) {
    RECT r{};
    GetWindowRect(pane->combo, &r);
    // For a drop-down list the window rectangle covers only the closed box, although the height
    // passed when placing it includes the list.
    comboHeight = std::max<int>(r.bottom - r.top, FontHeight());
  }
  pane->headerHeight = std::max<int>(comboHeight, tool.cy);
  const int header = pane->headerHeight;
  const int room = std::max(H - header - kSplitterHeight, 0);
  // The wanted height is the marker bar's plus the kept offset, so the strip grows with its marker
  // bar. The offset itself isn't changed here: a pane made small for a while gets its old split
  // back when it is enlarged.
  int strip = std::clamp(MarkerBarHeight(pane) + pane->splitterOffset, 0, room);
  int stripTop = header;
  const bool monitor = MonitorShown(pane);
  // Remembers which arrangement is on screen; Trimmer_RelayoutIfMonitorChanged compares against
  // it.
  pane->monitorLaidOut = monitor ? 1 : 0;
  if (monitor) {
    strip = std::min(FitStrip(pane, strip), room);
    pane->splitterBottom = H - strip;
    stripTop = pane->splitterBottom;
  } else {
    // Zero also switches the splitter off: OverSplitter and the painting of the bar both need a
    // value beyond the header.
    pane->splitterBottom = 0;
    strip = H - header;
  }
  HDWP defer = BeginDeferWindowPos(4);
  const UINT flags = SWP_NOACTIVATE | SWP_NOZORDER;
  if (pane->strip) defer = DeferWindowPos(defer, pane->strip, nullptr, 0, stripTop, W, std::max(H - stripTop, 0), flags);
  // The combo box takes what the toolbar leaves, but at least 6 half font heights (39 pixels for a
  // height of 13). In a narrower pane the toolbar is pushed out at the right instead.
  const int comboWidth = std::max<int>(W - tool.cx, kMinComboChars * FontHeight() / 2);
  if (pane->combo)
    defer = DeferWindowPos(defer, pane->combo, nullptr, 0, (header - comboHeight) / 2, comboWidth,
                           FontHeight() * kComboDropRows, flags);
  if (pane->toolbar)
    defer = DeferWindowPos(defer, pane->toolbar, nullptr, comboWidth, (header - tool.cy) / 2, tool.cx, tool.cy, flags);
  const int outHeight = monitor ? std::max(stripTop - kSplitterHeight - header, 0) : 0;
  pane->outputRect = {0, header, W > 0 ? W : 0, header + outHeight};
  if (pane->output)
    defer = DeferWindowPos(defer, pane->output, nullptr, 0, header, W > 0 ? W : 0, outHeight, flags);
  if (defer) EndDeferWindowPos(defer);
  // Must follow EndDeferWindowPos, since it reads the output window's new client size. The call is
  // needed even if that size stayed the same, because the media or the monitor switch may have
  // changed.
  PlacePicture(pane);
  InvalidateRect(pane->window, nullptr, TRUE);
}

void SplitterMove(TrimmerPane* pane, int y) {
  RECT client{};
  GetClientRect(pane->window, &client);
  const int room = std::max<int>(client.bottom - pane->headerHeight - kSplitterHeight, 0);
  // Reckoned from the height and position at the button press, not from the last move, so the
  // jumps FitStrip makes don't add up during a drag. A strip of 300 grabbed at y 200 and dragged
  // to 150 asks for 350.
  const int height = FitStrip(pane, std::clamp(pane->dragHeight + pane->dragY - y, 0, room));
  const int current = client.bottom - pane->splitterBottom;
  if (height == current) return;
  // The marker bar's height is taken off because Layout adds it again. The preference is written
  // at once, together with the pane's own value.
  pane->splitterOffset = height - MarkerBarHeight(pane);
  g_appPrefs.trimmer.splitterOffset = pane->splitterOffset;
  Layout(pane);
}

// The bar is the 6 pixels that end just above splitterBottom. With the monitor off splitterBottom
// is 0 and no point matches.
bool OverSplitter(const TrimmerPane* pane, int y) {
  return pane->splitterBottom > pane->headerHeight && y >= pane->splitterBottom - kSplitterHeight &&
         y < pane->splitterBottom;
}

LRESULT CALLBACK PaneProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Null until Trimmer_CreatePane has stored the window handle, so messages sent while the window
  // is being created find no pane. That includes its first WM_SIZE, which is why
  // Trimmer_CreatePane calls Layout itself.
  TrimmerPane* pane = g_pane && g_pane->window == window ? g_pane : nullptr;
  switch (message) {
    case WM_SIZE:
      if (pane) Layout(pane);
      return 0;
    case WM_ERASEBKGND: {
      RECT r{};
      GetClientRect(window, &r);
      FillRect(reinterpret_cast<HDC>(wparam), &r, Skin_GetBrush(QZSKINCOLOR_FACE));
      return 1;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: {
      // The history list and its drop-down in the skin's window colours.
      HDC dc = reinterpret_cast<HDC>(wparam);
      SetTextColor(dc, Skin_GetColor(QZSKINCOLOR_WINDOWTEXT));
      SetBkColor(dc, Skin_GetColor(QZSKINCOLOR_WINDOW));
      return reinterpret_cast<LRESULT>(Skin_GetBrush(QZSKINCOLOR_WINDOW));
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      // The bar is drawn only if it fits completely below the header; otherwise it would paint
      // over the combo box and the toolbar.
      if (pane && pane->splitterBottom >= pane->headerHeight + kSplitterHeight) {
        RECT bar{0, pane->splitterBottom - kSplitterHeight, 0, pane->splitterBottom};
        RECT client{};
        GetClientRect(window, &client);
        bar.right = client.right;
        DrawEdge(dc, &bar, EDGE_RAISED, BF_RECT | BF_MIDDLE);
      }
      EndPaint(window, &ps);
      return 0;
    }
    case WM_SETCURSOR:
      if (pane && reinterpret_cast<HWND>(wparam) == window) {
        POINT p{};
        GetCursorPos(&p);
        ScreenToClient(window, &p);
        SetCursor(LoadCursorW(nullptr, OverSplitter(pane, p.y) ? IDC_SIZENS : IDC_ARROW));
        return TRUE;
      }
      break;
    case WM_LBUTTONDOWN:
      if (pane && OverSplitter(pane, GET_Y_LPARAM(lparam))) {
        RECT client{};
        GetClientRect(window, &client);
        SetCapture(window);
        pane->splitterCaptured = 1;
        // SplitterMove measures from these values, so they must stay unchanged until the button is
        // released.
        pane->dragHeight = client.bottom - pane->splitterBottom;
        pane->dragX = GET_X_LPARAM(lparam);
        pane->dragY = GET_Y_LPARAM(lparam);
      }
      return 0;
    case WM_MOUSEMOVE:
      if (pane && pane->splitterCaptured) SplitterMove(pane, GET_Y_LPARAM(lparam));
      return 0;
    case WM_LBUTTONUP:
      if (pane && pane->splitterCaptured) {
        pane->splitterCaptured = 0;
        ReleaseCapture();
      }
      return 0;
    case WM_CANCELMODE:
      // Ends a drag that the system breaks off. The flag is cleared before the capture is
      // released, so later mouse moves no longer resize, and the message still goes on to
      // DefWindowProcW.
      if (pane && pane->splitterCaptured) {
        pane->splitterCaptured = 0;
        ReleaseCapture();
        Layout(pane);
      }
      break;
    case WM_SETFOCUS:
      // The pane has no use for the keyboard itself; focus given to it goes on to the strip.
      if (pane && pane->strip) SetFocus(pane->strip);
      return 0;
    case WM_COMMAND:
      if (!pane) break;
      // The combo box is matched by id and handle and its notifications go to the history. What
      // remains, the toolbar's buttons among it, is treated as a trimmer command.
      if (LOWORD(wparam) == kTrimmerComboId && reinterpret_cast<HWND>(lparam) == pane->combo) {
        TrimmerHistory_OnComboNotify(pane, HIWORD(wparam));
        return 0;
      }
      Trimmer_OnCommand(pane, LOWORD(wparam), HIWORD(wparam), -2);
      return 0;
    case WM_NOTIFY: {
      LRESULT result = 0;
      if (TrimmerToolbar_OnNotify(pane, reinterpret_cast<NMHDR*>(lparam), &result)) return result;
      break;
    }
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT CALLBACK OutputProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  TrimmerPane* pane = g_pane && g_pane->output == window ? g_pane : nullptr;
  switch (message) {
    case WM_SIZE:
      if (pane) PlacePicture(pane);
      return 0;
    case WM_ERASEBKGND:
      // Claims the background is erased without touching it, so the picture doesn't flash;
      // WM_PAINT fills the area around it.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      RECT client{};
      GetClientRect(window, &client);
      // The picture's rectangle is cut out of the clip region, so the fill leaves the video alone.
      // An empty rectangle cuts out nothing and the whole window is filled.
      const RECT picture = pane ? pane->pictureRect : RECT{};
      const int saved = SaveDC(dc);
      ExcludeClipRect(dc, picture.left, picture.top, picture.right, picture.bottom);
      FillRect(dc, &client, GetSysColorBrush(COLOR_APPWORKSPACE));
      RestoreDC(dc, saved);
      EndPaint(window, &ps);
      // Comes after EndPaint, when the update region has been dealt with. The frame at the cursor
      // is asked for only while nothing is playing.
      if (pane && !pane->playing) TrimmerPlayback_ShowCursorFrame(pane);
      return 0;
    }
    case WM_VIDEOPREVIEW_SNAPSHOT_DONE:
      // output 1 draws here while the trimmer has its own display; the preview's completion serves both
      PreviewSnapshot_OnDone(wparam, lparam);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_SETCURSOR:
      // The cross while the split screen ("Enable Video Bypass Selection") is on, as over the preview's picture.
      if (reinterpret_cast<HWND>(wparam) == window && LOWORD(lparam) == HTCLIENT) {
        SetCursor(LoadCursorW(nullptr, g_appPrefs.video.bypassSelectionOn ? IDC_CROSS : IDC_ARROW));
        return TRUE;
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      if (pane && pane->strip) SetFocus(pane->strip);
      return 0;
    case WM_RBUTTONUP:
      if (pane) {
        POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
        ClientToScreen(window, &p);
        TrimmerCommands_ShowContextMenu(pane, p, Trimmer_RowOfType(pane, 3));
      }
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// The switches kept between runs, into the session's settings and back.
void ReadKeptSwitches() {
  // The counterpart of Trimmer_KeepSwitches: a switch added to one has to be added to the other,
  // or it won't survive a restart.
  const AppTrimmerPrefs& kept = g_appPrefs.trimmer;
  g_trimmerSettings.relativeHeights = kept.relativeHeights;
  g_trimmerSettings.showVideoFrames = kept.showVideoFrames;
  g_trimmerSettings.overwrite = kept.overwrite;
  g_trimmerSettings.useAllStreams = kept.useAllStreams;
  g_trimmerSettings.useMediaFrameRate = kept.useMediaFrameRate;
  g_trimmerSettings.videoPreviewOn = kept.videoPreviewOn;
}

// The ruler's choice of frames (the media's or the project's): the session's
// switch and its preference, and the ruler laid out again at once.
bool UsesMediaFrameRate() { return g_trimmerSettings.useMediaFrameRate != 0; }
// Changes the session's value and the preference together, so the choice is kept even before
// Trimmer_KeepSwitches runs. Without a pane there is no ruler to update.
void UseMediaFrameRate(bool media) {
  g_trimmerSettings.useMediaFrameRate = media ? 1 : 0;
  g_appPrefs.trimmer.useMediaFrameRate = g_trimmerSettings.useMediaFrameRate;
  if (g_pane) Trimmer_ApplyTimeBase(g_pane);
}
constexpr TrimmerFrameRateChoice kFrameRateChoice{&UsesMediaFrameRate, &UseMediaFrameRate};

}  // namespace

void Trimmer_KeepSwitches() {
  AppTrimmerPrefs& kept = g_appPrefs.trimmer;
  // Copied as it is, while the switches below are reduced to 0 or 1.
  kept.relativeHeights = g_trimmerSettings.relativeHeights;
  kept.showVideoFrames = g_trimmerSettings.showVideoFrames ? 1 : 0;
  kept.overwrite = g_trimmerSettings.overwrite ? 1 : 0;
  kept.useAllStreams = g_trimmerSettings.useAllStreams ? 1 : 0;
  kept.useMediaFrameRate = g_trimmerSettings.useMediaFrameRate ? 1 : 0;
  kept.videoPreviewOn = g_trimmerSettings.videoPreviewOn ? 1 : 0;
}

namespace {

// The media's markers: a click on the bar's empty space places the cursor or
// selects time, the loop region along it, numbered flags, the labels row
// only while there are markers, and no bar at all in a strip too low for it.
constexpr uint32_t kTrimmerMarkerBarFlags =
    kBarClickSelectsTime | kBarLoopStrip | kBarNumberedFlags | kBarLabelsWhenFilled | kBarMayHide;

// Runs before the strip window is created, so its panes already have their handlers when the first
// message arrives.
void ConfigureStrip(TrimmerPane* pane) {
  TrackViewContext* ctx = pane->ctx;
  TrackView_InitContext(ctx, pane);
  TrackView_SetGridSpacing(ctx, g_appPrefs.editing.gridSpacing);
  TrackViewPane** panes = ctx->panes;
  panes[kPaneEventArea]->handlers = TrimmerStrip_AreaHandlers();
  panes[kPaneEventArea]->data.eventArea.toolTables[0] = TrimmerStrip_AreaHandlers();
  panes[kTrimmerWindowTitlePane]->handlers = TrimmerStrip_TitleHandlers();
  panes[kPaneMarkerBar]->handlers = MarkerBar_PaneHandlers(kPaneMarkerBar);
  // Adds to the flags the marker bar already has; the time boxes' flags further down are replaced
  // as a whole.
  panes[kPaneMarkerBar]->flags |= kTrimmerMarkerBarFlags;
  panes[kPaneRuler]->handlers = TimeRuler_PaneHandlers();
  panes[kPaneVerticalBar]->handlers = TrackView_DefaultPaneHandlers();
  panes[kPaneTrackList]->handlers = TrackView_DefaultPaneHandlers();
  // The selection's start, end and length boxes spread under the strip (its toolbar shows none).
  panes[kPaneTimeBoxes]->handlers = TrackView_TimeBoxPaneHandlers();
  panes[kPaneTimeBoxes]->flags = kTimeBoxFlagSpread;
  ctx->timeBoxMenu = TrackView_ShowTimeBoxMenu;  // a right click on a box
  ctx->rightMargin = std::max(g_appPrefs.trimmer.nonDataArea, 1);
  ctx->transport = TrimmerPlayback_TransportTable();
  ctx->host = TrimmerCommands_HostTable();
  if (g_appPrefs.trimmer.loopPlayback) ctx->state |= kStateLoopOn;
  pane->area.rowCapacity = kTrimmerRowCapacity;
  // The pane's memory starts zeroed, but a row's first field must be -1 while the row is unused,
  // so each row is set explicitly.
  for (TrimmerRow& row : pane->area.rows) row = {-1, 0, 0, nullptr};
  pane->area.streamMode = kTrimmerStreamsNone;
}

}  // namespace

TrimmerPane* Trimmer_GetPane() { return g_pane; }

// Tells the trimmer's strip from other track views: null for a context that isn't the current
// pane's.
TrimmerPane* Trimmer_PaneOf(const TrackViewContext* ctx) {
  return g_pane && ctx && g_pane->ctx == ctx ? g_pane : nullptr;
}

HRESULT Trimmer_RegisterClasses(HINSTANCE instance) {
  // The classes are counted: the first call registers them, later ones only add to the count, and
  // each successful call needs one Trimmer_UnregisterClasses.
  if (g_classes++ > 0) return S_OK;
  WNDCLASSW pane{};
  pane.lpfnWndProc = PaneProc;
  pane.hInstance = instance;
  pane.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  pane.lpszClassName = kPaneClass;
  WNDCLASSW output{};
  output.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  output.lpfnWndProc = OutputProc;
  output.cbWndExtra = sizeof(void*);
  output.hInstance = instance;
  output.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  output.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  output.lpszClassName = kOutputClass;
  if (!RegisterClassW(&pane) || !RegisterClassW(&output) || !TrackView_RegisterClass(instance)) {
    // Read before the cleanup, whose own calls can overwrite the last error. The count goes back
    // to 0, so a caller that gets a failure must not unregister and may try again.
    const DWORD error = GetLastError();
    UnregisterClassW(kPaneClass, instance);
    UnregisterClassW(kOutputClass, instance);
    g_classes = 0;
    return HRESULT_FROM_WIN32(error ? error : ERROR_CLASS_DOES_NOT_EXIST);
  }
  return S_OK;
}

void Trimmer_UnregisterClasses(HINSTANCE instance) {
  if (g_classes <= 0 || --g_classes > 0) return;
  UnregisterClassW(kPaneClass, instance);
  UnregisterClassW(kOutputClass, instance);
  TrackView_ModuleShutdown(instance);
}

TrimmerPane* Trimmer_CreatePane(HWND host) {
  // There is one pane at a time; a second call returns the existing one, even for another host.
  if (g_pane || !host) return g_pane;
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(host, GWLP_HINSTANCE));
  if (FAILED(Trimmer_RegisterClasses(instance))) return nullptr;
  // Zeroed memory matters here: CreateCombo, CreateToolbar, Layout and Trimmer_DestroyPane all
  // take a null handle to mean that the window isn't there.
  auto* pane = static_cast<TrimmerPane*>(calloc(1, sizeof(TrimmerPane)));
  if (!pane || FAILED(TrackView_AllocContext(&pane->ctx))) {
    free(pane);
    Trimmer_UnregisterClasses(instance);
    return nullptr;
  }
  // Set before the windows are created, because the window procedures and Trimmer_PaneOf find the
  // pane through this global.
  g_pane = pane;
  VideoPreview_SetTrimmerStripView(pane->ctx);
  pane->host = host;
  pane->splitterOffset = g_appPrefs.trimmer.splitterOffset;
  ReadKeptSwitches();
  ConfigureStrip(pane);
  RECT r{};
  GetClientRect(host, &r);
  pane->window = CreateWindowExW(WS_EX_CONTROLPARENT, kPaneClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                                 r.right, r.bottom, host, nullptr, instance, nullptr);
  if (pane->window) {
    CreateCombo(pane);
    CreateToolbar(pane);
    pane->output = CreateWindowExW(0, kOutputClass, L"Video Preview Window", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                                   pane->window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTrimmerOutputId)),
                                   instance, nullptr);
    pane->strip = TrackView_CreateWindow(pane->ctx, pane->window, kTrimmerStripId, WS_CLIPCHILDREN);
  }
  // The combo box and the toolbar may be missing, as Layout skips them. Without one of these three
  // windows the half-made pane is taken down again by Trimmer_DestroyPane, which copes with null
  // handles.
  if (!pane->window || !pane->strip || !pane->output) {
    Trimmer_DestroyPane();
    return nullptr;
  }
  Trimmer_SetView(pane->ctx);
  Trimmer_SetViewFrameRateChoice(&kFrameRateChoice);
  Trimmer_SetLengthFromMedia(pane, FALSE);
  Layout(pane);
  Trimmer_UpdateTitle(pane);
  return pane;
}

// The order matters. Playback stops and the media is unloaded while the windows and the context
// still exist, and the preview lets go of the output window before that is destroyed. The settings
// are read from the pane before it is freed.
void Trimmer_DestroyPane() {
  TrimmerPane* pane = g_pane;
  if (!pane) return;
  TrimmerDrop_RemoveFeedback(pane);
  TrimmerPlayback_Stop(pane, false);
  if (pane->area.media || pane->area.rowCount) Trimmer_UnloadMedia(pane, FALSE);
  VideoPreview_SetTrimmerDisplay(nullptr, nullptr);
  TrimmerPlayback_PopSource(pane);
  g_appPrefs.trimmer.splitterOffset = pane->splitterOffset;
  g_appPrefs.trimmer.loopPlayback = (pane->ctx->state & kStateLoopOn) ? 1 : 0;
  Trimmer_KeepSwitches();
  // Fetched while the window still exists, for the class cleanup at the end. If creation failed
  // before there was a window, the program's own module is used.
  HINSTANCE instance = pane->window ? reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(pane->window, GWLP_HINSTANCE))
                                    : GetModuleHandleW(nullptr);
  Trimmer_SetViewFrameRateChoice(nullptr);
  Trimmer_SetView(nullptr);
  if (pane->strip) DestroyWindow(pane->strip);
  // Cleared so that focus reaching the pane window during its destruction isn't passed to a strip
  // that is gone.
  pane->strip = nullptr;
  if (pane->window) DestroyWindow(pane->window);
  // The pane stays reachable while its windows are destroyed, but must be gone from the global,
  // and its context from the preview, before the memory is freed.
  g_pane = nullptr;
  VideoPreview_SetTrimmerStripView(nullptr);
  TrackView_FreeContext(pane->ctx);
  free(pane);
  Trimmer_UnregisterClasses(instance);
}

void Trimmer_Relayout() {
  if (g_pane) Layout(g_pane);
}

bool Trimmer_RelayoutIfMonitorChanged(TrimmerPane* pane) {
  // Compares the monitor's present state with the one last laid out, so calling this often costs
  // nothing: only a real change lays the pane out and returns true.
  if (!pane || pane != g_pane || (MonitorShown(pane) ? 1 : 0) == pane->monitorLaidOut) return false;
  Layout(pane);
  return true;
}

// Gives the plain title without media, and the title, a dash and the media's display name with it.
void Trimmer_UpdateTitle(TrimmerPane* pane) {
  if (!pane || !pane->host) return;
  wchar_t title[2 * kTrimmerPathChars + 8];
  lstrcpynW(title, Title(), kTrimmerPathChars);
  if (pane->area.media) {
    wchar_t name[kTrimmerPathChars];
    pane->area.media->GetDisplayName(name, kTrimmerPathChars);
    swprintf(title, ARRAYSIZE(title), L"%ls - %ls", Title(), name);
  }
  // The tool window shows the title while the pane floats; docked it keeps its tab's name.
  if (pane->host && !(GetWindowLongW(pane->host, GWL_STYLE) & WS_CHILD)) SetWindowTextW(pane->host, title);
}

void Trimmer_UpdateToolbar(TrimmerPane* pane) { TrimmerToolbar_UpdateStates(pane); }

// Either pointer may be null. Without a pane the answers are a null window and an empty rectangle;
// otherwise the rectangle is in the pane window's client coordinates.
void Trimmer_GetOutputWindow(HWND* window, RECT* rect) {
  if (window) *window = g_pane ? g_pane->output : nullptr;
  if (rect) *rect = g_pane ? g_pane->outputRect : RECT{};
}

void Trimmer_SetPictureRect(const RECT* rect) {
  // Changes only the area that painting the output window leaves out. Nothing is redrawn here, and
  // the next PlacePicture replaces the value.
  if (g_pane && rect) g_pane->pictureRect = *rect;
}

BOOL Trimmer_IsPreviewActive() {
  // Says that the trimmer has a monitor to draw into, not that it holds a picture;
  // Trimmer_IsPreviewShowing also asks for a media display size.
  return g_pane && VideoPreview_Get() && g_appPrefs.trimmer.showVideoMonitor ? TRUE : FALSE;
}

BOOL Trimmer_IsPreviewShowing() { return Trimmer_IsPreviewActive() && VideoPreview_HasMediaDisplaySize(); }

bool Trimmer_VideoInMonitor() { return Trimmer_IsPreviewActive() != FALSE; }
