/*
 * Sizes, paints and prints the non-client area of a view whose border is flat, leaving sizing and
 * painting to DefWindowProcW otherwise. Sizing reserves the ring that painting and printing fill
 * through DrawFrame, so kFlatBorder and the pen width must agree. Flatness and colour are worked
 * out afresh on each call.
 */
#include "motion/modelview/modelviewborder.h"

#include <uxtheme.h>
#include <vssym32.h>

#include "motion/common/motioncolours.h"
#include "ui/skinlook.h"

namespace {

// The visual style's part whose border colour frames the view: the edit
// field's background with its border, state normal.
constexpr wchar_t kBorderThemeClass[] = L"Edit";
constexpr int kBorderThemePart = 5;
constexpr int kBorderThemeState = 0;
constexpr int kFlatBorder = 1;  // pixels on every side

void DrawFrame(HWND view, HDC dc) {
  RECT window{};
  GetWindowRect(view, &window);
  const int width = window.right - window.left, height = window.bottom - window.top;
  HPEN pen = CreatePen(PS_SOLID, 1, ModelViewBorder_Colour(view));
  HGDIOBJ old = SelectObject(dc, pen);
  // Coordinates count from the window's corner, not the client area's; a 200 by 100 window has its
  // far corner at (199, 99).
  const POINT line[5] = {{0, 0}, {width - 1, 0}, {width - 1, height - 1}, {0, height - 1}, {0, 0}};
  Polyline(dc, line, 5);
  SelectObject(dc, old);
  DeleteObject(pen);
}

}  // namespace

bool ModelViewBorder_IsFlat(HWND view) {
  return (GetWindowLongPtrW(view, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) && IsThemeActive() && IsAppThemed();
}

COLORREF ModelViewBorder_Colour(HWND view) {
  if (Skin_IsOn(QZSKIN_ON)) return MotionColours_ModelView().frame;
  COLORREF colour = GetSysColor(COLOR_WINDOWFRAME);
  if (HTHEME theme = OpenThemeData(view, kBorderThemeClass)) {
    COLORREF themed = 0;
    // A failed lookup keeps the system colour chosen above.
    if (SUCCEEDED(GetThemeColor(theme, kBorderThemePart, kBorderThemeState, TMT_BORDERCOLOR, &themed)))
      colour = themed;
    CloseThemeData(theme);
  }
  return colour;
}

LRESULT ModelViewBorder_CalcSize(HWND view, WPARAM wParam, LPARAM lParam) {
  if (!ModelViewBorder_IsFlat(view)) return DefWindowProcW(view, WM_NCCALCSIZE, wParam, lParam);
  // A nonzero wParam means lParam points to NCCALCSIZE_PARAMS, else to a bare RECT; either way the
  // window rectangle is turned into the client rectangle in place.
  RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
  InflateRect(r, -kFlatBorder, -kFlatBorder);
  return 0;
}

LRESULT ModelViewBorder_Paint(HWND view, WPARAM wParam, LPARAM lParam) {
  if (!ModelViewBorder_IsFlat(view)) return DefWindowProcW(view, WM_NCPAINT, wParam, lParam);
  if (HDC dc = GetWindowDC(view)) {
    DrawFrame(view, dc);
    ReleaseDC(view, dc);
  }
  return 0;
}

bool ModelViewBorder_Print(HWND view, HDC dc, LPARAM flags) {
  if (!(flags & PRF_NONCLIENT) || !ModelViewBorder_IsFlat(view)) return false;
  // A hidden view counts as handled with nothing drawn; false would ask for the system's printing.
  if ((flags & PRF_CHECKVISIBLE) && !IsWindowVisible(view)) return true;
  DrawFrame(view, dc);
  if (flags & PRF_CLIENT) {
    const int saved = SaveDC(dc);
    // Puts client pixel (0, 0) at (1, 1), inside the frame, until RestoreDC brings the caller's
    // origin back.
    SetViewportOrgEx(dc, kFlatBorder, kFlatBorder, nullptr);
    SendMessageW(view, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), flags & ~PRF_NONCLIENT);
    RestoreDC(dc, saved);
  }
  return true;
}
