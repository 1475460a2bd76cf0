#include "shell/docking/toolwindowheader.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>

#include <commctrl.h>

#include "kernel/text/qzlang.h"
#include "kernel/ui/qzuifont.h"
#include "skins/programelements.h"
#include "ui/skinlook.h"

namespace {

constexpr int kFontNormal = 100;
constexpr int kFontBold = 104;
constexpr int kRowPadding = 6;
constexpr int kMinRowHeight = 26;
constexpr int kIconInset = 4;
constexpr int kTitleGap = 4;
constexpr int kButtonColumnGap = 6;
constexpr int kButtonGap = 8;
constexpr DWORD kComboStyle = 0x40000042;  // WS_CHILD, CBS_DROPDOWN, CBS_AUTOHSCROLL
constexpr int kHelpTopicBase = 99200;
constexpr int kLastKindWithTopic = 21;

struct IconSize {
  int width, height;
};

IconSize IconFor(UINT flags) {
  if (flags & TOOLHEADER_WIDE_ICON) return {22, 27};
  if (flags & TOOLHEADER_LARGE_ICON) return {34, 34};
  return {18, 34};
}

// The height of a ComboBoxEx32 control, measured once per run.
int ComboHeight() {
  static int height = -1;
  if (height >= 0) return height;
  height = 0;
  HWND combo = CreateWindowExW(0, L"ComboBoxEx32", L"", kComboStyle, 0, 0, 100, 200, HWND_MESSAGE, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  if (combo) {
    RECT r{};
    GetWindowRect(combo, &r);
    height = r.bottom - r.top;
    DestroyWindow(combo);
  }
  return height;
}

TEXTMETRICW Metrics(HDC dc, HFONT font) {
  TEXTMETRICW tm{};
  HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  return tm;
}

int TextWidth(HDC dc, HFONT font, const wchar_t* text) {
  if (!text || !text[0]) return 0;
  HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
  SIZE size{};
  GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &size);
  SelectObject(dc, old);
  return size.cx;
}

HFONT Font(int id) {
  HFONT font = QzGetUIFont(id);
  return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

void TitleText(const wchar_t* title, wchar_t* out, size_t capacity) {
  swprintf(out, capacity, L"%ls: ", title ? title : L"");
}

}  // namespace

bool ToolWindow_HeaderIsCaption(HWND window, HWND toolbar, UINT flags) {
  if (!window || toolbar || (flags & TOOLHEADER_OK_CANCEL)) return false;
  return !(GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) && (GetWindowLongPtrW(window, GWL_STYLE) & WS_CAPTION) == WS_CAPTION;
}

RECT ToolWindow_ContentRect(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  const ToolWindowHeader header = ToolWindow_LayoutHeader(window, nullptr, 0);
  client.top = header.header.bottom;
  if (client.bottom < client.top) client.bottom = client.top;
  return client;
}

ToolWindowHeader ToolWindow_LayoutHeader(HWND window, HWND toolbar, UINT flags) {
  ToolWindowHeader h{};
  RECT client{};
  GetClientRect(window, &client);
  // A floating window shows its title in its caption: with no toolbar and no
  // buttons its header would be an empty band, so it has none.
  if (ToolWindow_HeaderIsCaption(window, toolbar, flags)) {
    h.header = h.icon = h.titleRow = h.title = RECT{client.left, client.top, client.right, client.top};
    return h;
  }
  const IconSize icon = IconFor(flags);
  const int row = (flags & TOOLHEADER_LARGE_ICON) ? icon.height + kRowPadding
                                                  : std::max(kMinRowHeight, ComboHeight() + kRowPadding);
  h.header = RECT{client.left, client.top, client.right, client.top + row};
  HDC dc = GetDC(window);
  const TEXTMETRICW tm = Metrics(dc, Font(kFontNormal));
  if (flags & TOOLHEADER_OK_CANCEL) {
    const int texts = std::max(TextWidth(dc, Font(kFontNormal), QzGetString(nullptr, IDS_TOOLHEADER_OK)),
                               TextWidth(dc, Font(kFontNormal), QzGetString(nullptr, IDS_TOOLHEADER_CANCEL)));
    const int width = std::max(texts + 4 * tm.tmAveCharWidth, tm.tmAveCharWidth * 25 / 2);
    const int buttonHeight = tm.tmHeight * 7 / 4 + 1;
    const int x = client.right - width - kButtonColumnGap / 2;
    h.ok = RECT{x, client.top + kButtonGap / 2, x + width, client.top + kButtonGap / 2 + buttonHeight};
    h.cancel = RECT{x, h.ok.bottom + kButtonGap, x + width, h.ok.bottom + kButtonGap + buttonHeight};
    h.header.right -= width + kButtonColumnGap;
  }
  ReleaseDC(window, dc);
  const int iconLeft = (flags & TOOLHEADER_ICON_AT_EDGE) ? 0 : kIconInset;
  const int iconTop = h.header.top + (row - std::min(row, icon.height)) / 2;
  h.icon = RECT{iconLeft, iconTop, iconLeft + icon.width, iconTop + std::min(row, icon.height)};
  const int titleLeft = h.icon.right + kTitleGap;
  const int lineHeight = tm.tmHeight + 2;
  const int rowTop = h.header.top + (row - lineHeight) / 2;
  h.titleRow = RECT{titleLeft, rowTop, h.header.right, rowTop + lineHeight};
  h.title = h.titleRow;
  if (toolbar) {
    RECT tb{};
    GetWindowRect(toolbar, &tb);
    SIZE size{tb.right - tb.left, tb.bottom - tb.top};
    if (SendMessageW(toolbar, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&size)) == 0) size = SIZE{tb.right - tb.left, tb.bottom - tb.top};
    const int width = (flags & TOOLHEADER_IGNORE_TOOLBAR_WIDTH) ? 0 : static_cast<int>(size.cx);
    const int left = std::max(titleLeft, static_cast<int>(h.header.right) - width);
    const int top = h.header.top + (row - std::min(row, static_cast<int>(size.cy))) / 2;
    h.toolbar = RECT{left, top, h.header.right, top + std::min(row, static_cast<int>(size.cy))};
    h.title.right = std::max(static_cast<LONG>(titleLeft), h.toolbar.left - kTitleGap);
  }
  return h;
}

