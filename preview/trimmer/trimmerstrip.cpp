/*
 * Runs the strip that shows a loaded media as one row per stream, and hands the track view two
 * handler tables, one for the event area and one for the title. Mouse messages pass first through
 * the media drag, then through the choice of streams by height, and last to the timeline's own
 * click handling. Painting, hit testing and the mouse share one row geometry, computed afresh from
 * the row flags on each call. The chosen streams live in the area's stream mode, which is copied
 * onto the selection flags of tracks and events and can be read back from the tracks.
 */
#include "preview/trimmer/trimmerstrip.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "preview/trimmer/trimmeradd.h"
#include "preview/trimmer/trimmercommands.h"
#include "preview/trimmer/trimmerpane.h"
#include "timeline/rulers/cursordrag.h"
#include "timeline/rulers/markerbar.h"
#include "timeline/rulers/timerulerticks.h"
#include "timeline/view/clipboard/eventclipboard.h"
#include "timeline/view/paint/thumbnailpaint.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/layout/trackviewrange.h"
#include "timeline/view/paint/visibleitems.h"
#include "timeline/view/paint/waveformpaint.h"

namespace {

constexpr int kTrimmerStripAudioType = 2;
constexpr int kTrimmerStripVideoType = 3;
// Pixels at the top and bottom of the event area where the hit test keeps the caller's base code.
constexpr int kEdgeIgnore = 2;
// Reach in pixels of a selection edge to either side; the hit test cuts it down for short
// selections.
constexpr int kEdgePixels = 4;
constexpr int64_t kTrimmerStripEmptyStripLength = 20000000;
constexpr int kItemsWithoutRows = 4;
// Below this height the empty strip leaves out its hint text.
constexpr int kMinEmblemHeight = 32;
constexpr int kPaneTitle = 5;
constexpr int kTriangleRows = 3;
constexpr COLORREF kCursorColour = RGB(0, 0, 0);
constexpr COLORREF kNonDataColour = RGB(0x9c, 0x9c, 0x9c);
constexpr COLORREF kNonDataPattern = RGB(0x80, 0x80, 0x80);
constexpr COLORREF kVideoRowColour = RGB(0x2c, 0x2c, 0x34);
constexpr COLORREF kAudioRowColour = RGB(0x3b, 0x54, 0x6e);
constexpr COLORREF kRowSelectedTint = RGB(0x50, 0x78, 0xb4);
constexpr COLORREF kWaveColour = RGB(0xd8, 0xe8, 0xf8);
constexpr COLORREF kSelectionColour = RGB(0x80, 0xb0, 0xff);
constexpr BYTE kSelectionAlpha = 72;
constexpr LRESULT kHelpTopic = 99202;

// A row is drawn from the first event of its track alone. Null when the track or its list is
// missing or the list is empty, so callers check before use.
QZEVENT* TrimmerStripRowEvent(const TrimmerRow& row) {
  if (!row.track || !row.track->events || row.track->events->count == 0) return nullptr;
  return *QzList_Item<QZEVENT*>(row.track->events, 0);
}

// Right and bottom are derived from the pane's width and height, not taken from its stored
// rectangle.
RECT AreaRect(const TrackViewContext* ctx) {
  const TrackViewPane* p = ctx->panes[kPaneEventArea];
  return {p->rect.left, p->rect.top, p->rect.left + p->width, p->rect.top + p->height};
}

// True only for a media with two rows whose first is the video, while the monitor shows that video
// and frames in the strip are switched off. A media with video alone keeps its row. While this
// holds, the mouse does not choose streams and both rows count as selected.
bool VideoRowHidden(const TrimmerPane* pane) {
  return Trimmer_VideoInMonitor() && !g_trimmerSettings.showVideoFrames && Trimmer_RowOfType(pane, kTrimmerStripVideoType) == 0 &&
         pane->area.rowCount == 2;
}

void FillColour(HDC dc, const RECT& r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

// Blends one pixel, stretched over the rectangle, with a constant alpha: 72 of 255 lets the colour
// through at about 28 percent. The pixel is rebuilt from its parts because a 32-bit DIB keeps red
// in the high byte of the three and a COLORREF keeps it in the low one. Empty or inverted
// rectangles draw nothing.
void Tint(HDC dc, const RECT& r, COLORREF colour, BYTE alpha) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  HDC memory = CreateCompatibleDC(dc);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = 1;
  info.bmiHeader.biHeight = 1;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) {
    DeleteDC(memory);
    return;
  }
  *static_cast<uint32_t*>(bits) = (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha, 0};
  GdiAlphaBlend(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, memory, 0, 0, 1, 1, blend);
  // The old bitmap goes back in first, since GDI does not delete a bitmap that is still selected
  // into a device context.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
}

