/*
 * Keeps and draws a puck in a field ringed by speakers, with a position from -1 to 1 on both axes,
 * x to the right and y to the front. Mouse, keys and control messages go through PanInst_Message,
 * which changes the QzPan, invalidates its rectangle and, for user actions, reports to a callback.
 * An owner can run such an instance inside its own window, or use the registered window class,
 * whose procedure forwards messages to the instance and turns its reports into WM_NOTIFY for the
 * parent. PanInst_Init has to come first, as the other instance functions do nothing useful on a
 * block that is not initialised.
 */
#include "kernel/ui/qzpan.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr double kPi = 3.14159265358979323846;
// An axis is 2 long, so the small step crosses it in 100 presses and the large one in 20.
constexpr float kKeyStep = 0.02f;       // an arrow key
constexpr float kKeyStepLarge = 0.1f;   // with Ctrl
constexpr int kMinMarker = 2;
constexpr int kPuckMin = 3;

// The ring of speakers, clockwise from front left, with their angle on the
// film circle (0 the front, positive towards the left).
struct Speaker {
  uint32_t bit;
  // Used on the film circle only; the square layout goes by column and row.
  double angle;
  int column;  // 0 left, 1 middle, 2 right of the square
  int row;     // 0 top, 1 middle, 2 bottom
};
// The front pair stands at 30 degrees, the side pair at 90 and the back pair at 110. When markers
// overlap, the earlier entry wins the hit test.
constexpr Speaker kSpeakers[] = {
    {kPanSpeakerFrontLeft, kPi / 6, 0, 0},        {kPanSpeakerFrontCentre, 0.0, 1, 0},
    {kPanSpeakerFrontRight, -kPi / 6, 2, 0},      {kPanSpeakerSideRight, -kPi / 2, 2, 1},
    {kPanSpeakerBackRight, -1.9198621771937625, 2, 2}, {kPanSpeakerBackCentre, kPi, 1, 2},
    {kPanSpeakerBackLeft, 1.9198621771937625, 0, 2}, {kPanSpeakerSideLeft, kPi / 2, 0, 1},
};

// Right and bottom are outside, as in GDI rectangles.
bool PanInside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Scales with the shorter side: 180 pixels give 5, while 50 give 1, which is raised to 2.
// Pan_AreaOf and the drawing both pass the full rectangle, so the inset fits the markers.
int MarkerRadius(const RECT& rect) {
  const int side = std::min(rect.right - rect.left, rect.bottom - rect.top);
  return std::max(kMinMarker, side / 36);
}

// A thumb size is a diameter: 20 gives radius 10. Without one, the puck is at least a pixel larger
// in radius than a marker; a side of 180 gives max(3, 5+1, 6) = 6.
int PuckRadius(const QzPan* p) {
  if (p->thumb.size > 0) return std::max(kPuckMin, p->thumb.size / 2);
  const int side = std::min(p->rect.right - p->rect.left, p->rect.bottom - p->rect.top);
  return std::max({kPuckMin, MarkerRadius(p->rect) + 1, side / 30});
}

// The thumb's image list for its state: pressed while dragged, else normal;
// any list that is there stands in for a missing one.
HIMAGELIST ThumbImages(const QzPan* p) {
  const QzPanThumb& t = p->thumb;
  HIMAGELIST first = p->dragging ? t.pressed : t.normal;
  // A hot list is used only in place of a missing one; hovering does not select it.
  HIMAGELIST list = first ? first : (t.normal ? t.normal : (t.hot ? t.hot : t.pressed));
  // A list without the thumb's image leaves the disc.
  return list && t.image >= 0 && t.image < ImageList_GetImageCount(list) ? list : nullptr;
}

// Also false after PanInst_Deinit, which clears the flag.
bool Valid(const QzPan* p) { return p && p->initialised; }

// The callback runs before this returns, so callers update the state first. Without a callback the
// answer is 0, meaning not handled.
int Report(QzPan* p, int code, int32_t value = 0) {
  return p->callback ? p->callback(p, p->id, p->data, code, value) : 0;
}

