#include "ui/mousehandler.h"

#include <windowsx.h>

#include "framework/application.h"

namespace {

constexpr int kNoKind = 0;

int KindOfCode(int code) {
  switch (code) {
    case QZGESTURECODE_PRESS: return QZGESTURE_PRESSED;
    case QZGESTURECODE_DRAG: return QZGESTURE_DRAGGING;
    case QZGESTURECODE_TRACK: return QZGESTURE_TRACKING;
    default: return kNoKind;
  }
}

// The button of a press, release or double-click message (client or non-client).
DWORD ButtonOf(UINT message, WPARAM wParam) {
  switch (message) {
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN: case WM_NCLBUTTONUP: case WM_NCLBUTTONDBLCLK:
      return QZGESTURE_LEFT;
    case WM_MBUTTONDOWN: case WM_MBUTTONUP: case WM_MBUTTONDBLCLK:
    case WM_NCMBUTTONDOWN: case WM_NCMBUTTONUP: case WM_NCMBUTTONDBLCLK:
      return QZGESTURE_MIDDLE;
    case WM_RBUTTONDOWN: case WM_RBUTTONUP: case WM_RBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN: case WM_NCRBUTTONUP: case WM_NCRBUTTONDBLCLK:
      return QZGESTURE_RIGHT;
    case WM_XBUTTONDOWN: case WM_XBUTTONUP: case WM_XBUTTONDBLCLK:
    case WM_NCXBUTTONDOWN: case WM_NCXBUTTONUP: case WM_NCXBUTTONDBLCLK:
      if (HIWORD(wParam) == XBUTTON1) return QZGESTURE_X1;
      return HIWORD(wParam) == XBUTTON2 ? static_cast<DWORD>(QZGESTURE_X2) : 0u;
    default:
      return 0;
  }
}

// The press message of the same button as a double-click.
UINT PressOf(UINT doubleClick) {
  switch (doubleClick) {
    case WM_LBUTTONDBLCLK: return WM_LBUTTONDOWN;
    case WM_RBUTTONDBLCLK: return WM_RBUTTONDOWN;
    default: return WM_MBUTTONDOWN;
  }
}

UINT NcOfClientRelease(UINT message) {
  switch (message) {
    case WM_LBUTTONUP: return WM_NCLBUTTONUP;
    case WM_RBUTTONUP: return WM_NCRBUTTONUP;
    default: return WM_NCMBUTTONUP;
  }
}

bool IsMouseMoveQueued(HWND window) {
  MSG msg;
  return PeekMessageW(&msg, window, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_NOREMOVE | PM_NOYIELD) &&
         !PeekMessageW(&msg, window, WM_LBUTTONDOWN, WM_MOUSELAST, PM_NOREMOVE | PM_NOYIELD);
}

POINT PointOf(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

}  // namespace

DWORD QzMouse_GetKeys() {
  DWORD keys = 0;
  if (GetKeyState(VK_LBUTTON) < 0) keys |= QZKEY_LBUTTON;
  if (GetKeyState(VK_RBUTTON) < 0) keys |= QZKEY_RBUTTON;
  if (GetKeyState(VK_SHIFT) < 0) keys |= QZKEY_SHIFT;
  if (GetKeyState(VK_CONTROL) < 0) keys |= QZKEY_CONTROL;
  if (GetKeyState(VK_MBUTTON) < 0) keys |= QZKEY_MBUTTON;
  if (GetKeyState(VK_MENU) < 0) keys |= QZKEY_ALT;
  return keys;
}

void QzMouse_UpdateCaptureCursor(HWND window, int x, int y) {
  if (!window || GetCapture() != window) return;
  POINT screen{x, y};
  ClientToScreen(window, &screen);
  const LRESULT hit = SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
  SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(hit, WM_MOUSEMOVE));
}

CQzMouseHandler::CQzMouseHandler(DWORD options)
    : options_(options),
      updateCursor_((options & QZMOUSE_KEEPCURSOR) ? FALSE : TRUE),
      contextMenuPending_(options & QZMOUSE_CONTEXTMENU) {
  tip_.skin[0] = -1;
}

CQzMouseHandler::~CQzMouseHandler() { SetDragTick(nullptr, FALSE); }

DWORD CQzMouseHandler::TickNow() { return GetTickCount(); }

POINT CQzMouseHandler::CursorNow() {
  POINT p{0, 0};
  GetCursorPos(&p);
  return p;
}

// ---- the notifications' defaults ----

