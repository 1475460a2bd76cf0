// The mouse, keys and context menus of the bus rows pane: the splitter
// resizes the pane, a click places the edit cursor and focuses the row, a
// drag draws a time selection (or drags the cursor), a triple click selects
// the project, envelope and keyframe hits go to their lists and lanes, the
// wheel scrolls the rows and the focused row takes the pane's keys.
#include <windowsx.h>

#include <algorithm>
#include <cstdlib>

#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "timeline/edit/busrows/buscommands.h"
#include "timeline/edit/busrows/busheader.h"
#include "timeline/edit/busrows/busheaderarea.h"
#include "timeline/edit/busrows/busrowlookup.h"
#include "timeline/edit/busrows/busrowselection.h"
#include "timeline/edit/busrows/busrowspane.h"
#include "timeline/edit/busrows/videobusheader.h"
#include "timeline/edit/keyframes/hostkeyframerows.h"
#include "timeline/edit/keyframes/keyframehosts.h"
#include "timeline/edit/envelopetoolmouse.h"
#include "timeline/edit/eventselection.h"
#include "timeline/edit/snapping/snapping.h"
#include "timeline/envelopes/envelopeedit.h"
#include "timeline/rulers/cursordrag.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/trackviewautoscroll.h"
#include "timeline/view/trackviewplayback.h"
#include "timeline/view/trackviewwindow.h"

