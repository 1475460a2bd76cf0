// Measuring and painting of the button grid.
#include <algorithm>

#include "framework/application.h"
#include "framework/drawdibmanager.h"
#include "kernel/dib/qzpixeltype.h"
#include "kernel/ui/qzskincolour.h"
#include "kernel/ui/qzuifont.h"
#include "ui/controls/buttongridctl.h"
#include "ui/images/dibgeometry.h"
#include "ui/skinlook.h"

namespace {

constexpr int kHalfWeight = 128;
constexpr int kPressedWeight = 64;
constexpr int kHotBorderWeight = 32;
constexpr int kShadeLimit = 64;
constexpr double kShadeKeep = 0.95;
constexpr int kCompositeOver = 0;
constexpr float kAlignCentre = 0.5f;

// A solid brush has one colour to report. A null, patterned or hatched brush gives the fallback.
COLORREF BrushColour(HBRUSH brush, COLORREF fallback) {
  LOGBRUSH info{};
  if (brush && GetObjectW(brush, sizeof(info), &info) == sizeof(info) && info.lbStyle == BS_SOLID) return info.lbColor;
  return fallback;
}

// COLORREF holds red in its lowest byte, while the pixel holds blue there, so the two change
// places and alpha is set to opaque: RGB(1, 2, 3), which is 0x00030201, becomes 0xFF010203.
DWORD Bgra(COLORREF c) {
  return 0xFF000000u | (static_cast<DWORD>(GetRValue(c)) << 16) | (static_cast<DWORD>(GetGValue(c)) << 8) |
         GetBValue(c);
}

void Line(HDC dc, int x0, int y0, int x1, int y1, COLORREF colour) {
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
  // The pen must be out of the device context before it can be deleted. LineTo leaves out the end
  // point, so a line from 0 to 10 covers 0 to 9.
  SelectObject(dc, old);
  DeleteObject(pen);
}

int TextWidth(HDC dc, const CQzString& text) {
  SIZE size{0, 0};
  GetTextExtentPoint32W(dc, text, text.GetLength(), &size);
  return size.cx;
}

int FontHeight(HDC dc) {
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  return metrics.tmHeight;
}

}  // namespace

// Takes the largest width and height over the buttons. Text 60 wide in a font 16 high, with an
// image 16 wide, gives a width of 60 + 22 + 16 = 98 and a height of max(16 + 6, 16 + 6) = 22.
// Without a window GetDC(nullptr) supplies the screen's context, so measuring works before
// creation. If no context is available the old measures stay.
void CQzButtonGridSelectionCtl::Measure() {
  HDC dc = GetDC(window_);
  if (!dc) return;
  HGDIOBJ old = SelectObject(dc, QzGetUIFont(kTextFont));
  const int textHeight = FontHeight(dc);
  int widest = 0;
  int rowHeight = 0;
  for (int i = 0; i < count_; ++i) {
    const QZBUTTONGRIDITEM& b = buttons_[i];
    int width = TextWidth(dc, QzButtonGrid_FirstLine(b.text)) + 2 * textMargin_;
    int height = textHeight + 2 * textMargin_ + rowPadding_;
    if (b.image) {
      // An image claims a square with its width as the side, whatever its height, because
      // DrawImage paints it into a square.
      const int imageSide = b.image->Width() + 2 * imageMargin_;
      width += imageSide;
      height = std::max(height, imageSide);
    }
    widest = std::max(widest, width + kWidthPadding);
    rowHeight = std::max(rowHeight, height);
  }
  // The row must also hold a line in the second font, which gives an empty grid a usable row
  // height as well.
  SelectObject(dc, QzGetUIFont(kButtonFont));
  rowHeight = std::max(rowHeight, FontHeight(dc) + rowPadding_);
  SelectObject(dc, old);
  ReleaseDC(window_, dc);
  // Storing a row height of 0 or more clears the −1 that makes GetNextItem measure again.
  widest_ = widest;
  rowHeight_ = rowHeight;
}