int CQzMouseHandler::OnButtonDown(HWND, UINT, int, int, DWORD) { return QZGESTURECODE_NONE; }
void CQzMouseHandler::OnButtonUp(HWND, UINT, int, int, DWORD, DWORD) {}
void CQzMouseHandler::OnMouseMove(HWND, int, int, DWORD, DWORD) {}
BOOL CQzMouseHandler::OnDoubleClick(HWND, UINT, int, int, DWORD) { return TRUE; }
int CQzMouseHandler::HitTest(HWND, int, int) { return 0; }
HCURSOR CQzMouseHandler::GetCursor(HWND, int) { return LoadCursorW(nullptr, IDC_ARROW); }
void CQzMouseHandler::OnCancelDrag(HWND) {}
void CQzMouseHandler::OnFocus(HWND, BOOL) {}
void CQzMouseHandler::OnContextMenu(HWND, int, int, BOOL) {}
void CQzMouseHandler::OnMouseLeave(HWND) {}
void CQzMouseHandler::OnMouseHover(HWND) {}
BOOL CQzMouseHandler::GetToolTip(HWND, int, int, QZMOUSETIP*) { return FALSE; }
int CQzMouseHandler::OnNcButtonDown(HWND, UINT, int, int, DWORD) { return QZGESTURECODE_NONE; }
void CQzMouseHandler::OnNcButtonUp(HWND, UINT, int, int, DWORD, DWORD) {}
BOOL CQzMouseHandler::OnNcDoubleClick(HWND, UINT, int, int, DWORD) { return FALSE; }
BOOL CQzMouseHandler::OnNcHitTest(HWND, int, int, LRESULT*, int*) { return FALSE; }
void CQzMouseHandler::OnNcMouseMove(HWND, int, int, DWORD, DWORD) {}
BOOL CQzMouseHandler::OnMouseWheel(HWND, int, int, DWORD, int) { return FALSE; }
BOOL CQzMouseHandler::OnBeginDrag(HWND, int, int, DWORD, DWORD) { return TRUE; }

// ---- gestures ----

POINT CQzMouseHandler::WindowOffset(HWND window) {
  RECT frame{};
  GetWindowRect(window, &frame);
  POINT client{0, 0};
  ClientToScreen(window, &client);
  return POINT{frame.left - client.x, frame.top - client.y};
}

BOOL CQzMouseHandler::BeginDrag(HWND window, int x, int y, DWORD keys) {
  if (OnBeginDrag(window, x, y, keys, state_)) return TRUE;
  SetDragTick(window, FALSE);
  if (GetCapture() == window) ReleaseCapture();
  state_ = 0;
  OnCancelDrag(window);
  return FALSE;
}

void CQzMouseHandler::StartGesture(HWND window, DWORD state, int x, int y, DWORD keys) {
  state_ = state;
  if ((state_ & QZGESTURE_KINDMASK) == QZGESTURE_DRAGGING && !BeginDrag(window, x, y, keys)) return;
  if (options_ & QZMOUSE_CAPTURE) SetCapture(window);
  if (updateCursor_) QzMouse_UpdateCaptureCursor(window, x, y);
}

void CQzMouseHandler::CancelDrag(HWND window) {
  if (state_ == QZGESTURE_WHEELSCROLL) {
    EndWheelScroll(window);
    return;
  }
  SetDragTick(window, FALSE);
  if (GetCapture() == window) ReleaseCapture();
  const DWORD old = state_;
  state_ = 0;
  if (old) OnCancelDrag(window);
}

void CQzMouseHandler::DeliverMove(HWND window, int x, int y, DWORD keys) {
  if (state_ & QZGESTURE_NONCLIENT)
    OnNcMouseMove(window, x, y, keys, state_);
  else
    OnMouseMove(window, x, y, keys, state_);
}

BOOL CQzMouseHandler::OnButtonPress(HWND window, UINT message, WPARAM wParam, int x, int y) {
  HideToolTip(window, TRUE);
  if (tooltip_.Window()) ShowWindow(tooltip_.Window(), SW_HIDE);
  if (state_ == QZGESTURE_WHEELSCROLL) {
    EndWheelScroll(window);
    return TRUE;
  }
  if (state_) return TRUE;
  if ((options_ & QZMOUSE_WHEELSCROLL) && message == WM_MBUTTONDOWN) {
    StartWheelScroll(window, x, y);
    return TRUE;
  }
  pressX_ = x;
  pressY_ = y;
  if (options_ & QZMOUSE_TAKEFOCUS) SetFocus(window);
  const DWORD keys = LOWORD(wParam);
  const int kind = KindOfCode(OnButtonDown(window, message, x, y, keys));
  const DWORD button = ButtonOf(message, wParam);
  if (kind != kNoKind && button) StartGesture(window, button | kind, x, y, keys);
  return TRUE;
}

