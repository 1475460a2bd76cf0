#include "kernel/ui/qzpan.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <new>

struct QzPan {
  uint32_t style;
  RECT rect;
  HWND window;
  int32_t id;
  QzPanCallback callback;
  void* data;
  double x, y;
  uint32_t speakers;
  BOOL enabled;
  BOOL film;
  BOOL automationLook;
  BOOL dragging;
  BOOL focused;
  COLORREF colour;
  BOOL hasColour;
  QzPanThumb thumb;
  BOOL initialised;
};

namespace {

constexpr int kInset = 3;
constexpr int kThumbRadius = 3;
constexpr int kSpeakerHalf = 2;
constexpr double kPi = 3.14159265358979323846;

// Speakers of the layout, their mask bits and their angles from the front
// (degrees, clockwise); the low-frequency speaker has no direction.
struct Speaker {
  uint32_t bit;
  double degrees;
};
constexpr Speaker kSpeakers[] = {
    {0x1, -30.0}, {0x2, 30.0}, {0x4, 0.0}, {0x10, -110.0}, {0x20, 110.0}, {0x200, -90.0}, {0x400, 90.0},
};

bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

RECT Square(const RECT& r) {
  RECT s = r;
  InflateRect(&s, -kInset, -kInset);
  if (s.right <= s.left) s.right = s.left + 1;
  if (s.bottom <= s.top) s.bottom = s.top + 1;
  return s;
}

void Report(QzPan* p, int code) {
  if (p->callback) p->callback(p, p->id, p->data, code);
}

void Repaint(const QzPan* p) {
  if (p->window) InvalidateRect(p->window, &p->rect, FALSE);
}

// Film panning keeps the position inside the circle.
void Keep(QzPan* p, double x, double y) {
  x = std::clamp(x, -1.0, 1.0);
  y = std::clamp(y, -1.0, 1.0);
  if (p->film) {
    const double d = std::sqrt(x * x + y * y);
    if (d > 1.0) {
      x /= d;
      y /= d;
    }
  }
  p->x = x;
  p->y = y;
}

void FillEllipse(HDC dc, int cx, int cy, int radius, COLORREF fill, COLORREF edge) {
  HBRUSH brush = CreateSolidBrush(fill);
  HPEN pen = CreatePen(PS_SOLID, 1, edge);
  HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
  Ellipse(dc, cx - radius, cy - radius, cx + radius + 1, cy + radius + 1);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
}

}  // namespace

int PanInst_GetSize() { return static_cast<int>(sizeof(QzPan)); }

HRESULT PanInst_Init(QzPan* p, uint32_t style, const RECT* rect, HWND window, int32_t id, QzPanCallback callback,
                     void* data) {
  if (!p || !rect) return E_POINTER;
  *p = QzPan{};
  p->style = style;
  p->rect = *rect;
  p->window = window;
  p->id = id;
  p->callback = callback;
  p->data = data;
  p->speakers = kPanSpeakersDefault;
  p->enabled = TRUE;
  p->film = (style & kPanStyleFilm) ? TRUE : FALSE;
  p->initialised = TRUE;
  return S_OK;
}

void PanInst_Deinit(QzPan* p) {
  if (!p) return;
  if (p->dragging && p->window && GetCapture() == p->window) ReleaseCapture();
  *p = QzPan{};
}

void PanInst_SetId(QzPan* p, int32_t id) {
  if (p) p->id = id;
}

void PanInst_Move(QzPan* p, const RECT* rect) {
  if (p && rect) p->rect = *rect;
}

POINT PanInst_PointOfPosition(const RECT* rect, double x, double y) {
  const RECT s = Square(*rect);
  const double w = s.right - s.left - 1, h = s.bottom - s.top - 1;
  return POINT{s.left + static_cast<LONG>(std::lround((std::clamp(x, -1.0, 1.0) + 1.0) / 2.0 * w)),
               s.top + static_cast<LONG>(std::lround((1.0 - std::clamp(y, -1.0, 1.0)) / 2.0 * h))};
}

void PanInst_PositionOfPoint(const RECT* rect, int px, int py, double* x, double* y) {
  const RECT s = Square(*rect);
  const double w = std::max<LONG>(s.right - s.left - 1, 1), h = std::max<LONG>(s.bottom - s.top - 1, 1);
  if (x) *x = std::clamp((px - s.left) / w * 2.0 - 1.0, -1.0, 1.0);
  if (y) *y = std::clamp(1.0 - (py - s.top) / h * 2.0, -1.0, 1.0);
}