// Only the instance's own rectangle is invalidated, as the window may hold other things. No erase
// is asked for, because PanInst_Draw fills the background.
void Repaint(const QzPan* p) {
  if (p->window) InvalidateRect(p->window, &p->rect, FALSE);
}

// The square limit applies in both modes; film then also pulls the point onto the unit circle.
void Keep(QzPan* p, float* x, float* y) {
  *x = std::clamp(*x, -1.0f, 1.0f);
  *y = std::clamp(*y, -1.0f, 1.0f);
  if (p->film) Pan_ClampToCircle(x, y);
}

// The puck moves to a position the move mode allows.
void MoveTo(QzPan* p, float x, float y) {
  // The locked axis takes the current value in place of the requested one. kPanMsgSetPosition does
  // not come through here, so an owner can set both axes in any move mode.
  if (p->moveMode == kPanMoveX) y = p->y;
  else if (p->moveMode == kPanMoveY) x = p->x;
  Keep(p, &x, &y);
  p->x = x;
  p->y = y;
  Repaint(p);
}

void MoveToPoint(QzPan* p, int px, int py) {
  // The grab is kept exact, so that the puck follows the pointer without the
  // half pixel of its drawn centre.
  const RECT area = Pan_AreaOf(&p->rect);
  // At least 1, so that an area shrunk to nothing does not divide by zero.
  const double w = std::max<int>(area.right - area.left, 1), h = std::max<int>(area.bottom - area.top, 1);
  // Reverses Pan_MapToPoint after taking off the grab offset. With left 10, width 100, no grab and
  // px 85, x is 2*75/100-1 = 0.5. A captured pointer can be far outside, hence the clamp in the
  // next step.
  const double x = 2.0 * (px - p->grabX - area.left) / w - 1.0, y = 1.0 - 2.0 * (py - p->grabY - area.top) / h;
  MoveTo(p, static_cast<float>(std::clamp(x, -1.0, 1.0)), static_cast<float>(std::clamp(y, -1.0, 1.0)));
}

// The speaker of the layout under a point, 0 for none.
uint32_t SpeakerAt(const QzPan* p, int x, int y) {
  const RECT area = Pan_AreaOf(&p->rect);
  // The hit area is a square with two pixels of slack around the marker.
  const int reach = MarkerRadius(p->rect) + 2;
  for (const Speaker& s : kSpeakers) {
    // A speaker outside the layout is not drawn and cannot be switched by a click.
    if (!(p->layout & s.bit)) continue;
    const POINT c = Pan_SpeakerPoint(&area, s.bit, p->film);
    if (std::abs(x - c.x) <= reach && std::abs(y - c.y) <= reach) return s.bit;
  }
  return 0;
}

void EndDrag(QzPan* p) {
  if (!p->dragging) return;
  // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; PanProc answers that
  // with another EndDrag, and the cleared flag makes it return. Otherwise the end would be
  // reported twice.
  p->dragging = FALSE;
  if (p->window && GetCapture() == p->window) ReleaseCapture();
  Repaint(p);
  Report(p, kPanCodeEnd);
}

