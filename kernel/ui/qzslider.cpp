/*
 * Runs a slider from the record its owner keeps, using one mapping between positions and pixels
 * for drawing, hit tests and drags. Mouse messages never change the position themselves: they
 * report a code and a position, and the owner stores the outcome through QzSlider_DefScrollProc or
 * kSliderMsgSetPosition. A drag starts with a press on the thumb, which captures the mouse, and
 * lasts until the button is released. The record has to go through an init function first, because
 * messages are ignored until then.
 */
#include "kernel/ui/qzslider.h"

#include "kernel/ui/qzthumbimage.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kGrooveHalf = 2;

bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

RECT SliderThumbRect(const QzSlider* s) {
  const int x = QzSlider_XOfValue(&s->rect, s->minimum, s->maximum, s->position);
  return RECT{x - kSliderThumbWidth / 2, s->rect.top, x + kSliderThumbWidth / 2, s->rect.bottom};
}

void Report(QzSlider* s, int code, int32_t position) {
  if (s->callback) s->callback(s, s->id, s->data, code, position);
}

// The background is not erased, so the owner's painting has to cover the place the thumb has left.
void Repaint(const QzSlider* s) {
  if (s->window) InvalidateRect(s->window, &s->rect, FALSE);
}

// The whole record is reset first, so one that is initialised again loses its position, images and
// drag; the range starts as 0..100.
HRESULT Init(QzSlider* s, uint32_t style, const RECT* rect, HWND window, int32_t id, QzSliderCallback callback,
             void* data) {
  if (!s || !rect) return E_POINTER;
  *s = QzSlider{};
  s->style = style;
  s->rect = *rect;
  s->window = window;
  s->id = id;
  s->callback = callback;
  s->data = data;
  s->maximum = 100;
  s->enabled = TRUE;
  s->face = GetSysColor(COLOR_BTNFACE);
  s->initialised = TRUE;
  return S_OK;
}

}  // namespace

HRESULT FaderInst_Init(QzSlider* s, uint32_t style, const RECT* rect, HWND window, int32_t id,
                       QzSliderCallback callback, void* data) {
  return Init(s, style | kSliderStyleFader, rect, window, id, callback, data);
}

HRESULT TrackbarInst_Init(QzSlider* s, uint32_t style, const RECT* rect, HWND window, int32_t id,
                          QzSliderCallback callback, void* data) {
  return Init(s, style | kSliderStyleTrackbar, rect, window, id, callback, data);
}

void FaderInst_Deinit(QzSlider* s) {
  if (!s) return;
  // Capture is given up only while this window still holds it, so that another window's capture is
  // not broken.
  if (s->dragging && s->window && GetCapture() == s->window) ReleaseCapture();
  *s = QzSlider{};
}

void QzSlider_SetId(QzSlider* s, int32_t id) {
  if (s) s->id = id;
}

// Only the record changes; neither the old nor the new place is invalidated here.
void QzSlider_Move(QzSlider* s, const RECT* rect) {
  if (s && rect) s->rect = *rect;
}

// The handles are only stored: FaderInst_Deinit forgets them without destroying the lists, so they
// must outlive their use in drawing.
void QzSlider_SetThumbImageList(QzSlider* s, HANDLE thumbs, HANDLE secondImages) {
  if (!s) return;
  s->thumbs = thumbs;
  s->secondImages = secondImages;
}

// For a rectangle from 0 to 109 the centre runs from 4 to 104, so with a range of 0..100 an x of
// 54 gives 50. Points beyond either end give that end's value, and so does a rectangle too narrow
// for any travel, with the minimum.
int32_t QzSlider_ValueAtX(const RECT* r, int32_t minimum, int32_t maximum, int x) {
  const int left = r->left + kSliderThumbWidth / 2;
  const int right = r->right - kSliderThumbWidth / 2 - 1;
  if (right <= left || x <= left) return minimum;
  if (x >= right) return maximum;
  const double f = static_cast<double>(x - left) / (right - left);
  return minimum + static_cast<int32_t>(std::lround(f * (maximum - minimum)));
}

int QzSlider_XOfValue(const RECT* r, int32_t minimum, int32_t maximum, int32_t value) {
  const int left = r->left + kSliderThumbWidth / 2;
  const int right = r->right - kSliderThumbWidth / 2 - 1;
  // An empty range or a rectangle without travel rests the thumb at the left end, which also keeps
  // the division below from dividing by zero.
  if (maximum <= minimum || right <= left) return left;
  value = std::clamp(value, minimum, maximum);
  return left + static_cast<int>(std::lround(static_cast<double>(value - minimum) * (right - left) /
                                             (maximum - minimum)));
}

