/*
 * Routes a drag between windows of one process by way of pointers stored as window properties.
 * Register puts a target on a window; Begin arms a source with a payload, and Track, called as the
 * mouse moves, finds the target, sends it enter and leave calls and keeps its last effect. Hover,
 * GetFeedback and End then work on the target the last Track settled on. End releases the payload
 * and disarms the source, so Track returns FALSE until the next Begin.
 */
#include "ui/dragdrop.h"

#include "kernel/text/qzprintf.h"

namespace {

constexpr int kPropertyNameSize = 260;

CQzDropTarget* TargetOn(HWND window, int kind) {
  wchar_t name[kPropertyNameSize];
  QzDrag_PropertyName(kind, name, kPropertyNameSize);
  return static_cast<CQzDropTarget*>(GetPropW(window, name));
}

bool InThisProcess(HWND window) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  return process == GetCurrentProcessId();
}

}  // namespace

void QzDrag_PropertyName(int kind, wchar_t* buffer, int size) {
  QzCchPrintF(buffer, size, 0, L"CFRMWRK-QZDROP%d", kind);
}

BOOL CQzDropTarget::Redirect(int, int, CQzDropSource*, CQzDropTarget** target, POINT* offset) {
  if (target) *target = nullptr;
  if (offset) *offset = {0, 0};
  return TRUE;
}
int CQzDropTarget::DragOver(int, int, CQzDropSource*) { return kDropEffectNone; }
int CQzDropTarget::GiveFeedback(int, CQzDropSource*) { return 0; }
int CQzDropTarget::DragHover(int, int, UINT, CQzDropSource*) { return 0; }
HRESULT CQzDropTarget::DragEnter(CQzDropSource*, int, int) { return S_OK; }
void CQzDropTarget::DragLeave(CQzDropSource*) {}
HRESULT CQzDropTarget::Drop(CQzDropSource*, int, int, UINT) { return S_OK; }
void CQzDropTarget::DragCancel(CQzDropSource*) {}
HRESULT CQzDropTarget::AfterDrop(CQzDropSource*, int, int, UINT) {
  SetFocus(hwnd);
  return S_OK;
}

HRESULT CQzDropTarget::Register(HWND window, int kind) {
  wchar_t name[kPropertyNameSize];
  QzDrag_PropertyName(kind, name, kPropertyNameSize);
  if (!window || !SetPropW(window, name, this)) return E_FAIL;
  hwnd = window;
  return S_OK;
}

HRESULT CQzDropTarget::Revoke(HWND window, int kind) {
  wchar_t name[kPropertyNameSize];
  QzDrag_PropertyName(kind, name, kPropertyNameSize);
  // The property is removed only while it still holds this target, so another target registered
  // later on the same window and kind stays.
  if (window && GetPropW(window, name) == this) RemovePropW(window, name);
  return S_OK;
}

CQzDropSource::~CQzDropSource() {
  if (target_) target_->DragLeave(this);
  delete data_;
}

HRESULT CQzDropSource::Begin(CQzDragData* data) {
  // A payload left from a drag that never ended is ours to free.
  if (data_ != data) delete data_;
  data_ = data;
  active_ = TRUE;
  return S_OK;
}