// A press does one of three things: it switches a speaker without starting a drag, grabs the puck
// where it was hit, or makes the puck jump to the pointer and drags from there. The result is 1
// when the press was used, and 0 when disabled or outside.
LRESULT OnButtonDown(QzPan* p, int x, int y) {
  if (!p->enabled || !PanInside(p->rect, x, y)) return 0;
  // The puck lies over the speakers: a press on it grabs it, even at a speaker.
  const RECT area = Pan_AreaOf(&p->rect);
  double px = 0, py = 0;
  Pan_MapToPoint(&area, p->x, p->y, &px, &py);
  const int puck = PuckRadius(p);
  const bool onPuck = std::abs(x - px) <= puck && std::abs(y - py) <= puck;
  if (const uint32_t speaker = onPuck ? 0u : SpeakerAt(p, x, y)) {
    // Flips that one bit; the report carries the whole new set.
    p->speakers ^= speaker;
    Repaint(p);
    Report(p, kPanCodeSpeakers, static_cast<int32_t>(p->speakers));
    return 1;
  }
  p->grabX = p->grabY = 0;
  if (onPuck) {
    // With the puck's centre at 85.5 and a press at 87 the offset is 1.5. MoveToPoint subtracts
    // it, so a pointer that has not moved gives back the old position.
    p->grabX = x - px;
    p->grabY = y - py;
  }
  p->dragging = TRUE;
  if (p->window) SetCapture(p->window);
  // Begin is reported before any movement, so the callback still sees the position from before the
  // drag.
  Report(p, kPanCodeBegin);
  // A press on the puck leaves it where it is until the pointer moves.
  if (onPuck) return 1;
  MoveToPoint(p, x, y);
  Report(p, kPanCodeTrack);
  return 1;
}

// The keypad's grid: 7 8 9 the front row, 1 2 3 the back row.
bool KeypadPosition(WPARAM key, float* x, float* y) {
  // The codes from VK_NUMPAD1 to VK_NUMPAD9 are consecutive, so the range test and the subtraction
  // below are enough.
  if (key < VK_NUMPAD1 || key > VK_NUMPAD9) return false;
  // Keypad 7 gives n = 6, so x = 6%3-1 = -1 and y = 6/3-1 = 1, the front left corner; keypad 5
  // gives n = 4 and the centre.
  const int n = static_cast<int>(key - VK_NUMPAD1);
  *x = static_cast<float>(n % 3 - 1);
  *y = static_cast<float>(n / 3 - 1);
  return true;
}

// Returns 1 for a key that moved the puck. Other keys, and every key while disabled, go to the
// callback, whose answer decides whether the key counts as handled.
LRESULT OnKey(QzPan* p, WPARAM key, LPARAM data) {
  if (!p->enabled) return Report(p, kPanCodeKey, static_cast<int32_t>(key));
  const float step = (GetKeyState(VK_CONTROL) & 0x8000) ? kKeyStepLarge : kKeyStep;
  float x = p->x, y = p->y;
  switch (key) {
    case VK_LEFT: x -= step; break;
    case VK_RIGHT: x += step; break;
    case VK_UP: y += step; break;
    case VK_DOWN: y -= step; break;
    case VK_HOME: x = y = 0.0f; break;
    default:
      // x and y are written only for a keypad digit, so any other key leaves without a move.
      if (!KeypadPosition(key, &x, &y)) return Report(p, kPanCodeKey, static_cast<int32_t>(key));
      break;
  }
  (void)data;
  MoveTo(p, x, y);
  // A key move is a single Set report, with no Begin or End around it.
  Report(p, kPanCodeSet);
  return 1;
}

void FillRectColour(HDC dc, const RECT& r, COLORREF c) {
  const COLORREF old = SetBkColor(dc, c);
  // Opaque text output with no characters fills the rectangle in the background colour, so no
  // brush has to be made.
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
  SetBkColor(dc, old);
}

void DrawDisc(HDC dc, double cx, double cy, int r, COLORREF fill, COLORREF edge, bool hollow) {
  HPEN pen = CreatePen(PS_SOLID, 1, edge);
  HBRUSH brush = hollow ? static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)) : CreateSolidBrush(fill);
  HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, brush);
  const int x = static_cast<int>(std::lround(cx)), y = static_cast<int>(std::lround(cy));
  // Ellipse leaves out its right and bottom edge, so the extra 1 makes the disc 2r+1 pixels wide
  // and centred on x, y.
  Ellipse(dc, x - r, y - r, x + r + 1, y + r + 1);
  // Pen and brush must be out of the DC before they are deleted. The hollow brush is a stock
  // object and is not deleted.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  if (!hollow) DeleteObject(brush);
}

// ---- the window form ----

