/*
 * Runs a vertical slider whose own input never moves the thumb. FaderProc turns mouse and key
 * input into WM_VSCROLL codes sent to the parent, which is expected to pass the message to
 * Fader_DefScrollProc; that works out, clamps and stores the new position and has the window
 * redrawn. Both sides share one FaderState per window, made at WM_NCCREATE, reached through
 * GWLP_USERDATA and freed at WM_NCDESTROY. Drawing and hit testing both place the thumb through
 * Fader_YOfPosition, so it is grabbed where it is seen.
 */
#include "kernel/ui/qzfader.h"

#include "kernel/ui/qzctlcustomdraw.h"
#include "kernel/ui/qzkrnctl.h"
#include "kernel/ui/qzthumbimage.h"

#include <windowsx.h>
#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <new>

namespace {

constexpr int kGrooveWidth = 4;
constexpr int kTickLength = 3;

struct FaderState {
  int32_t minimum = -600;
  int32_t maximum = 120;
  int32_t defaultPosition = 0;
  int32_t position = 0;
  BOOL enabled = TRUE;
  bool dragging = false;
  bool parentDraws = false;  // the parent is asked to paint first
  bool hot = false;          // the mouse is over the thumb
  int grabOffset = 0;  // from the thumb's centre to the press
  // Borrowed handles: the fader stores them but never destroys them, so the thumbs list must stay
  // alive as long as the window may paint.
  HIMAGELIST thumbs = nullptr, secondImages = nullptr;
};

FaderState* StateOf(HWND window) { return reinterpret_cast<FaderState*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

int ClientHeight(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  return r.bottom - r.top;
}

RECT ThumbRect(HWND window, const FaderState* s) {
  RECT r{};
  GetClientRect(window, &r);
  const int y = Fader_YOfPosition(s->minimum, s->maximum, r.bottom, s->position);
  // The bottom is the top plus the full height, so an odd thumb height would not lose a pixel to
  // the halving. With y = 20 the thumb covers 15 up to, but not including, 25.
  return RECT{r.left, y - kFaderThumbHeight / 2, r.right, y - kFaderThumbHeight / 2 + kFaderThumbHeight};
}

// SendMessageW returns only after the parent has handled the code, so the position may already
// have changed by then. Callers finish their own state changes before calling this.
void Notify(HWND window, int code, int32_t position = 0) {
  HWND owner = GetParent(window);
  if (!owner) return;
  // The position travels as 16 signed bits, so the thumb codes carry only values from -32768 to
  // 32767.
  const WPARAM wParam = MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(static_cast<int16_t>(position)));
  SendMessageW(owner, WM_VSCROLL, wParam, reinterpret_cast<LPARAM>(window));
}

// The parent's painting: the groove between the thumb's half heights, the
// shadow from the thumb's centre down to the groove's end.
bool ParentPaints(HWND window, HDC dc, const FaderState* s) {
  QZKRN_SLIDER_CUSTOMDRAW record{};
  RECT client{};
  GetClientRect(window, &client);
  const int half = kFaderThumbHeight / 2;
  record.flags = kKrnSliderDrawVertical;
  record.background = client;
  record.guide = RECT{client.left, client.top + half, client.right, client.bottom - half};
  record.thumb = ThumbRect(window, s);
  record.shadow = record.guide;
  record.shadow.top = std::min(record.guide.bottom, (record.thumb.top + record.thumb.bottom) / 2);
  const UINT state = (s->enabled ? 0u : kKrnCtlStateDisabled) | (s->dragging ? kKrnCtlStatePressed : 0u) |
                     (s->hot ? kKrnCtlStateHot : 0u);
  return KrnCtl_ParentDraws(window, &record.nmcd, dc, state);
}

void Paint(HWND window, HDC dc, const FaderState* s) {
  // A true result means the parent has painted the whole control; otherwise the plain look below
  // is drawn.
  if (s->parentDraws && ParentPaints(window, dc, s)) return;
  RECT client{};
  GetClientRect(window, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  const int centre = (client.left + client.right) / 2;
  const int half = kFaderThumbHeight / 2;
  RECT groove = {centre - kGrooveWidth / 2, client.top + half, centre + kGrooveWidth / 2, client.bottom - half};
  DrawEdge(dc, &groove, EDGE_SUNKEN, BF_RECT);
  // The default position's tick on both sides.
  const int ty = Fader_YOfPosition(s->minimum, s->maximum, client.bottom, s->defaultPosition);
  RECT tick = {client.left, ty, client.left + kTickLength, ty + 1};
  FillRect(dc, &tick, GetSysColorBrush(COLOR_BTNSHADOW));
  tick = RECT{client.right - kTickLength, ty, client.right, ty + 1};
  FillRect(dc, &tick, GetSysColorBrush(COLOR_BTNSHADOW));
  // Drawn last, so that the thumb covers the groove and, at the default position, the ticks.
  RECT thumb = ThumbRect(window, s);
  if (s->enabled && QzThumbImage_Draw(dc, thumb, s->thumbs, s->dragging ? kThumbCellPressed : kThumbCellNormal)) return;
  DrawFrameControl(dc, &thumb, DFC_BUTTON, DFCS_BUTTONPUSH | (s->dragging ? DFCS_PUSHED : 0) |
                                               (s->enabled ? 0 : DFCS_INACTIVE));
  RECT line = {thumb.left + 2, (thumb.top + thumb.bottom) / 2, thumb.right - 2, (thumb.top + thumb.bottom) / 2 + 1};
  FillRect(dc, &line, GetSysColorBrush(COLOR_BTNTEXT));
}

void SetPosition(HWND window, FaderState* s, int32_t position, bool redraw) {
  // The inner max keeps the bounds in order, which std::clamp requires, while the range is being
  // changed one end at a time. With the minimum already 200 and the maximum still 120, the
  // position becomes 200.
  s->position = std::clamp(position, s->minimum, std::max(s->minimum, s->maximum));
  if (redraw) InvalidateRect(window, nullptr, FALSE);
}

LRESULT OnButtonDown(HWND window, FaderState* s, int y) {
  if (!s->enabled) return 0;
  SetFocus(window);
  const RECT thumb = ThumbRect(window, s);
  if (y >= thumb.top && y < thumb.bottom) {
    s->dragging = true;
    // Without this offset the thumb's centre would jump to the mouse on the first move. A press at
    // y = 22 on a thumb centred at 20 stores 2.
    s->grabOffset = y - (thumb.top + thumb.bottom) / 2;
    // Capture keeps the moves and the release coming here when the mouse leaves the narrow window
    // during a drag.
    SetCapture(window);
    InvalidateRect(window, nullptr, FALSE);
    Notify(window, kFaderBegin);
    return 0;
  }
  // A smaller y is a higher position, so a press above the thumb pages up.
  Notify(window, y < thumb.top ? kFaderPageUp : kFaderPageDown);
  return 0;
}

LRESULT OnKey(HWND window, FaderState* s, WPARAM key) {
  if (!s->enabled) return 0;
  switch (key) {
    case VK_UP: case VK_RIGHT: Notify(window, kFaderLineUp); break;
    case VK_DOWN: case VK_LEFT: Notify(window, kFaderLineDown); break;
    case VK_PRIOR: Notify(window, kFaderPageUp); break;
    case VK_NEXT: Notify(window, kFaderPageDown); break;
    case VK_HOME: Notify(window, kFaderToMaximum); break;
    case VK_END: Notify(window, kFaderToMinimum); break;
    // A nonzero result lets FaderProc pass the key on to DefWindowProcW.
    default: return 1;
  }
  return 0;
}

// The thumb is hot while the mouse is over it (y INT_MIN: the mouse left).
void SetHot(HWND window, FaderState* s, int y) {
  const RECT thumb = ThumbRect(window, s);
  const bool hot = s->enabled && y >= thumb.top && y < thumb.bottom;
  if (hot == s->hot) return;
  s->hot = hot;
  // A leave request is used up once WM_MOUSELEAVE is posted, so it is made anew each time the
  // thumb turns hot.
  if (hot) KrnCtl_TrackLeave(window);
  // Only the parent's painting shows the hot state; the plain look does not change with it.
  if (s->parentDraws) InvalidateRect(window, nullptr, FALSE);
}

void FaderEndDrag(HWND window, FaderState* s) {
  if (!s->dragging) return;
  // Cleared before the capture goes, because ReleaseCapture sends WM_CAPTURECHANGED at once and
  // that calls this function again. The early return then keeps kFaderEnd from being sent twice.
  s->dragging = false;
  if (GetCapture() == window) ReleaseCapture();
  InvalidateRect(window, nullptr, FALSE);
  Notify(window, kFaderEnd);
}

LRESULT CALLBACK FaderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  FaderState* s = StateOf(window);
  switch (message) {
    case WM_NCCREATE: {
      FaderState* created = new (std::nothrow) FaderState();
      // FALSE here makes the window's creation fail, so no fader exists without its state.
      if (!created) return FALSE;
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
      break;
    }
    case WM_NCDESTROY:
      // From here on `s` dangles. The message still runs through the second switch, which must
      // therefore not gain a WM_NCDESTROY case that reads it.
      delete s;
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      break;
    default:
      break;
  }
  if (!s) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case kFaderEnable:
      // Message 10 is also WM_ENABLE, whose wParam has the same meaning, so EnableWindow updates
      // this flag too.
      s->enabled = wParam != 0;
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case kFaderSetMinimum:
      s->minimum = static_cast<int32_t>(lParam);
      // Clamps the current position into the new range. Set both ends before the position, or a
      // passing range may cut it.
      SetPosition(window, s, s->position, true);
      return 0;
    case kFaderSetMaximum:
      s->maximum = static_cast<int32_t>(lParam);
      SetPosition(window, s, s->position, true);
      return 0;
    case kFaderSetPosition:
      SetPosition(window, s, static_cast<int32_t>(lParam), wParam != 0);
      return 0;
    case kFaderSetDefault:
      s->defaultPosition = static_cast<int32_t>(lParam);
      return 0;
    case kFaderGetPosition: return s->position;
    case kFaderGetMinimum: return s->minimum;
    case kFaderGetMaximum: return s->maximum;
    case kFaderGetDefault: return s->defaultPosition;
    case kKrnCtlSetParentDraw:
      s->parentDraws = lParam != 0;
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case kFaderSetThumbs:
      s->thumbs = reinterpret_cast<HIMAGELIST>(wParam);
      s->secondImages = reinterpret_cast<HIMAGELIST>(lParam);
      return 0;
    case WM_GETDLGCODE:
      // Without this a dialog would use the arrow keys to move the focus between its controls.
      return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
      return OnButtonDown(window, s, GET_Y_LPARAM(lParam));
    case WM_LBUTTONDBLCLK:
      // Needs CS_DBLCLKS. The first click has already sent its own codes by then.
      if (s->enabled) Notify(window, kFaderThumbSet, s->defaultPosition);
      return 0;
    case WM_MOUSEMOVE:
      SetHot(window, s, GET_Y_LPARAM(lParam));
      if (s->dragging) {
        const int32_t p =
            Fader_PositionAtY(s->minimum, s->maximum, ClientHeight(window), GET_Y_LPARAM(lParam) - s->grabOffset);
        Notify(window, kFaderThumbTrack, p);
      }
      return 0;
    case WM_LBUTTONUP:
      FaderEndDrag(window, s);
      return 0;
    case WM_MOUSELEAVE:
      SetHot(window, s, INT_MIN);
      return 0;
    case WM_CAPTURECHANGED:
      // Another window taking the capture ends the drag as a release would, so the parent still
      // gets kFaderEnd.
      if (reinterpret_cast<HWND>(lParam) != window) FaderEndDrag(window, s);
      return 0;
    case WM_KEYDOWN:
      if (OnKey(window, s, wParam) == 0) return 0;
      break;
    case WM_ERASEBKGND:
      // Paint covers the whole client area itself, so erasing first would only flicker.
      return 1;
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
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

// CS_GLOBALCLASS lets dialogs created by other modules of the process find the class.
HRESULT Fader_Register() { return KrnCtl_RegisterClass(kFaderClassName, FaderProc, CS_DBLCLKS | CS_GLOBALCLASS); }

int32_t Fader_PositionAtY(int32_t minimum, int32_t maximum, int clientHeight, int y) {
  // The thumb's centre travels between these two rows: 5 to 94 in a client height of 100.
  const int top = kFaderThumbHeight / 2, bottom = clientHeight - kFaderThumbHeight / 2 - 1;
  // Measured from the bottom, since positions grow upward. For -600 to 120 at height 100, y = 20
  // is offset 74 and gives -1: a pixel spans about 8 units, so the trip to pixels and back is not
  // exact.
  return KrnCtl_PositionAlong(minimum, maximum, bottom - top, bottom - y);
}

int Fader_YOfPosition(int32_t minimum, int32_t maximum, int clientHeight, int32_t position) {
  const int top = kFaderThumbHeight / 2, bottom = clientHeight - kFaderThumbHeight / 2 - 1;
  // A window too short for the thumb to travel shows it at one fixed place.
  if (bottom <= top) return bottom;
  return bottom - KrnCtl_OffsetOf(minimum, maximum, bottom - top, position);
}

int32_t Fader_DefScrollProc(UINT message, WPARAM wParam, LPARAM lParam, int32_t lineStep, int32_t pageStep) {
  HWND fader = reinterpret_cast<HWND>(lParam);
  // The user data is read as a FaderState, so a nonnull lParam must be a fader of this process.
  // The 0 returned for other messages is also a possible position.
  FaderState* s = fader ? StateOf(fader) : nullptr;
  if (message != WM_VSCROLL || !s) return 0;
  int32_t p = s->position;
  switch (LOWORD(wParam)) {
    case kFaderLineDown: p -= lineStep; break;
    case kFaderLineUp: p += lineStep; break;
    case kFaderPageDown: p -= pageStep; break;
    case kFaderPageUp: p += pageStep; break;
    case kFaderThumbSet:
    // The signed cast restores negative positions: -82 arrives as 65454.
    case kFaderThumbTrack: p = static_cast<int16_t>(HIWORD(wParam)); break;
    case kFaderToMaximum: p = s->maximum; break;
    case kFaderToMinimum: p = s->minimum; break;
    default: return s->position;
  }
  // Steps may overshoot, and SetPosition cuts them: 100 plus a page of 60 ends at a maximum of
  // 120.
  SetPosition(fader, s, p, true);
  return s->position;
}