// Stores the new position as well as returning it. The begin and end codes fall to the default
// case and leave the position as it is.
int32_t QzSlider_DefScrollProc(QzSlider* s, int code, int32_t position, int32_t lineStep, int32_t pageStep) {
  if (!s) return position;
  int32_t p = s->position;
  switch (code) {
    case SB_LINELEFT: p -= lineStep; break;
    case SB_LINERIGHT: p += lineStep; break;
    case SB_PAGELEFT: p -= pageStep; break;
    case SB_PAGERIGHT: p += pageStep; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: p = position; break;
    case SB_LEFT: p = s->minimum; break;
    case SB_RIGHT: p = s->maximum; break;
    default: return s->position;
  }
  // std::clamp needs an upper bound no lower than the lower one; if the minimum is above the
  // maximum, the position becomes the minimum.
  s->position = std::clamp(p, s->minimum, std::max(s->minimum, s->maximum));
  return s->position;
}

void QzSlider_Draw(QzSlider* s, HDC dc) {
  if (!s || !dc || s->rect.left >= s->rect.right || s->rect.top >= s->rect.bottom) return;
  const int mid = (s->rect.top + s->rect.bottom) / 2;
  RECT groove = {s->rect.left, mid - kGrooveHalf, s->rect.right, mid + kGrooveHalf};
  DrawEdge(dc, &groove, EDGE_SUNKEN, BF_RECT);
  if (s->centred) {
    // The mark stands at value 0 rather than halfway: with a range of -50..100 it is a third of
    // the way along.
    const int x = QzSlider_XOfValue(&s->rect, s->minimum, s->maximum, 0);
    RECT mark = {x, s->rect.top, x + 1, mid - kGrooveHalf};
    FillRect(dc, &mark, GetSysColorBrush(COLOR_BTNSHADOW));
  }
  RECT thumb = SliderThumbRect(s);
  // The skin's thumb when the owner gave one, else a plain raised thumb.
  if (QzThumbImage_Draw(dc, thumb, s->thumbs, s->dragging ? kThumbCellPressed : kThumbCellNormal)) return;
  HBRUSH face = CreateSolidBrush(s->face);
  FillRect(dc, &thumb, face);
  DeleteObject(face);
  DrawEdge(dc, &thumb, s->dragging ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
}

LRESULT QzSlider_Message(QzSlider* s, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!s || !s->initialised) return 0;
  // Read as signed values, because a captured drag can go left of or above the window; only the
  // mouse cases use them.
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  switch (message) {
    case kSliderMsgEnable: s->enabled = wParam != 0; Repaint(s); return 0;
    case kSliderMsgSetMinimum: s->minimum = static_cast<int32_t>(lParam); break;
    case kSliderMsgSetMaximum: s->maximum = static_cast<int32_t>(lParam); break;
    case kSliderMsgSetPosition:
      s->position = std::clamp(static_cast<int32_t>(lParam), s->minimum, std::max(s->minimum, s->maximum));
      if (wParam) Repaint(s);
      return 0;
    case kSliderMsgSetDefault: s->defaultPosition = static_cast<int32_t>(lParam); return 0;
    case kSliderMsgGetPosition: return s->position;
    case kSliderMsgSetCentred: s->centred = lParam != 0; return 0;
    case kSliderMsgSetFace: s->face = static_cast<COLORREF>(wParam); return 0;
    case WM_LBUTTONDOWN: {
      if (!s->enabled || !Inside(s->rect, x, y)) return 0;
      const RECT thumb = SliderThumbRect(s);
      if (Inside(thumb, x, y)) {
        s->dragging = TRUE;
        // Keeping the distance from the centre stops the thumb jumping on the first move: pressed
        // 2 pixels right of its centre, it stays 2 pixels behind the pointer.
        s->grabOffset = x - (thumb.left + thumb.right) / 2;
        s->grabX = x;
        s->grabPosition = s->position;
        if (s->window) SetCapture(s->window);
        Report(s, kSliderCodeBegin, s->position);
      } else {
        Report(s, x < thumb.left ? kSliderCodePageDown : kSliderCodePageUp, s->position);
      }
      Repaint(s);
      return 1;
    }
    case WM_LBUTTONDBLCLK:
      if (!s->enabled || !Inside(s->rect, x, y)) return 0;
      Report(s, kSliderCodeSet, s->defaultPosition);
      return 1;
    case WM_MOUSEMOVE:
      if (!s->dragging) return 0;
      // With more positions than pixels the mapping loses detail: over 100 pixels of travel and a
      // range of 0..1000, 503 is drawn where 500 is read back. The press point therefore reports
      // the remembered position.
      Report(s, kSliderCodeTrack,
             x == s->grabX ? s->grabPosition : QzSlider_ValueAtX(&s->rect, s->minimum, s->maximum, x - s->grabOffset));
      return 1;
    case WM_LBUTTONUP:
      if (!s->dragging) return 0;
      // Cleared before the capture goes and the end is reported, so whatever those calls set off
      // finds the drag over.
      s->dragging = FALSE;
      if (s->window && GetCapture() == s->window) ReleaseCapture();
      Repaint(s);
      Report(s, kSliderCodeEnd, s->position);
      return 1;
    default:
      return 0;
  }
  // Only the two range messages get here: the position is pulled into the new range, without a
  // repaint.
  s->position = std::clamp(s->position, s->minimum, std::max(s->minimum, s->maximum));
  return 0;
}
