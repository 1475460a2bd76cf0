// The resizer's one measuring pass: the template's distances and sizes, and
// the user-interface font's height, replace the sentinels of the table.
#include <algorithm>

#include "kernel/ui/qzuifont.h"
#include "ui/dialog.h"
#include "ui/resizer.h"

namespace {

constexpr int kUiFont = 100;

int32_t FontHeight() {
  HFONT font = QzGetUIFont(kUiFont);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return metrics.tmHeight;
}

bool IsFontSentinel(int32_t v) {
  return v == QZRESIZE_FONT_HEIGHT || v == QZRESIZE_HALF_FONT || v == QZRESIZE_TWICE_FONT;
}

int32_t FromFont(int32_t v, int32_t height) {
  return v == QZRESIZE_HALF_FONT ? height / 2 : v == QZRESIZE_TWICE_FONT ? height * 2 : height;
}

// A control's rectangle in its dialog's client coordinates; empty when absent.
RECT ControlRect(HWND dialog, int32_t id) {
  RECT r{};
  HWND control = GetDlgItem(dialog, id);
  if (!control) return r;
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The measured value of one edge from R (the control) and the container size.
int32_t Measured(const QZRESIZEEDGE& e, bool horizontal, bool leading, const RECT& r, const SIZE& box, HWND reference) {
  const int32_t extent = horizontal ? r.right - r.left : r.bottom - r.top;
  if (e.anchor == QZRESIZE_FROM_OPPOSITE || e.reference == QZRESIZE_REF_CENTRE) return extent;
  if (e.reference == QZRESIZE_REF_DIALOG) {
    if (horizontal) return leading ? r.left : box.cx - r.right;
    return leading ? r.top : box.cy - r.bottom;
  }
  const RECT o = ControlRect(reference, e.reference);
  const bool facing = e.anchor == QZRESIZE_FACING;
  if (horizontal) {
    if (leading) return r.left - (facing ? o.right : o.left);
    return facing ? o.left - r.right : o.right - r.right;
  }
  if (leading) return r.top - (facing ? o.bottom : o.top);
  return facing ? o.top - r.bottom : o.bottom - r.bottom;
}

void ResolveEdge(QZRESIZEEDGE& e, bool horizontal, bool leading, const RECT& r, const SIZE& box, HWND reference,
                 int32_t fontHeight) {
  // Sizes live in the reference field, distances in the value field.
  int32_t& slot = e.anchor == QZRESIZE_FROM_OPPOSITE ? e.reference : e.offset;
  if (slot == QZRESIZE_FROM_TEMPLATE) {
    slot = Measured(e, horizontal, leading, r, box, reference);
  } else if (IsFontSentinel(slot)) {
    const int32_t fromFont = FromFont(slot, fontHeight);
    slot = e.anchor == QZRESIZE_FROM_OPPOSITE ? std::max(fromFont, e.offset) : fromFont;
  }
}

}  // namespace

HRESULT CQzResizer::Measure(HWND window, UINT templateId) {
  if (!window) return E_INVALIDARG;
  CQzDialog copy;
  HRESULT hr = template_ ? copy.CreateIndirect(template_, GetParent(window), 0) : copy.Create(templateId, GetParent(window), 0);
  if (FAILED(hr)) return hr;
  HWND reference = (options_ & QZRESIZE_O_MEASURE_COPY) ? copy.Window() : window;
  RECT outer;
  GetWindowRect(copy.Window(), &outer);
  RECT frame{0, 0, 0, 0};
  // A child window has no menu: what GetMenu answers for it is its control id.
  const DWORD style = static_cast<DWORD>(GetWindowLongW(reference, GWL_STYLE));
  const bool hasMenu = !(style & WS_CHILD) && GetMenu(reference) != nullptr;
  AdjustWindowRectEx(&frame, style, hasMenu, static_cast<DWORD>(GetWindowLongW(reference, GWL_EXSTYLE)));
  const SIZE box{(outer.right - outer.left) - (frame.right - frame.left),
                 (outer.bottom - outer.top) - (frame.bottom - frame.top)};
  const int32_t fontHeight = FontHeight();
  for (QZRESIZEENTRY& row : rows_) {
    row.window = GetDlgItem(window, row.controlId);
    const RECT r = ControlRect(reference, row.controlId);
    if (row.minWidth == QZRESIZE_FROM_TEMPLATE) row.minWidth = r.right - r.left;
    else if (IsFontSentinel(row.minWidth)) row.minWidth = FromFont(row.minWidth, fontHeight);
    if (row.minHeight == QZRESIZE_FROM_TEMPLATE) row.minHeight = r.bottom - r.top;
    else if (IsFontSentinel(row.minHeight)) row.minHeight = FromFont(row.minHeight, fontHeight);
    ResolveEdge(row.left, true, true, r, box, reference, fontHeight);
    ResolveEdge(row.top, false, true, r, box, reference, fontHeight);
    ResolveEdge(row.right, true, false, r, box, reference, fontHeight);
    ResolveEdge(row.bottom, false, false, r, box, reference, fontHeight);
  }
  copy.Destroy();
  return hr;
}