void CQzButtonGridSelectionCtl::PaintBackground(HDC dc, const RECT& rect) {
  FillRect(dc, &rect, QzHotspot_ParentBrush(window_, dc));
  if (count_ == 0) return;
  const QZBUTTONGRIDLAYOUT layout = Layout(rect);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  const COLORREF mean = QzSkin_BlendColor(Skin_GetColor(COLOR_BTNFACE), Skin_GetColor(COLOR_BTNSHADOW), kHalfWeight);
  const COLORREF light = Skin_GetColor(COLOR_BTNHIGHLIGHT);
  for (int k = 1; k < layout.rows; ++k) {
    // The separators split the painted rectangle evenly, independent of the item rectangles: three
    // rows in a height of 90 give lines at 30 and 60.
    const int y = rect.top + k * height / layout.rows;
    Line(dc, rect.left, y, rect.right, y, mean);
  }
  for (int row = 0; row < layout.rows; ++row) {
    // The column lines stop short of the row lines by half the gap and one pixel. With a gap of 4,
    // the first row of the same example runs from 3 to 27.
    const int top = rect.top + row * height / layout.rows + rowGap_ / 2 + 1;
    const int bottom = rect.top + (row + 1) * height / layout.rows - rowGap_ / 2 - 1;
    // In a very low rectangle nothing is left between the row lines, and LineTo would draw upwards
    // across them.
    if (bottom <= top) continue;
    for (int j = 1; j < layout.columns; ++j) {
      const int x = rect.left + j * width / layout.columns;
      // A darker and a lighter line side by side make the separator look engraved.
      Line(dc, x - 1, top, x - 1, bottom, mean);
      Line(dc, x, top, x, bottom, light);
    }
  }
}

// Each output may be null. The colours are filled in even when FALSE is returned, since PaintItem
// still derives the text colour from them. The state is compared as a whole value, so a
// combination of states would take the default case.
BOOL CQzButtonGridSelectionCtl::GetItemColors(DWORD state, COLORREF* background, COLORREF* border, COLORREF* text) {
  const COLORREF face = Skin_GetColor(COLOR_BTNFACE);
  const COLORREF highlight = Skin_GetColor(COLOR_HIGHLIGHT);
  const COLORREF h = QzSkin_BlendColor(highlight, face, kHalfWeight);
  COLORREF back = face, edge = face, fore = Skin_GetColor(COLOR_BTNTEXT);
  BOOL drawFace = TRUE;
  switch (state) {
    case QZHOTSPOT_DISABLED: fore = Skin_GetColor(COLOR_GRAYTEXT); drawFace = FALSE; break;
    case QZHOTSPOT_SELECTED: back = h; edge = highlight; break;
    case QZHOTSPOT_PRESSED: back = QzSkin_BlendColor(h, face, kPressedWeight); edge = highlight; break;
    case QZHOTSPOT_HOT:
      back = QzSkin_BlendColor(h, face, kHalfWeight);
      edge = QzSkin_BlendColor(h, face, kHotBorderWeight);
      break;
    default: drawFace = FALSE; break;
  }
  if (background) *background = back;
  if (border) *border = edge;
  if (text) *text = fore;
  return drawFace;
}

// The target arrives already filled with the colour behind the image, and the image is blended
// over it. Every early return leaves that plain fill, so a failed scaling shows an empty square
// rather than stray pixels.
void CQzButtonGridSelectionCtl::DrawItemImage(CQzDib* target, const CQzDib* source) {
  if (!target || !source || !source->HasImage()) return;
  RECT dst = target->GetRect();
  RECT src = source->GetRect();
  // An image of exactly the target's size is blended directly, without the temporary bitmap.
  if (source->Width() == target->Width() && source->Height() == target->Height()) {
    target->CompositeFrom(source, &dst, &src, FALSE, kCompositeOver, 1.0f);
    return;
  }
  tQZDIBCSRPROPS props{};
  ScalingProps_Init(&props, QZFIT_CENTRE_OR_FIT);
  props.horizontalAlign = kAlignCentre;
  props.verticalAlign = kAlignCentre;
  if (FAILED(QzDibCalculateScalingRectangles(&dst, 1.0, &src, 1.0, &props))) return;
  const int w = dst.right - dst.left, h = dst.bottom - dst.top;
  if (w <= 0 || h <= 0) return;
  CQzPtr<CQzDib> scaled = CQzDib::Create(QZPIXEL_BGRA32, w, h);
  if (!scaled) return;
  // The source is first scaled into a bitmap of the fitted size, then blended at the fitted place
  // in the target.
  const RECT whole{0, 0, w, h};
  if (SUCCEEDED(scaled->CopyFrom(source, &whole, &src)))
    target->CompositeFrom(scaled.Get(), &dst, &whole, FALSE, kCompositeOver, 1.0f);
}

