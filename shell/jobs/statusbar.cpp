/*
 * Runs one status bar window whose state sits in a single global, so the window procedure, the
 * painter and the free functions work on the same data and there can be one bar at a time.
 * Creating the window measures fonts, makes the hidden Cancel button and done bar and sizes the
 * panes; a size message then lays them out. The setters store text in that state and invalidate a
 * rectangle, and the next paint draws it. Showing a job swaps the message, reveals the two
 * controls and lays out again. The recording time is computed from free disk space and the audio
 * format, cached, and formatted into its pane.
 */
#include "shell/jobs/statusbar.h"

#include <shlobj.h>

#include <cstdarg>

#include "framework/skinservice.h"
#include "kernel/base/qzlist.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "kernel/ui/qzuifont.h"
#include "model/core/folderpaths.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/mixer/audioproperties.h"
#include "model/services/transport.h"
#include "shell/app/framecontext.h"
#include "shell/app/shellprefs.h"
#include "shell/docking/dockframeops.h"
#include "shell/jobs/busyoverlay.h"
#include "shell/jobs/donebar.h"
#include "shell/jobs/jobmanager.h"
#include "shell/app/programstate.h"
#include "shell/app/refresh.h"
#include "ui/keymap/keytranslate.h"
#include "kernel/text/qzkeyname.h"
#include "skins/programelements.h"
#include "ui/skinlook.h"

// The extern declaration in the header gives this const array external linkage; without it the
// name would be private to this translation unit.
const wchar_t kStatusBarClassName[] = L"QzStatusBar";