struct PanWindow {
  // Owned by the window through GWLP_USERDATA, from WM_NCCREATE to WM_NCDESTROY.
  QzPan pan;
};

PanWindow* WindowOf(HWND window) { return reinterpret_cast<PanWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

// Sends synchronously, so the record can live on the caller's stack; the parent must not keep the
// pointer. Without a parent the answer is 0.
LRESULT NotifyParent(HWND window, QzPanNotify* n, UINT code) {
  HWND parent = GetParent(window);
  if (!parent) return 0;
  n->header.hwndFrom = window;
  n->header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(window));
  n->header.code = code;
  return SendMessageW(parent, WM_NOTIFY, n->header.idFrom, reinterpret_cast<LPARAM>(n));
}

// A snapshot of the state with key, phase and dc left at zero for the caller to fill.
QzPanNotify NotifyRecord(const QzPan* p) {
  QzPanNotify n{};
  n.position = {p->x, p->y, p->word, p->speakers};
  n.area = Pan_AreaOf(&p->rect);
  return n;
}

// data is the window handed to PanInst_Init. For speakers and keys the parent's answer is passed
// back; position reports return 1 whatever the parent says.
int WindowCallback(QzPan* p, int32_t, void* data, int code, int32_t value) {
  HWND window = static_cast<HWND>(data);
  QzPanNotify n = NotifyRecord(p);
  switch (code) {
    case kPanCodeSpeakers:
      n.position.speakers = static_cast<uint32_t>(value);
      return static_cast<int>(NotifyParent(window, &n, kPanNotifySpeakers));
    case kPanCodeKey: {
      n.keyCode = kPanKeyForBindings;
      n.key = static_cast<WPARAM>(value);
      return static_cast<int>(NotifyParent(window, &n, kPanNotifyKey));
    }
    default:
      n.phase = code;
      NotifyParent(window, &n, kPanNotifyPosition);
      // The end of a drag sends two notifications, the position first, with the End phase.
      if (code == kPanCodeEnd) NotifyParent(window, &n, kPanNotifyDragFinished);
      return 1;
  }
}

void WindowDraw(QzPan*, HDC dc, const RECT* area, void* data) {
  HWND window = static_cast<HWND>(data);
  QzPanNotify n = NotifyRecord(&WindowOf(window)->pan);
  // The parent paints into the DC that PanInst_Draw has already saved and clipped.
  n.dc = dc;
  n.area = *area;
  NotifyParent(window, &n, kPanNotifyCustomDraw);
}