BOOL CQzMouseHandler::OnButtonRelease(HWND window, UINT message, WPARAM wParam, int x, int y) {
  const DWORD button = ButtonOf(message, wParam);
  if (state_ == QZGESTURE_WHEELSCROLL) {
    if (message == WM_MBUTTONUP) {
      if (InWheelOrigin(x, y))
        SetCursor(LoadCursorW(nullptr, IDC_SIZEALL));
      else
        EndWheelScroll(window);
    }
    return TRUE;
  }
  if (!(state_ & button)) return TRUE;
  SetDragTick(window, FALSE);
  if (GetCapture() == window) ReleaseCapture();
  const DWORD old = state_;
  state_ = 0;
  const DWORD keys = LOWORD(wParam);
  if (old & QZGESTURE_NONCLIENT) {
    const POINT offset = WindowOffset(window);
    OnNcButtonUp(window, NcOfClientRelease(message), x - offset.x, y - offset.y, keys, old);
  } else {
    OnButtonUp(window, message, x, y, keys, old);
  }
  if (message == WM_RBUTTONUP && contextMenuPending_) {
    POINT screen{x, y};
    ClientToScreen(window, &screen);
    SendMessageW(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), MAKELPARAM(screen.x, screen.y));
  }
  contextMenuPending_ = options_ & QZMOUSE_CONTEXTMENU;
  return TRUE;
}

BOOL CQzMouseHandler::OnDoubleClickMessage(HWND window, UINT message, WPARAM wParam, int x, int y) {
  if (state_ == QZGESTURE_WHEELSCROLL) {
    EndWheelScroll(window);
    return TRUE;
  }
  if (options_ & QZMOUSE_DBLCLKASPRESS) return OnButtonPress(window, PressOf(message), wParam, x, y);
  if (state_) return TRUE;
  state_ = ButtonOf(message, wParam) | QZGESTURE_DOUBLECLICK;
  const BOOL handled = OnDoubleClick(window, message, x, y, LOWORD(wParam));
  state_ = 0;
  if (!handled) return OnButtonPress(window, PressOf(message), wParam, x, y);
  return TRUE;
}

void CQzMouseHandler::OnMove(HWND window, WPARAM wParam, int x, int y) {
  if (IsMouseMoveQueued(window)) return;  // a later move is on its way
  const POINT point{x, y};
  if (PtInRect(&tip_.item, point)) {
    if (tipShown_) UpdateToolTip(window, x, y);
  } else {
    HideToolTip(window, FALSE);
  }
  const bool wantLeave = (options_ & (QZMOUSE_LEAVE | QZMOUSE_TOOLTIPS)) != 0;
  const bool wantHover = (options_ & (QZMOUSE_HOVER | QZMOUSE_TOOLTIPS)) != 0;
  if ((wantLeave && !leaveTracked_) || (wantHover && !hoverTracked_)) {
    TRACKMOUSEEVENT track{sizeof(track), 0, window, hoverTime_};
    if (wantLeave) track.dwFlags |= TME_LEAVE;
    if (wantHover) track.dwFlags |= TME_HOVER;
    if (TrackMouseEvent(&track)) {
      if (wantLeave) leaveTracked_ = window;
      if (wantHover) hoverTracked_ = window;
    }
  }
  const DWORD keys = LOWORD(wParam);
  if (state_ == QZGESTURE_WHEELSCROLL) {
    SetCursor(LoadCursorW(nullptr, IDC_SIZEALL));
    StartDragScroll(window, FALSE, x, y, keys);
    return;
  }
  if (state_ & QZGESTURE_NONCLIENT) {
    const POINT offset = WindowOffset(window);
    x -= offset.x;
    y -= offset.y;
  }
  if (updateCursor_) QzMouse_UpdateCaptureCursor(window, x, y);
  if ((state_ & QZGESTURE_KINDMASK) == QZGESTURE_PRESSED) {
    const bool left = x < pressX_ - kDragSlop || x >= pressX_ + kDragSlop || y < pressY_ - kDragSlop ||
                      y >= pressY_ + kDragSlop;
    if (!left) return;
    state_ = (state_ & ~QZGESTURE_KINDMASK) | QZGESTURE_DRAGGING;
    if (!BeginDrag(window, x, y, keys)) return;
  }
  if ((options_ & QZMOUSE_DRAGSCROLL) && (state_ & QZGESTURE_KINDMASK) == QZGESTURE_DRAGGING) {
    StartDragScroll(window, (state_ & QZGESTURE_NONCLIENT) != 0, x, y, keys);
    return;
  }
  DeliverMove(window, x, y, keys);
}