namespace {

enum : UINT {
  IDS_JOB_PROGRESS_OF = 1925,  // "$d %% ($d of $d)"
  IDS_RECORD_TIME_SAMPLE = 16298,
  IDS_RECORD_TIME = 16302,
  IDS_CANCEL = 16592,
  IDS_JOB_COUNT_OF = 18367,    // "($d of $d)"
};

constexpr int kUiFont = 100;
constexpr int kSmallUiFont = 110;
constexpr int kBarExtraHeight = 7;
constexpr int kButtonExtraWidth = 12;
constexpr int kButtonExtraHeight = 4;
constexpr int kMaxPanes = 4;
constexpr int kProgressPercentMax = 100;
constexpr int kMarqueeSpeedMs = 60;
constexpr int kRecordFolderKind = 5;
constexpr int kSecondsPerBlock = 5;
constexpr COLORREF kRecordRed = RGB(255, 0, 0);
constexpr COLORREF kRecordYellow = RGB(255, 255, 0);
constexpr int kKeyNameLength = 260;
// The widest pending chord the key pane is sized for.
constexpr wchar_t kKeyPaneSample[] = L"Ctrl+Shift+Alt+Num Enter";

// The width is what the pane asks for, while rect is what the last layout granted and can be
// narrower. The filled part is in pixels of that width, and a fill of CLR_INVALID means no colour
// is painted.
struct Pane {
  RECT rect;
  int width;
  int filled;
  wchar_t text[kStatusPaneTextLength];
  COLORREF fill;
};

struct StatusBar {
  HWND window;
  int height;
  int progressRight;  // right edge of the Cancel button and done bar
  RECT work;
  RECT textRect;
  RECT jobRect;
  int charWidth;
  BOOL jobShown;
  wchar_t text[kStatusTextLength + 1];
  wchar_t jobText[kStatusTextLength + 1];
  HWND cancel;
  HWND doneBar;
  IQzDialogSkin* skin;  // the skin's done bar and Cancel button
  int doneStyle;
  BOOL keyPane;  // pane 0 names the pending key chord; the record time follows it
  int paneCount;
  Pane panes[kMaxPanes];
};

// Zeroed while no bar exists: a null window or a pane count of 0 is what makes the public
// functions return early.
StatusBar g_bar{};
DWORD g_recordTick = 0;
// Tells a time that was never computed from one computed at tick 0. The cached record values live
// outside the bar state, so they outlast the window.
bool g_recordComputed = false;
RecordTime g_recordTime{2, 0, 0, 0};
BOOL g_recording = FALSE;

// Turns a missing string into an empty one, so callers can measure or format the result without a
// null check.
const wchar_t* Text(UINT id) {
  const wchar_t* text = QzGetString(nullptr, id);
  return text ? text : L"";
}

// Gives 0 by 0 when there is no device context, so callers add their own margins or a fallback.
// The previous font is selected back before the context is released.
SIZE Measure(HWND window, int font, const wchar_t* text) {
  SIZE size{};
  HDC dc = GetDC(window);
  if (!dc) return size;
  HGDIOBJ old = SelectObject(dc, QzGetUIFont(font));
  GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return size;
}

// Places the panes from right to left and leaves the rest to the message. With a work area ending
// at 799 and pane widths of 150 and 100, pane 1 spans 699 to 799, pane 0 spans 546 to 696 after
// the 3 pixel gap, and the text ends at 543. It must run again whenever the size or the job state
// changes.
void LayOut(StatusBar& bar) {
  RECT client;
  GetClientRect(bar.window, &client);
  bar.work = client;
  bar.work.left += 1;
  bar.work.top += 2;
  bar.work.bottom -= 1;
  if (bar.paneCount > 0) bar.work.right -= 1;
  // While a job is shown the panes must stop at the right edge of the done bar; otherwise they may
  // use the whole work area. In a narrow window they shrink down to this limit, the leftmost pane
  // losing its room first.
  const int lowest = bar.jobShown ? bar.progressRight : bar.work.left;
  int right = bar.work.right;
  for (int i = bar.paneCount - 1; i >= 0; --i) {
    Pane& pane = bar.panes[i];
    int left = right - pane.width;
    if (left < lowest) left = lowest;
    pane.rect = RECT{left, bar.work.top, right, bar.work.bottom};
    right = left - 3;
    if (right < lowest) right = lowest;
  }
  bar.textRect = RECT{bar.work.left, bar.work.top, right, bar.work.bottom};
  bar.jobRect = RECT{bar.progressRight, bar.work.top, right, bar.work.bottom};
  InvalidateRect(bar.window, nullptr, FALSE);
}

// Draws the whole client area each time, since nothing is erased beforehand. Each skin call that
// reports failure falls back to plain system drawing.
void Paint(StatusBar& bar) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(bar.window, &ps);
  RECT client;
  GetClientRect(bar.window, &client);
  if (!WSkyn_PaintProgramFill(bar.window, dc, WSKYN_ID_STATUSBAR_BACKGROUND, client))
    FillRect(dc, &client, Skin_GetBrush(COLOR_BTNFACE));
  HGDIOBJ oldFont = SelectObject(dc, QzGetUIFont(kUiFont));
  SetTextColor(dc, Skin_GetColor(COLOR_BTNTEXT));
  SetBkColor(dc, Skin_GetColor(COLOR_BTNFACE));
  const RECT& textRect = bar.jobShown ? bar.jobRect : bar.textRect;
  RECT inside = textRect;
  inside.left += bar.charWidth / 2;
  // Over the background fill, whatever a skin makes of it.
  SetBkMode(dc, TRANSPARENT);
  const wchar_t* message = bar.jobShown ? bar.jobText : bar.text;
  const UINT messageFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
  if (!WSkyn_DrawProgramText(dc, WSKYN_ID_STATUSBAR_TEXT, message, inside, messageFormat))
    DrawTextW(dc, message, -1, &inside, messageFormat);
  SetBkMode(dc, OPAQUE);
  for (int i = 0; i < bar.paneCount; ++i) {
    Pane& pane = bar.panes[i];
    RECT edge = pane.rect;
    // BF_ADJUST shrinks the local copy to the inside of the border, so the fill and text below
    // stay off the edge while the stored rectangle is unchanged.
    DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    if (pane.filled > 0 && pane.fill != CLR_INVALID) {
      RECT filled = edge;
      filled.right = edge.left + pane.filled;
      // The filled part was computed from the wanted width, which can exceed the inside of a
      // squeezed or bordered pane.
      if (filled.right > edge.right) filled.right = edge.right;
      HBRUSH brush = CreateSolidBrush(pane.fill);
      FillRect(dc, &filled, brush);
      DeleteObject(brush);
    }
    SetBkMode(dc, TRANSPARENT);
    RECT textArea = edge;
    textArea.left += 2;
    if (i == 0 && bar.keyPane && bar.cancel) {
      RECT button;
      GetWindowRect(bar.cancel, &button);
      // Passing two points converts the whole screen rectangle into the bar's client coordinates.
      // A button still at its creation position, x 3, starts the key text 3 pixels inside the edge
      // instead of 2.
      MapWindowPoints(nullptr, bar.window, reinterpret_cast<POINT*>(&button), 2);
      textArea.left = edge.left + button.left;
    }
    DrawTextW(dc, pane.text, -1, &textArea, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SetBkMode(dc, OPAQUE);
  }
  SelectObject(dc, oldFont);
  EndPaint(bar.window, &ps);
}

// The key map sets its bit whenever the pending chord starts or ends.
void OnRefresh(void*, const RefreshMasks& masks) {
  if (masks.ui & kRefreshPendingChord) StatusBar_UpdateKeyPane();
}

// Fills the global state for the new window. The order matters: the height limits the button, and
// the button width positions the done bar. Returning -1 makes the window creation fail.
LRESULT OnCreate(HWND window) {
  StatusBar& bar = g_bar;
  bar = StatusBar{};
  bar.window = window;
  bar.height = StatusBar_GetHeight();
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
  const SIZE dots = Measure(window, kSmallUiFont, L"...");
  // A dot's average width, used for the message's indent; 4 stands in when measuring gives
  // nothing.
  bar.charWidth = dots.cx / 3 > 0 ? dots.cx / 3 : 4;
  wchar_t sample[96];
  QzCchPrintF(sample, 96, 0, L"$d %% (MMMMMMMMMMMMMMMMMMMMMMMMMM)", kProgressPercentMax);
  // The done bar gets a fixed width from a long sample at 100 percent, so it does not resize as
  // its text changes.
  const int progressWidth = Measure(window, kSmallUiFont, sample).cx + 4;
  const SIZE cancelText = Measure(window, kSmallUiFont, Text(IDS_CANCEL));
  const int buttonWidth = cancelText.cx + kButtonExtraWidth;
  int buttonHeight = cancelText.cy + kButtonExtraHeight;
  if (buttonHeight > bar.height) buttonHeight = bar.height;
  // Both controls start without WS_VISIBLE and appear only when a job is shown. The IDCANCEL
  // identifier is what the command handler looks for.
  bar.cancel = CreateWindowExW(WS_EX_NOPARENTNOTIFY, L"BUTTON", Text(IDS_CANCEL), WS_CHILD | BS_CENTER | BS_VCENTER,
                               3, 1, buttonWidth, buttonHeight + 2, window,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDCANCEL)), instance, nullptr);
  DoneBar_Register(instance);
  bar.doneBar = CreateWindowExW(WS_EX_NOPARENTNOTIFY, kDoneBarClassName, L"", WS_CHILD, buttonWidth + 6, 2,
                                progressWidth, buttonHeight, window, nullptr, instance, nullptr);
  if (!bar.cancel || !bar.doneBar) return -1;
  SendMessageW(bar.cancel, WM_SETFONT, reinterpret_cast<WPARAM>(QzGetUIFont(kSmallUiFont)), FALSE);
  SendMessageW(bar.doneBar, WM_SETFONT, reinterpret_cast<WPARAM>(QzGetUIFont(kSmallUiFont)), FALSE);
  SendMessageW(bar.doneBar, DONEBAR_SETRANGE, 0, kProgressPercentMax);
  SendMessageW(bar.doneBar, DONEBAR_SETPOS, 0, 0);
  if (Skin_IsOn(QZSKIN_ON)) SendMessageW(bar.doneBar, DONEBAR_SETSKINNED, 1, 0);
  bar.doneStyle = DONEBAR_STYLE_NORMAL;
  // The done bar starts at button width plus 6, and 3 more pixels separate it from the message. A
  // button of 50 and a bar of 200 give 56 to 256, so job text starts at 259.
  bar.progressRight = progressWidth + buttonWidth + 9;
  bar.keyPane = TRUE;
  bar.paneCount = 2;
  // Pane widths are fixed here from sample texts, so the layout does not shift as keys or times
  // change.
  bar.panes[0].width = Measure(window, kUiFont, kKeyPaneSample).cx + 7;
  bar.panes[0].fill = CLR_INVALID;
  bar.panes[1].width = Measure(window, kUiFont, Text(IDS_RECORD_TIME_SAMPLE)).cx + 7;
  bar.panes[1].fill = CLR_INVALID;
  Refresh_Register(REFRESH_ORDER_STATUS_BAR, &OnRefresh, nullptr);
  return 0;
}