void PanInst_Draw(QzPan* p, HDC dc) {
  if (!p || !dc || !p->initialised || p->rect.right <= p->rect.left || p->rect.bottom <= p->rect.top) return;
  const COLORREF face = p->hasColour ? p->colour : GetSysColor(COLOR_BTNFACE);
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  RECT r = p->rect;
  HBRUSH background = CreateSolidBrush(face);
  FillRect(dc, &r, background);
  DeleteObject(background);
  DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
  const RECT s = Square(p->rect);
  // The listening circle.
  HPEN pen = CreatePen(PS_SOLID, 1, shadow);
  HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Ellipse(dc, s.left, s.top, s.right, s.bottom);
  const int cx = (s.left + s.right) / 2, cy = (s.top + s.bottom) / 2;
  MoveToEx(dc, cx, s.top, nullptr);
  LineTo(dc, cx, s.bottom);
  MoveToEx(dc, s.left, cy, nullptr);
  LineTo(dc, s.right, cy);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  // The layout's speakers on the circle; the low-frequency one below it.
  const COLORREF speaker = GetSysColor(COLOR_BTNTEXT);
  for (const Speaker& sp : kSpeakers) {
    if (!(p->speakers & sp.bit)) continue;
    const double a = sp.degrees * kPi / 180.0;
    const POINT at = PanInst_PointOfPosition(&p->rect, std::sin(a), std::cos(a));
    RECT box = {at.x - kSpeakerHalf, at.y - kSpeakerHalf, at.x + kSpeakerHalf + 1, at.y + kSpeakerHalf + 1};
    HBRUSH b = CreateSolidBrush(speaker);
    FillRect(dc, &box, b);
    DeleteObject(b);
  }
  if (p->speakers & kPanSpeakerLfe) {
    RECT box = {cx - kSpeakerHalf, s.bottom - kSpeakerHalf - 1, cx + kSpeakerHalf + 1, s.bottom};
    FrameRect(dc, &box, GetSysColorBrush(COLOR_BTNTEXT));
  }
  // The thumb: its colour says whether it edits the automation.
  const POINT at = PanInst_PointOfPosition(&p->rect, p->x, p->y);
  const COLORREF fill = !p->enabled ? GetSysColor(COLOR_GRAYTEXT)
                        : p->automationLook ? RGB(220, 60, 40)
                                            : RGB(40, 110, 220);
  FillEllipse(dc, at.x, at.y, kThumbRadius + (p->dragging ? 1 : 0), fill, speaker);
  if (p->focused) {
    RECT focus = p->rect;
    InflateRect(&focus, -1, -1);
    DrawFocusRect(dc, &focus);
  }
}

LRESULT PanInst_Message(QzPan* p, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!p || !p->initialised) return 0;
  const int mx = GET_X_LPARAM(lParam), my = GET_Y_LPARAM(lParam);
  switch (message) {
    case kPanMsgEnable:
      p->enabled = wParam != 0;
      Repaint(p);
      return 0;
    case kPanMsgSetSpeakers:
      p->speakers = static_cast<uint32_t>(lParam);
      Repaint(p);
      return 0;
    case kPanMsgGetPosition:
      if (auto* out = reinterpret_cast<QzPanPosition*>(lParam)) *out = QzPanPosition{p->x, p->y, -1, p->speakers};
      return 0;
    case kPanMsgSetPosition:
      if (auto* in = reinterpret_cast<const QzPanPosition*>(lParam)) {
        Keep(p, in->x, in->y);
        if (in->speakers) p->speakers = in->speakers;
        Repaint(p);
      }
      return 0;
    case kPanMsgSetThumb:
      if (auto* in = reinterpret_cast<const QzPanThumb*>(lParam)) p->thumb = *in;
      return 0;
    case kPanMsgSetFilm:
      p->film = lParam != 0;
      if (p->film) Keep(p, p->x, p->y);
      return 0;
    case kPanMsgSetAutomationLook:
      p->automationLook = lParam != 0;
      Repaint(p);
      return 0;
    case kPanMsgSetEnabled:
      p->enabled = lParam != 0;
      Repaint(p);
      return 0;
    case kPanMsgSetColour:
      p->colour = static_cast<COLORREF>(lParam);
      p->hasColour = TRUE;
      return 0;
    case kPanMsgRowFocused:
      p->focused = TRUE;
      Repaint(p);
      return 0;
    case WM_LBUTTONDOWN: {
      if (!p->enabled || !Inside(p->rect, mx, my)) return 0;
      double x = 0.0, y = 0.0;
      PanInst_PositionOfPoint(&p->rect, mx, my, &x, &y);
      p->dragging = TRUE;
      if (p->window) SetCapture(p->window);
      Report(p, kPanCodeBegin);
      Keep(p, x, y);
      Report(p, kPanCodeMoved);
      Repaint(p);
      return 1;
    }
    case WM_MOUSEMOVE: {
      if (!p->dragging) return 0;
      double x = 0.0, y = 0.0;
      PanInst_PositionOfPoint(&p->rect, mx, my, &x, &y);
      Keep(p, x, y);
      Report(p, kPanCodeMoved);
      Repaint(p);
      return 1;
    }
    case WM_LBUTTONUP:
      if (!p->dragging) return 0;
      p->dragging = FALSE;
      if (p->window && GetCapture() == p->window) ReleaseCapture();
      Report(p, kPanCodeEnd);
      Repaint(p);
      return 1;
    case WM_KEYDOWN: {
      if (!p->enabled || wParam < VK_NUMPAD1 || wParam > VK_NUMPAD9) return 0;
      const int k = static_cast<int>(wParam - VK_NUMPAD1);  // 0 for 1 ... 8 for 9
      Report(p, kPanCodeBegin);
      Keep(p, static_cast<double>(k % 3 - 1), static_cast<double>(k / 3 - 1));
      Report(p, kPanCodeMoved);
      Report(p, kPanCodeEnd);
      Repaint(p);
      return 1;
    }
    default:
      return 0;
  }
}
