/*
 * Repaints the non-client borders of controls and sets the colours of combo boxes and buttons. An
 * NcPaint function first runs the default painting, then opens a window DC through NcDC and draws
 * over the result, so the order matters: the default painting would wipe out anything drawn before
 * it. Window_GetFrameMetrics supplies the rectangle in that DC's coordinates, and the client
 * offset tells how thick the border is. The two CtlColor functions work on the DC they are given
 * and hand back a brush through an optional pointer.
 */
#include "timeline/view/paint/restyledframes.h"

#include <algorithm>

#include "timeline/view/paint/drawhelpers.h"
#include "ui/skinlook.h"

namespace {

constexpr int kColourFace = QZSKINCOLOR_FACE;
constexpr int kColourShadow = QZSKINCOLOR_SHADOW;
constexpr int kColourHighlight = QZSKINCOLOR_HIGHLIGHT;
constexpr int kColourWindow = QZSKINCOLOR_WINDOW;
constexpr DWORD kStaticTypeMask = 0x1F;
constexpr UINT kButtonEdgeFlags = 0x3000080F;
// An update region of 1 stands for the whole window.
bool IsRealRegion(HRGN update) { return reinterpret_cast<INT_PTR>(update) > 1; }

// The window DC for painting over the non-client area; released by its owner.
class NcDC {
 public:
  // Clips to the update region when there is a real one; with none, or when the clipped DC can't
  // be had, it falls back to a DC for the whole window. get() is null only if that fails too.
  NcDC(HWND window, HRGN update) : window_(window) {
    if (IsRealRegion(update)) {
      // GetDCEx owns the region it is given: hand it a copy.
      HRGN copy = CreateRectRgn(0, 0, 0, 0);
      if (copy && CombineRgn(copy, update, nullptr, RGN_COPY) != ERROR)
        dc_ = GetDCEx(window, copy, DCX_WINDOW | DCX_CACHE | DCX_INTERSECTRGN);
      else if (copy)
        DeleteObject(copy);
    }
    if (!dc_) dc_ = GetWindowDC(window);
  }
  ~NcDC() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  HDC get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_ = nullptr;
};

// The thickness is measured on the left side only and taken to hold for the other sides.
int Border(HWND window) {
  RECT rect;
  POINT offset;
  Window_GetFrameMetrics(window, &rect, &offset);
  return offset.x;
}

void DefaultNcPaint(HWND window, HRGN update) {
  DefWindowProcW(window, WM_NCPAINT, reinterpret_cast<WPARAM>(update), 0);
}

}  // namespace

// Both corners are in screen coordinates, so their difference is the offset: a window at (100, 50)
// whose client area starts at (102, 52) gives (2, 2). Either result pointer may be null.
void Window_GetFrameMetrics(HWND window, RECT* rect, POINT* offset) {
  RECT windowRect = {0, 0, 0, 0};
  GetWindowRect(window, &windowRect);
  POINT client = {0, 0};
  ClientToScreen(window, &client);
  if (rect) *rect = {0, 0, windowRect.right - windowRect.left, windowRect.bottom - windowRect.top};
  if (offset) *offset = {client.x - windowRect.left, client.y - windowRect.top};
}

void DrawOutline(HDC dc, const RECT* rect, int colourIndex, int width, DWORD /*flags*/) {
  if (width <= 0) return;
  FillEvenFrame(dc, rect, width, Skin_GetColor(colourIndex));
}

// DrawEdge gets just the low 16 bits, which drops kEdgeSkinFlag but keeps BF_ADJUST, so a caller
// that passes it gets its rectangle shrunk.
BOOL DrawSkinEdge(HDC dc, RECT* rect, UINT edge, UINT flags) { return DrawEdge(dc, rect, edge, flags & 0xFFFF); }

void NcPaint_StaticFrame(HWND window, HRGN update) {
  DefaultNcPaint(window, update);
  NcDC dc(window, update);
  if (!dc.get()) return;
  RECT rect;
  Window_GetFrameMetrics(window, &rect, nullptr);
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
  // SS_SUNKEN is a bit outside the type mask and wins over an etched type.
  if (style & SS_SUNKEN) {
    DrawSkinEdge(dc.get(), &rect, BDR_SUNKENOUTER, BF_RECT | kEdgeSkinFlag);
    return;
  }
  // The static types are numbers, not bits, so they are compared whole after masking.
  switch (style & kStaticTypeMask) {
    case SS_ETCHEDFRAME:
      DrawSkinEdge(dc.get(), &rect, EDGE_ETCHED, BF_RECT | kEdgeSkinFlag);
      break;
    case SS_ETCHEDHORZ:
      DrawSkinEdge(dc.get(), &rect, EDGE_ETCHED, BF_TOP | BF_BOTTOM | kEdgeSkinFlag);
      break;
    case SS_ETCHEDVERT:
      DrawSkinEdge(dc.get(), &rect, EDGE_ETCHED, BF_LEFT | BF_RIGHT | kEdgeSkinFlag);
      break;
    default:
      break;
  }
}

