/*
 * Frames a control by inverting pixels on its parent window; DropFrame_Show calls DropFrame_Invert
 * only when the state changes, so that a second inversion undoes the first.
 */
#include "effectsui/controls/dropframe.h"

namespace {

constexpr int kDropFrameWidth = 3;

}  // namespace

void DropFrame_Invert(HWND window, HWND control) {
  if (!window || !control) return;
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
  HDC dc = GetDC(window);
  if (!dc) return;
  const int t = kDropFrameWidth, w = r.right - r.left, h = r.bottom - r.top;
  PatBlt(dc, r.left - t, r.top - t, w + 2 * t, t, DSTINVERT);
  PatBlt(dc, r.left - t, r.bottom, w + 2 * t, t, DSTINVERT);
  // The side bars stop at r.top and r.bottom, because a corner inverted twice would vanish.
  PatBlt(dc, r.left - t, r.top, t, h, DSTINVERT);
  PatBlt(dc, r.right, r.top, t, h, DSTINVERT);
  ReleaseDC(window, dc);
}

void DropFrame_Show(HWND window, HWND control, bool* shown, bool on) {
  if (!shown || *shown == on) return;
  DropFrame_Invert(window, control);
  *shown = on;
}