void CQzButtonGridSelectionCtl::DrawImage(HDC dc, const QZBUTTONGRIDITEM& item, const RECT& itemRect, BOOL face,
                                          COLORREF faceColour) {
  // A row 22 high leaves 22 − 2 × 3 = 16 for the image; a row of 6 or less leaves nothing to draw.
  const int side = (itemRect.bottom - itemRect.top) - 2 * imageMargin_;
  if (side <= 0) return;
  CQzPtr<CQzDib> square = CQzDib::Create(QZPIXEL_BGRA32, side, side);
  if (!square) return;
  // Transparent parts of the image show this fill, so it has to match what lies around it: the
  // face if one is drawn, else the parent's background.
  const COLORREF fill = face ? faceColour : BrushColour(QzHotspot_ParentBrush(window_, dc), Skin_GetColor(COLOR_BTNFACE));
  square->Fill(Bgra(fill));
  DrawItemImage(square.Get(), item.image.Get());
  CQzDrawDibManager* pool = g_pQzApp ? g_pQzApp->DrawDibPool() : nullptr;
  HDRAWDIB drawDib = nullptr;
  // The pooled handle is optional. Without an application or after a failed Acquire, Draw is
  // called with null, and only a handle really acquired is released.
  if (pool && FAILED(pool->Acquire(&drawDib))) drawDib = nullptr;
  square->Draw(drawDib, dc, itemRect.left + imageMargin_, itemRect.top + imageMargin_, side, side, 0, 0, side, side);
  if (pool && drawDib) pool->Release(&drawDib);
}

void CQzButtonGridSelectionCtl::PaintItem(HDC dc, const RECT&, int64_t item, const RECT& itemRect, DWORD state) {
  if (item < 0 || item >= count_) return;
  const QZBUTTONGRIDITEM& b = buttons_[item];
  // A disabled button looks disabled whatever state the caller passes.
  if (!b.enabled) state = QZHOTSPOT_DISABLED;
  if (itemRect.right - itemRect.left < kMinPaintSize || itemRect.bottom - itemRect.top < kMinPaintSize) return;
  COLORREF background = 0, border = 0, text = 0;
  const BOOL face = GetItemColors(state, &background, &border, &text);
  const COLORREF faceColour =
      QzSkin_CreateSimilarColor(background, kShadeLimit, kShadeLimit, kShadeLimit, 0, QZSIMILAR_FACE, text, kShadeKeep);
  // The order matters: the face colour is worked out from the wanted background and text, then the
  // text colour is adjusted to the face that resulted.
  text = QzSkin_CreateSimilarColor(faceColour, kShadeLimit, kShadeLimit, kShadeLimit, 0, QZSIMILAR_TEXT, text,
                                   kShadeKeep);
  if (face) {
    HBRUSH frame = CreateSolidBrush(border);
    FrameRect(dc, &itemRect, frame);
    DeleteObject(frame);
    HBRUSH fill = CreateSolidBrush(faceColour);
    RECT inside = itemRect;
    // The fill stays one pixel inside so that it does not cover the frame just drawn.
    InflateRect(&inside, -1, -1);
    FillRect(dc, &inside, fill);
    DeleteObject(fill);
  }
  RECT textRect = itemRect;
  textRect.left += textMargin_;
  textRect.right -= textMargin_;
  // With an image the text starts after a square as wide as the row is high, which is the space
  // DrawImage uses with its margins. This replaces the left text margin.
  if (b.image) textRect.left = itemRect.left + (itemRect.bottom - itemRect.top);
  HGDIOBJ oldFont = SelectObject(dc, QzGetUIFont(kTextFont));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, text);
  const CQzString line = QzButtonGrid_FirstLine(b.text);
  DrawTextW(dc, line, line.GetLength(), &textRect, b.format);
  SelectObject(dc, oldFont);
  if (b.image) DrawImage(dc, b, itemRect, face, faceColour);
  // The focus rectangle comes last, on top of face, text and image. DrawFocusRect inverts pixels,
  // so drawing it twice in the same place would remove it.
  if (item == selection_ && window_ && GetFocus() == window_) {
    RECT focus = itemRect;
    InflateRect(&focus, -2, -2);
    DrawFocusRect(dc, &focus);
  }
}