LRESULT CALLBACK PanProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until WM_NCCREATE has stored the object and again after WM_NCDESTROY; such messages get
  // default handling below.
  PanWindow* w = WindowOf(window);
  switch (message) {
    case WM_NCCREATE: {
      auto* created = new (std::nothrow) PanWindow{};
      // FALSE here makes the creation of the window fail.
      if (!created) return FALSE;
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
      // For a child window hMenu carries the control id.
      const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      const RECT r = {0, 0, cs->cx, cs->cy};
      PanInst_Init(&created->pan, cs->style & kPanStyleFilm, &r, window, static_cast<int32_t>(
                       reinterpret_cast<INT_PTR>(cs->hMenu)), &WindowCallback, window);
      PanInst_SetDrawProc(&created->pan, &WindowDraw, window);
      // w was read before the object existed and is still null, so this message goes on to
      // DefWindowProcW, as it must.
      break;
    }
    case WM_NCDESTROY:
      delete w;
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      return DefWindowProcW(window, message, wParam, lParam);
    default:
      break;
  }
  if (!w) return DefWindowProcW(window, message, wParam, lParam);
  QzPan* p = &w->pan;
  switch (message) {
    case WM_SIZE: {
      const RECT r = {0, 0, LOWORD(lParam), HIWORD(lParam)};
      PanInst_Move(p, &r);
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    }
    // Keeps a dialog from using the arrow keys to move the focus.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      p->hasFocus = message == WM_SETFOCUS;
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_LBUTTONDOWN:
      SetFocus(window);
      PanInst_Message(p, message, wParam, lParam);
      return 0;
    case WM_LBUTTONDBLCLK:
      PanInst_Message(p, message, wParam, lParam);
      return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
      PanInst_Message(p, message, wParam, lParam);
      return 0;
    case WM_CAPTURECHANGED:
      // Another window took the capture, so no button-up will come and the drag has to end here.
      if (reinterpret_cast<HWND>(lParam) != window) EndDrag(p);
      return 0;
    case WM_CANCELMODE:
      EndDrag(p);
      return 0;
    case WM_KEYDOWN:
      // 0 means that neither the instance nor the parent used the key, so it gets default
      // handling.
      if (PanInst_Message(p, message, wParam, lParam)) return 0;
      break;
    // PanInst_Message has no case for key releases, so they go straight to the parent.
    case WM_KEYUP: {
      QzPanNotify n = NotifyRecord(p);
      n.keyCode = kPanKeyForBindings;
      n.key = wParam;
      n.keyData = lParam;
      if (NotifyParent(window, &n, kPanNotifyKey)) return 0;
      break;
    }
    // PanInst_Draw covers the whole rectangle; erasing first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      PanInst_Draw(p, dc);
      EndPaint(window, &ps);
      return 0;
    }
    default:
      // kPanMsgEnable is tested apart, so it gets through even if its value lies below WM_USER.
      if (message >= WM_USER || message == kPanMsgEnable) return PanInst_Message(p, message, wParam, lParam);
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

// Can be called repeatedly: a class that is already there, or one that appears between the check
// and the registration, counts as success.
HRESULT Pan_Register() {
  WNDCLASSEXW existing{sizeof(existing)};
  if (GetClassInfoExW(GetModuleHandleW(nullptr), kPanClassName, &existing)) return S_OK;
  WNDCLASSEXW wc{sizeof(wc)};
  wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
  wc.lpfnWndProc = PanProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kPanClassName;
  if (RegisterClassExW(&wc)) return S_OK;
  return GetLastError() == ERROR_CLASS_ALREADY_EXISTS ? S_OK : HRESULT_FROM_WIN32(GetLastError());
}

size_t PanInst_GetSize() { return sizeof(QzPan); }

// Overwrites the whole block, so it may be raw memory, but a running instance loses its state. The
// rectangle is copied. window and callback may be null: repaints and reports are then skipped.
HRESULT PanInst_Init(QzPan* p, uint32_t style, const RECT* rect, HWND window, int32_t id, QzPanCallback callback,
                     void* data) {
  if (!p || !rect) return E_POINTER;
  *p = QzPan{};
  p->rect = *rect;
  p->window = window;
  p->id = id;
  p->callback = callback;
  p->data = data;
  p->speakers = kPanSpeakerFrontLeft | kPanSpeakerFrontCentre | kPanSpeakerFrontRight | kPanSpeakerBackLeft |
                kPanSpeakerBackRight;
  // layout says which speakers exist and speakers which of them are on; they begin equal, with
  // five.
  p->layout = p->speakers;
  p->film = (style & kPanStyleFilm) ? TRUE : FALSE;
  p->enabled = TRUE;
  p->background = GetSysColor(COLOR_BTNFACE);
  p->initialised = TRUE;
  return S_OK;
}

// Afterwards the block is empty and the other calls ignore it until the next PanInst_Init.
void PanInst_Deinit(QzPan* p) {
  if (!p) return;
  if (p->dragging && p->window && GetCapture() == p->window) ReleaseCapture();
  *p = QzPan{};
}

void PanInst_SetId(QzPan* p, int32_t id) {
  if (Valid(p)) p->id = id;
}

void PanInst_SetOwnerHwnd(QzPan* p, HWND window) {
  if (Valid(p)) p->window = window;
}