void NcPaint_ClientEdge(HWND window, HRGN update) {
  DefaultNcPaint(window, update);
  const int border = Border(window);
  if (border <= 0) return;
  NcDC dc(window, update);
  if (!dc.get()) return;
  RECT rect;
  Window_GetFrameMetrics(window, &rect, nullptr);
  const LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
  if (border == 2 && (exStyle & WS_EX_CLIENTEDGE)) {
    DrawSkinEdge(dc.get(), &rect, EDGE_SUNKEN, BF_RECT | kEdgeSkinFlag);
    return;
  }
  // Other borders get a 1-pixel outline and the rest in the window colour: a border of 3 is 1
  // pixel of face colour around 2 of window colour.
  int colour = kColourFace;
  if (border == 1) colour = Skin_IsOn(QZSKIN_ON) ? kColourShadow : kColourHighlight;
  DrawOutline(dc.get(), &rect, colour, 1, kOutlineSkinFlags);
  if (border > 1) {
    InflateRect(&rect, -1, -1);
    DrawOutline(dc.get(), &rect, kColourWindow, border - 1, kOutlineSkinFlags);
  }
}

void NcPaint_ClientEdgeFrame(HWND window, HRGN update) { NcPaint_ClientEdge(window, update); }

void NcPaint_EdgeAndOutline(HWND window, HRGN update, UINT edge, UINT edgeFlags) {
  DefaultNcPaint(window, update);
  NcDC dc(window, update);
  const int border = Border(window);
  if (!dc.get() || border <= 0) return;
  RECT rect;
  Window_GetFrameMetrics(window, &rect, nullptr);
  RECT inner = rect;
  // BF_ADJUST moves the rectangle in by what the edge took, so a border of 4 with a 2-pixel edge
  // leaves 2 pixels for the outline.
  DrawSkinEdge(dc.get(), &inner, edge, edgeFlags | BF_ADJUST);
  const int used = inner.left - rect.left;
  if (used < border)
    DrawOutline(dc.get(), &inner, kColourFace, border - used,
                (edgeFlags & kEdgeSkinFlag) ? kOutlineSkinFlags : kOutlineFlags);
}

void NcPaint_ListFrame(HWND window, HRGN update) {
  DefaultNcPaint(window, update);
  NcDC dc(window, update);
  if (!dc.get()) return;
  const int border = Border(window);
  RECT rect;
  Window_GetFrameMetrics(window, &rect, nullptr);
  if (border > 2) {
    RECT inner = rect;
    // The sunken edge drawn last takes the outer 2 pixels, so the face colour starts inside them.
    InflateRect(&inner, -2, -2);
    DrawOutline(dc.get(), &inner, kColourFace, border - 2, kOutlineSkinFlags);
  }
  DrawSkinEdge(dc.get(), &rect, EDGE_SUNKEN, BF_RECT | kEdgeSkinFlag);
}

LRESULT CtlColor_ComboBox(HWND combo, HDC dc, HBRUSH* brush) {
  SetTextColor(dc, Skin_GetColor(QZSKINCOLOR_WINDOWTEXT));
  SetBkColor(dc, Skin_GetColor(kColourWindow));
  if (brush) *brush = Skin_GetBrush(COLOR_BTNSHADOW);
  // Text colour, background colour and brush are set whether the skin is on or not. From here on
  // the result is 1, even when the combo box can't be queried and no frame is drawn.
  if (!Skin_IsOn(QZSKIN_ON)) return 0;
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  if (!GetComboBoxInfo(combo, &info)) return 1;
  HDC comboDC = GetDC(combo);
  if (!comboDC) return 1;
  // The face frame lies 2 pixels outside the item, and the shadow frame's left side 1 pixel
  // further out, so the two don't cover each other there.
  RECT item = info.rcItem;
  InflateRect(&item, 2, 2);
  FillFrameWithColor(comboDC, &item, 1, 1, Skin_GetColor(kColourFace));
  RECT around = {info.rcItem.left - 3, info.rcButton.top, info.rcButton.right, info.rcButton.bottom};
  FillFrameWithColor(comboDC, &around, 1, 1, Skin_GetColor(kColourShadow));
  if (!(info.stateButton & STATE_SYSTEM_INVISIBLE)) {
    RECT button = info.rcButton;
    FillFrameWithColor(comboDC, &button, 2, 2, Skin_GetColor(kColourShadow));
    InflateRect(&button, -2, -2);
    DrawFrameControl(comboDC, &button, DFC_SCROLL,
                     DFCS_SCROLLCOMBOBOX | ((info.stateButton & STATE_SYSTEM_PRESSED) ? DFCS_PUSHED : 0));
  }
  ReleaseDC(combo, comboDC);
  return 1;
}

LRESULT CtlColor_Button(HWND button, HDC dc, HBRUSH* brush) {
  SetTextColor(dc, Skin_GetColor(QZSKINCOLOR_FACETEXT));
  SetBkColor(dc, Skin_GetColor(kColourFace));
  if (brush) *brush = Skin_GetBrush(COLOR_BTNFACE);
  // The colours apply to a hidden button too; the edge is drawn only on a visible one.
  if (IsWindowVisible(button)) {
    RECT client;
    GetClientRect(button, &client);
    DrawSkinEdge(dc, &client, EDGE_SUNKEN, kButtonEdgeFlags);
  }
  return 0;
}
