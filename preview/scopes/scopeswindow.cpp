// The video scopes window: creation, header controls, settings, the scope
// image and its update, the frame tap and the scope view's messages.
#include "preview/scopes/scopeswindow.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "framework/application.h"
#include "kernel/dib/qzdibops.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzuifont.h"
#include "preview/previewwindow/previewcalls.h"
#include "preview/scopes/scopeblack.h"
#include "preview/scopes/scopegraticule.h"
#include "preview/scopes/scopereadout.h"
#include "preview/scopes/scopesdialog.h"

namespace {

constexpr wchar_t kHostClass[] = L"Tavro.Class.VideoScopes";
constexpr wchar_t kViewClass[] = L"__ScopesViewClass__";
constexpr int kUiFont = 100;
// Smallest width and height used for the view and for its image, so a host squeezed to nothing
// still gives CreateDIBSection a valid 4 by 4 size.
constexpr int kMinimumView = 4;
// For a drop-down list the height given at creation includes the dropped part, so this is mostly
// the room for the open list.
constexpr int kListHeight = 300;
constexpr int kMinimumListWidth = 50;
// Used when no usable block is stored: studio range on, set-up off, update during playback off.
constexpr uint32_t kDefaultFlags = kScopesFlagStudio;
// A frame turned away while the view was hidden or covered: the window looks
// at this pace for the view to show again (an uncovered window is not always
// painted again: its contents may be kept), then asks for the frame.
constexpr UINT kMsgWatchForShown = WM_APP + 0x5D;
constexpr UINT_PTR kShownWatchTimer = 0x53435753;
constexpr UINT kShownWatchMs = 250;

// Set before the host window is created and cleared when its record is freed, so WM_NCDESTROY can
// tell by it whether the record is still to be deleted.
ScopesWindow* g_window = nullptr;
// Registrations not yet undone: the first registers both window classes and the last one undone
// removes them.
LONG g_classUsers = 0;

// Uses the same key order as the read in OnHostCreate: the window's own key, then the
// application's. With neither, the settings last only as long as the window.
void WritePersisted(ScopesWindow* w) {
  HQZMETRIC key = w->key ? w->key : (g_pQzApp ? g_pQzApp->SettingsKey() : nullptr);
  if (key) QzSetMetricBinary(key, kScopesMetric, &w->persisted, sizeof(w->persisted));
}

// The image: a top-down 32-bit section of the view's size.
bool MakeImage(ScopesWindow* w, int32_t width, int32_t height) {
  // Called for the first image and for each new size. On failure an earlier bitmap stays selected
  // and w->image still describes it, because the fields change only after the new section exists.
  width = std::max(width, kMinimumView);
  height = std::max(height, kMinimumView);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = width;
  // A negative height puts the top row first in memory, so image.top is row 0 and the stride is
  // positive.
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  // The memory DC is made once and kept across resizes; only the bitmap in it is replaced.
  if (!w->imageDc) {
    HDC screen = GetDC(w->view);
    w->imageDc = CreateCompatibleDC(screen);
    ReleaseDC(w->view, screen);
    if (!w->imageDc) return false;
  }
  HBITMAP bitmap = CreateDIBSection(w->imageDc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return false;
  // The new bitmap goes in before the old one is deleted, since GDI does not delete a bitmap still
  // selected into a DC. The first time, what comes out is the DC's own initial bitmap, which
  // FreeImage must put back.
  HGDIOBJ previous = SelectObject(w->imageDc, bitmap);
  if (w->bitmap) {
    DeleteObject(w->bitmap);
  } else {
    w->oldBitmap = previous;
  }
  w->bitmap = bitmap;
  w->image.top = static_cast<uint8_t*>(bits);
  // Rows of 32-bit pixels need no padding: 301 pixels make a stride of 1204 bytes.
  w->image.stride = width * 4;
  w->image.width = width;
  w->image.height = height;
  std::memset(bits, 0, static_cast<size_t>(width) * height * 4);
  return true;
}

// Call with the lock held. The DC's first bitmap is selected back so that ours is free to be
// deleted. Afterwards the null imageDc makes Scopes_OnFrame turn frames away and OnViewPaint skip
// its copy.
void FreeImage(ScopesWindow* w) {
  if (w->imageDc) {
    if (w->oldBitmap) SelectObject(w->imageDc, w->oldBitmap);
    DeleteDC(w->imageDc);
  }
  if (w->bitmap) DeleteObject(w->bitmap);
  w->imageDc = nullptr;
  w->bitmap = nullptr;
  w->oldBitmap = nullptr;
  w->image = ScopeImage{};
}

// Posts instead of calling the preview, so the current handler finishes before the host asks for
// the refresh.
void RequestFrame(ScopesWindow* w) {
  if (w->window) PostMessageW(w->window, kScopesRequestFrameMessage, 0, 0);
}

// Points probed across the view (a grid of this many a side) when asking
// whether other windows cover it.
constexpr int kCoverProbes = 7;

// Is the view, or a window inside it, the one on screen at the point?
bool ShowsAt(HWND view, POINT screen) {
  HWND top = WindowFromPoint(screen);
  return top && (top == view || IsChild(view, top));
}

// Is any part of the rectangle of the view (client coordinates, inclusive)
// on screen, probed on a grid over it?
bool AreaShown(HWND view, const RECT& area) {
  // Edges are inclusive: left equal to right is still one pixel column, and only right below left
  // is empty.
  if (area.right < area.left || area.bottom < area.top) return false;
  for (int i = 0; i < kCoverProbes; ++i)
    for (int j = 0; j < kCoverProbes; ++j) {
      // Dividing by kCoverProbes - 1 puts the first and last probes on the edges themselves: for
      // left 0 and right 600 the columns are 0, 100, 200 and so on to 600.
      POINT p{area.left + MulDiv(area.right - area.left, i, kCoverProbes - 1),
              area.top + MulDiv(area.bottom - area.top, j, kCoverProbes - 1)};
      ClientToScreen(view, &p);
      if (ShowsAt(view, p)) return true;
    }
  return false;
}

// Is the view shown at all: visible and not minimised?
bool ViewShown(const ScopesWindow* w) {
  // IsWindowVisible also takes in the parents' visible state, but a minimised top-level window
  // still counts as visible, hence the separate test of the root.
  if (!w->view || !IsWindowVisible(w->view)) return false;
  HWND root = GetAncestor(w->view, GA_ROOT);
  return !(root && IsIconic(root));
}

// Is any part of the view on screen: shown, not minimised, and not covered
// whole by other windows (so that a covered window stops taking frames while
// any uncovered strip still does)?
bool ViewVisible(const ScopesWindow* w) {
  RECT r;
  // A client rectangle's right and bottom lie just outside it, so one is taken off each for
  // AreaShown: a 400 by 300 view is probed from 0,0 to 399,299.
  if (!ViewShown(w) || !GetClientRect(w->view, &r) || r.right <= 0 || r.bottom <= 0) return false;
  return AreaShown(w->view, RECT{0, 0, r.right - 1, r.bottom - 1});
}

// The toolbar's tooltips: the settings and the playback switch.
void ToolbarTooltip(NMTTDISPINFOW* info) {
  struct Tip {
    UINT command, string;
    const wchar_t* text;
  };
  static constexpr Tip kTips[] = {
      {kScopesSettingsCommand, 18066, L"Video Scopes Settings"},
      {kScopesPlaybackCommand, 18067, L"Update Scopes While Playing"},
  };
  for (const Tip& tip : kTips) {
    // For a toolbar's tooltips idFrom is the command of the button under the mouse.
    if (tip.command != info->hdr.idFrom) continue;
    const wchar_t* text = QzGetString(nullptr, tip.string);
    // The string table's text is preferred and the built-in English one stands in when it is
    // missing or empty. The copy is cut to the size of szText, which lives as long as the request.
    lstrcpynW(info->szText, text && text[0] ? text : tip.text, static_cast<int>(std::size(info->szText)));
    info->lpszText = info->szText;
  }
}

// Does a panel with a plot show some of its plot on screen (the playback test)?
bool AnyPlotVisible(const ScopesWindow* w) {
  // Stricter than ViewVisible: when just headers or graticules are uncovered the answer is no, and
  // playing frames are skipped without any conversion or plotting.
  if (!ViewShown(w)) return false;
  for (const ScopePanel& p : w->panels)
    if ((p.flags & kPanelPlot) && p.plot.Width() >= 0 && p.plot.Height() >= 0 &&
        AreaShown(w->view, RECT{p.plot.left, p.plot.top, p.plot.right, p.plot.bottom}))
      return true;
  return false;
}

// Call with the lock held and the plot area already cleared. The trace is drawn first, then the
// graticule captured by Scopes_Update is laid back over it, because the clearing wiped that too.
void PlotPanel(ScopesWindow* w, ScopePanel& p, const ScopeFrame& frame) {
  switch (p.kind) {
    case kScopeVectorscope:
      Scope_PlotVectorscope(w->image, p.plot, w->settings, p.modeCommand, frame);
      break;
    case kScopeWaveform:
      Scope_PlotWaveform(w->image, p.plot, w->settings, p.modeCommand, frame);
      break;
    case kScopeHistogramKind: {
      Scope_CountHistogram(&w->histogram, p.modeCommand, frame);
      // The pixel count is the total against which the histogram and its statistics are drawn,
      // 2073600 for 1920 by 1080. One factor is widened first so the product is formed in 64 bits.
      const int64_t n = int64_t{frame.width} * frame.height;
      Scope_DrawHistogram(w->image, p.plot, p.modeCommand, w->histogram, n);
      if (p.modeCommand != kScopeModeHistAll) ScopeReadout_DrawStatistics(w, &p, n);
      break;
    }
    default:
      Scope_PlotParade(w->image, p.plot, frame);
      break;
  }
  GraticuleOverlay_Apply(p.overlay, w->image);
}

void Relayout(ScopesWindow* w) {
  if (!w->window) return;
  RECT client;
  GetClientRect(w->window, &client);
  RECT listRect{};
  if (w->list) {
    GetWindowRect(w->list, &listRect);
    // Only one point is mapped, so just left and top become client coordinates; right and bottom
    // stay in screen coordinates and must not be used.
    MapWindowPoints(nullptr, w->window, reinterpret_cast<POINT*>(&listRect), 1);
  }
  RECT listClient{};
  if (w->list) GetClientRect(w->list, &listClient);
  // The header's height follows from the closed list. With a list 23 high at y 3 and an edge of 2
  // it is 23 + 2 + 6 + 1 = 32, and the view starts there.
  w->header = RECT{client.left, client.top, client.right,
                   listClient.bottom + GetSystemMetrics(SM_CYEDGE) + 6 + std::max<LONG>(0, listRect.top - 2)};
  if (w->view) {
    const int width = std::max<int>(kMinimumView, client.right - client.left);
    const int height = std::max<int>(kMinimumView, client.bottom - w->header.bottom);
    // A changed size sends the view WM_SIZE before this returns, and that is where the image is
    // remade.
    MoveWindow(w->view, 0, w->header.bottom, width, height, TRUE);
  }
  EnterCriticalSection(&w->lock);
  LeaveCriticalSection(&w->lock);
  if (w->view) InvalidateRect(w->view, nullptr, FALSE);
}

// Measures the layout names in the font the list will use, so the longest fits, and sets the
// toolbar to the right of the list. On failure the controls already made are left for
// OnHostDestroy.
HRESULT CreateHeader(ScopesWindow* w, HWND host) {
  HFONT font = QzGetUIFont(kUiFont);
  HDC dc = GetDC(host);
  HGDIOBJ old = SelectObject(dc, font);
  LONG widest = kMinimumListWidth;
  for (const ScopeLayoutRow& row : kScopeLayouts) {
    SIZE s{};
    GetTextExtentPoint32W(dc, row.name, static_cast<int>(wcslen(row.name)), &s);
    widest = std::max(widest, s.cx);
  }
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  // The DC must get its own font back before it is released.
  SelectObject(dc, old);
  ReleaseDC(host, dc);
  // With a widest name of 120 and a scroll bar of 17 the list is 147 wide, and the toolbar starts
  // at 2 + 147 + 2 = 151.
  const int listWidth = widest + GetSystemMetrics(SM_CXVSCROLL) + 10;
  w->list = CreateWindowExW(0, WC_COMBOBOXW, L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, 2, 3,
                            listWidth, kListHeight, host, reinterpret_cast<HMENU>(kScopesLayoutListId), nullptr,
                            nullptr);
  if (!w->list) return E_FAIL;
  SendMessageW(w->list, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // The list is unsorted and filled in table order, so an item's index is also its index in
  // kScopeLayouts. The stored layout and the CBN_SELCHANGE handler both depend on this.
  for (const ScopeLayoutRow& row : kScopeLayouts)
    SendMessageW(w->list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.name));
  SendMessageW(w->list, CB_SETCURSEL, w->persisted.layout, 0);
  RECT lr;
  // Read after the font is set, because the font changes the list's height and the toolbar takes
  // that height.
  GetWindowRect(w->list, &lr);
  w->toolbar = CreateWindowExW(0, TOOLBARCLASSNAMEW, L"",
                               WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | TBSTYLE_LIST |
                                   CCS_NORESIZE | CCS_NODIVIDER | CCS_NOPARENTALIGN,
                               2 + listWidth + 2, 3, 280, lr.bottom - lr.top, host, nullptr, nullptr, nullptr);
  if (!w->toolbar) return E_FAIL;
  // A toolbar made with CreateWindowExW must be told the structure's size before buttons are
  // added.
  SendMessageW(w->toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  SendMessageW(w->toolbar, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  TBBUTTON buttons[3] = {};
  buttons[0].iBitmap = I_IMAGENONE;
  buttons[0].idCommand = kScopesSettingsCommand;
  buttons[0].fsState = TBSTATE_ENABLED;
  buttons[0].fsStyle = BTNS_AUTOSIZE | BTNS_SHOWTEXT;
  buttons[0].iString = reinterpret_cast<INT_PTR>(L"Settings");
  buttons[1].fsStyle = BTNS_SEP;
  buttons[2].iBitmap = I_IMAGENONE;
  buttons[2].idCommand = kScopesPlaybackCommand;
  // The button starts in step with the stored flag. From then on the control toggles its own check
  // mark while the command handler flips the flag, so the two stay equal.
  buttons[2].fsState = TBSTATE_ENABLED | ((w->persisted.flags & kScopesFlagPlayback) ? TBSTATE_CHECKED : 0);
  buttons[2].fsStyle = BTNS_AUTOSIZE | BTNS_CHECK | BTNS_SHOWTEXT;
  buttons[2].iString = reinterpret_cast<INT_PTR>(L"Update during playback");
  SendMessageW(w->toolbar, TB_ADDBUTTONSW, 3, reinterpret_cast<LPARAM>(buttons));
  (void)tm;
  return S_OK;
}

// The order matters. The lock, settings and panels must be ready before the view is created, since
// its WM_CREATE already runs Scopes_Update. The tap comes last, because frames can arrive on
// another thread as soon as it is set. Returning -1 makes the creation of the window fail.
LRESULT OnHostCreate(HWND host, ScopesWindow* w) {
  w->window = host;
  InitializeCriticalSection(&w->lock);
  w->persisted = Scopes_ReadPersisted(w->key ? w->key : (g_pQzApp ? g_pQzApp->SettingsKey() : nullptr));
  // Index of the panel that has the mouse; -1 means none.
  w->hot = -1;
  // The index needs no check here: Scopes_ReadPersisted lets through only layouts within the
  // table.
  w->layout = kScopeLayouts[w->persisted.layout];
  w->settings = Scopes_SettingsOf(w->persisted.flags);
  HDC dc = GetDC(host);
  HRESULT hr = S_OK;
  for (int32_t k = 0; k < kScopeKinds && SUCCEEDED(hr); ++k) hr = ScopePanel_Init(&w->panels[k], ScopeKind(k), dc);
  ReleaseDC(host, dc);
  if (FAILED(hr)) return -1;
  for (int32_t k = 0; k < kScopeKinds; ++k) ScopePanel_SetMode(&w->panels[k], w->persisted.modes[k]);
  if (FAILED(CreateHeader(w, host))) return -1;
  RECT client;
  GetClientRect(host, &client);
  // The position is provisional; Relayout below moves the view under the real header.
  w->view = CreateWindowExW(0, kViewClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 30,
                            std::max<int>(kMinimumView, client.right), std::max<int>(kMinimumView, client.bottom - 30),
                            host, nullptr, nullptr, w);
  if (!w->view) return -1;
  Relayout(w);
  // A negative result fails the creation. Zero means registered, and a positive one leaves the
  // window open without a tap, which Scopes_SyncFrameTap can register later.
  const int32_t tap = VideoPreview_SetFrameCallback(&Scopes_OnFrame, w);
  if (tap < 0) return -1;
  w->tapRegistered = tap == 0;
  return 0;
}

void OnHostDestroy(ScopesWindow* w) {
  // The tap is cleared first, with the outputs held, because Scopes_OnFrame uses the lock, panels
  // and buffers taken down below.
  VideoPreview_HoldOutputs();
  if (w->tapRegistered) VideoPreview_SetFrameCallback(nullptr, nullptr);
  w->tapRegistered = false;
  VideoPreview_ReleaseOutputs();
  // The modes live in the panels while the window is open, so they are read back before
  // ScopePanel_Free and the write.
  for (int32_t k = 0; k < kScopeKinds; ++k) w->persisted.modes[k] = ScopePanel_GetMode(&w->panels[k]);
  WritePersisted(w);
  if (w->list) DestroyWindow(w->list);
  if (w->toolbar) DestroyWindow(w->toolbar);
  // The view's WM_DESTROY enters the lock to free the image, so the view must go before
  // DeleteCriticalSection.
  if (w->view) DestroyWindow(w->view);
  w->list = w->toolbar = w->view = nullptr;
  for (ScopePanel& p : w->panels) {
    ScopePanel_Free(&p);
    p.overlay.runs.clear();
    p.overlay.runs.shrink_to_fit();
  }
  DeleteCriticalSection(&w->lock);
  w->converted.clear();
}

void OnSettingsCommand(ScopesWindow* w) {
  // The dialog works on a copy, so frames go on being plotted with the old settings while it is
  // open. The lock is held just for the exchange.
  ScopeSettings s = w->settings;
  if (!ScopesDialog_Run(w->window, &s)) return;
  EnterCriticalSection(&w->lock);
  w->settings = s;
  // Both bits are cleared and then set again from the values, which leaves the playback bit alone.
  // Black 16 with range 219 (235 - 16) counts as studio; with a set-up of 7.5 as well, flags of 4
  // become 7.
  w->persisted.flags &= ~(kScopesFlagSetup | kScopesFlagStudio);
  if (s.setup == 7.5) w->persisted.flags |= kScopesFlagSetup;
  if (s.blackCode == 16.0 && s.codeRange == 219.0) w->persisted.flags |= kScopesFlagStudio;
  LeaveCriticalSection(&w->lock);
  Scopes_Update(w, false, true);
}

LRESULT CALLBACK HostProc(HWND host, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null for the messages that arrive before WM_CREATE and after WM_NCDESTROY, hence the checks of
  // w in the cases below.
  ScopesWindow* w = reinterpret_cast<ScopesWindow*>(GetWindowLongPtrW(host, GWLP_USERDATA));
  switch (message) {
    case WM_CREATE: {
      w = static_cast<ScopesWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
      // Stored before OnHostCreate, since the child windows send messages here while they are
      // being made, and a failed creation still needs the record in WM_DESTROY.
      SetWindowLongPtrW(host, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w));
      return OnHostCreate(host, w);
    }
    case WM_SIZE:
      if (w) Relayout(w);
      return 0;
    case WM_ERASEBKGND: {
      RECT r;
      GetClipBox(reinterpret_cast<HDC>(wParam), &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(host, &ps);
      if (w) {
        RECT line = w->header;
        DrawEdge(dc, &line, EDGE_ETCHED, BF_BOTTOM);
      }
      EndPaint(host, &ps);
      return 0;
    }
    case WM_SYSCOLORCHANGE:
    case WM_WININICHANGE:
      if (w) {
        // Windows sends these to top-level windows only, so the children have to be told from
        // here.
        for (HWND child : {w->toolbar, w->list, w->view})
          if (child) SendMessageW(child, message, wParam, lParam);
      }
      break;
    case WM_WINDOWPOSCHANGED:
      if (w && (reinterpret_cast<WINDOWPOS*>(lParam)->flags & SWP_SHOWWINDOW)) Scopes_Update(w, false, true);
      // Must go on to DefWindowProcW, which sends WM_SIZE from this message; returning 0 would
      // stop Relayout from being called.
      break;
    case WM_COMMAND:
      if (!w) break;
      if (LOWORD(wParam) == kScopesLayoutListId && HIWORD(wParam) == CBN_SELCHANGE) {
        const LRESULT sel = SendMessageW(w->list, CB_GETCURSEL, 0, 0);
        // Without a selection the list answers CB_ERR, which is -1, and the layout stays as it
        // was.
        if (sel >= 0 && sel < kScopeLayoutCount) {
          w->persisted.layout = static_cast<int32_t>(sel);
          w->layout = kScopeLayouts[sel];
          Scopes_Update(w, false, true);
        }
        return 0;
      }
      if (LOWORD(wParam) == kScopesSettingsCommand) {
        OnSettingsCommand(w);
        return 0;
      }
      if (LOWORD(wParam) == kScopesPlaybackCommand) {
        // Nothing is redrawn: the next playing frame reads the flag in Scopes_OnFrame. It is
        // stored when the window closes.
        w->persisted.flags ^= kScopesFlagPlayback;
        return 0;
      }
      break;
    case WM_NOTIFY:
      if (w && reinterpret_cast<NMHDR*>(lParam)->code == TTN_GETDISPINFOW) {
        ToolbarTooltip(reinterpret_cast<NMTTDISPINFOW*>(lParam));
        return 0;
      }
      break;
    case kScopesRequestFrameMessage:
      VideoPreview_RefreshIfIdle();
      return 0;
    case kMsgWatchForShown:
      // The frame tap posts this message because a window's timer has to be set on the thread that
      // owns the window. Setting the same id again restarts the timer and does not add a second.
      if (w) SetTimer(host, kShownWatchTimer, kShownWatchMs, nullptr);
      return 0;
    case WM_TIMER:
      if (wParam != kShownWatchTimer) break;
      // Comparing and exchanging 0 with 0 is an atomic read. A flag already cleared means a paint
      // has asked for the frame, so the timer can stop; while the view stays covered it keeps
      // running.
      if (!w || !InterlockedCompareExchange(&w->frameTurnedAway, 0, 0)) {
        KillTimer(host, kShownWatchTimer);
      } else if (ViewVisible(w)) {
        KillTimer(host, kShownWatchTimer);
        // Clearing the flag before asking lets the next frame turned away start a new watch.
        if (InterlockedExchange(&w->frameTurnedAway, 0)) RequestFrame(w);
      }
      return 0;
    case WM_DESTROY:
      if (w) OnHostDestroy(w);
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrW(host, GWLP_USERDATA, 0);
      if (w && w == g_window) {
        // The record is freed here and not in WM_DESTROY, because this is the last message the
        // window gets.
        delete w;
        g_window = nullptr;
      }
      break;
  }
  return DefWindowProcW(host, message, wParam, lParam);
}

// Mouse routing among the panels.
void RouteMove(ScopesWindow* w, const POINT* point) {
  HDC dc = GetDC(w->view);
  // The panel that has the mouse gets the move first. If it keeps it, no other panel is tested and
  // the tracking stays as it is.
  if (w->hot >= 0) {
    if (ScopeReadout_MouseMove(w, &w->panels[w->hot], dc, point)) {
      ReleaseDC(w->view, dc);
      return;
    }
  }
  const int32_t before = w->hot;
  int32_t now = -1;
  if (point)
    for (int32_t k = 0; k < kScopeKinds; ++k) {
      // Skips the panel that has just declined the move and those with no flags set.
      if (k == before || !w->panels[k].flags) continue;
      if (!ScopeReadout_HitTest(&w->panels[k], *point, (GetKeyState(VK_LBUTTON) & 0x8000) != 0)) continue;
      if (ScopeReadout_MouseMove(w, &w->panels[k], dc, point)) now = k;
      // Only the first panel hit is offered the move; if it declines, no panel is hot.
      break;
    }
  w->hot = now;
  // Leave tracking is started when the mouse enters a panel from none. Passing from one panel
  // straight to another keeps the request already running, and leaving them all cancels it.
  if (now >= 0 && before < 0 && !w->tracking) {
    TRACKMOUSEEVENT t{sizeof(t), TME_LEAVE, w->view, 0};
    w->tracking = TrackMouseEvent(&t) != FALSE;
  } else if (now < 0 && w->tracking) {
    TRACKMOUSEEVENT t{sizeof(t), TME_LEAVE | TME_CANCEL, w->view, 0};
    TrackMouseEvent(&t);
    w->tracking = false;
  }
  ReleaseDC(w->view, dc);
}

void RouteButtonDown(ScopesWindow* w, POINT point) {
  HDC dc = GetDC(w->view);
  if (w->hot >= 0 && !ScopeReadout_HitTest(&w->panels[w->hot], point, true)) {
    // A null point tells the panel that the mouse has left it, as in WM_MOUSELEAVE.
    ScopeReadout_MouseMove(w, &w->panels[w->hot], dc, nullptr);
    w->hot = -1;
  }
  if (w->hot < 0)
    for (int32_t k = 0; k < kScopeKinds; ++k)
      if (w->panels[k].flags && ScopeReadout_HitTest(&w->panels[k], point, true)) {
        w->hot = k;
        break;
      }
  ReleaseDC(w->view, dc);
  if (w->hot >= 0) ScopeReadout_Click(w, &w->panels[w->hot], point);
}

void OnViewPaint(ScopesWindow* w, HWND view) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(view, &ps);
  for (const ScopePanel& p : w->panels)
    if (p.flags & (kPanelHeader | kPanelFrame)) ScopePanel_PaintHeader(&p, dc);
  // The frame tap's thread plots into this same image, so the copy is made under the lock and does
  // not show a half-drawn trace. The headers above are painted straight to the window and do not
  // need it.
  EnterCriticalSection(&w->lock);
  for (const ScopePanel& p : w->panels)
    if ((p.flags & kPanelGraticule) && w->imageDc)
      BitBlt(dc, p.inner.left, p.inner.top, p.inner.Width() + 1, p.inner.Height() + 1, w->imageDc, p.inner.left,
             p.inner.top, SRCCOPY);
  LeaveCriticalSection(&w->lock);
  // Drawn after the copy, which would otherwise cover the read-outs.
  for (ScopePanel& p : w->panels)
    if (p.mouse & kPanelMouseOverGraph) ScopeReadout_Draw(w, &p, dc);
  EndPaint(view, &ps);
  // Painted means some of the view may be on screen again: the frame it
  // turned away while hidden or covered is asked for once more.
  if (InterlockedCompareExchange(&w->frameTurnedAway, 0, 0) && ViewVisible(w) &&
      InterlockedExchange(&w->frameTurnedAway, 0))
    RequestFrame(w);
}

LRESULT CALLBACK ViewProc(HWND view, UINT message, WPARAM wParam, LPARAM lParam) {
  ScopesWindow* w = reinterpret_cast<ScopesWindow*>(GetWindowLongPtrW(view, GWLP_USERDATA));
  switch (message) {
    case WM_CREATE: {
      w = static_cast<ScopesWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
      SetWindowLongPtrW(view, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w));
      // Set here because CreateWindowExW has not returned yet, and both MakeImage and
      // Scopes_Update below need the handle.
      w->view = view;
      RECT r;
      GetClientRect(view, &r);
      w->area = r;
      if (!MakeImage(w, r.right, r.bottom)) return -1;
      Scopes_Update(w, false, true);
      return 0;
    }
    case WM_DESTROY:
      if (w) {
        EnterCriticalSection(&w->lock);
        FreeImage(w);
        LeaveCriticalSection(&w->lock);
      }
      return 0;
    case WM_SIZE:
      // Scopes_Update compares the sizes itself and drops the redraw when nothing changed.
      if (w) Scopes_Update(w, true, true);
      return 0;
    case WM_ERASEBKGND:
      // Reports the background as erased, so the view is not wiped before each paint, which would
      // flicker.
      return 1;
    case WM_PAINT:
      if (w) {
        OnViewPaint(w, view);
        return 0;
      }
      break;
    case WM_SYSCOLORCHANGE:
    case WM_WININICHANGE:
      InvalidateRect(view, nullptr, FALSE);
      return 0;
    case WM_COMMAND: {
      if (!w) break;
      const int id = LOWORD(wParam);
      int32_t kind = -1;
      // The command alone tells which panel it belongs to, since each kind has its own modes. An
      // id that matches none leaves kind at -1 and is ignored.
      if (id == kScopeModeVectorNormal || id == kScopeModeVectorZoomed) kind = kScopeVectorscope;
      if (id == kScopeModeWaveLuma || id == kScopeModeWaveComposite) kind = kScopeWaveform;
      if ((id >= kScopeModeHistRed && id <= kScopeModeHistAll) || id == kScopeModeHistAlpha) kind = kScopeHistogramKind;
      if (kind >= 0) ScopeReadout_SelectMode(w, &w->panels[kind], id);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (w) {
        // The coordinates are signed: 0xFFFB has to be read as -5, not as 65531.
        const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        RouteMove(w, &p);
      }
      return 0;
    case WM_LBUTTONDOWN:
      if (w) RouteButtonDown(w, POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
      return 0;
    case WM_MOUSELEAVE:
      if (w) {
        // A leave request ends once it has been delivered, so the next entry into a panel must ask
        // again.
        w->tracking = false;
        if (w->hot >= 0) {
          HDC dc = GetDC(view);
          ScopeReadout_MouseMove(w, &w->panels[w->hot], dc, nullptr);
          ReleaseDC(view, dc);
        }
        w->hot = -1;
      }
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrW(view, GWLP_USERDATA, 0);
      break;
  }
  return DefWindowProcW(view, message, wParam, lParam);
}

}  // namespace

ScopeSettings Scopes_SettingsOf(uint32_t flags) {
  return ScopeSettings_Studio((flags & kScopesFlagStudio) != 0, (flags & kScopesFlagSetup) != 0);
}

ScopesPersisted Scopes_ReadPersisted(HQZMETRIC key) {
  // The defaults stand unless a whole valid block is read. It is read into a separate record, so a
  // failed or short read cannot leave half of it in the result.
  ScopesPersisted p{0, kDefaultFlags, {0, 0, 0, 0}};
  if (!key) return p;
  ScopesPersisted read{};
  DWORD size = sizeof(read);
  if (SUCCEEDED(QzGetMetricBinary(key, kScopesMetric, &read, &size)) && size == sizeof(read) && read.layout >= 0 &&
      read.layout < kScopeLayoutCount)
    p = read;
  // Set to 0 even for a stored block, whatever mode it holds for this kind.
  p.modes[kScopeParade] = 0;
  return p;
}

HRESULT ScopesWindow_RegisterClasses() {
  if (InterlockedIncrement(&g_classUsers) > 1) return S_OK;
  WNDCLASSEXW host{sizeof(host)};
  host.lpfnWndProc = &HostProc;
  host.hInstance = GetModuleHandleW(nullptr);
  host.hCursor = LoadCursor(nullptr, IDC_ARROW);
  host.lpszClassName = kHostClass;
  WNDCLASSEXW view{sizeof(view)};
  // The redraw styles make a change of width or height repaint the whole view, as the panels are
  // placed anew for each size.
  view.style = CS_BYTEALIGNCLIENT | CS_HREDRAW | CS_VREDRAW;
  view.lpfnWndProc = &ViewProc;
  view.hInstance = GetModuleHandleW(nullptr);
  view.hCursor = LoadCursor(nullptr, IDC_ARROW);
  view.lpszClassName = kViewClass;
  if (!RegisterClassExW(&host) || !RegisterClassExW(&view)) {
    // Takes back the host class when the view class fails, and the count with it, so a later call
    // tries both again.
    UnregisterClassW(kHostClass, GetModuleHandleW(nullptr));
    InterlockedDecrement(&g_classUsers);
    return HRESULT_FROM_WIN32(GetLastError());
  }
  return S_OK;
}

void ScopesWindow_UnregisterClasses() {
  // A call without a matching registration does nothing. Both classes can be removed only once
  // their windows are gone.
  if (g_classUsers <= 0 || InterlockedDecrement(&g_classUsers) > 0) return;
  UnregisterClassW(kViewClass, GetModuleHandleW(nullptr));
  UnregisterClassW(kHostClass, GetModuleHandleW(nullptr));
}

ScopesWindow* ScopesWindow_Create(HWND parent, const RECT& rect, HQZMETRIC key) {
  // A second call returns the open window and ignores its parent, rectangle and key.
  if (g_window) return g_window;
  ScopesWindow* w = new (std::nothrow) ScopesWindow();
  if (!w) return nullptr;
  w->key = key;
  // Must be set before the window is created: if creation fails part way, WM_NCDESTROY frees the
  // record only when it is this one.
  g_window = w;
  HWND host = CreateWindowExW(0, kHostClass, L"Video Scopes", (parent ? WS_CHILD : WS_OVERLAPPEDWINDOW) | WS_VISIBLE |
                                                                    WS_CLIPCHILDREN,
                              rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, parent, nullptr,
                              GetModuleHandleW(nullptr), w);
  if (!host) {
    // A failed creation has run WM_DESTROY/WM_NCDESTROY (which freed the record) or nothing.
    if (g_window == w) {
      delete w;
      g_window = nullptr;
    }
    return nullptr;
  }
  return w;
}

void ScopesWindow_Destroy() {
  // The destroy messages run before this returns, so the record is already freed and a pointer
  // from ScopesWindow_Get must not be used afterwards.
  if (g_window && g_window->window) DestroyWindow(g_window->window);
}

ScopesWindow* ScopesWindow_Get() { return g_window; }

HRESULT Scopes_Update(ScopesWindow* w, bool resize, bool redraw) {
  if (!w || !w->view) return E_POINTER;
  HRESULT hr = S_OK;
  bool drew = false;
  EnterCriticalSection(&w->lock);
  if (resize) {
    RECT r;
    GetClientRect(w->view, &r);
    // For an unchanged size with an image in place the panels and traces are still good, so the
    // redraw is dropped and no frame is asked for.
    const bool same = r.right == w->area.right && r.bottom == w->area.bottom && w->imageDc;
    w->area = r;
    if (same) {
      redraw = false;
    } else if (MakeImage(w, r.right, r.bottom)) {
      redraw = true;
    } else {
      hr = E_OUTOFMEMORY;
      redraw = false;
    }
  }
  if (redraw && w->imageDc) {
    Scopes_PlacePanels(w->panels, w->layout, w->area, w->imageDc);
    // GDI may still hold drawing in its batch; it has to reach the bitmap before the pixels are
    // written directly.
    GdiFlush();
    std::memset(w->image.top, 0, static_cast<size_t>(w->image.width) * w->image.height * 4);
    for (ScopePanel& p : w->panels) {
      if (!(p.flags & kPanelGraticule)) continue;
      ScopeGraticule_Draw(&p, w->imageDc, w->image, w->settings, false);
      // The capture keeps the bare graticule for PlotPanel to lay over each trace. Without it the
      // lines would be lost at the first frame, so a panel whose capture fails is not plotted at
      // all.
      if ((p.flags & kPanelPlot) && FAILED(GraticuleOverlay_Capture(&p.overlay, w->image, p.plot)))
        p.flags &= ~kPanelPlot;
    }
    drew = true;
  }
  LeaveCriticalSection(&w->lock);
  // The redraw has wiped the traces, so the current frame is asked for again to fill them.
  if (SUCCEEDED(hr) && drew) RequestFrame(w);
  InvalidateRect(w->view, nullptr, FALSE);
  return hr;
}

int32_t Scopes_OnFrame(void* user, const BITMAPINFOHEADER* header, double gamma, const BYTE* pixels, int32_t stride,
                       int32_t playing, int32_t probe) {
  ScopesWindow* w = static_cast<ScopesWindow*>(user);
  if (!w) return 1;
  // Playing frames are refused early, before the lock, when playback updates are off or no plot
  // shows. Frames that are not playing go on to the wider test below.
  if (playing && (!(w->persisted.flags & kScopesFlagPlayback) || !AnyPlotVisible(w))) return 1;
  EnterCriticalSection(&w->lock);
  const bool visible = ViewVisible(w) && w->imageDc;
  // A probe only asks whether a frame is wanted: it gets 0 or 1 like a real one, but nothing is
  // plotted.
  if (!visible || probe || !header || !pixels) {
    // The exchange returns the old value, so only the first frame turned away posts the message
    // and the rest do not flood the queue.
    if (!visible && !InterlockedExchange(&w->frameTurnedAway, 1) && w->window)
      PostMessageW(w->window, kMsgWatchForShown, 0, 0);
    LeaveCriticalSection(&w->lock);
    return visible ? 0 : 1;
  }
  const int32_t width = header->biWidth, height = std::abs(header->biHeight);
  // The height's sign gives just the row order and is dropped. A stride of zero or less counts as
  // tightly packed 32-bit rows, 7680 bytes for a width of 1920.
  ScopeFrame frame{pixels, width, height, stride > 0 ? stride : width * 4};
  const bool bgra = header->biBitCount == 32 && header->biCompression == BI_RGB;
  // A studio-RGB picture (gamma 0) with uncovered or faded parts is read as
  // the outputs show it, over studio black.
  const bool overBlack = bgra && gamma == 0.0 && ScopeFrame_HasUncovered(frame);
  if (!bgra || overBlack) {
    // The buffer is kept between frames and remade only for another size; 1280 by 720 takes
    // 3686400 bytes.
    if (w->convertedWidth != width || w->convertedHeight != height) {
      try {
        w->converted.assign(static_cast<size_t>(width) * height * 4, 0);
      } catch (...) {
        // The lock is entered and left by hand, so each early return below has to leave it too.
        LeaveCriticalSection(&w->lock);
        return E_OUTOFMEMORY;
      }
      w->convertedWidth = width;
      w->convertedHeight = height;
    }
  }
  if (overBlack) {
    ScopeFrame_OverStudioBlack(frame, w->converted.data());
    // From here on the frame points into the converted buffer, which the lock keeps unchanged
    // until the plotting is done.
    frame = ScopeFrame{w->converted.data(), width, height, width * 4};
  } else if (!bgra) {
    BITMAPINFOHEADER dst{};
    dst.biSize = sizeof(dst);
    dst.biWidth = width;
    dst.biHeight = -height;
    dst.biPlanes = 1;
    dst.biBitCount = 32;
    const HRESULT hr =
        QzDibCopy(&dst, w->converted.data(), nullptr, width * 4, header, pixels, nullptr, stride, 0, 0.0, gamma);
    if (FAILED(hr)) {
      LeaveCriticalSection(&w->lock);
      return hr;
    }
    frame = ScopeFrame{w->converted.data(), width, height, width * 4};
  }
  GdiFlush();
  for (ScopePanel& p : w->panels) {
    if (!(p.flags & kPanelPlot)) continue;
    // One row below the plot is cleared too, but never past the image: with a bottom of 120 and an
    // image 121 high, the last row is 120. All plots are cleared before any is drawn, so this
    // extra row cannot cut into a fresh trace.
    for (int32_t y = p.plot.top; y <= std::min(p.plot.bottom + 1, w->image.height - 1); ++y)
      std::memset(w->image.Pixel(p.plot.left, y), 0, (p.plot.Width() + 1) * 4);
  }
  for (ScopePanel& p : w->panels)
    if (p.flags & kPanelPlot) PlotPanel(w, p, frame);
  InterlockedIncrement(&w->framesPlotted);
  LeaveCriticalSection(&w->lock);
  // Only marks the view; the painting itself happens later on the GUI thread.
  InvalidateRect(w->view, nullptr, FALSE);
  return 0;
}

void Scopes_SyncFrameTap(ScopesWindow* w) {
  if (!w) return;
  const bool previewOpen = VideoPreview_GetOutputObject(0) != nullptr;
  if (!w->tapRegistered && previewOpen) {
    // If the registration does not return 0 the flag stays false, and the next call tries again.
    if (VideoPreview_SetFrameCallback(&Scopes_OnFrame, w) == 0) {
      w->tapRegistered = true;
      Scopes_Update(w, false, true);
    }
  } else if (w->tapRegistered && !previewOpen) {
    // The preview's output is already gone, so only the flag is reset. The redraw then clears the
    // last traces and leaves the bare graticules.
    w->tapRegistered = false;
    Scopes_Update(w, false, true);
  }
}
