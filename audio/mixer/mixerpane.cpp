/*
 * Routes each message of a pane window through `WndProc`, first to the skin, then to a pane
 * handler or to the row named by `hit`. Mouse positions become that hit code in `RecomputeHit`,
 * and cursor, tooltip, timer and mouse handling all read it. The horizontal view is a position and
 * a page inside `hscroll.extent`; extent, zoom and scroll changes all end in `SetView`, which
 * clamps them and may lay the rows out again. Painting goes through a kept back buffer, or
 * straight to the window when there is none. `CreatePane` and `DestroyPane` bracket the skin,
 * tooltip and buffer, so these live no longer than the window.
 */
#include "audio/mixer/mixerpane.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>

#include "framework/skinservice.h"
#include "kernel/ui/qzkrnctl.h"
#include "kernel/ui/qzuifont.h"

const wchar_t kMixerPaneClass[] = L"Tavro.Class.MixerPane";

// While FALSE, `PaintBuffered` draws nothing. `WM_PRINTCLIENT` calls `PaintRows` directly and
// still draws.
BOOL TrackMixer::drawingAllowed = TRUE;
BOOL TrackMixer::doubleBufferingOff = FALSE;

namespace {

// The window that holds a hot highlight, program-wide.
TrackMixer* g_hotHolder = nullptr;
constexpr DWORD kTooltipDelayMs = 60000;
constexpr int kKeyboardMenuOffset = 16;
constexpr int kDefaultZoomLevel = 1;
// The joystick's messages to the focused window.
constexpr UINT kJoystickFirst = 32522, kJoystickLast = 32526;  // not a command: window messages

bool IsMouseMessage(UINT message) {
  return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || message == WM_CONTEXTMENU;
}

LRESULT CALLBACK PaneProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until `WM_NCCREATE` has stored the pane, so messages that Windows sends before it go to
  // `DefWindowProcW`.
  TrackMixer* pane = MixerPane_FromWindow(window);
  if (message == WM_NCCREATE) {
    const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    pane = static_cast<TrackMixer*>(cs->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pane));
    // Set before `WndProc` first runs, because the handlers, `CreatePane` among them, use the
    // member and not a parameter.
    if (pane) pane->window = window;
  }
  if (!pane) return DefWindowProcW(window, message, wParam, lParam);
  // The last message a window gets. Both links are cut here, so the pane object may outlive its
  // window; nothing here deletes it.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    if (pane->window == window) pane->window = nullptr;
    return DefWindowProcW(window, message, wParam, lParam);
  }
  return pane->WndProc(message, wParam, lParam);
}

}  // namespace

HRESULT MixerPane_RegisterClass() {
  return KrnCtl_RegisterClass(kMixerPaneClass, PaneProc, CS_DBLCLKS);
}

HWND MixerPane_CreateWindow(TrackMixer* pane, HWND parent, const RECT& rect) {
  if (!pane || FAILED(MixerPane_RegisterClass())) return nullptr;
  return CreateWindowExW(WS_EX_CONTROLPARENT, kMixerPaneClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN |
                         WS_CLIPSIBLINGS | WS_TABSTOP, rect.left, rect.top, rect.right - rect.left,
                         rect.bottom - rect.top, parent, nullptr, GetModuleHandleW(nullptr), pane);
}