namespace {

constexpr int32_t kBusRowsInputModeIdle = 0, kModeSplitter = 1, kModePaneHeight = 15;
constexpr int kFitExtra = 7;
constexpr int kCaretInset = 5;
constexpr uint32_t kPaneHitCode = static_cast<uint32_t>(kPaneBusRows) << 16;

uint32_t PartOf(const TrackViewContext* ctx) { return ctx->hitCode & 0xFFFF; }

bool Beyond(const TrackViewContext* ctx, POINT from, int x, int y, WPARAM keys) {
  const int k = (keys & MK_RBUTTON) ? 2 : 1;
  return std::abs(x - from.x) > k * std::max(ctx->dragThresholdX, 1) ||
         std::abs(y - from.y) > k * std::max(ctx->dragThresholdY, 1);
}

// A double or triple click selects the project's time, with the normal and
// the envelope tools (the other tools keep their own double clicks).
void SelectAll(TrackViewContext* ctx) {
  const int tool = TrackView_GetEditTool(ctx);
  if (tool != kToolNormal && tool != kToolEnvelope) return;
  const int64_t length = ctx->project ? Project_GetLength(ctx->project) : 0;
  TrackView_SetCursorAndSelection(ctx, 0, length, 0);
}

// Parts of a row where a press places the cursor or draws a selection.
bool SelectsTime(uint32_t part) {
  return part == kBusRowPartRow || part == kBusRowPartNone || part == kBusRowPartSelectionStart ||
         part == kBusRowPartSelectionEnd;
}

// The lists and lanes under the last hit.
LRESULT HandOn(TrackViewContext* ctx, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  BusRowsState* s = BusRows_State(ctx);
  const uint32_t part = PartOf(ctx);
  *handled = false;
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  if ((part & 0xF00) == kBusRowPartEnvelopes) {
    if (EnvelopeList* list = BusRows_EnvelopesOfRow(ctx, s->hitRow)) {
      *handled = true;
      // The envelope tool edits the points of the row it works in.
      if (message == WM_LBUTTONDOWN && TrackView_GetEditTool(ctx) == kToolEnvelope)
        TrackView_SetCurrentEnvelopeList(ctx, list);
      return EnvelopeList_OnMouseMessage(list, message, wParam, x, y) ? 0 : 0;
    }
  }
  if ((part & 0xF00) == kBusRowPartKeyframes || HostKeyframeRows_Dragging()) {
    KeyframeHost* host = BusRows_HostOfRow(ctx, s->hitRow);
    const BusRowRecord* record = BusRows_RecordForRow(ctx, s->hitRow);
    if (host && record) {
      const LRESULT answer = HostKeyframeRows_OnMessage(ctx, host, record->rowRect, record->keyframeRect,
                                                        static_cast<int>(part & 0xFF), message, wParam, lParam);
      if (answer) {
        *handled = true;
        return 0;
      }
    }
  }
  return 0;
}

LRESULT LeftPress(TrackViewContext* ctx, TrackViewPane* pane, int x, int y, WPARAM keys, bool doubleClick) {
  BusRowsState* s = BusRows_State(ctx);
  if (ctx->dragMode != kBusRowsInputModeIdle) return 0;
  const uint32_t part = PartOf(ctx);
  TrackView_StopFollowingPlayback(ctx);
  s->doubleClick = doubleClick ? TRUE : FALSE;
  // A click right after a double click, near it: a triple click.
  const LONG now = GetMessageTime();
  s->tripleClick = !doubleClick && s->lastDoubleTime && now - s->lastDoubleTime <= static_cast<LONG>(GetDoubleClickTime()) &&
                           std::abs(x - s->lastDoublePoint.x) <= GetSystemMetrics(SM_CXDOUBLECLK) &&
                           std::abs(y - s->lastDoublePoint.y) <= GetSystemMetrics(SM_CYDOUBLECLK)
                       ? TRUE
                       : FALSE;
  if (doubleClick) {
    s->lastDoubleTime = now;
    s->lastDoublePoint = POINT{x, y};
  } else {
    s->lastDoubleTime = 0;
  }
  s->pressPoint = POINT{x, y};
  s->pressTime = BusRowsPane_XToTime(ctx, x);
  s->pressPart = part;
  if (ctx->window) SetCapture(ctx->window);
  if (part == kBusRowPartSplitter) {
    if (doubleClick) {
      const int height = BusRows_IsMinimized(ctx, 0) ? kBusRowMinimized : BusRows_StoredHeight(ctx, 0);
      BusRowsPane_SetHeight(ctx, height + kFitExtra, FALSE);
      return 0;
    }
    s->heightAtPress = pane->height;
    ctx->dragMode = kModeSplitter;
    return 0;
  }
  if (doubleClick || s->tripleClick) {
    SelectAll(ctx);
    return 0;
  }
  ctx->dragMode = kDragModePendingClick;
  (void)keys;
  return 0;
}

// The right button in a row: the strip's selected events let go, the row
// takes the focus, and on the row's time a press becomes a click or a drag
// of the selection (the menu follows at the release); a double press draws
// the selection at once (with Ctrl it selects the project, as a triple click
// does).
LRESULT RightPress(TrackViewContext* ctx, int x, int y, WPARAM keys, bool doubleClick) {
  BusRowsState* s = BusRows_State(ctx);
  if (ctx->dragMode != kBusRowsInputModeIdle || (keys & MK_LBUTTON)) return 0;
  const uint32_t part = PartOf(ctx);
  TrackView_StopFollowingPlayback(ctx);
  s->doubleClick = doubleClick ? TRUE : FALSE;
  s->pressPoint = POINT{x, y};
  s->pressTime = BusRowsPane_XToTime(ctx, x);
  s->pressPart = part;
  if (ctx->window) SetCapture(ctx->window);
  TrackView_ClearSelectionAndRepaint(ctx);
  if (s->hitRow >= 0 && s->hitRow <= BusRows_Count(ctx, TRUE)) TrackView_ClickBusRow(ctx, s->hitRow);
  if (!SelectsTime(part)) return 0;
  if (s->tripleClick || (doubleClick && (keys & MK_CONTROL))) SelectAll(ctx);
  else if (doubleClick) Timeline_BeginCursorDrag(ctx, keys, x, y, part);
  else ctx->dragMode = kDragModePendingClick;
  return 0;
}

LRESULT Move(TrackViewContext* ctx, TrackViewPane* pane, int x, int y, WPARAM keys) {
  BusRowsState* s = BusRows_State(ctx);
  if (!ctx->window || GetCapture() != ctx->window) return 0;
  switch (ctx->dragMode) {
    case kModeSplitter:
      if (!Beyond(ctx, s->pressPoint, x, y, keys)) return 0;
      ctx->dragMode = kModePaneHeight;
      [[fallthrough]];
    case kModePaneHeight:
      BusRowsPane_SetHeight(ctx, s->heightAtPress + s->pressPoint.y - y, TRUE);
      return 0;
    case kDragModePendingClick:
      if (std::abs(x - s->pressPoint.x) <= 2 * std::max(ctx->dragThresholdX, 1)) return 0;
      // The part under the press decides: an edge of the selection (or the
      // cursor line) drags that edge or the cursor.
      Timeline_BeginCursorDrag(ctx, keys, s->pressPoint.x, s->pressPoint.y, s->pressPart);
      if (ctx->dragMode == kDragModeTimeSelection) Timeline_DragTimeSelection(ctx, pane, keys, x, y);
      else if (ctx->dragMode == kDragModeCursor) Timeline_DragCursor(ctx, pane, keys, x, y);
      return 0;
    case kDragModeTimeSelection: Timeline_DragTimeSelection(ctx, pane, keys, x, y); return 0;
    case kDragModeCursor: Timeline_DragCursor(ctx, pane, keys, x, y); return 0;
    default: return 0;
  }
}

LRESULT Release(TrackViewContext* ctx, TrackViewPane* pane, int x, int y, WPARAM keys) {
  BusRowsState* s = BusRows_State(ctx);
  const int32_t mode = ctx->dragMode;
  switch (mode) {
    case kModePaneHeight: BusRowsPane_SetHeight(ctx, s->heightAtPress + s->pressPoint.y - y, FALSE); break;
    case kDragModePendingClick: {
      POINT at = {x, y};
      const int64_t t = TrackView_SnapTime(ctx, 0, &at, BusRowsPane_XToTime(ctx, x));
      if (!s->doubleClick)
        TrackView_SetCursorAndSelection(ctx, t, 0, ((keys & MK_SHIFT) ? 0x10u : 0u) | (PartOf(ctx) == kBusRowPartNone ? 1u : 0u));
      const int count = BusRows_Count(ctx, TRUE);
      if (s->hitRow >= 0 && s->hitRow <= count) TrackView_ClickBusRow(ctx, s->hitRow);
      if (TrackView_GetEditTool(ctx) == kToolEnvelope)
        if (EnvelopeList* list = BusRows_EnvelopesOfRow(ctx, s->hitRow)) TrackView_SetCurrentEnvelopeList(ctx, list);
      break;
    }
    case kDragModeTimeSelection: Timeline_EndTimeSelectionDrag(ctx, pane, x, y, false); break;
    case kDragModeCursor: Timeline_EndCursorDrag(ctx, pane, x, y, false); break;
    default: break;
  }
  ctx->dragMode = kBusRowsInputModeIdle;
  if (ctx->window && GetCapture() == ctx->window) ReleaseCapture();
  return 0;
}

LRESULT ContextMenu(TrackViewContext* ctx, LPARAM lParam) {
  BusRowsState* s = BusRows_State(ctx);
  int row = s->hitRow;
  POINT screen = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  if (!(ctx->menuFlags & 1)) {
    row = s->focusedRow;
    const BusRowRecord* record = BusRows_RecordForRow(ctx, row);
    const TrackViewPane& area = *ctx->panes[kPaneEventArea];
    const TrackViewPane& pane = *ctx->panes[kPaneBusRows];
    POINT at = {std::clamp<int>(pane.rect.left + 10, area.rect.left + 16, area.rect.left + area.width),
                (record ? record->rowRect.top : pane.rect.top) + 2};
    if (ctx->window) ClientToScreen(ctx->window, &at);
    screen = at;
  }
  if (BusRows_IsVideoRow(ctx, row, nullptr, TRUE)) return VideoBusHeader_ShowContextMenu(ctx, screen), 0;
  if (STrackViewBusContext* context = BusRows_ContextForRow(ctx, row, TRUE)) BusHeader_ShowContextMenu(ctx, context, screen);
  return 0;
}

// The mute button of the first audio bus row shown (item 1 of the pane's items).
constexpr LONG kItemFirstMute = 1;
LRESULT FirstMuteRect(TrackViewContext* ctx, RECT* rect) {
  BusHeaderArea_LayoutHeaders(ctx);
  const int count = BusRows_Count(ctx, TRUE);
  for (int row = 0; row < count; ++row) {
    if (BusRows_IsVideoRow(ctx, row, nullptr, TRUE)) continue;
    STrackViewBusContext* context = BusRows_ContextForRow(ctx, row, TRUE);
    const BusRowRecord* record = context ? BusRows_RecordOfContext(context) : nullptr;
    if (!record || IsRectEmpty(&record->header.mute)) return 0;
    *rect = record->header.mute;
    return 1;
  }
  return 0;
}

// The splitter above the bus rows (item 2), whose drag sets the pane's height.
constexpr LONG kItemSplitter = 2;
LRESULT SplitterRect(TrackViewContext* ctx, RECT* rect) {
  const TrackViewPane& pane = *ctx->panes[kPaneBusRows];
  if (pane.height <= 0) return 0;
  *rect = RECT{pane.rect.left, pane.rect.top - 2, pane.rect.right, pane.rect.top + kBusRowsSplitter};
  return 1;
}

// The video output row's own items: its FX button (item 3), whose right
// click opens the output chain's menu, its automation button (item 4, the
// drop-down arrow at its right end), its fade slider (item 5), the
// multipurpose slider's selector box (item 6) and that slider (item 7).
struct VideoItem {
  LONG item;
  RECT (*rect)(const VideoBusHeaderState& h);
};
const VideoItem kVideoItems[] = {
    {3, [](const VideoBusHeaderState& h) { return h.fxButton; }},
    {4, [](const VideoBusHeaderState& h) { return h.automationButton; }},
    {5, [](const VideoBusHeaderState& h) { return h.fadeSlider.rect; }},
    {6, [](const VideoBusHeaderState& h) { return h.selectorBox; }},
    {7, [](const VideoBusHeaderState& h) { return h.multiSlider.rect; }},
};

const VideoItem* VideoItemOf(LONG item) {
  for (const VideoItem& v : kVideoItems)
    if (v.item == item) return &v;
  return nullptr;
}

LRESULT VideoItemRect(TrackViewContext* ctx, const VideoItem& item, RECT* rect) {
  BusHeaderArea_LayoutHeaders(ctx);
  const BusRowsState* s = BusRows_State(ctx);
  if (!s || !BusRows_ShowVideo()) return 0;
  const RECT shown = item.rect(s->video);
  if (IsRectEmpty(&shown)) return 0;
  *rect = shown;
  return 1;
}

// The bus icons (the number boxes) of the audio bus rows shown, from the top
// (items 16 and up: the first audio bus row's is item 16), where a press
// selects the bus and a drag reorders the buses.
constexpr LONG kItemFirstBusIcon = 16;
// The FX buttons of the audio bus rows' headers, from the top (items 0x1000 and up).
constexpr LONG kItemFirstBusFx = 0x1000;

// A button of the header of the audio bus row `audioRow` (from the top).
LRESULT BusHeaderButtonRect(TrackViewContext* ctx, int audioRow, RECT BusHeader::*button, RECT* rect) {
  BusHeaderArea_LayoutHeaders(ctx);
  const int count = BusRows_Count(ctx, TRUE);
  for (int row = 0, audio = 0; row < count; ++row) {
    if (BusRows_IsVideoRow(ctx, row, nullptr, TRUE)) continue;
    if (audio++ != audioRow) continue;
    STrackViewBusContext* context = BusRows_ContextForRow(ctx, row, TRUE);
    const BusRowRecord* record = context ? BusRows_RecordOfContext(context) : nullptr;
    if (!record || IsRectEmpty(&(record->header.*button))) return 0;
    *rect = record->header.*button;
    return 1;
  }
  return 0;
}

}  // namespace