// Does not repaint, so the caller invalidates, as WM_SIZE does. The position is relative and
// scales with the rectangle.
void PanInst_Move(QzPan* p, const RECT* rect) {
  if (Valid(p) && rect) p->rect = *rect;
}

void PanInst_SetDrawProc(QzPan* p, QzPanDrawProc draw, void* data) {
  if (!Valid(p)) return;
  p->draw = draw;
  p->drawData = data;
}

LRESULT PanInst_Message(QzPan* p, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!Valid(p)) return 0;
  // Signed extraction matters, because a captured pointer left of or above the window has negative
  // coordinates. Messages other than mouse ones do not use the two values.
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  switch (message) {
    case kPanMsgEnable:
    case kPanMsgSetEnabled:
      // The two messages carry the flag in different parameters: wParam for kPanMsgEnable, lParam
      // for the other. Disabling during a drag ends it and reports that.
      p->enabled = (message == kPanMsgEnable ? wParam : static_cast<WPARAM>(lParam)) ? TRUE : FALSE;
      if (!p->enabled) EndDrag(p);
      Repaint(p);
      return 0;
    case kPanMsgSetLayout: p->layout = static_cast<uint32_t>(lParam) & kPanSpeakerAll; Repaint(p); return 0;
    case kPanMsgGetPosition: {
      auto* out = reinterpret_cast<QzPanPosition*>(lParam);
      if (out) *out = QzPanPosition{p->x, p->y, p->word, p->speakers};
      return out ? 1 : 0;
    }
    case kPanMsgSetPosition: {
      const auto* in = reinterpret_cast<const QzPanPosition*>(lParam);
      if (!in) return 0;
      // clamp lets NaN through, since comparisons with it are false, so it would end up in the
      // stored position. The whole message is refused.
      if (std::isnan(in->x) || std::isnan(in->y)) return 0;
      float px = static_cast<float>(std::clamp(in->x, -1.0, 1.0)), py = static_cast<float>(std::clamp(in->y, -1.0, 1.0));
      Keep(p, &px, &py);
      p->x = px;
      p->y = py;
      // A word of -1 leaves the stored one alone. Nothing is reported, so an owner can set the
      // position from its callback without calling itself again.
      if (in->word != -1) p->word = in->word;
      p->speakers = in->speakers & kPanSpeakerAll;
      Repaint(p);
      return 1;
    }
    case kPanMsgSetThumb: {
      const auto* in = reinterpret_cast<const QzPanThumb*>(lParam);
      if (!in) return 0;
      p->thumb = *in;
      // Size 0 makes PuckRadius use its own measure.
      p->thumb.size = std::clamp(p->thumb.size, 0, 256);
      Repaint(p);
      return 1;
    }
    case kPanMsgSetFilm:
      p->film = lParam ? TRUE : FALSE;
      // A corner at (1, 1) moves to about (0.707, 0.707). Turning film off again does not bring it
      // back.
      if (p->film) Keep(p, &p->x, &p->y);
      Repaint(p);
      return 0;
    case kPanMsgSetAutomation: p->automation = lParam ? TRUE : FALSE; Repaint(p); return 0;
    case kPanMsgSetSkinned: p->skinned = lParam ? TRUE : FALSE; return 0;
    case kPanMsgSetBackground: p->background = static_cast<COLORREF>(lParam); Repaint(p); return 0;
    case kPanMsgSetMoveMode:
      // An unknown mode becomes free movement.
      p->moveMode = static_cast<int32_t>(wParam) >= kPanMoveFree && static_cast<int32_t>(wParam) <= kPanMoveY
                        ? static_cast<int32_t>(wParam) : kPanMoveFree;
      return 0;
    case kPanMsgGetMoveMode: return p->moveMode;
    case kPanMsgGetArea: {
      auto* out = reinterpret_cast<RECT*>(lParam);
      if (out) *out = Pan_AreaOf(&p->rect);
      return out ? 1 : 0;
    }
    case kPanMsgTakeFocus:
      if (p->window) SetFocus(p->window);
      return 1;
    case WM_LBUTTONDOWN: return OnButtonDown(p, x, y);
    case WM_MOUSEMOVE:
      // 0 tells an owner that the message was not used here.
      if (!p->dragging) return 0;
      MoveToPoint(p, x, y);
      Report(p, kPanCodeTrack);
      return 1;
    case WM_LBUTTONUP:
      if (!p->dragging) return 0;
      EndDrag(p);
      return 1;
    case WM_CANCELMODE:
      EndDrag(p);
      return 0;
    case WM_KEYDOWN: return OnKey(p, wParam, lParam);
    default:
      return 0;
  }
}