BOOL CQzMouseHandler::OnNcButton(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  POINT p = PointOf(lParam);
  ScreenToClient(window, &p);
  const POINT offset = WindowOffset(window);
  p.x -= offset.x;
  p.y -= offset.y;
  const DWORD button = ButtonOf(message, wParam);
  switch (message) {
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN: {
      if (state_) return TRUE;
      pressX_ = p.x;
      pressY_ = p.y;
      if (options_ & QZMOUSE_TAKEFOCUS) SetFocus(window);
      const DWORD keys = QzMouse_GetKeys();
      const int kind = KindOfCode(OnNcButtonDown(window, message, p.x, p.y, keys));
      if (kind == kNoKind) return FALSE;
      StartGesture(window, button | QZGESTURE_NONCLIENT | kind, p.x, p.y, keys);
      return TRUE;
    }
    case WM_NCLBUTTONUP:
    case WM_NCRBUTTONUP:
    case WM_NCMBUTTONUP: {
      if (state_ & button) {
        if (GetCapture() == window) ReleaseCapture();
        const DWORD old = state_;
        state_ = 0;
        OnNcButtonUp(window, message, p.x, p.y, QzMouse_GetKeys(), old);
        if (contextMenuPending_)
          SendMessageW(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), lParam);
        contextMenuPending_ = options_ & QZMOUSE_CONTEXTMENU;
      }
      return TRUE;
    }
    default: {  // the non-client double-clicks
      if (options_ & QZMOUSE_DBLCLKASPRESS) return FALSE;
      if (state_) return TRUE;
      state_ = button | QZGESTURE_NONCLIENT | QZGESTURE_DOUBLECLICK;
      OnNcDoubleClick(window, message, p.x, p.y, QzMouse_GetKeys());
      state_ = 0;
      return TRUE;
    }
  }
}

BOOL CQzMouseHandler::HandleSetCursor(HWND window, LPARAM lParam, LRESULT* result) {
  if (LOWORD(lParam) != HTCLIENT && !state_) return FALSE;
  HCURSOR cursor = inContextMenu_ ? LoadCursorW(nullptr, IDC_ARROW) : GetCursor(window, hit_);
  if (cursor && ::GetCursor() != cursor) SetCursor(cursor);
  *result = TRUE;
  return TRUE;
}

BOOL CQzMouseHandler::HandleContextMenu(HWND window, int x, int y) {
  int sx = x, sy = y;
  BOOL fromKeyboard = FALSE;
  if (sx == -1 && sy == -1) {
    const POINT cursor = CursorNow();
    sx = cursor.x;
    sy = cursor.y;
    fromKeyboard = TRUE;
  }
  inContextMenu_ = TRUE;
  OnContextMenu(window, sx, sy, fromKeyboard);
  inContextMenu_ = FALSE;
  return TRUE;
}

BOOL CQzMouseHandler::HandleHitTest(HWND window, int x, int y, LRESULT* result) {
  POINT p{x, y};
  ScreenToClient(window, &p);
  RECT client;
  GetClientRect(window, &client);
  if (!PtInRect(&client, p)) {
    if (options_ & QZMOUSE_NONCLIENT) {
      const POINT offset = WindowOffset(window);
      LRESULT hitResult = HTNOWHERE;
      if (OnNcHitTest(window, p.x - offset.x, p.y - offset.y, &hitResult, &hit_)) {
        *result = hitResult;
        return TRUE;
      }
      return FALSE;
    }
    if (!state_ || (options_ & QZMOUSE_KEEPCURSOR)) return FALSE;
  }
  if (state_ && (options_ & QZMOUSE_KEEPCURSOR)) return FALSE;
  hit_ = HitTest(window, p.x, p.y);
  *result = HTCLIENT;
  return TRUE;
}