TrackMixer* MixerPane_FromWindow(HWND window) {
  if (!window) return nullptr;
  wchar_t name[64] = {};
  // The class is checked before the user data is read, since a window of another class may keep
  // something quite different in that slot.
  if (!GetClassNameW(window, name, 64) || lstrcmpW(name, kMixerPaneClass) != 0) return nullptr;
  return reinterpret_cast<TrackMixer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// The pane is its own row 0. One `placeholder` fills slots 2 and 3, so a loop over `rows` visits
// it twice and its `Init`, `OnCreate` and `OnDestroy` must bear being called twice.
TrackMixer::TrackMixer() {
  rowId = kRowContent;
  hscroll.rowId = kRowHScroll;
  hscroll.zoomLevel = 1;
  vscroll.rowId = kRowVScroll;
  vscroll.zoomLevel = 1;
  placeholder.rowId = kRowVScroll;
  rows[0] = this;
  rows[1] = &hscroll;
  rows[2] = &placeholder;
  rows[3] = &placeholder;
}

// Repeats part of `DestroyPane` for a pane whose window did not get that far. The pointers are
// nulled there, so nothing is released twice.
TrackMixer::~TrackMixer() {
  if (g_hotHolder == this) g_hotHolder = nullptr;
  delete skin;
  DestroyTooltip();
  FreeBackBuffer();
}

// The high word is the table index: 0x1000A gives 1, the horizontal bar, with part 10. Code 0
// gives the content row, so a point outside every row also resolves to the content. An index of 4
// or more gives null.
TM_ROW* TrackMixer::RowOfHit(uint32_t code) const {
  const uint32_t index = code >> 16;
  return index < 4 ? rows[index] : nullptr;
}

int TrackMixer::InitRows(BOOL teardown) {
  for (TM_ROW* row : rows)
    if (row && !row->Init(this, teardown)) return -1;
  return 0;
}

void TrackMixer::ReadDragRect() {
  // Half the system drag size, rounded up: 4 gives 2 and 5 gives 3.
  dragHalfX = (GetSystemMetrics(SM_CXDRAG) + 1) / 2;
  dragHalfY = (GetSystemMetrics(SM_CYDRAG) + 1) / 2;
}

void TrackMixer::CreateTooltip() {
  if (!window) return;
  tooltip = CreateWindowExW(WS_EX_NOPARENTNOTIFY, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr, GetModuleHandleW(nullptr),
                            nullptr);
  if (!tooltip) return;  // the pane works without tooltips
  SendMessageW(tooltip, TTM_SETDELAYTIME, TTDT_AUTOPOP, kTooltipDelayMs);
  // One tool stands for the whole pane. It has no `TTF_SUBCLASS` flag, so the tooltip sees the
  // mouse only through the messages `RouteMouse` relays. It starts inactive, matching the cleared
  // `kPaneTooltipActive`; later calls must name the same `hwnd` and `uId` to reach it.
  TOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  tool.hwnd = window;
  tool.uId = 1;
  tool.hinst = GetModuleHandleW(nullptr);
  tool.lpszText = tipText;
  SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  SendMessageW(tooltip, TTM_ACTIVATE, FALSE, 0);
  SendMessageW(tooltip, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
}

void TrackMixer::DestroyTooltip() {
  if (tooltip) DestroyWindow(tooltip);
  tooltip = nullptr;
  // Without this, `UpdateTooltip` would take a newly made tooltip for an active one and not switch
  // it on.
  paneFlags &= ~kPaneTooltipActive;
}

// Brings the tooltip in line with `kPaneTooltipWanted`. Switching on also sends the rectangle of
// the row under the mouse and the text; while it stays on, the text is sent again if it was marked
// changed or the hit code differs. `changedRow` is true for a new part of the same row too.
void TrackMixer::UpdateTooltip(bool changedRow) {
  if (!tooltip) return;
  TOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  tool.hwnd = window;
  tool.uId = 1;
  tool.hinst = GetModuleHandleW(nullptr);
  tool.lpszText = tipText;
  const bool wanted = (paneFlags & kPaneTooltipWanted) != 0, active = (paneFlags & kPaneTooltipActive) != 0;
  if (wanted != active) {
    if (wanted) paneFlags |= kPaneTooltipActive;
    else paneFlags &= ~kPaneTooltipActive;
    SendMessageW(tooltip, TTM_ACTIVATE, wanted ? TRUE : FALSE, 0);
    if (wanted) {
      if (TM_ROW* row = RowOfHit(hit)) tool.rect = row->Rect();
      SendMessageW(tooltip, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
      SendMessageW(tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
  } else if ((paneFlags & kPaneTooltipTextChanged) || (changedRow && wanted)) {
    SendMessageW(tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  }
  paneFlags &= ~kPaneTooltipTextChanged;
}

void TrackMixer::RecomputeHit(int x, int y) {
  // With the hit frozen during a capture, a drag or a held button keeps reaching the row where it
  // began, even when the mouse leaves that row.
  if (GetCapture()) return;
  // The rows are asked again only when the point changes. `hitPoint` starts far outside any client
  // area, so the first real point gets through.
  if (x == hitPoint.x && y == hitPoint.y) return;
  const uint32_t before = hit;
  // Cleared before the rows are tested, so the tooltip stays wanted only if the flag is set again
  // during `HitTest`.
  paneFlags &= ~kPaneTooltipWanted;
  hit = 0;
  for (TM_ROW* row : rows) {
    if (row && row->Contains(x, y)) {
      hit = row->rowId | (row->HitTest(this, x, y) & kRowPartMask);
      break;
    }
  }
  hitPoint = POINT{x, y};
  UpdateTooltip(before != hit);
}

// Attaches, replaces or detaches, depending on which of the two handles is null. `OnAttachWindow`
// runs with the new handle stored, while `OnWindowReplaced` and `OnDetachWindow` run with the old
// one still in `window`. A replaced window needs a new tooltip, because the old one is owned by
// the old window.
void TrackMixer::SetWindow(HWND newWindow) {
  BOOL recreated = FALSE;
  if (!window) {
    window = newWindow;
    if (window) OnAttachWindow(window);
  } else if (newWindow) {
    OnWindowReplaced(window, newWindow);
    window = newWindow;
    if (tooltip) {
      DestroyTooltip();
      CreateTooltip();
      recreated = TRUE;
    }
  } else {
    OnDetachWindow();
    window = nullptr;
  }
  for (TM_ROW* row : rows)
    if (row) row->OnWindowChanged(this, recreated);
}

// Rows 1 to 3 each cut their band out of `remaining` first, and the content takes what is left.
// The order matters: laid out earlier, the content would lie under the bars.
void TrackMixer::LayoutRows(int newWidth, int newHeight) {
  RECT remaining = {0, 0, newWidth, newHeight};
  // Recorded before anything calls `SetView`, which compares it with the current need and starts a
  // nested layout when they differ.
  barLaidOut = ScrollBarNeeded();
  for (int i = 1; i <= 3; ++i)
    if (rows[i]) rows[i]->Layout(this, &remaining);
  Layout(this, &remaining);
  SetBand(remaining.left, remaining.top, remaining.right - remaining.left, remaining.bottom - remaining.top);
  content = remaining;
  contentWidth = std::max<int>(1, remaining.right - remaining.left);
  contentHeight = std::max<int>(1, remaining.bottom - remaining.top);
  const int32_t oldViewport = viewport, oldVertical = vviewport;
  // Stored before `SetView`, so a nested layout of the same width finds the viewport unchanged and
  // does not scale the page a second time.
  viewport = std::max(1, contentWidth - leftMargin);
  vviewport = std::max(1, contentHeight - topMargin);
  if (oldViewport && oldViewport != viewport) {
    // Scales the page with the viewport, so the content keeps its scale on screen: page 1000 at
    // viewport 500 becomes 1600 at 800. The product needs 64 bits, as a page near `kPaneMaxExtent`
    // times a few hundred overflows 32.
    SetView(position, static_cast<int32_t>(static_cast<int64_t>(page) * viewport / oldViewport), 1);
    hscroll.zoomLevel = ZoomLevelForPage(page);
  }
  if (oldVertical && oldVertical != vviewport) vscroll.zoomLevel = VerticalZoomLevelForPage(vpage);
}

// Without the hide flag the bar is always needed. With it, the bar goes only when the view starts
// at 0 and the page covers the extent, which includes an extent of 0.
bool TrackMixer::ScrollBarNeeded() const {
  if (!(hscroll.flags & kRowHideWhenAllVisible)) return true;
  return !(position == 0 && page >= hscroll.extent);
}

// Keeps the page and moves the position only as far as the new end requires: with position 600 and
// page 300, a cut from 1000 to 800 gives position 500. A page of 0, as before the first extent, or
// one beyond the old extent is replaced by the whole new extent.
void TrackMixer::SetExtent(int32_t total) {
  total = std::clamp<int32_t>(total, 0, kPaneMaxExtent);
  const int32_t old = hscroll.extent;
  if (total == old) return;
  int32_t newPosition = position, newPage = page;
  if (total == 0) {
    newPosition = newPage = 0;
  } else if (page != 0 && page <= old) {
    if (position + page > total) newPosition = page >= total ? 0 : total - page;
  } else {
    newPage = total;
    newPosition = 0;
  }
  // Must come before `SetView`, which clamps against the stored extent.
  hscroll.extent = total;
  SetView(newPosition, newPage, 1);
}

// Every view change ends here. Bit 1 of `viewFlags` leaves `kPaneViewChanged` unset; bit 2 returns
// early if the view stays the same. With extent 1000 and viewport 200, a request for position 900
// and page 150 becomes position 800 and page 200.
void TrackMixer::SetView(int32_t newPosition, int32_t newPage, uint32_t viewFlags) {
  newPosition = std::max<int32_t>(newPosition, 0);
  newPage = std::max<int32_t>(newPage, 0);
  const int32_t extent = hscroll.extent;
  if (extent > 0) {
    // The viewport minimum is applied before the extent maximum, so content narrower than the
    // viewport gets a page equal to the extent and position 0.
    if (newPage < viewport) newPage = viewport;
    if (newPage > extent) newPage = extent;
    if (newPosition + newPage > extent) newPosition = std::max<int32_t>(0, extent - newPage);
  } else {
    newPosition = newPage = 0;
  }
  hscroll.zoomLevel = ZoomLevelForPage(newPage);
  if (!(viewFlags & 1)) paneFlags |= kPaneViewChanged;
  if ((viewFlags & 2) && newPosition == position && newPage == page) return;
  position = newPosition;
  page = newPage;
  if (window) InvalidateRect(window, nullptr, FALSE);
  // Against the bar as the rows were laid out, not as the view was before:
  // a new extent is stored before its view is set, so the bar it needs
  // would otherwise never be laid out.
  if (window && barLaidOut != ScrollBarNeeded()) LayoutRows(clientWidth, clientHeight);
}

// Measures the page in half viewports, rounded, and gives two levels per doubling: 1, 1.5, 2, 3
// and 4 viewports are levels 0 to 4. For viewport 200 and page 600, `d` is 6; one halving gives
// level 2 and `d` 3, and the odd 3 makes it level 3. A page equal to the extent ranks one level
// higher, unless it is so small that `d` is below 2.
int32_t TrackMixer::ZoomLevelForPage(int32_t newPage) {
  const double vp = viewport > 0 ? viewport : 1;
  int64_t d = static_cast<int64_t>(static_cast<double>(newPage) / vp * 2.0 + 0.5);
  if (d < 2) return 0;
  int32_t level = 0;
  while (d >= 4) {
    level += 2;
    d /= 2;
  }
  if (d == 3) ++level;
  if (newPage == hscroll.extent) ++level;
  return level;
}

int32_t TrackMixer::PageForZoomLevel(int32_t level) {
  const int64_t wanted = static_cast<int64_t>(level) * viewport / 2;
  return static_cast<int32_t>(std::min<int64_t>(hscroll.extent, wanted));
}

int TrackMixer::Zoom(int32_t step) {
  if (step == 0) return 0;
  const int32_t highest = ZoomLevelForPage(hscroll.extent);
  int32_t level = hscroll.zoomLevel;
  // The three special steps lie at the ends of the 32-bit range, so they must be tested before
  // `level + step`, which they could overflow.
  if (step == kZoomToFirst) level = 0;
  else if (step == kZoomToDefault) level = std::min(kDefaultZoomLevel, highest);
  else if (step == kZoomToLast) level = highest;
  else level = std::clamp(level + step, 0, highest);
  if (level == hscroll.zoomLevel) return 0;
  hscroll.zoomLevel = level;
  const int32_t newPage = std::max<int32_t>(PageForZoomLevel(level), contentWidth);
  // Centres the page on `zoomAnchor`: anchor 500 with page 300 starts at 350. With anchor 950 and
  // extent 1000 this gives 800, which `SetView` pulls back to 700.
  const int32_t newPosition = std::clamp<int32_t>(zoomAnchor - newPage / 2, 0, hscroll.extent);
  SetView(newPosition, newPage, 1);
  return 1;
}

// Returns 1 only if the view moved. With extent 1000 and page 300 the last position is 700, so
// scrolling by 100 from 650 stops at 700 and a second call returns 0.
int TrackMixer::Scroll(int32_t delta) {
  if (delta == 0) return 0;
  int32_t target = position + delta;
  if (target < 0) target = 0;
  const int32_t last = page >= hscroll.extent ? 0 : hscroll.extent - page;
  target = std::min(target, last);
  if (target == position) return 0;
  SetView(target, page, 0);
  return 1;
}

void TrackMixer::SetHotRect(const RECT* rect, uint32_t code) {
  if (!rect) code = 0;
  // Only the code is compared, so a new rectangle under the same code is ignored; clear the
  // highlight first to move it.
  if (code == hotCode) return;
  if (hotCode) {
    if (window) InvalidateRect(window, &hotRect, FALSE);
    hotCode = 0;
    hotRect = RECT{};
    if (g_hotHolder == this) g_hotHolder = nullptr;
  }
  if (code && rect) {
    hotCode = code;
    hotRect = *rect;
    g_hotHolder = this;
    // The old part waits for the next paint, but the new one is painted inside this call, so
    // `hotCode` and `hotRect` must already be set.
    if (window) RedrawWindow(window, &hotRect, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  }
}

// The first row whose band holds the point answers for every phase; outside all rows the result is
// `kCursorNo`, whatever the phase.
LRESULT TrackMixer::DropAt(const MixerDropItems* items, int x, int y, int phase) {
  for (TM_ROW* row : rows)
    if (row && row->Contains(x, y)) return row->OnDrop(this, items, x, y, phase);
  return kCursorNo;
}

void TrackMixer::ShowContextMenu(int screenX, int screenY, uint32_t hitCode, BOOL keyboard) {
  // The row gets zero for both message parameters, so it has to take the place, the hit and the
  // keyboard flag from `menuRequest`. The hit is valid only during the call.
  menuRequest.screen = POINT{screenX, screenY};
  menuRequest.hit = hitCode;
  menuRequest.keyboard = keyboard;
  if ((hitCode >> 16) < 4)
    if (TM_ROW* row = RowOfHit(hitCode)) row->OnMouse(this, WM_CONTEXTMENU, 0, 0);
  menuRequest.hit = 0;
}

BOOL TrackMixer::OnContextHelp(UINT, WPARAM, LPARAM) {
  // The help file is not shipped: the topic is named for whoever shows help.
  return FALSE;
}

SIZE TrackMixer::WantedDockSize() { return SIZE{clientWidth, 20 * QzGetUIFontTextHeight(100, L"Ag")}; }

void TrackMixer::StartRepeatTimer() {
  // A second `SetTimer` with the same id would restart the interval, so a running timer is left
  // alone.
  if ((paneFlags & kPaneTimerRunning) || !window) return;
  SetTimer(window, kPaneRepeatTimer, kPaneRepeatMs, nullptr);
  paneFlags |= kPaneTimerRunning;
}

void TrackMixer::StopRepeatTimer() {
  if (!(paneFlags & kPaneTimerRunning)) return;
  if (window) KillTimer(window, kPaneRepeatTimer);
  paneFlags &= ~kPaneTimerRunning;
}

void TrackMixer::PaintRows(HDC dc, const RECT* update) {
  if (clientWidth <= 0 || clientHeight <= 0) return;
  HGDIOBJ oldFont = SelectObject(dc, QzGetUIFont(100));
  RECT meet{};
  if (IntersectRect(&meet, &content, update)) {
    // The content is clipped to its own rectangle so it cannot draw over the bars; the clip is
    // undone before the bars are painted, or they would be cut away.
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, content.left, content.top, content.right, content.bottom);
    Paint(this, dc, &meet);
    RestoreDC(dc, saved);
  }
  for (int i = 1; i <= 3; ++i) {
    TM_ROW* row = rows[i];
    if (!row || row->height <= 0) continue;
    const RECT band = row->Rect();
    if (IntersectRect(&meet, &band, update)) row->Paint(this, dc, &meet);
  }
  // The back buffer's DC is kept between paints, so the font must not stay selected in it.
  SelectObject(dc, oldFont);
}

HDC TrackMixer::BackBuffer(HDC compatible) {
  const int w = std::max(clientWidth, 1), h = std::max(clientHeight, 1);
  // The buffer is replaced only when too small: 800 by 600 serves a 640 by 480 client, but a 900
  // by 500 client gets a new one.
  if (bufferDc && bufferSize.cx >= w && bufferSize.cy >= h) return bufferDc;
  FreeBackBuffer();
  bufferDc = CreateCompatibleDC(compatible);
  // Made from the window's DC, not from `bufferDc`: a fresh memory DC holds a monochrome bitmap,
  // and a bitmap compatible with it would be monochrome too.
  buffer = bufferDc ? CreateCompatibleBitmap(compatible, w, h) : nullptr;
  if (!buffer) {
    FreeBackBuffer();
    return nullptr;
  }
  bufferOld = static_cast<HBITMAP>(SelectObject(bufferDc, buffer));
  bufferSize = SIZE{w, h};
  return bufferDc;
}

void TrackMixer::FreeBackBuffer() {
  // The original bitmap goes back first, because GDI does not delete a bitmap properly while it is
  // selected into a DC.
  if (bufferDc && bufferOld) SelectObject(bufferDc, bufferOld);
  if (buffer) DeleteObject(buffer);
  if (bufferDc) DeleteDC(bufferDc);
  bufferDc = nullptr;
  buffer = bufferOld = nullptr;
  bufferSize = SIZE{};
}

void TrackMixer::PaintBuffered(HDC dc, const RECT* update) {
  if (!drawingAllowed) return;
  RECT area = update ? *update : RECT{};
  if (IsRectEmpty(&area)) area = RECT{0, 0, clientWidth, clientHeight};
  HDC memory = doubleBufferingOff ? nullptr : BackBuffer(dc);
  if (!memory) {
    PaintRows(dc, &area);
    return;
  }
  // Only the update area is painted and copied; the rest of the buffer is stale.
  const int saved = SaveDC(memory);
  IntersectClipRect(memory, area.left, area.top, area.right, area.bottom);
  PaintRows(memory, &area);
  // The memory DC outlives this paint, and a clip left in it would narrow the next one.
  RestoreDC(memory, saved);
  BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, memory, area.left, area.top, SRCCOPY);
}

void TrackMixer::CreatePane() {
  ReadDragRect();
  CreateTooltip();
  delete skin;
  skin = QzDialogSkin_Create();
  for (TM_ROW* row : rows)
    if (row) row->OnCreate(this);
  // Comes after the rows' `OnCreate`, so child controls made there are found.
  FindSkinnedControls();
}

void TrackMixer::DestroyPane() {
  StopRepeatTimer();
  delete skin;  // lets the faders go before they are destroyed
  skin = nullptr;
  for (TM_ROW* row : rows)
    if (row) row->OnDestroy(this);
  DestroyTooltip();
  FreeBackBuffer();
}

void TrackMixer::FindSkinnedControls() {
  if (skin && window) skin->FindControls(window);
}

// A minimised or empty size keeps the last layout.
void TrackMixer::Resize(WPARAM kind, int w, int h) {
  if ((w == 0 && h == 0) || kind == SIZE_MINIMIZED) return;
  clientWidth = w;
  clientHeight = h;
  LayoutRows(w, h);
}

// `BeginPaint` validates the update area even when `PaintBuffered` draws nothing; without it
// Windows would keep sending `WM_PAINT`.
void TrackMixer::PaintWindow() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  PaintBuffered(dc, &ps.rcPaint);
  EndPaint(window, &ps);
}

// Over the client, the cursor of the row under the mouse (the arrow over a child).
LRESULT TrackMixer::SetCursorForHit(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(lParam) != HTCLIENT) return DefWindowProcW(window, WM_SETCURSOR, wParam, lParam);
  int id = kCursorArrow;
  if (reinterpret_cast<HWND>(wParam) == window)
    if (TM_ROW* row = RowOfHit(hit)) id = row->GetCursor(this, hit);
  HCURSOR cursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(id));
  // The `::` is needed because the row's own `GetCursor` hides the Windows function.
  if (cursor && cursor != ::GetCursor()) SetCursor(cursor);
  return 1;
}

// From the keyboard the menu opens at the content's top left; from the
// mouse, at the mouse for what it is over.
void TrackMixer::OpenContextMenu(WPARAM wParam, LPARAM lParam) {
  // The keyboard sends -1 for the position. The last test also catches it when only the low 32
  // bits are set, where a 64-bit `lParam` is not equal to -1.
  if (wParam == 0 || lParam == -1 || (GET_X_LPARAM(lParam) == -1 && GET_Y_LPARAM(lParam) == -1)) {
    POINT at = {std::min<LONG>(content.left + kKeyboardMenuOffset, content.right), content.top + kKeyboardMenuOffset};
    ClientToScreen(window, &at);
    ShowContextMenu(at.x, at.y, kRowContent, TRUE);
    return;
  }
  POINT at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  POINT client = at;
  ScreenToClient(window, &client);
  RecomputeHit(client.x, client.y);
  ShowContextMenu(at.x, at.y, hit, FALSE);
}

LRESULT TrackMixer::HitTestNonClient(WPARAM wParam, LPARAM lParam) {
  const LRESULT answer = DefWindowProcW(window, WM_NCHITTEST, wParam, lParam);
  POINT at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ScreenToClient(window, &at);
  // The default answer is returned unchanged; the message is used to refresh the hit before the
  // cursor and mouse messages that follow it.
  RecomputeHit(at.x, at.y);
  return answer;
}

// The tool window that holds the pane takes the wanted client size.
void TrackMixer::FitDock() {
  const SIZE wanted = WantedDockSize();
  if (HWND parent = GetParent(window)) SendMessageW(parent, kPaneMsgFitDock, wanted.cx, wanted.cy);
}

// A press hides the tooltip, a move off the hot part clears it; the tooltip
// hears the message, then the row under the mouse takes it.
LRESULT TrackMixer::RouteMouse(UINT message, WPARAM wParam, LPARAM lParam) {
  if ((message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN) && (paneFlags & kPaneTooltipActive)) {
    paneFlags &= ~(kPaneTooltipActive | kPaneTooltipWanted);
    if (tooltip) SendMessageW(tooltip, TTM_ACTIVATE, FALSE, 0);
  }
  // Only the row halves are compared. A move between parts of one row, such as 0x10004 to 0x1000A,
  // is left to that row.
  if (message == WM_MOUSEMOVE && hotCode && (hotCode >> 16) != (hit >> 16)) SetHotRect(nullptr, 0);
  if (tooltip && (paneFlags & kPaneTooltipActive)) {
    MSG relay{window, message, wParam, lParam, static_cast<DWORD>(GetMessageTime()), {}};
    SendMessageW(tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relay));
  }
  if (TM_ROW* row = RowOfHit(hit)) return row->OnMouse(this, message, wParam, lParam);
  return 0;
}

LRESULT TrackMixer::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // `WM_DESTROY` bypasses the skin, so no answer from it can keep `DestroyPane` from running.
  if (skin && message != WM_DESTROY) {
    LRESULT skinned = 0;
    if (skin->HandleMessage(window, message, wParam, lParam, &skinned)) return skinned;
  }
  // The wheel and context-menu messages carry screen coordinates, which would give a wrong hit
  // here. `OpenContextMenu` converts its own, and the wheel goes to the row last hit.
  if (IsMouseMessage(message) && message != WM_CONTEXTMENU && message != WM_MOUSEWHEEL) {
    RecomputeHit(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
  }
  switch (message) {
    case WM_CREATE: CreatePane(); return 0;
    case WM_DESTROY: DestroyPane(); return 0;
    case WM_SIZE: Resize(wParam, LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_SETFOCUS: return OnSetFocus(message, wParam);
    case WM_KILLFOCUS: return OnKillFocus(message, wParam);
    // Claims the erase without doing it, which avoids flicker. In return, each row's `Paint` must
    // fill its own area.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintWindow(); return 0;
    case WM_PRINTCLIENT: {
      const RECT all = {0, 0, clientWidth, clientHeight};
      PaintRows(reinterpret_cast<HDC>(wParam), &all);
      return 0;
    }
    case WM_SYSCOLORCHANGE:
    case WM_WININICHANGE:
      ReadDragRect();
      return OnSettingChange(message, wParam, lParam);
    case WM_CANCELMODE:
      // The row hears of it first, while the capture is still held; `DefWindowProcW` then releases
      // it.
      if (TM_ROW* row = RowOfHit(hit)) row->OnMouse(this, message, wParam, lParam);
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_SETCURSOR: return SetCursorForHit(wParam, lParam);
    case WM_NOTIFY: return OnNotify(wParam, lParam);
    case WM_VSCROLL:
    case WM_HSCROLL:
      return OnChildScroll(message, wParam, lParam);
    case WM_COMMAND: return OnCommand(LOWORD(wParam), lParam);
    case WM_HELP:
      if (OnContextHelp(message, wParam, lParam)) return 1;
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_CONTEXTMENU: OpenContextMenu(wParam, lParam); return 0;
    case WM_NCHITTEST: return HitTestNonClient(wParam, lParam);
    // Makes a dialog's keyboard handling pass Tab, Enter and the arrows to `OnKey` instead of
    // using them to move the focus.
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
    case WM_KEYUP:
      return OnKey(message, wParam, lParam);
    case WM_TIMER:
      // Ticks count only while this window has the capture, when the hit is frozen, so they go to
      // the row that was pressed.
      if ((paneFlags & kPaneTimerRunning) && GetCapture() == window)
        if (TM_ROW* row = RowOfHit(hit)) row->OnTimer(this, wParam);
      return 0;
    case WM_MENUSELECT:
    case WM_ENTERIDLE:
      // Passed on to the top-level window, unless the pane is that window itself, which would send
      // the message round without end.
      if (HWND top = GetAncestor(window, GA_ROOT); top && top != window) return SendMessageW(top, message, wParam, lParam);
      return 0;
    case WM_CUT: case WM_COPY: case WM_PASTE: case WM_CLEAR: case WM_UNDO:
      return OnEditMessage(message, wParam, lParam);
    case kPaneMsgFitDock: FitDock(); return 0;
    case WM_MOUSELEAVE:
      SetHotRect(nullptr, 0);
      return 0;
    default:
      break;
  }
  if (message >= kJoystickFirst && message <= kJoystickLast) return OnKey(message, wParam, lParam);
  if (IsMouseMessage(message)) return RouteMouse(message, wParam, lParam);
  return DefWindowProcW(window, message, wParam, lParam);
}
