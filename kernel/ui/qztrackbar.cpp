#include "kernel/ui/qztrackbar.h"

#include <windowsx.h>
#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <new>

#include "kernel/ui/qzctlcustomdraw.h"
#include "kernel/ui/qzkrnctl.h"

namespace {

constexpr int kGrooveHeight = 4;

struct TrackbarState {
  int32_t minimum = 0, maximum = 100, position = 0;
  int32_t line = 1, page = 20;
  bool dragging = false, hot = false, parentDraws = false;
  int grabOffset = 0;  // from the thumb's centre to the press
};

TrackbarState* StateOf(HWND window) {
  return reinterpret_cast<TrackbarState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

RECT ClientOf(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  return r;
}

RECT ThumbRect(HWND window, const TrackbarState* s) {
  const RECT client = ClientOf(window);
  const int x = Trackbar_XOfPosition(s->minimum, s->maximum, client.right, s->position);
  return RECT{x - kTrackbarThumbWidth / 2, client.top, x - kTrackbarThumbWidth / 2 + kTrackbarThumbWidth,
              client.bottom};
}

void Notify(HWND window, int code, int32_t position = 0) {
  HWND owner = GetParent(window);
  if (!owner) return;
  const WPARAM wParam = MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(position));
  SendMessageW(owner, WM_HSCROLL, wParam, reinterpret_cast<LPARAM>(window));
}

// Moves to a position (kept in range) and repaints when it changed.
bool MoveTo(HWND window, TrackbarState* s, int32_t position) {
  const int32_t kept = std::clamp(position, s->minimum, std::max(s->minimum, s->maximum));
  if (kept == s->position) return false;
  s->position = kept;
  InvalidateRect(window, nullptr, FALSE);
  return true;
}

bool ParentPaints(HWND window, HDC dc, const TrackbarState* s) {
  QZKRN_SLIDER_CUSTOMDRAW record{};
  const RECT client = ClientOf(window);
  const int half = kTrackbarThumbWidth / 2;
  record.background = client;
  record.guide = RECT{client.left + half, client.top, client.right - half, client.bottom};
  record.thumb = ThumbRect(window, s);
  record.shadow = record.guide;
  record.shadow.right = std::max(record.guide.left, (record.thumb.left + record.thumb.right) / 2);
  const UINT state = (IsWindowEnabled(window) ? 0u : kKrnCtlStateDisabled) |
                     (s->dragging ? kKrnCtlStatePressed : 0u) | (s->hot ? kKrnCtlStateHot : 0u);
  return KrnCtl_ParentDraws(window, &record.nmcd, dc, state);
}

void Paint(HWND window, HDC dc, const TrackbarState* s) {
  if (s->parentDraws && ParentPaints(window, dc, s)) return;
  const RECT client = ClientOf(window);
  HWND parent = GetParent(window);
  HBRUSH face = parent ? reinterpret_cast<HBRUSH>(SendMessageW(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                                               reinterpret_cast<LPARAM>(window)))
                       : nullptr;
  FillRect(dc, &client, face ? face : GetSysColorBrush(COLOR_BTNFACE));
  const int half = kTrackbarThumbWidth / 2, middle = (client.top + client.bottom) / 2;
  RECT groove{client.left + half, middle - kGrooveHeight / 2, client.right - half, middle + kGrooveHeight / 2};
  DrawEdge(dc, &groove, EDGE_SUNKEN, BF_RECT);
  RECT thumb = ThumbRect(window, s);
  DrawFrameControl(dc, &thumb, DFC_BUTTON,
                   DFCS_BUTTONPUSH | (s->dragging ? DFCS_PUSHED : 0) | (IsWindowEnabled(window) ? 0 : DFCS_INACTIVE));
  if (GetFocus() == window) {
    RECT focus = client;
    DrawFocusRect(dc, &focus);
  }
}

void SetHot(HWND window, TrackbarState* s, int x) {
  const RECT thumb = ThumbRect(window, s);
  const bool hot = IsWindowEnabled(window) && x >= thumb.left && x < thumb.right;
  if (hot == s->hot) return;
  s->hot = hot;
  if (hot) KrnCtl_TrackLeave(window);
  if (s->parentDraws) InvalidateRect(window, nullptr, FALSE);
}

void OnButtonDown(HWND window, TrackbarState* s, int x) {
  SetFocus(window);
  SetCapture(window);
  const RECT thumb = ThumbRect(window, s);
  if (x >= thumb.left && x < thumb.right) {
    s->dragging = true;
    s->grabOffset = x - (thumb.left + thumb.right) / 2;
    InvalidateRect(window, nullptr, FALSE);
    return;
  }
  const bool before = x < thumb.left;
  MoveTo(window, s, s->position + (before ? -s->page : s->page));
  Notify(window, before ? TB_PAGEUP : TB_PAGEDOWN);
}

void OnButtonUp(HWND window, TrackbarState* s) {
  if (GetCapture() != window) return;
  const bool dragged = s->dragging;
  s->dragging = false;
  ReleaseCapture();
  InvalidateRect(window, nullptr, FALSE);
  if (dragged) Notify(window, TB_THUMBPOSITION, s->position);
  Notify(window, TB_ENDTRACK);
}

bool OnKey(HWND window, TrackbarState* s, WPARAM key) {
  int code = 0;
  int32_t to = s->position;
  switch (key) {
    case VK_RIGHT: case VK_DOWN: code = TB_LINEDOWN; to += s->line; break;
    case VK_LEFT: case VK_UP: code = TB_LINEUP; to -= s->line; break;
    case VK_NEXT: code = TB_PAGEDOWN; to += s->page; break;
    case VK_PRIOR: code = TB_PAGEUP; to -= s->page; break;
    case VK_HOME: code = TB_TOP; to = s->minimum; break;
    case VK_END: code = TB_BOTTOM; to = s->maximum; break;
    default: return false;
  }
  MoveTo(window, s, to);
  Notify(window, code);
  return true;
}

LRESULT CALLBACK TrackbarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TrackbarState* s = StateOf(window);
  if (message == WM_NCCREATE) {
    auto* made = new (std::nothrow) TrackbarState();
    if (!made) return FALSE;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(made));
    return DefWindowProcW(window, message, wParam, lParam);
  }
  if (message == WM_NCDESTROY) {
    delete s;
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    return DefWindowProcW(window, message, wParam, lParam);
  }
  if (!s) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case TBM_GETPOS: return s->position;
    case TBM_GETRANGEMIN: return s->minimum;
    case TBM_GETRANGEMAX: return s->maximum;
    case TBM_SETPOS:
      MoveTo(window, s, static_cast<int32_t>(lParam));
      return 0;
    case TBM_SETRANGE:
      s->minimum = static_cast<int16_t>(LOWORD(lParam));
      s->maximum = static_cast<int16_t>(HIWORD(lParam));
      MoveTo(window, s, s->position);
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case TBM_SETRANGEMIN:
      s->minimum = static_cast<int32_t>(lParam);
      MoveTo(window, s, s->position);
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case TBM_SETRANGEMAX:
      s->maximum = static_cast<int32_t>(lParam);
      MoveTo(window, s, s->position);
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case TBM_SETPAGESIZE: {
      const int32_t was = s->page;
      s->page = static_cast<int32_t>(lParam);
      return was;
    }
    case TBM_GETPAGESIZE: return s->page;
    case TBM_SETLINESIZE: {
      const int32_t was = s->line;
      s->line = static_cast<int32_t>(lParam);
      return was;
    }
    case TBM_GETLINESIZE: return s->line;
    case TBM_SETTICFREQ: return 0;
    case kKrnCtlSetParentDraw:
      s->parentDraws = lParam != 0;
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_LBUTTONDOWN:
      if (IsWindowEnabled(window)) OnButtonDown(window, s, GET_X_LPARAM(lParam));
      return 0;
    case WM_MOUSEMOVE:
      SetHot(window, s, GET_X_LPARAM(lParam));
      if (s->dragging) {
        const int32_t p = Trackbar_PositionAtX(s->minimum, s->maximum, ClientOf(window).right,
                                               GET_X_LPARAM(lParam) - s->grabOffset);
        if (MoveTo(window, s, p)) Notify(window, TB_THUMBTRACK, p);
      }
      return 0;
    case WM_MOUSELEAVE:
      SetHot(window, s, INT_MIN);
      return 0;
    case WM_LBUTTONUP:
      OnButtonUp(window, s);
      return 0;
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lParam) != window && s->dragging) {
        s->dragging = false;
        InvalidateRect(window, nullptr, FALSE);
        Notify(window, TB_ENDTRACK);
      }
      return 0;
    case WM_KEYDOWN:
      if (OnKey(window, s, wParam)) return 0;
      break;
    case WM_KEYUP:
      switch (wParam) {
        case VK_RIGHT: case VK_DOWN: case VK_LEFT: case VK_UP:
        case VK_NEXT: case VK_PRIOR: case VK_HOME: case VK_END:
          Notify(window, TB_ENDTRACK);
          return 0;
        default: break;
      }
      break;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      Paint(window, dc, s);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_PRINTCLIENT:
      if (wParam) Paint(window, reinterpret_cast<HDC>(wParam), s);
      return 0;
    default: break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

HRESULT Trackbar_Register() { return KrnCtl_RegisterClass(kTrackbarClassName, TrackbarProc, CS_GLOBALCLASS); }

int32_t Trackbar_PositionAtX(int32_t minimum, int32_t maximum, int clientWidth, int x) {
  const int left = kTrackbarThumbWidth / 2, right = clientWidth - kTrackbarThumbWidth / 2 - 1;
  return KrnCtl_PositionAlong(minimum, maximum, right - left, x - left);
}

int Trackbar_XOfPosition(int32_t minimum, int32_t maximum, int clientWidth, int32_t position) {
  const int left = kTrackbarThumbWidth / 2, right = clientWidth - kTrackbarThumbWidth / 2 - 1;
  return left + KrnCtl_OffsetOf(minimum, maximum, right - left, position);
}