// Paints from back to front: background and edge, outline and cross, the owner's drawing, the
// speakers, the puck and last the focus frame. An empty rectangle draws nothing.
void PanInst_Draw(QzPan* p, HDC dc) {
  if (!Valid(p) || !dc || p->rect.left >= p->rect.right || p->rect.top >= p->rect.bottom) return;
  FillRectColour(dc, p->rect, p->background);
  RECT frame = p->rect;
  DrawEdge(dc, &frame, EDGE_SUNKEN, BF_RECT);
  const RECT area = Pan_AreaOf(&p->rect);
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  // The listening area's outline and its centre cross.
  HPEN grid = CreatePen(PS_DOT, 1, shadow);
  HGDIOBJ oldPen = SelectObject(dc, grid);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  // The shapes leave out their right and bottom edge; the added 1 puts the line on area.right,
  // where Pan_MapToPoint places x = 1.
  if (p->film) Ellipse(dc, area.left, area.top, area.right + 1, area.bottom + 1);
  else Rectangle(dc, area.left, area.top, area.right + 1, area.bottom + 1);
  const int cx = (area.left + area.right) / 2, cy = (area.top + area.bottom) / 2;
  MoveToEx(dc, cx, area.top, nullptr);
  LineTo(dc, cx, area.bottom);
  MoveToEx(dc, area.left, cy, nullptr);
  LineTo(dc, area.right, cy);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(grid);
  if (p->draw) {
    // Undoes the clip and whatever the owner's procedure selects or changes in the DC.
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, p->rect.left + 1, p->rect.top + 1, p->rect.right - 1, p->rect.bottom - 1);
    p->draw(p, dc, &area, p->drawData);
    RestoreDC(dc, saved);
  }
  // The speakers of the layout: filled while the source may reach them.
  const int marker = MarkerRadius(p->rect);
  const COLORREF text = GetSysColor(p->enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  const COLORREF speakerFill = GetSysColor(p->enabled ? COLOR_BTNSHADOW : COLOR_BTNFACE);
  for (const Speaker& s : kSpeakers) {
    if (!(p->layout & s.bit)) continue;
    const POINT c = Pan_SpeakerPoint(&area, s.bit, p->film);
    // A switched-off speaker is a ring; one the source reaches a ring around a disc.
    DrawDisc(dc, c.x, c.y, marker, speakerFill, text, true);
    // Two pixels less leave a gap inside the ring: marker 5 gives a disc of 3, and marker 2 is
    // held at 1.
    if (p->speakers & s.bit) DrawDisc(dc, c.x, c.y, std::max(1, marker - 2), speakerFill, speakerFill, false);
  }
  double px = 0, py = 0;
  Pan_MapToPoint(&area, p->x, p->y, &px, &py);
  if (HIMAGELIST images = ThumbImages(p)) {
    // The owner's thumb image, centred on the position.
    int w = 0, h = 0;
    ImageList_GetIconSize(images, &w, &h);
    // A centre of 0 stands for the middle of the image.
    const int cx = p->thumb.centreX > 0 ? p->thumb.centreX : w / 2, cy = p->thumb.centreY > 0 ? p->thumb.centreY : h / 2;
    ImageList_Draw(images, p->thumb.image, dc, static_cast<int>(std::lround(px)) - cx,
                   static_cast<int>(std::lround(py)) - cy, p->enabled ? ILD_TRANSPARENT : ILD_TRANSPARENT | ILD_BLEND50);
  } else {
    const COLORREF puck = p->enabled ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(COLOR_GRAYTEXT);
    // Under automation the puck is hollow, and it fills while the user drags it.
    DrawDisc(dc, px, py, PuckRadius(p), puck, text, p->automation && !p->dragging);
  }
  if (p->hasFocus) {
    RECT focus = p->rect;
    InflateRect(&focus, -2, -2);
    // The focus frame is drawn by inverting, so a second one would erase the first; the background
    // fill above gives a fresh start.
    DrawFocusRect(dc, &focus);
  }
}