// A docking area below the timeline that minimised itself (auto-minimise on)
// comes back when the mouse touches the bar just under it, unless the
// program is busy.
void ExpandMinimizedDockOnTouch() {
  FrameContext* context = Frame_GetContext();
  if (!context || !g_shellPrefs.dockAutoMinimize || !context->layoutValues.dockMinimized ||
      context->layoutValues.dockAtTop || Frame_GetBusyCount(context) > 0)
    return;
  Frame_SetDockMinimized(context, false);
}

LRESULT CALLBACK StatusBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  StatusBar& bar = g_bar;
  // The skin sees messages first and can answer them itself. WM_DESTROY is kept from it because
  // that case deletes the skin object.
  if (bar.skin && bar.window == window && message != WM_DESTROY) {
    LRESULT skinned = 0;
    if (bar.skin->HandleMessage(window, message, wParam, lParam, &skinned)) return skinned;
  }
  switch (message) {
    case WM_CREATE: {
      const LRESULT created = OnCreate(window);
      if (created == 0 && bar.window == window) {
        // Created after the child controls exist, so the search for them has something to find.
        // Until then messages go straight to the switch.
        bar.skin = QzDialogSkin_Create();
        if (bar.skin) bar.skin->FindControls(window);
      }
      return created;
    }
    case WM_SIZE:
      if (bar.window == window) LayOut(bar);
      return 0;
    case WM_ERASEBKGND:
      // Claims the background is erased, which avoids flicker because painting covers the full
      // client area.
      return 1;
    case WM_PAINT:
      if (bar.window == window) {
        Paint(bar);
        return 0;
      }
      break;
    case WM_COMMAND:
      // A second press does nothing once the job is already marked cancelled, and a command
      // arriving after the job is hidden is ignored.
      if (LOWORD(wParam) == IDCANCEL && bar.window == window && bar.jobShown && !JobManager_IsCancelled()) {
        JobManager_CancelCurrent();
      }
      return 0;
    case WM_NCHITTEST: {
      const LRESULT hit = DefWindowProcW(window, message, wParam, lParam);
      // Hit tests arrive as the mouse moves over the bar, so this notices a touch without a click.
      // The hit result itself is passed on unchanged.
      if (hit == HTCLIENT && bar.window == window) ExpandMinimizedDockOnTouch();
      return hit;
    }
    case WM_NOTIFY:
      return 0;
    // The bar's text is the message it shows (a job's while one runs), for
    // whoever reads the window's text (screen readers, the journeys).
    case WM_GETTEXTLENGTH:
      return lstrlenW(bar.jobShown ? bar.jobText : bar.text);
    case WM_GETTEXT: {
      auto* out = reinterpret_cast<wchar_t*>(lParam);
      if (!out || wParam == 0) return 0;
      // Both wParam and lstrcpynW count the terminator, so a buffer of 10 receives at most 9
      // characters; the returned length leaves the terminator out.
      lstrcpynW(out, bar.jobShown ? bar.jobText : bar.text, static_cast<int>(wParam));
      return lstrlenW(out);
    }
    case WM_CTLCOLORBTN:
      SetTextColor(reinterpret_cast<HDC>(wParam), Skin_GetColor(COLOR_BTNTEXT));
      SetBkColor(reinterpret_cast<HDC>(wParam), Skin_GetColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(Skin_GetBrush(COLOR_BTNFACE));
    case WM_DESTROY:
      if (bar.window == window) {
        // Unregistering comes first so that no refresh reaches a bar that is gone. Clearing the
        // state then turns later setter calls into no-ops.
        Refresh_Unregister(&OnRefresh, nullptr);
        delete bar.skin;
        bar = StatusBar{};
      }
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

bool ValidPane(int pane) { return g_bar.window && pane >= 0 && pane < g_bar.paneCount; }

// Repaints only the area of the message in use; the job's area begins right of the done bar.
void InvalidateText(BOOL job) {
  if (!g_bar.window) return;
  InvalidateRect(g_bar.window, job ? &g_bar.jobRect : &g_bar.textRect, FALSE);
}

}  // namespace

// Registers the class on first use and returns null if that fails. The window starts at zero size,
// so nothing is placed usefully until the parent sizes it.
HWND StatusBar_Create(HWND parent, int controlId) {
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE));
  WNDCLASSW existing{};
  if (!GetClassInfoW(instance, kStatusBarClassName, &existing)) {
    WNDCLASSW wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = StatusBarProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kStatusBarClassName;
    if (!RegisterClassW(&wc)) return nullptr;
  }
  return CreateWindowExW(WS_EX_NOPARENTNOTIFY, kStatusBarClassName, L"",
                         WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId)), instance, nullptr);
}