BOOL CQzMouseHandler::HandleWheel(HWND window, WPARAM wParam, int x, int y, LRESULT* result) {
  HideToolTip(window, FALSE);
  if (tooltip_.Window()) ShowWindow(tooltip_.Window(), SW_HIDE);
  if (state_) return TRUE;
  const BOOL answer = OnMouseWheel(window, x, y, LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
  if (!answer) return FALSE;
  *result = answer;
  return TRUE;
}

BOOL CQzMouseHandler::HandleHover(HWND window, int x, int y) {
  if (UpdateToolTip(window, x, y)) {
    hoverTracked_ = nullptr;
    return TRUE;
  }
  if (options_ & QZMOUSE_HOVER) {
    OnMouseHover(hoverTracked_ ? hoverTracked_ : window);
    hoverTracked_ = nullptr;
    return TRUE;
  }
  hoverTracked_ = nullptr;
  return FALSE;
}

BOOL CQzMouseHandler::HandleLeave(HWND window) {
  if (!(options_ & QZMOUSE_LEAVE)) {
    hoverTracked_ = nullptr;
    return FALSE;
  }
  const POINT cursor = CursorNow();
  HWND under = WindowFromPoint(cursor);
  if (under && under == tooltip_.Window()) {
    TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, under, 0};
    TrackMouseEvent(&track);
  } else {
    if (under != leaveTracked_) {
      HideToolTip(window, FALSE);
      OnMouseLeave(leaveTracked_ ? leaveTracked_ : window);
    }
    // The system's request has ended either way: the next move asks again.
    leaveTracked_ = nullptr;
  }
  hoverTracked_ = nullptr;
  return TRUE;
}

BOOL CQzMouseHandler::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  LRESULT ignored = 0;
  if (!result) result = &ignored;
  *result = 0;
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  switch (message) {
    case WM_CREATE:
      if ((options_ & QZMOUSE_TOOLTIPS) && !CreateToolTip(window)) {
        *result = -1;
        return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      SetDragTick(window, FALSE);
      tooltip_.Destroy();
      return FALSE;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      if (message == WM_KILLFOCUS) CancelDrag(window);
      OnFocus(window, message == WM_SETFOCUS);
      return TRUE;
    case WM_CANCELMODE:
      CancelDrag(window);
      return TRUE;
    case WM_SETCURSOR: return HandleSetCursor(window, lParam, result);
    case WM_CONTEXTMENU: return HandleContextMenu(window, x, y);
    case WM_NCHITTEST: return HandleHitTest(window, x, y, result);
    case WM_NCLBUTTONDOWN: case WM_NCRBUTTONDOWN: case WM_NCMBUTTONDOWN:
    case WM_NCLBUTTONUP: case WM_NCRBUTTONUP: case WM_NCMBUTTONUP:
    case WM_NCLBUTTONDBLCLK: case WM_NCRBUTTONDBLCLK: case WM_NCMBUTTONDBLCLK:
      if (!(options_ & QZMOUSE_NONCLIENT)) return FALSE;
      return OnNcButton(window, message, wParam, lParam);
    case WM_KEYDOWN:
      if (state_ == QZGESTURE_WHEELSCROLL || ((options_ & QZMOUSE_ESCAPECANCELS) && wParam == VK_ESCAPE && state_)) {
        CancelDrag(window);
        return TRUE;
      }
      return FALSE;
    case WM_COMMAND:
      if (!(options_ & QZMOUSE_CANCELCOMMAND)) return FALSE;
      if (state_ == QZGESTURE_WHEELSCROLL || (state_ && LOWORD(wParam) == IDCANCEL)) {
        CancelDrag(window);
        return TRUE;
      }
      return FALSE;
    case WM_TIMER:
      if (wParam != kTipTimer) return FALSE;
      if (tipShown_) UpdateToolTip(window, tipX_, tipY_);
      return TRUE;
    case WM_MOUSEMOVE:
      OnMove(window, wParam, x, y);
      return TRUE;
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
      return OnButtonPress(window, message, wParam, x, y);
    case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP:
      return OnButtonRelease(window, message, wParam, x, y);
    case WM_LBUTTONDBLCLK: case WM_RBUTTONDBLCLK: case WM_MBUTTONDBLCLK:
      return OnDoubleClickMessage(window, message, wParam, x, y);
    case WM_MOUSEWHEEL: return HandleWheel(window, wParam, x, y, result);
    case WM_MOUSEHOVER: return HandleHover(window, x, y);
    case WM_MOUSELEAVE: return HandleLeave(window);
    default:
      return FALSE;
  }
}