TrimmerPane* Pane(const TrackViewContext* ctx) { return Trimmer_PaneOf(ctx); }

// ---- The event area's table ----

int AreaInit(TrackViewContext* ctx, TrackViewPane*, int phase) {
  TrimmerPane* pane = Pane(ctx);
  if (!pane) return 0;
  // Phase 0 sets the area up, and a failed paste list makes it return 0; every other phase tears
  // it down.
  if (phase == 0) {
    // A stock font, so nothing has to delete it later.
    if (!ctx->font) ctx->font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    if (!pane->area.pasteList && FAILED(EventClipboard_CreateList(&pane->area.pasteList))) return 0;
    TrackView_SetTimelineLength(ctx, kTrimmerStripEmptyStripLength);
    return 1;
  }
  // The current state is remembered before the paste list goes. Clearing the pointer makes a
  // second teardown skip both steps.
  if (pane->area.pasteList) {
    Trimmer_RememberCurrentState(pane);
    EventClipboard_DestroyList(pane->area.pasteList);
    pane->area.pasteList = nullptr;
  }
  return 1;
}

void AreaLayout(TrackViewContext* ctx, TrackViewPane*, RECT*) {
  // A preference of 0 or less still leaves a margin of 1.
  ctx->rightMargin = std::max(g_appPrefs.trimmer.nonDataArea, 1);
}

uint32_t AreaHitTest(TrackViewContext* ctx, TrackViewPane*, int x, int y) {
  TrimmerPane* pane = Pane(ctx);
  return pane ? TrimmerStrip_HitTest(pane, x, y, 1) : 0;
}

LPCWSTR AreaCursor(TrackViewContext*, TrackViewPane*, uint32_t hit) {
  // Only the low 16 bits carry the hit code; the two selection edges get the sizing arrow.
  const uint32_t code = hit & 0xFFFF;
  return code == kTrimmerHitSelectionStart || code == kTrimmerHitSelectionEnd ? IDC_SIZEWE : IDC_ARROW;
}