SIZE ToolWindow_MeasureTitle(HDC dc, const wchar_t* title, const wchar_t* subtitle, bool docked) {
  SIZE size{};
  if (docked) {
    wchar_t text[160];
    TitleText(title, text, std::size(text));
    size.cx += TextWidth(dc, Font(kFontBold), text);
    size.cy = Metrics(dc, Font(kFontBold)).tmHeight;
  }
  size.cx += TextWidth(dc, Font(kFontNormal), subtitle);
  size.cy = std::max(size.cy, Metrics(dc, Font(kFontNormal)).tmHeight);
  return size;
}

void ToolWindow_PaintHeader(HDC dc, const ToolWindowHeader& h, const wchar_t* title, const wchar_t* subtitle,
                            bool docked) {
  if (h.header.bottom <= h.header.top) return;  // no header: the caption shows the title
  if (!WSkyn_PaintProgramFill(nullptr, dc, WSKYN_ID_TOOLWINDOW_HEADER, h.header))
    FillRect(dc, &h.header, Skin_GetBrush(QZSKINCOLOR_FACE));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, Skin_GetColor(QZSKINCOLOR_FACETEXT));
  RECT at = h.title;
  const UINT format = DT_LEFT | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX;
  if (docked) {
    wchar_t text[160];
    TitleText(title, text, std::size(text));
    SIZE skinned{};
    if (WSkyn_DrawProgramText(dc, WSKYN_ID_TOOLWINDOW_TITLE_TEXT, text, at, format, &skinned)) {
      at.left += skinned.cx;
    } else {
      HGDIOBJ old = SelectObject(dc, Font(kFontBold));
      DrawTextW(dc, text, -1, &at, format);
      SelectObject(dc, old);
      at.left += TextWidth(dc, Font(kFontBold), text);
    }
  }
  if (subtitle && subtitle[0] && at.left < at.right) {
    HGDIOBJ old = SelectObject(dc, Font(kFontNormal));
    DrawTextW(dc, subtitle, -1, &at, format | DT_END_ELLIPSIS);
    SelectObject(dc, old);
  }
}

void ToolWindow_PaintEmptyText(HDC dc, const RECT& client, int headerBottom, const wchar_t* text) {
  if (!text || !text[0]) return;
  HGDIOBJ old = SelectObject(dc, Font(kFontNormal));
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, Skin_GetColor(QZSKINCOLOR_FACE));
  SetTextColor(dc, Skin_GetColor(QZSKINCOLOR_FACETEXT));
  const int lineHeight = Metrics(dc, Font(kFontNormal)).tmHeight;
  const int top = headerBottom + (client.bottom - headerBottom - lineHeight) / 3;
  RECT line{client.left, top, client.right, top + lineHeight};
  DrawTextW(dc, text, -1, &line, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  SelectObject(dc, old);
}

void ToolWindow_SetDefaultFloatSize(HWND window) {
  HDC dc = GetDC(window);
  const TEXTMETRICW tm = Metrics(dc, Font(kFontNormal));
  ReleaseDC(window, dc);
  const int fullWidth = GetSystemMetrics(SM_CXSCREEN) - 10 * tm.tmAveCharWidth;
  const int fullHeight = GetSystemMetrics(SM_CYSCREEN) - 8 * tm.tmHeight;
  RECT r{};
  GetWindowRect(window, &r);
  const bool alreadyDefault = r.right - r.left == fullWidth * 4 / 5;
  const int width = alreadyDefault ? fullWidth : fullWidth * 4 / 5;
  const int height = alreadyDefault ? fullHeight : fullHeight * 2 / 3;
  SetWindowPos(window, nullptr, 0, 0, std::max(1, width), std::max(1, height), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int ToolWindow_HelpTopic(int kind) {
  if (kind == 14) return 0;
  if (kind == 20) return 3645;
  if (kind == 21) return 99222;
  if (kind < 1 || kind > kLastKindWithTopic) return 0;
  return kHelpTopicBase + kind;
}