BOOL CQzDropSource::Track(HWND window, int x, int y) {
  if (!active_) return FALSE;
  POINT screen{x, y};
  if (window) ClientToScreen(window, &screen);

  HWND start = nullptr;
  RECT bounds;
  if (window && GetWindowRect(window, &bounds) && PtInRect(&bounds, screen))
    start = window;
  else
    start = WindowFromPoint(screen);

  CQzDropTarget* found = nullptr;
  HWND foundOn = nullptr;
  // The climb ends at the first window without WS_CHILD, because GetParent would return the owner
  // of a pop-up there. On each window the source's own kind is tried before the general one.
  for (HWND at = start; at; at = (GetWindowLongPtrW(at, GWL_STYLE) & WS_CHILD) ? GetParent(at) : nullptr) {
    found = TargetOn(at, kind_);
    if (!found) found = TargetOn(at, kDragKindGeneral);
    if (found) {
      foundOn = at;
      break;
    }
  }
  // The process is checked first: a pointer from another process must not be dereferenced. The
  // nearest match is final, so a disabled target hides those on its ancestors.
  if (found && (!InThisProcess(foundOn) || !found->enabled)) found = nullptr;

  POINT at = screen;
  if (foundOn) ScreenToClient(foundOn, &at);
  offsetX_ = offsetY_ = 0;
  if (found) {
    CQzDropTarget* redirected = nullptr;
    POINT offset{0, 0};
    found->Redirect(at.x, at.y, this, &redirected, &offset);
    if (redirected) {
      found = redirected;
      // The point moves into the redirected target's coordinates: (50, 40) with an offset of (10,
      // 30) becomes (40, 10). The offset is kept for ToTargetClient.
      at.x -= offset.x;
      at.y -= offset.y;
      offsetX_ = offset.x;
      offsetY_ = offset.y;
    }
  }

  // The old target is left before the new one is entered. A target whose DragEnter fails is not
  // stored, so the next Track asks it again.
  if (found != target_) {
    if (target_) {
      target_->DragLeave(this);
      target_->hwnd = nullptr;
    }
    target_ = nullptr;
    if (found && SUCCEEDED(found->DragEnter(this, at.x, at.y))) {
      // This is the window that carried the property, even after a redirect, which is why
      // ToTargetClient must still subtract the offset.
      found->hwnd = foundOn;
      target_ = found;
    }
  }
  lastEffect_ = target_ ? target_->DragOver(at.x, at.y, this) : kDropEffectNone;
  return lastEffect_ != kDropEffectNone;
}

POINT CQzDropSource::ToTargetClient(HWND window, int x, int y) const {
  POINT at{x, y};
  // A null window stands for the screen here, as it does in Track.
  if (target_ && target_->hwnd) MapWindowPoints(window, target_->hwnd, &at, 1);
  at.x -= offsetX_;
  at.y -= offsetY_;
  return at;
}

int CQzDropSource::Hover(HWND window, int x, int y, UINT keyState) {
  if (!target_) return 0;
  const POINT at = ToTargetClient(window, x, y);
  return target_->DragHover(at.x, at.y, keyState, this);
}

int CQzDropSource::GetFeedback() {
  return active_ && target_ ? target_->GiveFeedback(lastEffect_, this) : 0;
}

HRESULT CQzDropSource::End(BOOL cancel, HWND window, POINT point, UINT keyState, HWND* targetWindow) {
  if (targetWindow) *targetWindow = nullptr;
  active_ = FALSE;
  HRESULT result = QZDROP_S_NOTHING_DROPPED;
  if (CQzDropTarget* target = target_) {
    if (cancel) {
      target->DragCancel(this);
      result = S_OK;
    } else {
      const POINT at = ToTargetClient(window, point.x, point.y);
      result = target->Drop(this, at.x, at.y, keyState);
      if (SUCCEEDED(result)) result = target->AfterDrop(this, at.x, at.y, keyState);
      if (targetWindow) *targetWindow = target->hwnd;
    }
    // The target gets DragLeave after a drop as well as after a cancel, and the payload is deleted
    // only afterwards, so it is still there during these calls.
    target->DragLeave(this);
  }
  target_ = nullptr;
  delete data_;
  data_ = nullptr;
  return result;
}

void QzDrag_UpdateCursor(HWND window) {
  if (!window || GetCapture() != window) return;
  const DWORD position = GetMessagePos();
  // Windows sends no WM_SETCURSOR while the mouse is captured, so the hit test and the message are
  // sent by hand.
  const LRESULT hit = SendMessageW(window, WM_NCHITTEST, 0, static_cast<LPARAM>(position));
  SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(LOWORD(hit), WM_MOUSEMOVE));
}