// A click within the double-click time and distance of the last double click.
bool IsThirdClick(const TrimmerPane* pane, LPARAM lparam) {
  // Zero stands for no double click to follow up.
  if (!pane->lastDoubleClick) return false;
  // Unsigned subtraction stays right when the message clock wraps: from 0xFFFFFFF0 to 0x10 gives
  // 32 milliseconds.
  const DWORD since = DWORD(GetMessageTime()) - pane->lastDoubleClick;
  return since <= GetDoubleClickTime() &&
         std::abs(GET_X_LPARAM(lparam) - pane->lastDoubleClickPoint.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
         std::abs(GET_Y_LPARAM(lparam) - pane->lastDoubleClickPoint.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
}

// Movement along either axis is enough, but it must exceed the system distance: with a value of 4,
// the fifth pixel starts the drag.
bool PastDragDistance(const TrimmerPane* pane, LPARAM lparam) {
  return std::abs(GET_X_LPARAM(lparam) - GET_X_LPARAM(pane->pressPoint)) > GetSystemMetrics(SM_CXDRAG) ||
         std::abs(GET_Y_LPARAM(lparam) - GET_Y_LPARAM(pane->pressPoint)) > GetSystemMetrics(SM_CYDRAG);
}

// The left button's media drag and third click; true when the message was taken.
bool MediaDragMessage(TrackViewContext* ctx, TrackViewPane* pane, TrimmerPane* trimmer, UINT message, LPARAM lparam) {
  switch (message) {
    case WM_LBUTTONDBLCLK:
      // Only noted for the next press; returning false lets the double click itself go on to the
      // timeline.
      trimmer->lastDoubleClick = DWORD(GetMessageTime());
      trimmer->lastDoubleClickPoint = {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      return false;
    case WM_LBUTTONDOWN: {
      if (IsThirdClick(trimmer, lparam)) {
        // Cleared so that a fourth quick click is an ordinary press again and not another third
        // one.
        trimmer->lastDoubleClick = 0;
        if (trimmer->area.media) TrackView_SetCursorAndSelection(ctx, 0, Trimmer_MediaLength(trimmer), 0);
        return true;
      }
      const uint32_t hit = TrimmerStrip_HitTest(trimmer, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam), 1) & 0xFFFF;
      // Only a press inside the selection can become a media drag. Its edges, and everything
      // outside it, stay with the timeline's click handling.
      if (hit != kTrimmerHitSelectionInside || !trimmer->area.media) return false;
      trimmer->pressState = kTrimmerPressOnSelection;
      trimmer->pressHit = int32_t(hit);
      trimmer->pressPoint = lparam;
      // With the capture held, the moves and the release arrive even when the mouse has left the
      // window, as it must to reach the timeline.
      SetCapture(ctx->window);
      return true;
    }
    case WM_MOUSEMOVE:
      if (trimmer->pressState == kTrimmerPressOnSelection && PastDragDistance(trimmer, lparam))
        trimmer->pressState = kTrimmerPressDragging;
      if (trimmer->pressState == kTrimmerPressDragging) SetCursor(LoadCursorW(nullptr, IDC_SIZEALL));
      // While a press is pending the moves are kept from the timeline, which has not yet been told
      // of the press.
      return trimmer->pressState != kTrimmerPressIdle;
    case WM_LBUTTONUP: {
      const int32_t state = trimmer->pressState;
      if (state == kTrimmerPressIdle) return false;
      // Idle again before the capture goes, because ReleaseCapture sends WM_CAPTURECHANGED at once
      // and that handler should find no press pending.
      trimmer->pressState = kTrimmerPressIdle;
      if (GetCapture() == ctx->window) ReleaseCapture();
      if (state == kTrimmerPressDragging) {
        // The drop target lies outside this window, so the point is handed over in screen
        // coordinates.
        POINT screen{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
        ClientToScreen(ctx->window, &screen);
        Trimmer_DropOnTimeline(trimmer, screen);
        return true;
      }
      // Released where it was pressed: a click after all.
      Timeline_ClickSelect(ctx, pane, WM_LBUTTONDOWN, MK_LBUTTON, trimmer->pressPoint);
      // The press was held back when it came, so the timeline has just been given it at its old
      // point; this release completes the pair.
      Timeline_ClickSelect(ctx, pane, WM_LBUTTONUP, 0, lparam);
      return true;
    }
    case WM_CANCELMODE:
      trimmer->pressState = kTrimmerPressIdle;
      // Not taken, so that AreaMessage goes on to end a running selection drag and give up the
      // capture.
      return false;
    default:
      return false;
  }
}

LRESULT AreaMessage(TrackViewContext* ctx, TrackViewPane* pane, UINT message, WPARAM wparam, LPARAM lparam) {
  TrimmerPane* trimmer = Pane(ctx);
  if (!trimmer) return 0;
  // The media drag comes first, since a press inside the selection would otherwise start a
  // timeline action before it is known to be a click or a drag.
  if (MediaDragMessage(ctx, pane, trimmer, message, lparam)) return 0;
  const int y = GET_Y_LPARAM(lparam);
  switch (message) {
    case WM_MOUSEMOVE:
      // During a time selection the height of the mouse also picks the streams. The break still
      // passes the message on, so the timeline moves the selection itself.
      if (ctx->dragMode == kDragModeTimeSelection && trimmer->area.rowCount == 2 && !VideoRowHidden(trimmer))
        TrimmerStrip_StreamModeFromY(trimmer, y);
      break;
    case WM_LBUTTONUP:
      if (ctx->dragMode == kDragModeTimeSelection && trimmer->area.rowCount == 2 && !VideoRowHidden(trimmer))
        TrimmerStrip_StreamModeFromY(trimmer, y);
      break;
    case WM_RBUTTONUP: {
      POINT p{GET_X_LPARAM(lparam), y};
      // The row is found from the client height, before the point is turned into screen
      // coordinates for the menu.
      const int row = TrimmerStrip_RowAtY(trimmer, y);
      ClientToScreen(ctx->window, &p);
      TrimmerCommands_ShowContextMenu(trimmer, p, row);
      return 0;
    }
    case WM_CANCELMODE:
      // The selection drag is ended while the drag mode still names it; only then is the mode
      // cleared.
      if (ctx->dragMode == kDragModeTimeSelection) Timeline_EndTimeSelectionDrag(ctx, pane, 0, 0, true);
      ctx->dragMode = 0;
      if (GetCapture() == ctx->window) ReleaseCapture();
      return 0;
    default:
      break;
  }
  return Timeline_ClickSelect(ctx, pane, message, wparam, lparam);
}

// Items of the rows for one paint: row pieces that the timeline's painters draw.
struct PaintItems {
  VisibleItemList* list = nullptr;
  // Frees the list on every way out of the paint. It comes from calloc, hence free and not delete,
  // and a null list is fine.
  ~PaintItems() { free(list); }
};

void BuildItems(TrimmerPane* trimmer, HDC dc, PaintItems* out) {
  TrackViewContext* ctx = trimmer->ctx;
  const size_t bytes = sizeof(VisibleItemList) + sizeof(VisibleItem) * kTrimmerRowCapacity;
  auto* list = static_cast<VisibleItemList*>(calloc(1, bytes));
  // The list then stays null, and AreaPaint draws the strip without its rows.
  if (!list) return;
  const RECT area = AreaRect(ctx);
  list->dc = dc;
  list->heightScale = 1;
  // A strip of no width gets 0 here instead of a division by zero. A duration of 10000 over 500
  // pixels gives 20 per pixel.
  list->timePerPixel = ctx->width > 0 ? static_cast<double>(ctx->visibleDuration) / ctx->width : 0.0;
  list->visibleStart = ctx->visibleStart;
  list->visibleDuration = ctx->visibleDuration;
  list->width = ctx->width;
  list->originX = area.left;
  list->originY = area.top;
  list->now = ctx->cursor;
  list->capacity = kTrimmerRowCapacity + 1;
  TrackView_GetSelection(ctx, &list->selectionStart, &list->selectionLength);
  const int64_t windowEnd = ctx->visibleStart + ctx->visibleDuration;
  for (int i = 0; i < trimmer->area.rowCount; ++i) {
    const TrimmerRow& row = trimmer->area.rows[i];
    QZEVENT* event = TrimmerStripRowEvent(row);
    RECT lane{};
    // Rows without an event and the hidden video row are left out, so an item's index need not be
    // its row's index.
    if (!event || !TrimmerStrip_RowRect(trimmer, i, &lane) || lane.bottom <= lane.top) continue;
    VisibleItem& item = list->items[list->count++];
    item.subject = event;
    item.take = event->activeTake;
    // The view pointer leads into the item itself. Items are therefore filled in place; a copied
    // item would still point at the view of the one it came from.
    item.view = &item.viewStore;
    Event_LayoutView(event, ctx, ctx->visibleStart, windowEnd, &lane, item.view);
    item.visibleStart = item.view->visibleStart;
    item.visibleLength = item.view->visibleLength;
    item.clippedAway = item.view->mediaPosition;
    // The event's layout gives the horizontal extent, the row gives the vertical one.
    item.rect = {item.view->visible.left, lane.top, item.view->visible.right, lane.bottom};
    // Each row is one piece, so both ends are marked visible even when scrolling has moved one out
    // of sight.
    item.flags = kItemFirstPiece | kItemStartVisible | kItemEndVisible;
    if (row.track->flags & kTrimmerRowSelected) item.flags |= kItemSelected;
    if (trimmer->area.media && (trimmer->area.media->flags & QZMEDIA_F_OFFLINE)) item.flags |= kItemMediaOffline;
  }
  out->list = list;
}

// Draws from back to front: row colour, selection tint, then frames or waveform. A piece at most
// one pixel wide stops after the ground.
void DrawRowItem(TrimmerPane* trimmer, HDC dc, const RECT* clip, const VisibleItem& item, const VisibleItemList* list) {
  const auto* event = static_cast<const QZEVENT*>(item.subject);
  const bool selected = (item.flags & kItemSelected) != 0;
  FillColour(dc, item.rect, event->type == kTrimmerStripVideoType ? kVideoRowColour : kAudioRowColour);
  if (selected) Tint(dc, item.rect, kRowSelectedTint, 60);
  if (item.rect.right - item.rect.left <= 1) return;
  int drew = 0;
  if (event->type == kTrimmerStripVideoType) drew = TrackView_PaintVideoEvent(trimmer->ctx, dc, clip, &item, list);
  else drew = TrackView_PaintWaveform(dc, &item, list, kWaveColour);
  // The offline text appears only when the painter drew nothing, so whatever it could still show
  // is not written over.
  if (!drew && (item.flags & kItemMediaOffline)) {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0xff, 0xff, 0xff));
    RECT text = item.rect;
    DrawTextW(dc, L"Media offline", -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
}

void AreaPaint(TrackViewContext* ctx, TrackViewPane*, HDC dc, const RECT* clip) {
  TrimmerPane* trimmer = Pane(ctx);
  if (!trimmer || !dc || !clip) return;
  const RECT area = AreaRect(ctx);
  RECT visible;
  if (!IntersectRect(&visible, &area, clip)) return;
  // Both exits below restore this state, which brings back the caller's font, colours and
  // clipping.
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
  if (ctx->font) SelectObject(dc, ctx->font);
  SetTextAlign(dc, TA_LEFT);
  // The media span in the timeline's colour, the rest in the non-data pattern.
  const int64_t length = TrackView_GetTimelineLengthOf(ctx);
  // Both ends of the media are clamped to the area, so a side without non-data space gets an empty
  // rectangle. In an area from 0 to 500, a start at -40 becomes 0 and the left hatch vanishes.
  const int endX = std::clamp<int>(TrackView_TimeToX(ctx, length), area.left, area.right);
  const int startX = std::clamp<int>(TrackView_TimeToX(ctx, 0), area.left, area.right);
  HBRUSH pattern = CreateHatchBrush(HS_BDIAGONAL, kNonDataPattern);
  // The background colour fills the gaps between the lines of the hatch brush.
  SetBkColor(dc, kNonDataColour);
  RECT left = {area.left, area.top, startX, area.bottom}, right = {endX, area.top, area.right, area.bottom};
  FillRect(dc, &left, pattern);
  FillRect(dc, &right, pattern);
  DeleteObject(pattern);
  RECT span = {startX, area.top, endX, area.bottom};
  FillRect(dc, &span, GetSysColorBrush(COLOR_WINDOW));
  if (trimmer->area.rowCount == 0) {
    if (area.bottom - area.top >= kMinEmblemHeight) {
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
      RECT text = area;
      DrawTextW(dc, L"Open a media file to trim it", -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    // An empty strip ends here, with no selection, markers or cursor drawn.
    RestoreDC(dc, saved);
    return;
  }
  PaintItems items;
  BuildItems(trimmer, dc, &items);
  if (items.list)
    for (int i = 0; i < items.list->count; ++i) DrawRowItem(trimmer, dc, clip, items.list->items[i], items.list);
  // The stream-mode boundaries the mouse uses.
  if (trimmer->area.rowCount == 2 && !VideoRowHidden(trimmer)) {
    // With two rows of 80 pixels from 0 the lines fall at 30 and 130: video above the first, audio
    // from the second on, both between. The fractions must stay in step with
    // TrimmerStrip_StreamModeFromY. Inverting keeps the lines visible on any picture, but a second
    // pass over the same pixels would wipe them out.
    RECT v{}, a{};
    TrimmerStrip_RowRect(trimmer, 0, &v);
    TrimmerStrip_RowRect(trimmer, 1, &a);
    RECT line1 = {area.left, v.top + (v.bottom - v.top) * 3 / 8, area.right, 0};
    line1.bottom = line1.top + 1;
    RECT line2 = {area.left, a.top + (a.bottom - a.top) * 5 / 8, area.right, 0};
    line2.bottom = line2.top + 1;
    InvertRect(dc, &line1);
    InvertRect(dc, &line2);
  }
  // The time selection.
  int64_t s = 0, l = 0;
  TrackView_GetSelection(ctx, &s, &l);
  if (l > 0) {
    // The end is rounded up, so a pixel the selection covers only in part is tinted too.
    RECT sel = {TrackView_TimeToX(ctx, s), area.top, TrackView_TimeToXCeil(ctx, s + l), area.bottom};
    Tint(dc, sel, kSelectionColour, kSelectionAlpha);
  }
  // The media's markers and regions and the loop region over the rows, as the
  // marker bar draws its lines: while looping, or with snapping to markers on.
  if ((ctx->state & kStateLoopOn) || g_appPrefs.editing.snapToMarkers) {
    // A copy of the area's pane, so that the flags for the marker lines do not stay on the real
    // one.
    TrackViewPane over = *ctx->panes[kPaneEventArea];
    over.flags = kRulerMarkerLines;
    MarkerBar_Paint(ctx, &over, dc, &visible);
  }
  // The cursor, with a triangle while the ruler is hidden.
  const int cx = TrackView_TimeToX(ctx, ctx->cursor);
  if (cx >= area.left && cx < area.right) {
    RECT line = {cx, area.top, cx + 1, area.bottom};
    FillColour(dc, line, kCursorColour);
    // Each row of the triangle is two pixels narrower. For a cursor at 100 they run from 97 to
    // 104, 98 to 103 and 99 to 102, pointing down at the line.
    if (ctx->panes[kPaneRuler]->height <= 0 && !trimmer->playing)
      for (int r = 0; r < kTriangleRows; ++r) {
        RECT row = {cx - 3 + r, area.top + r, cx + 4 - r, area.top + r + 1};
        FillColour(dc, row, kCursorColour);
      }
  }
  RestoreDC(dc, saved);
  SelectObject(dc, GetStockObject(BLACK_PEN));
}

LRESULT AreaNotify(TrackViewContext* ctx, TrackViewPane*, UINT code, WPARAM wparam, LPARAM lparam) {
  TrimmerPane* trimmer = Pane(ctx);
  if (!trimmer || (code != kNotifyKeyCommand && code != kNotifyKeyDown)) return 0;
  // A key that is down makes GetKeyState negative. Plain Tab steps forward and Shift+Tab back,
  // while Ctrl+Tab goes on to the trimmer's commands.
  if (code == kNotifyKeyDown && wparam == VK_TAB && GetKeyState(VK_CONTROL) >= 0) {
    TrimmerStrip_CycleStreamMode(trimmer, GetKeyState(VK_SHIFT) >= 0);
    return 1;
  }
  return TrimmerCommands_OnKey(trimmer, code, wparam, lparam);
}

LRESULT AreaHelp(TrackViewContext*, TrackViewPane*, WPARAM, LPARAM) { return kHelpTopic; }

// The entries are matched by position, so their order must follow the handler structure.
const TrackViewPaneHandlers kAreaHandlers = {AreaInit,  AreaLayout, AreaHitTest, AreaMessage, AreaPaint,
                                             AreaCursor, nullptr,   AreaNotify,  AreaHelp};

// ---- The title pane ----

int TitleInit(TrackViewContext*, TrackViewPane*, int) { return 1; }
// Claims a strip of no height and leaves the free rectangle as it is, so the panes laid out later
// lose nothing. TitlePaint returns at once while the height is 0; the title is refreshed through
// Trimmer_UpdateTitle instead.
void TitleLayout(TrackViewContext* ctx, TrackViewPane* pane, RECT* free) {
  pane->rect = {free->left, free->top, free->right, free->top};
  pane->width = free->right - free->left;
  pane->height = 0;
  if (TrimmerPane* trimmer = Pane(ctx)) Trimmer_UpdateTitle(trimmer);
}
uint32_t TitleHit(TrackViewContext*, TrackViewPane*, int, int) { return 0; }
LRESULT TitleMessage(TrackViewContext*, TrackViewPane*, UINT, WPARAM, LPARAM) { return 0; }
void TitlePaint(TrackViewContext* ctx, TrackViewPane* pane, HDC dc, const RECT*) {
  if (pane->width <= 0 || pane->height <= 0) return;
  TrimmerPane* trimmer = Pane(ctx);
  RECT r = {pane->rect.left, pane->rect.top, pane->rect.left + pane->width, pane->rect.top + pane->height};
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  if (!trimmer || !trimmer->area.media) return;
  wchar_t name[kTrimmerPathChars];
  trimmer->area.media->GetDisplayName(name, kTrimmerPathChars);
  r.left += 4;
  SetBkMode(dc, TRANSPARENT);
  DrawTextW(dc, name, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
}
LPCWSTR TitleCursor(TrackViewContext*, TrackViewPane*, uint32_t) { return IDC_ARROW; }
const TrackViewPaneHandlers kTitleHandlers = {TitleInit,   TitleLayout, TitleHit, TitleMessage, TitlePaint,
                                              TitleCursor, nullptr,     nullptr,  nullptr};

}  // namespace

const TrackViewPaneHandlers* TrimmerStrip_AreaHandlers() { return &kAreaHandlers; }
const TrackViewPaneHandlers* TrimmerStrip_TitleHandlers() { return &kTitleHandlers; }

int64_t TrimmerStrip_TimeAtX(int x, const TrackViewContext* ctx) { return TrackView_XToTime(ctx, x); }
int32_t TrimmerStrip_XAtTime(int64_t time, const TrackViewContext* ctx) { return TrackView_TimeToX(ctx, time); }
int64_t TrimmerStrip_DurationOfPixels(const TrackViewContext* ctx, int pixels) {
  return TrackView_PixelsToDuration(ctx, pixels);
}

bool TrimmerStrip_RowRect(const TrimmerPane* pane, int index, RECT* rect) {
  // The index test also rules out a pane without rows, so the divisions by the row count below
  // cannot be by zero.
  if (!pane || !rect || index < 0 || index >= pane->area.rowCount) return false;
  const RECT area = AreaRect(pane->ctx);
  const int A = area.bottom - area.top;
  const int n = pane->area.rowCount;
  int heights[kTrimmerRowCapacity] = {};
  int reduced = 0;
  for (int i = 0; i < n; ++i)
    if (pane->area.rows[i].track && (pane->area.rows[i].track->flags & kTrimmerRowReduced)) ++reduced;
  // A reduced row gets a quarter and the other the rest: 101 pixels split into 25 and 76. If both
  // are marked, the first one is reduced.
  if (n == 2 && reduced > 0) {
    const bool firstReduced = (pane->area.rows[0].track->flags & kTrimmerRowReduced) != 0;
    heights[firstReduced ? 0 : 1] = A / 4;
    heights[firstReduced ? 1 : 0] = A - A / 4;
  } else {
    for (int i = 0; i < n; ++i) heights[i] = A / n;
    // The remainder goes to the first row so that the rows fill the area: 101 pixels for two rows
    // give 51 and 50.
    heights[0] += A - (A / n) * n;
  }
  // Comes last because it overrides any split made above: the second row takes the whole area.
  if (VideoRowHidden(pane)) {
    heights[0] = 0;
    heights[1] = A;
  }
  int top = area.top;
  for (int i = 0; i < index; ++i) top += heights[i];
  // The row spans time 0 to the timeline's end, each side cut to the area on its own. A media
  // scrolled wholly out of view can thus give a right edge below the left one, and the result is
  // still true.
  const int64_t length = TrackView_GetTimelineLengthOf(pane->ctx);
  *rect = {std::max<int>(area.left, TrackView_TimeToX(pane->ctx, 0)), top,
           std::min<int>(area.right, TrackView_TimeToXCeil(pane->ctx, length)), top + heights[index]};
  (void)kItemsWithoutRows;
  return true;
}

int TrimmerStrip_RowAtY(const TrimmerPane* pane, int y) {
  if (!pane || pane->area.rowCount == 0) return kTrimmerRowNone;
  const RECT area = AreaRect(pane->ctx);
  if (y < area.top) return kTrimmerRowAbove;
  if (y >= area.bottom) return kTrimmerRowBelow;
  // The bottom edge belongs to the next row, so no height matches two rows. The hidden video row
  // has no height and matches none.
  for (int i = 0; i < pane->area.rowCount; ++i) {
    RECT r{};
    if (TrimmerStrip_RowRect(pane, i, &r) && y >= r.top && y < r.bottom) return i;
  }
  return kTrimmerRowNone;
}

void TrimmerStrip_SetRowHeights(int mode, TrimmerPane* pane) {
  if (!pane || pane->area.rowCount != 2) return;
  // Mode 0 reduces the second row, 1 keeps both equal and 2 reduces the first; a 7 counts as 2. In
  // an area of 200 pixels, mode 0 gives 150 and 50.
  mode = std::clamp(mode, 0, 2);
  g_trimmerSettings.relativeHeights = mode;
  // Both marks are cleared first, so that at most one row ends up reduced.
  for (int i = 0; i < 2; ++i)
    if (pane->area.rows[i].track) pane->area.rows[i].track->flags &= ~kTrimmerRowReduced;
  if (mode == 0 && pane->area.rows[1].track) pane->area.rows[1].track->flags |= kTrimmerRowReduced;
  if (mode == 2 && pane->area.rows[0].track) pane->area.rows[0].track->flags |= kTrimmerRowReduced;
  TrackView_Invalidate(pane->ctx, kBandsEverything);
}

void TrimmerStrip_ApplyStreamMode(TrimmerPane* pane) {
  if (!pane || pane->area.rowCount != 2) return;
  const int32_t mode = pane->area.streamMode;
  // With the video row hidden both streams are selected whatever the mode says, and the mode
  // itself is left unchanged.
  const bool both = VideoRowHidden(pane) || mode == kTrimmerStreamsBoth;
  for (int i = 0; i < 2; ++i) {
    QZTRACK* track = pane->area.rows[i].track;
    if (!track) continue;
    const bool select = both || (mode == kTrimmerStreamsVideo && track->type == kTrimmerStripVideoType) ||
                        (mode == kTrimmerStreamsAudio && track->type == kTrimmerStripAudioType);
    if (select) track->flags |= kTrimmerRowSelected;
    else track->flags &= ~kTrimmerRowSelected;
    // The events carry the selection as well, so they must change together with their track.
    for (int e = 0; track->events && e < track->events->count; ++e) {
      QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, e);
      if (select) event->flags |= QZEVENT_F_SELECTED;
      else event->flags &= ~QZEVENT_F_SELECTED;
    }
  }
  TrackView_InvalidateEventArea(pane->ctx);
}

void TrimmerStrip_CycleStreamMode(TrimmerPane* pane, bool forward) {
  if (!pane || pane->area.rowCount < 2) return;
  // A negative mode counts as 0. Adding 3 keeps the remainder positive when stepping back: 0
  // becomes -1, then 2. Forward, 2 wraps to 0.
  pane->area.streamMode = ((std::max(pane->area.streamMode, 0) + (forward ? 1 : -1)) % 3 + 3) % 3;
  TrimmerStrip_ApplyStreamMode(pane);
}

bool TrimmerStrip_StreamModeFromY(TrimmerPane* pane, int y) {
  if (!pane || pane->area.rowCount != 2) return false;
  RECT v{}, a{};
  TrimmerStrip_RowRect(pane, 0, &v);
  TrimmerStrip_RowRect(pane, 1, &a);
  // Heights above or below the strip also fall back to both streams, since neither band contains
  // them.
  int32_t mode = kTrimmerStreamsBoth;
  if (y >= v.top && y < v.top + (v.bottom - v.top) * 3 / 8) mode = kTrimmerStreamsVideo;
  else if (y >= a.bottom - (a.bottom - a.top) * 3 / 8 && y < a.bottom) mode = kTrimmerStreamsAudio;
  // An unchanged mode ends here, so a drag within one band causes no repaint at each move.
  if (mode == pane->area.streamMode) return false;
  pane->area.streamMode = mode;
  TrimmerStrip_ApplyStreamMode(pane);
  return true;
}

// The way back from TrimmerStrip_ApplyStreamMode: reads the mode from the tracks' selection flags,
// going by track type and not by row order.
void TrimmerStrip_StreamModeFromRows(TrimmerPane* pane) {
  if (!pane) return;
  bool video = false, audio = false;
  for (int i = 0; i < pane->area.rowCount; ++i) {
    const QZTRACK* track = pane->area.rows[i].track;
    if (!track || !(track->flags & kTrimmerRowSelected)) continue;
    if (track->type == kTrimmerStripVideoType) video = true;
    if (track->type == kTrimmerStripAudioType) audio = true;
  }
  if (pane->area.rowCount < 2) {
    // One row: it is the selection's only stream.
    pane->area.streamMode = pane->area.rowCount == 0 ? kTrimmerStreamsNone : kTrimmerStreamsBoth;
    return;
  }
  if (!video && !audio) {
    // Fresh rows start with both selected.
    pane->area.streamMode = kTrimmerStreamsBoth;
    TrimmerStrip_ApplyStreamMode(pane);
    return;
  }
  pane->area.streamMode = video && audio ? kTrimmerStreamsBoth : (video ? kTrimmerStreamsVideo : kTrimmerStreamsAudio);
}

uint32_t TrimmerStrip_HitTest(TrimmerPane* pane, int x, int y, uint32_t base) {
  TrackViewContext* ctx = pane->ctx;
  uint32_t code = base;
  const RECT area = AreaRect(ctx);
  // Without a visible duration there is no scale to turn x into a time, so the base code stands.
  if (ctx->visibleDuration == 0 || y < area.top + kEdgeIgnore || y >= area.bottom - kEdgeIgnore) return code;
  const int row = TrimmerStrip_RowAtY(pane, y);
  if (row >= 0 && pane->area.rows[row].track) code = kTrimmerHitRow;
  const bool selection = ctx->selectionLength != 0 || g_appPrefs.general.dragEditCursor;
  // The selection is looked for only over a row or when the caller passed base 1; another base
  // comes back unchanged outside the rows.
  if (!selection || (code != 1 && code != kTrimmerHitRow)) return code;
  const int64_t t = TrackView_XToTime(ctx, x);
  int64_t s = 0, l = 0;
  TrackView_GetSelection(ctx, &s, &l);
  const int64_t e = s + l;
  // The reach is at most a third of the selection, so a narrow one keeps a middle to grab. If 4
  // pixels are 400 and the selection runs from 1000 to 1900, the reach is 300: start from 700,
  // inside from 1300, end from 1600 up to 2200. When the length is 0 the reach is 0 too, and the
  // next test returns for every time.
  const int64_t u = std::min<int64_t>(TrackView_PixelsToDuration(ctx, kEdgePixels), (e - s) / 3);
  if (t < s - u || t >= e + u) return code;
  if (t < std::min(s + u, e)) return kTrimmerHitSelectionStart;
  if (t < e - u) return kTrimmerHitSelectionInside;
  return kTrimmerHitSelectionEnd;
}
