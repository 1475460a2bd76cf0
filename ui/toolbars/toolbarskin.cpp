#include "ui/toolbars/toolbarskin.h"

#include <string>

#include "kernel/base/qzservice.h"

namespace {

QzService<IQzSkinElementPainter> g_painter;  // none: the toolbars draw themselves
constexpr int kMaxButtonText = 258;
constexpr int kImageLeft = 3;
constexpr int kTextGap = 2, kTextGapAfterImage = 4;
constexpr int kArrowHalfWidth = 3;

bool ButtonInfo(HWND control, int command, TBBUTTONINFOW* info, wchar_t* text, int textSize) {
  *info = TBBUTTONINFOW{};
  info->cbSize = sizeof(*info);
  info->dwMask = TBIF_STYLE | TBIF_STATE | TBIF_IMAGE | TBIF_TEXT;
  info->pszText = text;
  info->cchText = textSize;
  text[0] = L'\0';
  return SendMessageW(control, TB_GETBUTTONINFOW, command, reinterpret_cast<LPARAM>(info)) >= 0;
}

}  // namespace

IQzSkinElementPainter* QzSkinElementPainter_Install(IQzSkinElementPainter* painter) {
  return g_painter.Install(painter);
}
IQzSkinElementPainter* QzSkinElementPainter_Get() { return g_painter.Installed(); }

int ToolbarSkin_State(UINT itemState) {
  if (itemState & (CDIS_GRAYED | CDIS_DISABLED)) return QZTBSKIN_DISABLED;
  if (itemState & CDIS_SELECTED) return QZTBSKIN_PRESSED;
  const bool hot = (itemState & CDIS_HOT) != 0, checked = (itemState & CDIS_CHECKED) != 0;
  if (hot && checked) return QZTBSKIN_HOTCHECKED;
  if (checked) return QZTBSKIN_CHECKED;
  if (hot) return QZTBSKIN_HOT;
  return QZTBSKIN_NORMAL;
}

int ToolbarSkin_BackgroundSlot(BYTE style) {
  if (style & BTNS_SEP) return QZTBSKIN_SEPARATOR;
  if ((style & BTNS_WHOLEDROPDOWN) == BTNS_WHOLEDROPDOWN) return QZTBSKIN_WHOLEDROPDOWN;
  if (style & BTNS_DROPDOWN) return QZTBSKIN_DROPDOWN;
  return QZTBSKIN_BACKGROUND;
}

void ToolbarSkin_DrawButton(HWND control, const NMTBCUSTOMDRAW& draw, const int32_t* ids, int openDropDown,
                            IQzSkinElementPainter* painter) {
  if (!painter || !ids) return;
  const int command = static_cast<int>(draw.nmcd.dwItemSpec);
  TBBUTTONINFOW info;
  wchar_t text[kMaxButtonText + 1];
  if (!ButtonInfo(control, command, &info, text, kMaxButtonText + 1)) return;
  HDC dc = draw.nmcd.hdc;
  const int state = ToolbarSkin_State(draw.nmcd.uItemState);
  const int slot = ToolbarSkin_BackgroundSlot(info.fsStyle);
  RECT rect = draw.nmcd.rc;
  if (slot == QZTBSKIN_DROPDOWN) {
    RECT split = rect;
    split.left = rect.right - GetSystemMetrics(SM_CXSMSIZE);
    painter->DrawElement(dc, ids[QZTBSKIN_SPLITARROW], openDropDown == command ? QZTBSKIN_PRESSED : state, split);
    rect.right = split.left;
  }
  painter->DrawElement(dc, ids[slot], state, rect);
  if (slot == QZTBSKIN_SEPARATOR) return;
  if (slot == QZTBSKIN_WHOLEDROPDOWN) {
    RECT arrow = rect;
    arrow.left = rect.right - painter->ElementWidth(ids[QZTBSKIN_WHOLEDROPDOWNARROW]);
    painter->DrawElement(dc, ids[QZTBSKIN_WHOLEDROPDOWNARROW], state, arrow);
    rect.right = arrow.left;
  }
  const int imageSlot = state == QZTBSKIN_DISABLED                                   ? QZTBSKIN_IMAGES_DISABLED
                        : state == QZTBSKIN_NORMAL || state == QZTBSKIN_CHECKED ? QZTBSKIN_IMAGES_NORMAL
                                                                                     : QZTBSKIN_IMAGES_HOT;
  if (state == QZTBSKIN_PRESSED) {
    const POINT offset = painter->PressedOffset();
    OffsetRect(&rect, offset.x, offset.y);
  }
  const bool hasImage = info.iImage >= 0 && ids[imageSlot] != -1;
  const SIZE image = hasImage ? painter->ImageSize(ids[imageSlot]) : SIZE{0, 0};
  const bool hasText = text[0] != L'\0';
  const int top = (rect.top + rect.bottom - image.cy) / 2;
  if (!hasText) {
    if (hasImage) painter->DrawImage(dc, ids[imageSlot], info.iImage, (rect.left + rect.right - image.cx) / 2, top);
    return;
  }
  int x = rect.left + kImageLeft;
  if (hasImage) {
    painter->DrawImage(dc, ids[imageSlot], info.iImage, x, top);
    x += image.cx + painter->Metric(ids[QZTBSKIN_IMAGEGAP]);
  }
  painter->DrawText(dc, text, RECT{x, rect.top, rect.right, rect.bottom}, state);
}