void StatusBar_Destroy(HWND window) {
  // Read before the window is destroyed, because the handle is useless afterwards. The classes are
  // unregistered last, since Windows refuses that while a window of the class exists.
  HINSTANCE instance = window ? reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE)) : nullptr;
  if (window) DestroyWindow(window);
  if (instance) {
    UnregisterClassW(kStatusBarClassName, instance);
    DoneBar_Unregister(instance);
  }
}

HWND StatusBar_GetWindow() { return g_bar.window; }

int StatusBar_GetHeight() { return QzGetUIFontTextHeight(kUiFont, Text(IDS_CANCEL)) + kBarExtraHeight; }

// Switches between the job's message and the ordinary one. Controls and layout change only when
// the state flips, so calling it again while shown just replaces the text. Hiding also replaces
// the ordinary text, and a null text empties it.
void StatusBar_ShowJob(BOOL shown, const wchar_t* text) {
  StatusBar& bar = g_bar;
  if (!bar.window) return;
  // Reduced to TRUE or FALSE because it is compared with the stored value; a caller's 5 would
  // otherwise look like a change every time.
  shown = shown ? TRUE : FALSE;
  if (shown != bar.jobShown) {
    bar.jobShown = shown;
    ShowWindow(bar.cancel, shown ? SW_SHOWNA : SW_HIDE);
    ShowWindow(bar.doneBar, shown ? SW_SHOWNA : SW_HIDE);
    if (shown) {
      // The skin may have changed since the last job.
      if (!bar.skin) bar.skin = QzDialogSkin_Create();
      if (bar.skin) bar.skin->FindControls(bar.window);
      SetWindowPos(bar.cancel, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      SetWindowPos(bar.doneBar, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    } else {
      SendMessageW(bar.doneBar, DONEBAR_SETPOS, 0, 0);
    }
    LayOut(bar);
  }
  lstrcpynW(shown ? bar.jobText : bar.text, text ? text : L"", kStatusTextLength + 1);
  InvalidateText(shown);
}

BOOL StatusBar_IsJobShown() { return g_bar.jobShown; }

// The current job counts from 0 and is shown from 1: progress 40, current 1 and total 3 are
// formatted as 40, 2 and 3. With fewer than two jobs the count is left out, and unknown progress
// then leaves the bar without text.
void StatusBar_SetJobProgress(int progress, UINT current, UINT total) {
  StatusBar& bar = g_bar;
  if (!bar.doneBar) return;
  const int style = progress < 0 ? DONEBAR_STYLE_MARQUEE : DONEBAR_STYLE_NORMAL;
  // The style is remembered so that the marquee is not set again on each update.
  if (style != bar.doneStyle) {
    QzDoneBar_SetStyle(bar.doneBar, style, kMarqueeSpeedMs);
    bar.doneStyle = style;
  }
  const int position = progress < 0 ? 0 : progress;
  if (SendMessageW(bar.doneBar, DONEBAR_GETPOS, 0, 0) != position) {
    SendMessageW(bar.doneBar, DONEBAR_SETPOS, static_cast<WPARAM>(position), 0);
  }
  wchar_t text[96] = {};
  if (progress >= 0 && total < 2) {
    QzCchPrintF(text, 96, 0, L"$d %%", progress);
  } else if (progress >= 0) {
    QzCchPrintF(text, 96, 0, Text(IDS_JOB_PROGRESS_OF), progress, current + 1, total);
  } else if (total > 1) {
    QzCchPrintF(text, 96, 0, Text(IDS_JOB_COUNT_OF), current + 1, total);
  }
  SetWindowTextW(bar.doneBar, text);
}

// Dropped, not queued, while a job is shown; the job's own text goes through StatusBar_SetJobText,
// which in turn does nothing without a job.
void StatusBar_SetText(const wchar_t* text) {
  if (g_bar.jobShown) return;
  lstrcpynW(g_bar.text, text ? text : L"", kStatusTextLength + 1);
  InvalidateText(FALSE);
}

void StatusBar_SetJobText(const wchar_t* text) {
  if (!g_bar.jobShown) return;
  lstrcpynW(g_bar.jobText, text ? text : L"", kStatusTextLength + 1);
  InvalidateText(TRUE);
}

// These pointers lead into the global state, so their contents change with the next setter and
// become empty when the window is destroyed.
const wchar_t* StatusBar_GetText() { return g_bar.text; }
const wchar_t* StatusBar_GetJobText() { return g_bar.jobText; }
HWND StatusBar_GetDoneBar() { return g_bar.doneBar; }
HWND StatusBar_GetCancelButton() { return g_bar.cancel; }

BOOL StatusBar_PressCancel() {
  HWND cancel = g_bar.cancel;
  if (!cancel || !g_bar.window || !g_bar.jobShown || !IsWindowVisible(cancel)) return FALSE;
  // Sent, not posted, so the command has been handled on return. The result is TRUE even if the
  // job was already cancelled, since the button was there to press.
  SendMessageW(g_bar.window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
  return TRUE;
}

void StatusBar_SetPaneText(int pane, int percent, const wchar_t* text) {
  if (!ValidPane(pane)) return;
  Pane& p = g_bar.panes[pane];
  lstrcpynW(p.text, text ? text : L"", kStatusPaneTextLength);
  // MulDiv rounds to the nearest pixel: width 75 at 50 percent gives 38. The fill colour is not
  // touched, so a pane without one shows no filled part.
  p.filled = MulDiv(p.width, percent, 100);
  InvalidateRect(g_bar.window, &p.rect, FALSE);
}

int StatusBar_FormatPane(int pane, int percent, COLORREF colour, const wchar_t* format, ...) {
  if (!ValidPane(pane) || !format) return 0;
  va_list args;
  va_start(args, format);
  wchar_t text[kStatusPaneTextLength] = {};
  int written = 0;
  QzNVPrintF(text, kStatusPaneTextLength, &written, format, args);
  va_end(args);
  Pane& p = g_bar.panes[pane];
  // Skips the repaint on frequent updates. The percentage is not compared, so a new percentage
  // alone does not take effect.
  if (lstrcmpW(text, p.text) == 0 && colour == p.fill) return lstrlenW(text);
  lstrcpynW(p.text, text, kStatusPaneTextLength);
  p.fill = colour;
  p.filled = MulDiv(p.width, percent, 100);
  InvalidateRect(g_bar.window, &p.rect, FALSE);
  return lstrlenW(text);
}

const wchar_t* StatusBar_GetPaneText(int pane) { return ValidPane(pane) ? g_bar.panes[pane].text : L""; }
COLORREF StatusBar_GetPaneColour(int pane) { return ValidPane(pane) ? g_bar.panes[pane].fill : CLR_INVALID; }
int StatusBar_GetPaneFilled(int pane) { return ValidPane(pane) ? g_bar.panes[pane].filled : 0; }

// One armed mono track and one armed stereo track give 3. A null project also counts as 2, so the
// time estimate has a usable channel count.
int StatusBar_CountRecordChannels(const QZPROJECT* project) {
  if (!project) return 2;
  int channels = 0;
  const int count = Project_GetTrackCount(project);
  for (int i = 0; i < count; ++i) {
    const QZTRACK* track = Project_GetTrackAt(project, i);
    if (!track || track->type != QZTRACK_AUDIO || !(track->flags & QZTRACK_F_ARMED)) continue;
    channels += track->audio.recordChannelMode != 0 ? 1 : 2;
  }
  return channels ? channels : 2;
}

// Format values of zero or below become 0 and yield a zero time, which also avoids dividing by
// zero. At 44100 Hz, 16 bits and 2 channels a block is 882000 bytes; 1,000,000,000 free bytes hold
// 1133 whole blocks, or 5665 seconds, shown as 1 h 34 min 25 s.
RecordTime StatusBar_ComputeRecordTime(uint64_t freeBytes, int sampleRate, int bitsPerSample, int channels) {
  RecordTime time{channels, 0, 0, 0};
  const uint64_t blockBytes = static_cast<uint64_t>(sampleRate > 0 ? sampleRate : 0) *
                              static_cast<uint64_t>(bitsPerSample > 0 ? bitsPerSample : 0) / 8 *
                              static_cast<uint64_t>(channels > 0 ? channels : 0) * kSecondsPerBlock;
  if (blockBytes == 0) return time;
  const uint64_t seconds = freeBytes / blockBytes * kSecondsPerBlock;
  time.hours = static_cast<uint32_t>(seconds / 3600);
  time.minutes = static_cast<uint32_t>(seconds / 60 % 60);
  time.seconds = static_cast<uint32_t>(seconds % 60);
  return time;
}

// The hours are tested first, so 1 h 10 min gets no warning. Below an hour, 14 minutes is red, 15
// to 29 yellow, and 30 or more has no colour.
COLORREF StatusBar_RecordTimeColour(const RecordTime& time, BOOL recording) {
  if (time.hours != 0 || !recording) return CLR_INVALID;
  if (time.minutes < 15) return kRecordRed;
  if (time.minutes < 30) return kRecordYellow;
  return CLR_INVALID;
}

void StatusBar_UpdateRecordTime(BOOL throttled) {
  QZPROJECT* project = App_CurrentProject;
  if (!project) return;
  // Done before the throttle check, so the key pane is refreshed even when the cached time is
  // reused.
  StatusBar_UpdateKeyPane();
  const DWORD now = GetTickCount();
  // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to 0x100 gives
  // 512 ms.
  const DWORD age = now - g_recordTick;
  const bool fresh = g_recordComputed && static_cast<LONG>(age) >= 0 && age < kRecordTimeThrottleMs;
  if (!(throttled && fresh)) {
    const int channels = StatusBar_CountRecordChannels(project);
    wchar_t folder[MAX_PATH] = {};
    const DWORD attributes = SUCCEEDED(Project_GetFolderPath(folder, MAX_PATH, project, FALSE, kRecordFolderKind))
                                 ? GetFileAttributesW(folder)
                                 : INVALID_FILE_ATTRIBUTES;
    // The free space query needs an existing directory. Without one, the drive root of a saved
    // project on a drive letter is used, and the personal folder for an untitled project or a path
    // of another form.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      folder[0] = L'\0';
      if (!project->untitled && project->path[0] && project->path[1] == L':') {
        // A count of 4 copies three characters and the terminator.
        lstrcpynW(folder, project->path, 4);  // "C:\"
      } else {
        SHGetSpecialFolderPathW(nullptr, folder, CSIDL_PERSONAL, FALSE);
      }
    }
    // Starts at zero, so a failed query leads to a zero time instead of a stray value.
    ULARGE_INTEGER freeBytes{};
    GetDiskFreeSpaceExW(folder, &freeBytes, nullptr, nullptr);
    const QZAUDIOPROPS* props = project->audioProps;
    g_recordTime = StatusBar_ComputeRecordTime(freeBytes.QuadPart, props ? props->sampleRate : 44100,
                                               props ? static_cast<int>(props->bitDepth) : 16, channels);
    // Sampled together with the time, so a throttled call keeps the old recording state and colour
    // until the cache expires.
    g_recording = TransportClient_IsRecording();
    g_recordTick = now;
    g_recordComputed = true;
  }
  const COLORREF colour = StatusBar_RecordTimeColour(g_recordTime, g_recording);
  // The fill is all or nothing: the whole pane takes the warning colour, or none of it does.
  // Without a bar the pane check makes this a no-op, though the time was still cached.
  StatusBar_FormatPane(StatusBar_RecordTimePane(), colour == CLR_INVALID ? 0 : 100, colour, Text(IDS_RECORD_TIME), g_recordTime.channels,
                       g_recordTime.hours, g_recordTime.minutes, g_recordTime.seconds);
}

DWORD StatusBar_LastRecordTimeTick() { return g_recordTick; }

int StatusBar_RecordTimePane() { return g_bar.keyPane ? 1 : 0; }

BOOL StatusBar_HasKeyPane() { return g_bar.window && g_bar.keyPane; }

void StatusBar_UpdateKeyPane() {
  if (!StatusBar_HasKeyPane()) return;
  wchar_t name[kKeyNameLength] = {};
  const DWORD pending = KeyMap_GetPendingChord();
  // The low word goes in as the key and the high word as the last argument. With nothing pending
  // the name stays empty, which clears the pane.
  if (pending) Hotkey2_GetKeyName(name, kKeyNameLength, LOWORD(pending), 0, HIWORD(pending));
  StatusBar_SetPaneText(0, 0, name);
}
