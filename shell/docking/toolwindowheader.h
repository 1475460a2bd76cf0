// The header strip along the top of a tool window: an icon column, the title
// row with "Title: " in bold and the subtitle, the window's toolbar at the
// right end of the row and, for windows that take OK and Cancel, a column of
// those two buttons; and the small drawing helpers of tool windows (the
// centred text of an empty window, the default floating size, the window
// kind's help topic).
#pragma once

#include <windows.h>

// Header flags.
enum : UINT {
  TOOLHEADER_LARGE_ICON = 0x1,      // 34 x 34 icon, row height from the icon
  TOOLHEADER_WIDE_ICON = 0x2,       // 22 x 27 icon
  TOOLHEADER_IGNORE_TOOLBAR_WIDTH = 0x10,
  TOOLHEADER_OK_CANCEL = 0x20,      // a column of OK and Cancel buttons at the right
  TOOLHEADER_ICON_AT_EDGE = 0x8000, // the icon column starts at x = 0
};
constexpr UINT IDS_TOOLHEADER_OK = 16591;
constexpr UINT IDS_TOOLHEADER_CANCEL = 16592;

struct ToolWindowHeader {
  RECT header;    // the strip, client coordinates
  RECT icon;
  RECT titleRow;  // the row, vertically centred in the strip
  RECT title;     // where title and subtitle are drawn
  RECT toolbar;   // empty without a toolbar
  RECT ok;        // empty without TOOLHEADER_OK_CANCEL
  RECT cancel;
};

// Lays the header out in the window's client area; toolbar may be null. A
// floating window with a caption and neither a toolbar nor OK and Cancel in
// its header has no header (every rectangle empty at the client's top).
ToolWindowHeader ToolWindow_LayoutHeader(HWND window, HWND toolbar, UINT flags);
// The window's caption stands in for its header (see above).
bool ToolWindow_HeaderIsCaption(HWND window, HWND toolbar, UINT flags);
// The client area below the header (no toolbar), where a hosted pane goes.
RECT ToolWindow_ContentRect(HWND window);
// Fills the strip with the face colour and draws "title: " in bold followed
// by the subtitle (with an ellipsis when it does not fit) when the window is
// docked or being dragged; floating windows show their title in the caption.
// Nothing for a header without height.
void ToolWindow_PaintHeader(HDC dc, const ToolWindowHeader& header, const wchar_t* title, const wchar_t* subtitle,
                            bool docked);
// The width of what PaintHeader draws and the larger of the two heights.
SIZE ToolWindow_MeasureTitle(HDC dc, const wchar_t* title, const wchar_t* subtitle, bool docked);
// A centred message below the header, a third of the way down the rest.
void ToolWindow_PaintEmptyText(HDC dc, const RECT& client, int headerBottom, const wchar_t* text);
// Four fifths of (desktop width - 10 average characters) by two thirds of
// (desktop height - 8 character heights), or the full amounts when the
// window already has the four-fifths width.
void ToolWindow_SetDefaultFloatSize(HWND window);
// The help topic of a tool-window kind: 99200 + kind for 1 to 21, none for
// 14, 3645 for 20 and 99222 for 21; 0 when the kind has none.
int ToolWindow_HelpTopic(int kind);
