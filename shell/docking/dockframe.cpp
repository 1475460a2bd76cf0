#include "shell/docking/dockframe.h"

#include <algorithm>

#include <commctrl.h>

#include "shell/docking/dockwindow.h"
#include "shell/app/commandimages.h"
#include "skins/builtinglyphs.h"
#include "skins/skinbitmaps.h"
#include "ui/skinlook.h"

namespace {

constexpr int kMinSmallCaption = 9;
constexpr int kButtonInset = 1;
constexpr int kButtonSize = 13;
constexpr int kGlyphInset = 3;  // the glyph is drawn this far inside its frame
constexpr int kGripperLines = 3;
constexpr int kGripperLineGap = 3;
constexpr int kCaptionUnderline = 2;
constexpr int kDockButtonStripResource = 412;  // the skin's "DockWinButtons"

RECT WindowBox(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  OffsetRect(&r, -r.left, -r.top);
  return r;
}

// A button frame: the skin's own when it draws buttons, else sunken while
// pressed, raised while hot, flat otherwise.
void DrawButtonFrame(HDC dc, RECT box, bool pressed, bool hot) { Skin_DrawButtonFrame(dc, box, pressed, hot); }

enum class Glyph { Close, Maximize, Restore };

// The button's glyph in lines of the face text colour, 3 pixels inside its frame.
void DrawGlyph(HDC dc, RECT box, Glyph glyph) {
  InflateRect(&box, -kGlyphInset, -kGlyphInset);
  HPEN pen = CreatePen(PS_SOLID, 1, Skin_GetColor(QZSKINCOLOR_FACETEXT));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  switch (glyph) {
    case Glyph::Close:
      MoveToEx(dc, box.left, box.top, nullptr);
      LineTo(dc, box.right, box.bottom);
      MoveToEx(dc, box.right - 1, box.top, nullptr);
      LineTo(dc, box.left - 1, box.bottom);
      break;
    case Glyph::Maximize:
      Rectangle(dc, box.left, box.top, box.right, box.bottom);
      MoveToEx(dc, box.left, box.top + 1, nullptr);
      LineTo(dc, box.right, box.top + 1);
      break;
    case Glyph::Restore: {
      const int step = (box.right - box.left) / 3;
      Rectangle(dc, box.left + step, box.top, box.right, box.bottom - step);
      Rectangle(dc, box.left, box.top + step, box.right - step, box.bottom);
      break;
    }
  }
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

// The skin's dock-window button strip (close, maximise, restore, gripper), or
// null while the skin has none loaded.
HIMAGELIST DockButtonStrip() {
  const SkinImageLists* lists = SkinGlyphs_ByResource(kDockButtonStripResource);
  HIMAGELIST strip = lists ? lists->lists[0] : nullptr;
  return strip && ImageList_GetImageCount(strip) > kDockGlyphGripper ? strip : nullptr;
}

SIZE CellSize(HIMAGELIST strip) {
  int width = 0, height = 0;
  ImageList_GetIconSize(strip, &width, &height);
  return SIZE{width, height};
}

// A cell centred in its box.
void DrawCell(HDC dc, HIMAGELIST strip, int cell, const RECT& box) {
  const SIZE size = CellSize(strip);
  ImageList_Draw(strip, cell, dc, box.left + (box.right - box.left - size.cx) / 2,
                 box.top + (box.bottom - box.top - size.cy) / 2, ILD_TRANSPARENT);
}

// Three gripper cells stacked from top down the strip.
void DrawGripperCells(HDC dc, HIMAGELIST strip, int top, int bottom) {
  const SIZE size = CellSize(strip);
  int y = top;
  for (int i = 0; i < kGripperLines && y + size.cy <= bottom; ++i, y += size.cy) {
    ImageList_Draw(strip, kDockGlyphGripper, dc, (kDockGripperWidth - size.cx) / 2, y, ILD_TRANSPARENT);
  }
}

}  // namespace

RECT DockFrame_CloseButtonBox() { return RECT{kButtonInset, kButtonInset, kButtonInset + kButtonSize, kButtonInset + kButtonSize}; }
RECT DockFrame_MaximizeButtonBox() {
  return RECT{kButtonInset, kDockCloseButtonBottom + kButtonInset, kButtonInset + kButtonSize,
              kDockCloseButtonBottom + kButtonInset + kButtonSize};
}

namespace {

bool HotButtonsWanted() { return g_skinBitmaps.frameHotButtons != 0; }

void DrawGripperLines(HDC dc, int top, int bottom) {
  int y = top;
  for (int i = 0; i < kGripperLines && y + 2 <= bottom; ++i, y += kGripperLineGap) {
    RECT line{3, y, kDockGripperWidth - 3, y + 2};
    DrawEdge(dc, &line, BDR_RAISEDINNER, BF_RECT);
  }
}

}  // namespace

int DockWindow_SmallCaptionHeight() { return std::max(kMinSmallCaption, GetSystemMetrics(SM_CYCAPTION) * 7 / 12); }

void DockWindow_GripperInset(const DockWindow* w, RECT* r) {
  if (!(w->flags & DOCKF_TOOLBAR_STYLE)) {
    r->left += kDockGripperWidth;
    r->right -= kDockRightBorder;
  }
  if (w->flags & DOCKF_THIN_BORDER) InflateRect(r, 0, -1);
}

void DockFrame_SmallCaptionCalcSize(RECT* r) {
  // WS_BORDER gives one pixel on every side; the caption strip sits below the top one.
  InflateRect(r, -1, -1);
  r->top += DockWindow_SmallCaptionHeight();
}

RECT DockFrame_SmallCaptionRect(const DockWindow* w) {
  const RECT box = WindowBox(w->window);
  return RECT{box.left + kDockSmallCaptionTopBorder, box.top + kDockSmallCaptionTopBorder,
              box.right - kDockSmallCaptionTopBorder, box.top + kDockSmallCaptionTopBorder + DockWindow_SmallCaptionHeight()};
}

LRESULT DockFrame_SmallCaptionHitTest(const DockWindow* w, POINT screen) {
  RECT frame{};
  GetWindowRect(w->window, &frame);
  if (!PtInRect(&frame, screen)) return HTNOWHERE;
  // A covered window drags by any point.
  if (w->cover && IsWindow(w->cover)) return HTCAPTION;
  const int x = screen.x - frame.left, y = screen.y - frame.top;
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  const bool left = x < kDockSmallCaptionBorder, right = x >= width - kDockSmallCaptionBorder;
  const bool top = y < kDockSmallCaptionTopBorder, bottom = y >= height - kDockSmallCaptionBorder;
  // Rows top, middle, bottom by columns left, middle, right.
  static const LRESULT kSizing[3][3] = {{HTTOPLEFT, HTTOP, HTTOPRIGHT},
                                        {HTLEFT, HTNOWHERE, HTRIGHT},
                                        {HTBOTTOMLEFT, HTBOTTOM, HTBOTTOMRIGHT}};
  const int row = top ? 0 : bottom ? 2 : 1, column = left ? 0 : right ? 2 : 1;
  if (kSizing[row][column] != HTNOWHERE) return kSizing[row][column];
  const RECT caption = DockFrame_SmallCaptionRect(w);
  const POINT local{x, y};
  if (PtInRect(&caption, local)) return HTCAPTION;
  return HTCLIENT;
}

LRESULT DockFrame_AttachedHitTest(const DockWindow* w, POINT screen) {
  RECT frame{};
  GetWindowRect(w->window, &frame);
  if (!PtInRect(&frame, screen)) return HTNOWHERE;
  RECT client{};
  GetClientRect(w->window, &client);
  MapWindowPoints(w->window, nullptr, reinterpret_cast<POINT*>(&client), 2);
  return PtInRect(&client, screen) ? HTCLIENT : HTBORDER;
}

void DockFrame_PaintDocked(DockWindow* w) {
  HDC dc = GetWindowDC(w->window);
  if (!dc) return;
  DockFrame_DrawDocked(dc, w, WindowBox(w->window));
  ReleaseDC(w->window, dc);
}

void DockFrame_DrawDocked(HDC dc, const DockWindow* w, const RECT& box) {
  HBRUSH face = Skin_GetBackgroundBrush(&g_skinBitmaps);
  if (!(w->flags & DOCKF_TOOLBAR_STYLE)) {
    RECT strip{0, 0, kDockGripperWidth, box.bottom};
    FillRect(dc, &strip, face);
    RECT right{box.right - kDockRightBorder, 0, box.right, box.bottom};
    FillRect(dc, &right, face);
    const bool hot = HotButtonsWanted();
    const bool maximized = (w->flags & DOCKF_MAXIMIZED) != 0;
    RECT close = DockFrame_CloseButtonBox(), maximize = DockFrame_MaximizeButtonBox();
    // The skin's button images when it has them, else drawn glyphs.
    if (HIMAGELIST strip = DockButtonStrip()) {
      DrawCell(dc, strip, kDockGlyphClose, close);
      DrawCell(dc, strip, maximized ? kDockGlyphRestore : kDockGlyphMaximize, maximize);
    } else {
      DrawGlyph(dc, close, Glyph::Close);
      DrawGlyph(dc, maximize, maximized ? Glyph::Restore : Glyph::Maximize);
    }
    DrawButtonFrame(dc, close, w->pressedButton == HTCLOSE, hot && w->hotButton == HTCLOSE);
    DrawButtonFrame(dc, maximize, w->pressedButton == HTMAXBUTTON, hot && w->hotButton == HTMAXBUTTON);
    if (HIMAGELIST strip = DockButtonStrip()) DrawGripperCells(dc, strip, kDockMaximizeButtonBottom + 3, box.bottom);
    else DrawGripperLines(dc, kDockMaximizeButtonBottom + 3, box.bottom);
  }
  if (w->flags & DOCKF_THIN_BORDER) {
    RECT top{0, 0, box.right, 1}, bottom{0, box.bottom - 1, box.right, box.bottom};
    FillRect(dc, &top, face);
    FillRect(dc, &bottom, face);
  }
}

namespace {

// The width of one grip glyph in the small caption: a cell of the skin's
// strip, else one drawn line and its gap.
int SmallCaptionGripCell() {
  HIMAGELIST strip = DockButtonStrip();
  return strip ? static_cast<int>(CellSize(strip).cx) : kGripperLineGap;
}

// Three grip glyphs side by side in the box, on the face colour: the skin's
// gripper cells, else raised vertical lines.
void DrawCaptionGrip(HDC dc, const RECT& grip, HBRUSH face) {
  FillRect(dc, &grip, face);
  const int cell = SmallCaptionGripCell();
  HIMAGELIST strip = DockButtonStrip();
  for (int i = 0; i < kGripperLines; ++i) {
    const int x = grip.left + i * cell;
    if (strip) {
      DrawCell(dc, strip, kDockGlyphGripper, RECT{x, grip.top, x + cell, grip.bottom});
    } else {
      RECT line{x, grip.top + 1, x + 2, grip.bottom - 1};
      DrawEdge(dc, &line, BDR_RAISEDINNER, BF_RECT);
    }
  }
}

}  // namespace

RECT DockFrame_SmallCaptionGripRect(const DockWindow* w) {
  const RECT caption = DockFrame_SmallCaptionRect(w);
  const int width = kGripperLines * SmallCaptionGripCell();
  return RECT{std::max(caption.left, caption.right - width), caption.top, caption.right, caption.bottom};
}

void DockFrame_PaintSmallCaption(DockWindow* w) {
  HDC dc = GetWindowDC(w->window);
  if (!dc) return;
  DockFrame_DrawSmallCaption(dc, w);
  ReleaseDC(w->window, dc);
}

void DockFrame_DrawSmallCaption(HDC dc, const DockWindow* w) {
  const RECT box = WindowBox(w->window);
  const RECT caption = DockFrame_SmallCaptionRect(w);
  const RECT grip = DockFrame_SmallCaptionGripRect(w);
  RECT title{caption.left, caption.top, grip.left, caption.bottom};
  BOOL gradient = FALSE;
  SystemParametersInfoW(SPI_GETGRADIENTCAPTIONS, 0, &gradient, 0);
  UINT flags = DC_TEXT | DC_SMALLCAP | (gradient ? DC_GRADIENT : 0) | (w->captionHot ? DC_ACTIVE : 0);
  DrawCaption(w->window, dc, &title, flags);
  HBRUSH face = Skin_GetBackgroundBrush(&g_skinBitmaps);
  DrawCaptionGrip(dc, grip, face);
  RECT under{caption.left, caption.bottom, caption.right, caption.bottom + kCaptionUnderline};
  FillRect(dc, &under, face);
  // A 2-pixel border in the face colour around the rest.
  RECT edges[] = {{0, 0, box.right, kDockSmallCaptionTopBorder},
                  {0, 0, kDockSmallCaptionTopBorder, box.bottom},
                  {box.right - kDockSmallCaptionTopBorder, 0, box.right, box.bottom},
                  {0, box.bottom - kDockSmallCaptionTopBorder, box.right, box.bottom}};
  for (RECT& e : edges) FillRect(dc, &e, face);
}

void DockFrame_OnNcMouseMove(DockWindow* w, LRESULT hit) {
  if (!w->trackingLeave) {
    TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE | TME_NONCLIENT, w->window, 0};
    w->trackingLeave = TrackMouseEvent(&track) != FALSE;
  }
  if (DockWindow_IsDocked(w)) {
    const int hot = hit == HTCLOSE || hit == HTMAXBUTTON ? static_cast<int>(hit) : 0;
    if (hot != w->hotButton) {
      w->hotButton = hot;
      DockFrame_PaintDocked(w);
    }
  } else if (w->flags & DOCKF_SMALL_CAPTION) {
    const bool hot = hit == HTCAPTION;
    if (hot != w->captionHot) {
      w->captionHot = hot;
      DockFrame_PaintSmallCaption(w);
    }
  }
}

void DockFrame_OnNcMouseLeave(DockWindow* w) {
  w->trackingLeave = false;
  const bool wasHot = w->hotButton != 0 || w->captionHot;
  w->hotButton = 0;
  w->captionHot = false;
  if (!wasHot) return;
  if (DockWindow_IsDocked(w)) DockFrame_PaintDocked(w);
  else if (w->flags & DOCKF_SMALL_CAPTION) DockFrame_PaintSmallCaption(w);
}

void DockFrame_PaintDropOutline(HDC dc, const RECT& client) {
  RECT band = client;
  HBRUSH highlight = Skin_GetBrush(COLOR_HIGHLIGHT);  // the selection colour: the drop stands out on any face
  for (int i = 0; i < kDockDropOutlineWidth; ++i) {
    FrameRect(dc, &band, highlight);
    InflateRect(&band, -1, -1);
  }
  RECT edge = client;
  DrawEdge(dc, &edge, BDR_RAISEDINNER, BF_RECT);
}