LRESULT BusRowsPane_OnMessage(TrackViewContext* ctx, TrackViewPane* pane, UINT message, WPARAM wParam, LPARAM lParam) {
  BusRowsState* s = BusRows_State(ctx);
  if (!s) return ctx->window ? DefWindowProcW(ctx->window, message, wParam, lParam) : 0;
  if (message == kMsgPaneItemRect) {
    auto* rect = reinterpret_cast<RECT*>(lParam);
    if (rect && rect->left == kItemFirstMute) return FirstMuteRect(ctx, rect);
    if (rect && rect->left == kItemSplitter) return SplitterRect(ctx, rect);
    if (const VideoItem* item = rect ? VideoItemOf(rect->left) : nullptr) return VideoItemRect(ctx, *item, rect);
    if (rect && rect->left >= kItemFirstBusFx)
      return BusHeaderButtonRect(ctx, rect->left - kItemFirstBusFx, &BusHeader::fx, rect);
    if (rect && rect->left >= kItemFirstBusIcon)
      return BusHeaderButtonRect(ctx, rect->left - kItemFirstBusIcon, &BusHeader::numberBox, rect);
    // Item 0: the video output row's name box, where its menu opens.
    if (!rect || rect->left != 0 || !BusRows_ShowVideo() || IsRectEmpty(&s->video.nameBox)) return 0;
    *rect = s->video.nameBox;
    return 1;
  }
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  if (message >= WM_MOUSEFIRST && message <= WM_MBUTTONDBLCLK && message != WM_MOUSEWHEEL) {
    bool handled = false;
    const LRESULT answer = HandOn(ctx, message, wParam, lParam, &handled);
    if (handled) return answer;
  }
  switch (message) {
    case WM_LBUTTONDOWN: return LeftPress(ctx, pane, x, y, wParam, false);
    case WM_LBUTTONDBLCLK: return LeftPress(ctx, pane, x, y, wParam, true);
    case WM_MOUSEMOVE: return Move(ctx, pane, x, y, wParam);
    case WM_LBUTTONUP: return Release(ctx, pane, x, y, wParam);
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: return RightPress(ctx, x, y, wParam, message == WM_RBUTTONDBLCLK);
    case WM_RBUTTONUP:
      if (wParam & MK_LBUTTON) return 0;
      // A right drag's selection or cursor move ends before the menu opens.
      if (ctx->dragMode == kDragModeTimeSelection) Timeline_EndTimeSelectionDrag(ctx, pane, x, y, false);
      else if (ctx->dragMode == kDragModeCursor) Timeline_EndCursorDrag(ctx, pane, x, y, false);
      ctx->dragMode = kBusRowsInputModeIdle;
      TrackView_ClearSnapIndicator(ctx);
      if (ctx->window && GetCapture() == ctx->window) {
        ReleaseCapture();
        TrackView_ShowContextMenu(ctx, x, y, kPaneHitCode | PartOf(ctx), 1);
      }
      return 0;
    case kMsgAutoScrollTick:
      // The view scrolls under a selection drag: its free end follows the
      // pointer, held at the event area's edge. Other drags stop the scroll.
      if (ctx->window && GetCapture() == ctx->window && ctx->dragMode == kDragModeTimeSelection) {
        const TrackViewPane& area = *ctx->panes[kPaneEventArea];
        TrackView_DragSelectTo(ctx, std::clamp<int>(x, area.rect.left, area.rect.left + std::max(area.width - 1, 0)), y, 0);
      } else {
        TrackView_StopAutoScroll(ctx);
      }
      return 0;
    case WM_CANCELMODE:
      if (ctx->dragMode == kDragModeTimeSelection) Timeline_EndTimeSelectionDrag(ctx, pane, x, y, true);
      if (ctx->dragMode == kDragModeCursor) Timeline_EndCursorDrag(ctx, pane, x, y, true);
      if (ctx->dragMode == kModePaneHeight) BusRowsPane_SetHeight(ctx, s->heightAtPress, FALSE);
      if (EnvelopeList* list = BusRows_EnvelopesOfRow(ctx, s->hitRow)) EnvelopeList_OnMouseMessage(list, message, 0, 0, 0);
      ctx->dragMode = kBusRowsInputModeIdle;
      if (ctx->window && GetCapture() == ctx->window) ReleaseCapture();
      return 0;
    case WM_MOUSEWHEEL:
      // The strip's: a plain wheel zooms and Shift scrolls in time over the
      // bus rows as over the tracks; Ctrl scrolls the rows (WM_VSCROLL).
      return 0;
    case WM_VSCROLL: {
      // A wheel step of the rows: the height of the first row shown.
      const int step = std::max(BusRows_RowHeight(ctx, s->firstRow), kBusRowMinimized);
      if (LOWORD(wParam) == SB_LINEUP || LOWORD(wParam) == SB_LINEDOWN)
        BusArea_Scroll(ctx, LOWORD(wParam) == SB_LINEUP ? -step : step);
      return 0;
    }
    case WM_CONTEXTMENU: return ContextMenu(ctx, lParam);
    default: return ctx->window ? DefWindowProcW(ctx->window, message, wParam, lParam) : 0;
  }
}

LRESULT BusRowsPane_OnNotify(TrackViewContext* ctx, TrackViewPane* pane, UINT code, WPARAM wParam, LPARAM lParam) {
  BusRowsState* s = BusRows_State(ctx);
  switch (code) {
    case kNotifyCaretSize:
      if (auto* size = reinterpret_cast<SIZE*>(lParam)) *size = SIZE{1, std::max(pane->height - kCaretInset, 1)};
      return 1;
    case kNotifyCaretPosition:
      if (auto* at = reinterpret_cast<POINT*>(lParam)) *at = POINT{BusRowsPane_TimeToX(ctx, ctx->cursor), pane->rect.top + kCaretInset};
      return 1;
    case kNotifyFocusPane: return static_cast<LRESULT>((static_cast<uint32_t>(lParam) >> 16) & 0x1F);
    case 1846:  // the pane takes the keyboard focus
      if (s && !s->hasFocus) s->focusChanged = TRUE;
      if (s) s->hasFocus = TRUE;
      return 0;
    case kNotifyKeyCommand:
    case WM_KEYDOWN: return TrackView_OnBusRowKey(ctx, code, wParam, lParam) ? 1 : 0;
    default: return 0;
  }
}