bool ToolbarSkin_DrawDisabled(HWND control, const NMTBCUSTOMDRAW& draw) {
  HIMAGELIST disabledImages = reinterpret_cast<HIMAGELIST>(SendMessageW(control, TB_GETDISABLEDIMAGELIST, 0, 0));
  if (!disabledImages) return false;
  const int command = static_cast<int>(draw.nmcd.dwItemSpec);
  TBBUTTONINFOW info;
  wchar_t text[kMaxButtonText + 1];
  if (!ButtonInfo(control, command, &info, text, kMaxButtonText + 1)) return false;
  const bool disabled = !(info.fsState & TBSTATE_ENABLED) || !IsWindowEnabled(control);
  const bool dropDown = (info.fsStyle & BTNS_DROPDOWN) != 0;
  const bool hasText = text[0] != L'\0';
  if (!disabled || (info.fsState & TBSTATE_HIDDEN) || !(dropDown || hasText)) return false;

  HDC dc = draw.nmcd.hdc;
  RECT rect = draw.nmcd.rc;
  const bool arrows = (SendMessageW(control, TB_GETEXTENDEDSTYLE, 0, 0) & TBSTYLE_EX_DRAWDDARROWS) != 0;
  RECT arrow = rect;
  if (dropDown && arrows) {
    arrow.left = rect.right - GetSystemMetrics(SM_CXSMSIZE);
    rect.right = arrow.left;
  }
  int cx = 0, cy = 0;
  ImageList_GetIconSize(disabledImages, &cx, &cy);
  int x = rect.left + kImageLeft;
  const bool hasImage = info.iImage >= 0 && info.iImage < ImageList_GetImageCount(disabledImages);
  if (hasImage) {
    const int imageX = hasText ? x : (rect.left + rect.right - cx) / 2;
    ImageList_Draw(disabledImages, info.iImage, dc, imageX, (rect.top + rect.bottom - cy) / 2, ILD_TRANSPARENT);
    x += cx;
  }
  if (hasText) {
    RECT textRect{x + (hasImage ? kTextGapAfterImage : kTextGap), rect.top, rect.right, rect.bottom};
    const int mode = SetBkMode(dc, TRANSPARENT);
    const COLORREF colour = SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawTextW(dc, text, -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    SetTextColor(dc, colour);
    SetBkMode(dc, mode);
  }
  if (dropDown && arrows) {
    const int mx = (arrow.left + arrow.right) / 2, my = (arrow.top + arrow.bottom) / 2;
    const POINT triangle[3] = {{mx - kArrowHalfWidth, my - 1}, {mx + kArrowHalfWidth + 1, my - 1}, {mx, my + 3}};
    HBRUSH grey = GetSysColorBrush(COLOR_GRAYTEXT);
    HGDIOBJ oldBrush = SelectObject(dc, grey);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    Polygon(dc, triangle, 3);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
  }
  return true;
}