// The field inside the control, inset so that markers on its edge fit. A 180 by 180 rectangle has
// radius 5 and inset 7, so it runs from 7 to 173. One that is too small collapses to zero size,
// never to a negative one. Drawing, hit tests and notifications all use this, which keeps them in
// step.
RECT Pan_AreaOf(const RECT* rect) {
  RECT area = rect ? *rect : RECT{};
  const int inset = MarkerRadius(area) + 2;
  InflateRect(&area, -inset, -inset);
  if (area.right < area.left) area.right = area.left;
  if (area.bottom < area.top) area.bottom = area.top;
  return area;
}

// y is flipped, as the front is up while pixels count down. From 7 to 173, x = 0.5 gives
// 7+166*1.5/2 = 131.5; the fraction is kept for the grab offset. Either output may be null.
void Pan_MapToPoint(const RECT* area, float x, float y, double* px, double* py) {
  if (px) *px = area->left + (area->right - area->left) * (x + 1.0) / 2.0;
  if (py) *py = area->top + (area->bottom - area->top) * (1.0 - y) / 2.0;
}

// The way back from whole pixels, limited to the range; pixel 131 in that same field gives about
// 0.494.
void Pan_MapFromPoint(const RECT* area, int px, int py, float* x, float* y) {
  const int w = std::max<int>(area->right - area->left, 1), h = std::max<int>(area->bottom - area->top, 1);
  if (x) *x = std::clamp(static_cast<float>(2.0 * (px - area->left) / w - 1.0), -1.0f, 1.0f);
  if (y) *y = std::clamp(static_cast<float>(1.0 - 2.0 * (py - area->top) / h), -1.0f, 1.0f);
}

POINT Pan_SpeakerPoint(const RECT* area, uint32_t speaker, BOOL film) {
  for (const Speaker& s : kSpeakers) {
    if (s.bit != speaker) continue;
    if (film) {
      const double cx = area->left + (area->right - area->left) / 2.0;
      const double cy = area->top + (area->bottom - area->top) / 2.0;
      // The shorter half keeps the circle inside a field that is not square.
      const double r = std::min((area->right - area->left) / 2.0, (area->bottom - area->top) / 2.0);
      // Angles grow towards the left, hence the minus on x. In a field from 0 to 100 front left
      // gives 50-25 = 25 and 50-43.3, cut to 6.
      return POINT{static_cast<LONG>(cx - r * std::sin(s.angle)), static_cast<LONG>(cy - r * std::cos(s.angle))};
    }
    const LONG xs[3] = {area->left, (area->left + area->right) / 2, area->right};
    const LONG ys[3] = {area->top, (area->top + area->bottom) / 2, area->bottom};
    return POINT{xs[s.column], ys[s.row]};
  }
  // No single speaker matches, so the centre is given.
  return POINT{(area->left + area->right) / 2, (area->top + area->bottom) / 2};
}

// Divides both by the length, which keeps the direction. Points inside the circle, the origin
// among them, stay as they are, so there is no division by zero.
void Pan_ClampToCircle(float* x, float* y) {
  const double r = std::sqrt(double(*x) * *x + double(*y) * *y);
  if (r > 1.0) {
    *x = static_cast<float>(*x / r);
    *y = static_cast<float>(*y / r);
  }
}
