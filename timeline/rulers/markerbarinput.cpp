/*
 * Turns mouse, key and notification input on a marker bar into selection, focus, drags, cursor
 * moves and commands. The hit test comes first: it finds the part under the mouse and remembers
 * the marker in file-level state. The message handler then acts on that marker and on the part in
 * ctx->hitCode instead of testing the position again. Selection and paint widths live in the
 * pane's MarkerBarState, indexed like the marker list, so they are resized to the list's count
 * before they are indexed. ctx->dragMode leads a press (1) past the mouse threshold into a drag
 * (4).
 */
#include "timeline/rulers/markerbarinput.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdlib>

#include "kernel/ui/qzuifont.h"
#include "kernel/vocabulary/refreshflags.h"
#include "timeline/rulers/cursordrag.h"
#include "timeline/rulers/markerbar.h"
#include "timeline/rulers/markerbarcommands.h"
#include "timeline/rulers/markerbardrag.h"
#include "timeline/rulers/markerbarmenu.h"
#include "timeline/rulers/markerbarsegments.h"
#include "timeline/rulers/timeruler.h"
#include "framework/appprefs.h"
#include "timeline/view/layout/trackviewcaret.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/trackviewinput.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/layout/trackviewrange.h"
#include "timeline/view/trackviewwindow.h"

namespace {

// The loop strip stands for the time selection in link mode 2, or 1 with a selection.
bool LinkedToSelection(const TrackViewContext* ctx) {
  const int link = g_appPrefs.editing.loopRegionLink;
  return link == 2 || (link == 1 && ctx->selectionLength != 0);
}

// Rows at the top and bottom edge of the bar that hit no part.
constexpr int kHitInset = 2;
// Pixels beside each end of the loop that still count as the loop, so that a very short one can be
// grabbed.
constexpr int kLoopGripSlack = 2;
constexpr int kLoopGripMax = 8;
constexpr int kLabelRowLowMargin = 12;
// A label takes clicks over at least this many average characters, however short its drawn text
// is.
constexpr int kLabelSlackCharacters = 3;
// In a kNotifyKeyCommand wparam the key is in the low 16 bits and the modifiers are in bits above
// them.
constexpr uint32_t kKeyShiftBit = 0x20000;
constexpr uint32_t kKeyAltBit = 0x80000;
constexpr uint32_t kSelectedBit = 0x1;
constexpr int kScrollToCursorMode = 15;
constexpr uint32_t kRefreshMarkerSelection = 0x400000;
constexpr int kTooltipChars = sizeof(TrackViewContext::tooltipText) / sizeof(wchar_t);
constexpr uint32_t kDigitAloneZero = kMarkerDigitAloneZero;

// One hovered marker serves all strips. The pointer is only meaningful together with the strip it
// was found in, so both are set together and read through MarkerBar_HoveredMarker.
_qzmarker* g_hovered = nullptr;
const TrackViewContext* g_hoveredStrip = nullptr;

int Count(const tQZLIST* list) { return list ? list->count : 0; }
_qzmarker* MarkerAt(const tQZLIST* list, int i) { return *QzList_Item<_qzmarker*>(list, i); }

int AverageCharWidth(HDC dc) {
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  // If the metrics cannot be read, the zeroed structure gives 0, and the width becomes 1.
  return std::max<int>(tm.tmAveCharWidth, 1);
}

struct FontMetrics {
  int average;
  int flagWidth;
};

FontMetrics Metrics(const TrackViewPane* pane) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, QzGetUIFont(kRulerFontId));
  const int average = AverageCharWidth(dc);
  // The old font has to go back into the screen DC before the DC is released.
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  // With an average width of 6 a numbered flag is 17 pixels wide and a plain one 9.
  const int flag = (pane->flags & kBarNumberedFlags) ? 2 * average + 5 : average + 3;
  return {average, flag};
}

// Call this before indexing selected or cache with a list index. New entries start unselected and
// with zero widths; entries beyond the count are dropped.
void SyncSelection(MarkerBarState* state, int count) {
  state->selected.resize(count, 0);
  if (state->cache.size() != static_cast<size_t>(count)) state->cache.resize(count, MarkerPaintCache{0, 0, 0});
}

void SetHovered(const TrackViewContext* ctx, _qzmarker* marker) {
  g_hovered = marker;
  g_hoveredStrip = ctx;
}

bool Down(int key) { return (GetKeyState(key) & 0x8000) != 0; }

void InvalidatePane(TrackViewContext* ctx, const TrackViewPane* pane) {
  for (int i = 0; i < kTrackViewPaneCount; ++i)
    if (ctx->panes[i] == pane && ctx->window) TrackView_InvalidatePaneRect(ctx, i);
}

// The label row of the pane: [top, bottom).
void LabelRow(const TrackViewContext* ctx, const TrackViewPane* pane, int* top, int* bottom) {
  const int t = pane->rect.top, b = pane->rect.top + pane->height;
  if (MarkerBar_PaneKind(ctx, pane) >= 0) {
    // Two thirds of the height between the insets go to the labels: a bar 26 high has 22 rows
    // inside, so the labels take rows 2 to 15.
    const int inner = b - t - 2 * kHitInset;
    *top = t + kHitInset;
    *bottom = *top + inner * 2 / 3;
    return;
  }
  // For a pane with t = 0 and b = 40 the row is 7 to 24 below a shown prerendered strip, and -1 to
  // 20 without one.
  if ((pane->flags & kBarPrerenderedStrip) && g_markerBarSettings.showPrerendered) {
    *top = t + 7;
    *bottom = std::min(b - kLabelRowLowMargin, (b + t + 8) / 2);
  } else {
    *top = t - 1;
    *bottom = std::min((t + b) / 2, b - kLabelRowLowMargin);
  }
}

// Whether the loop strip takes a click in the columns [left, right), in the
// rows under the labels.
bool LoopStripTakes(const TrackViewContext* ctx, const TrackViewPane* pane, int left, int right) {
  if (!(pane->flags & kBarLoopStrip)) return false;
  const int startX = TrackView_TimeToX(ctx, ctx->loopStart);
  const int endX = TrackView_TimeToX(ctx, ctx->loopStart + ctx->loopLength);
  // An overlap test of half-open ranges. A loop from 100 to 200 takes columns 98 to 201; a single
  // column x is asked for as x and x + 1. The rows are for the caller to check.
  return right > startX - kLoopGripSlack && left < endX + kLoopGripSlack;
}

// Flags, region ends and region labels win at once. A region's body and a plain marker's label are
// only remembered, so a later item lying over them can still take the click; among the remembered
// ones the last wins.
uint32_t HitLabels(TrackViewContext* ctx, TrackViewPane* pane, int x, int y, int labelBottom, _qzmarker** hit) {
  MarkerBarState* state = MarkerBar_State(pane);
  const tQZLIST* list = MarkerBar_GetList(ctx, pane);
  const int count = Count(list);
  // Leaves *hit untouched, so the caller has to set it to null beforehand.
  if (!state || count == 0) return kBarPartNone;
  SyncSelection(state, count);
  const FontMetrics m = Metrics(pane);
  const int w = m.flagWidth;
  uint32_t remembered = kBarPartNone;
  _qzmarker* rememberedMarker = nullptr;
  for (int i = 0; i < count; ++i) {
    _qzmarker* marker = MarkerAt(list, i);
    if (!marker) continue;
    const MarkerPaintCache& c = state->cache[i];
    const int x0 = TrackView_TimeToX(ctx, marker->position);
    // With a flag of 9, an average width of 6 and 10 pixels of drawn text, the label runs from x0
    // + 9 to x0 + 27, because the three-character minimum of 18 applies.
    const int labelEnd = x0 + w + std::max(c.drawn, kLabelSlackCharacters * m.average);
    const bool labelled = c.available > w && y < labelBottom - 1 && x >= x0 + w && x < labelEnd;
    if (marker->flags & QZMARKER_F_REGION) {
      const int endX = TrackView_TimeToX(ctx, marker->position + marker->length);
      // A region with no width in the cache still offers its full start flag, whereas a plain
      // marker with none takes no click.
      if (x >= x0 && x < x0 + w && (c.available < 1 || x < x0 + c.available)) {
        *hit = marker;
        return kBarPartRegionStart;
      }
      // Tested after the start flag, so where the two overlap in a narrow region the start is
      // grabbed.
      if (x >= endX - w && x < endX) {
        *hit = marker;
        return kBarPartRegionEnd;
      }
      if (labelled && x < x0 + c.available) {
        *hit = marker;
        return kBarPartRegionLabel;
      }
      // The body ends where the item's room or the region itself ends, whichever is first.
      if (x >= x0 + w && x < std::min(x0 + c.available, endX)) remembered = kBarPartRegionBody, rememberedMarker = marker;
    } else {
      if (x >= x0 && x < x0 + std::min(c.available, w)) {
        *hit = marker;
        return kBarPartMarker;
      }
      if (labelled && x < x0 + c.available) remembered = kBarPartMarkerLabel, rememberedMarker = marker;
    }
  }
  *hit = rememberedMarker;
  return remembered;
}

// Where item `index` of the bar takes a click as its own: a region's start
// or a marker's flag, the columns and rows the hit test gives them (over the
// loop only the label rows). False when the item is not on the screen.
bool ItemRect(TrackViewContext* ctx, TrackViewPane* pane, int index, RECT* out) {
  // Has to agree with HitLabels and MarkerBar_HitTest: a change to flag widths or rows there is
  // needed here too.
  MarkerBarState* state = MarkerBar_State(pane);
  const tQZLIST* list = MarkerBar_GetList(ctx, pane);
  const int count = Count(list);
  if (!state || index < 0 || index >= count || pane->height <= 0 || !MarkerBar_ShowsFlags(ctx)) return false;
  SyncSelection(state, count);
  const _qzmarker* marker = MarkerAt(list, index);
  if (!marker) return false;
  const MarkerPaintCache& c = state->cache[index];
  const int x0 = TrackView_TimeToX(ctx, marker->position);
  int right = x0 + Metrics(pane).flagWidth;
  if (c.available >= 1) right = std::min(right, x0 + c.available);
  else if (!(marker->flags & QZMARKER_F_REGION)) return false;  // a flag with no room is not drawn
  const int top = pane->rect.top + (MarkerBar_ShowsSegments(pane) ? kSegmentHitRows : kHitInset);
  int bottom = pane->rect.top + pane->height - kHitInset;
  // Under the labels the loop strip takes the clicks where the loop lies.
  if (LoopStripTakes(ctx, pane, x0, right)) {
    int labelTop = 0, labelBottom = 0;
    LabelRow(ctx, pane, &labelTop, &labelBottom);
    bottom = std::min(bottom, labelBottom);
  }
  // An item cut off at either side of the pane counts as not on the screen, as does one whose rows
  // are all used up.
  if (x0 < pane->rect.left || right > pane->rect.right || top >= bottom) return false;
  *out = RECT{x0, top, right, bottom};
  return true;
}

}  // namespace

_qzmarker* MarkerBar_HoveredMarker(const TrackViewContext* ctx) { return g_hoveredStrip == ctx ? g_hovered : nullptr; }

// Compares pointers, not contents. The result is -1 for a marker that is not in this pane's list
// or when there is no list.
int MarkerBar_IndexOf(const TrackViewContext* ctx, const TrackViewPane* pane, const _qzmarker* marker) {
  const tQZLIST* list = MarkerBar_GetList(ctx, pane);
  for (int i = 0; i < Count(list); ++i)
    if (MarkerAt(list, i) == marker) return i;
  return -1;
}

// The loop strip is asked first, but only below the labels, then the prerendered segments, then
// the flags and labels. The result joins the pane's hitBase with the part in the low 16 bits,
// which MarkerBar_OnMessage masks out again.
uint32_t MarkerBar_HitTest(TrackViewContext* ctx, TrackViewPane* pane, int x, int y) {
  _qzmarker* previous = MarkerBar_HoveredMarker(ctx);
  // Cleared before the early return, so a mouse on the edge rows leaves no marker hovered.
  SetHovered(ctx, nullptr);
  const int top = pane->rect.top, bottom = pane->rect.top + pane->height;
  if (y < top + kHitInset || y > bottom - kHitInset) return pane->hitBase;
  int labelTop = 0, labelBottom = 0;
  LabelRow(ctx, pane, &labelTop, &labelBottom);
  uint32_t part = kBarPartNone;
  _qzmarker* hit = nullptr;
  MarkerBarState* state = MarkerBar_State(pane);
  if (y >= labelBottom && state && LoopStripTakes(ctx, pane, x, x + 1)) {
    const int startX = TrackView_TimeToX(ctx, ctx->loopStart);
    const int endX = TrackView_TimeToX(ctx, ctx->loopStart + ctx->loopLength);
    // The grips are a third of the loop, from 1 to 8 pixels. A loop from 100 to 160 has its start
    // up to 108, its body from 109 to 151 and its end from 152; one 12 pixels long has grips of 4.
    const int grip = std::clamp((endX - startX) / 3, 1, kLoopGripMax);
    part = x <= startX + grip ? kBarPartLoopStart : x < endX - grip ? kBarPartLoopBody : kBarPartLoopEnd;
  }
  // The prerendered strip along the top takes its rows even where no segment lies.
  const bool segmentRows = part == kBarPartNone && MarkerBar_ShowsSegments(pane) && y < top + kSegmentHitRows;
  if (segmentRows) part = MarkerBar_HitTestSegments(ctx, pane, x);
  if (part == kBarPartNone && !segmentRows && state && MarkerBar_ShowsFlags(ctx))
    part = HitLabels(ctx, pane, x, y, labelBottom, &hit);
  SetHovered(ctx, hit);
  if (hit != previous) ctx->state |= kStateTooltipTextChanged;
  wchar_t tip[kTooltipChars];
  if (MarkerBar_TooltipText(ctx, pane, part, hit, tip, kTooltipChars)) {
    // The text is copied and flagged only when it differs, so moving within one item does not mark
    // the tooltip as changed.
    if (wcscmp(tip, ctx->tooltipText) != 0) {
      lstrcpynW(ctx->tooltipText, tip, kTooltipChars);
      ctx->state |= kStateTooltipTextChanged;
    }
    ctx->state |= kStateHitWantsTooltip;
  }
  return pane->hitBase | part;
}

bool MarkerBar_IsSelected(const TrackViewPane* pane, int index) {
  const MarkerBarState* state = MarkerBar_State(pane);
  // The size check matters because selected may still be shorter than the list until SyncSelection
  // runs.
  return state && index >= 0 && index < static_cast<int>(state->selected.size()) &&
         (state->selected[index] & kSelectedBit);
}

bool MarkerBar_HasMultipleSelected(const TrackViewPane* pane, const TrackViewContext*) {
  const MarkerBarState* state = MarkerBar_State(pane);
  if (!state) return false;
  return std::count_if(state->selected.begin(), state->selected.end(), [](uint8_t s) { return s & kSelectedBit; }) > 1;
}

void MarkerBar_FocusMarker(TrackViewContext* ctx, TrackViewPane* pane, int index, int mode) {
  MarkerBarState* state = MarkerBar_State(pane);
  const tQZLIST* list = MarkerBar_GetList(ctx, pane);
  const int count = Count(list);
  if (!state) return;
  SyncSelection(state, count);
  // An empty list has no valid index to clamp to, so the focus is dropped here.
  if (count == 0) {
    state->focusIndex = -1;
    return;
  }
  index = std::clamp(index, 0, count - 1);
  const std::vector<uint8_t> before = state->selected;
  if (mode & kFocusRange) {
    // A range runs from the anchor, which stays put while the range changes: with anchor 1,
    // focusing 3 selects 1 to 3 and then focusing 0 selects 0 to 1. An anchor outside the list is
    // replaced by the index itself.
    const int anchor = state->anchorIndex >= 0 && state->anchorIndex < count ? state->anchorIndex : index;
    const int lo = std::min(anchor, index), hi = std::max(anchor, index);
    for (int i = 0; i < count; ++i) {
      const bool inRange = i >= lo && i <= hi;
      if (inRange) state->selected[i] |= kSelectedBit;
      else if (!(mode & kFocusToggle)) state->selected[i] &= ~kSelectedBit;
    }
  } else if (mode == kFocusToggle) {
    state->selected[index] ^= kSelectedBit;
  } else if (mode == kFocusClick && (state->selected[index] & kSelectedBit)) {
    // A click on a selected marker keeps the selection.
  } else {
    for (int i = 0; i < count; ++i) state->selected[i] = i == index ? kSelectedBit : 0;
  }
  if (!(mode & kFocusRange)) state->anchorIndex = index;
  if (state->focusIndex != index) {
    state->focusIndex = index;
    if (ctx->window && GetFocus() == ctx->window) TrackView_StartCaretBlink(ctx);
  }
  // The refresh is asked for only if the selection really differs; moving the focus alone just
  // repaints the pane.
  if (before != state->selected) RefreshFlags_Or(REFRESH_WORD_UI, kRefreshMarkerSelection);
  InvalidatePane(ctx, pane);
}

void MarkerBar_FocusMarkerItem(TrackViewContext* ctx, TrackViewPane* pane, const _qzmarker* marker, int mode) {
  const int index = MarkerBar_IndexOf(ctx, pane, marker);
  if (index >= 0) MarkerBar_FocusMarker(ctx, pane, index, mode);
}

void MarkerBar_MoveFocus(TrackViewContext* ctx, TrackViewPane* pane, int step, bool extend) {
  MarkerBarState* state = MarkerBar_State(pane);
  const int count = Count(MarkerBar_GetList(ctx, pane));
  if (!state || count == 0) return;
  // A focusIndex of -2 stands for the place behind the last item, so a step of -1 from there
  // reaches the last one. From -1 a step in either direction ends on item 0.
  const int from = state->focusIndex == -2 ? count : state->focusIndex;
  MarkerBar_FocusMarker(ctx, pane, std::clamp(from + step, 0, count - 1), extend ? kFocusRange : kFocusOnly);
}

_qzmarker* MarkerBar_GetFocusedMarker(const TrackViewContext* ctx, const TrackViewPane* pane) {
  const MarkerBarState* state = MarkerBar_State(pane);
  const tQZLIST* list = MarkerBar_GetList(ctx, pane);
  // The list may have shrunk since the focus was set, so an index past its end gives null.
  if (!state || state->focusIndex < 0 || state->focusIndex >= Count(list)) return nullptr;
  return MarkerAt(list, state->focusIndex);
}

void MarkerBar_SelectOnly(TrackViewContext* ctx, TrackViewPane* pane, const _qzmarker* marker) {
  MarkerBarState* state = MarkerBar_State(pane);
  if (!state) return;
  const int count = Count(MarkerBar_GetList(ctx, pane));
  SyncSelection(state, count);
  // A marker that is not in the list gives -1, which matches no item and so clears the whole
  // selection. Focus and anchor stay as they are.
  const int index = MarkerBar_IndexOf(ctx, pane, marker);
  for (int i = 0; i < count; ++i) state->selected[i] = i == index ? kSelectedBit : 0;
  RefreshFlags_Or(REFRESH_WORD_UI, kRefreshMarkerSelection);
  InvalidatePane(ctx, pane);
}

int MarkerBar_GoToMarkerNumber(TrackViewContext* ctx, TrackViewPane* pane, uint32_t number, bool extend) {
  const tQZLIST* list = MarkerBar_GetList(ctx, pane);
  const _qzmarker* found = nullptr;
  for (int i = 0; i < Count(list) && !found; ++i)
    if (MarkerAt(list, i)->number == number) found = MarkerAt(list, i);
  // Number 0 is refused even if a marker carries it. When several share a number, the first in the
  // list is used.
  if (!found || number == 0) return 0;
  const bool region = (found->flags & QZMARKER_F_REGION) != 0;
  const int64_t start = found->position, end = found->position + (region ? found->length : 0);
  if (!extend) {
    if (region) TrackView_SetSelection(ctx, start, found->length);
    else TrackView_MoveCursor(ctx, start, kSelectJumpPlayback);
  } else {
    int64_t target = start;
    if (region) {
      const int64_t anchor = ctx->cursor, length = ctx->selectionLength;
      const bool inside = start < anchor && anchor < end;
      // Outside the region its nearer edge is chosen, and from exactly its start the end. Inside,
      // the end is chosen until the selection reaches it: for a region from 10 to 50 with the
      // cursor at 30, a selection length of 0 gives 50 and one of 20 gives 10.
      if (anchor == start || end <= anchor || (inside && length >= 0 && length < end - anchor)) target = end;
    }
    TrackView_MoveCursor(ctx, target, kSelectExtend);
  }
  TrackView_ScrollToCursor(ctx, kScrollToCursorMode);
  return 1;
}

LRESULT MarkerBar_OnMessage(TrackViewContext* ctx, TrackViewPane* pane, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kMsgPaneItemRect) {
    auto* rect = reinterpret_cast<RECT*>(lparam);
    // The rectangle serves both ways: its left holds the item index on entry and the item's
    // rectangle is written over it.
    return rect && ItemRect(ctx, pane, rect->left, rect) ? 1 : 0;
  }
  const int x = GET_X_LPARAM(lparam), y = GET_Y_LPARAM(lparam);
  const uint32_t part = ctx->hitCode & 0xFFFF;
  _qzmarker* hovered = MarkerBar_HoveredMarker(ctx);
  const bool emptySpace =
      !hovered && !(part & kBarPartLoopBit) && !MarkerBar_IsSegmentPart(part) && (pane->flags & kBarClickSelectsTime);
  // A running cursor drag gets all the messages that come this far, whatever lies under the mouse.
  if (Timeline_InCursorDrag(ctx) ||
      (emptySpace && (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) && ctx->dragMode == 0))
    return Timeline_ClickSelect(ctx, pane, message, wparam, lparam);
  switch (message) {
    case WM_LBUTTONDOWN: {
      ctx->dragStartX = x;
      ctx->dragStartY = y;
      if (hovered) {
        const bool shift = wparam & MK_SHIFT, ctrl = wparam & MK_CONTROL;
        MarkerBar_FocusMarkerItem(ctx, pane, hovered, ctrl && shift ? 3 : ctrl ? kFocusToggle : shift ? kFocusRange : kFocusClick);
        // Without a project a marker that has a comment can be focused and selected but not
        // dragged.
        const bool fixed = !ctx->project && hovered->comment && hovered->comment[0];
        if (!fixed && (part == kBarPartMarker || part == kBarPartRegionStart || part == kBarPartRegionEnd))
          MarkerBar_BeginMarkerDrag(ctx, pane, hovered, x, y, part == kBarPartRegionEnd);
      } else if (part & kBarPartLoopBit) {
        MarkerBar_BeginLoopDrag(ctx, pane, x, y, part);
      }
      // Only a started drag sets mode 1. A press on a label or a region's body changes focus and
      // selection but leads to no drag.
      if (MarkerBar_Dragging()) ctx->dragMode = 1;
      return 0;
    }
    case WM_MOUSEMOVE: {
      if (!MarkerBar_Dragging() || GetCapture() != ctx->window) return 0;
      if (ctx->dragMode == 1) {
        // Passing the threshold on either axis is enough. Until then nothing moves, so a slightly
        // shaky click does not shift the marker.
        if (std::abs(x - ctx->dragStartX) <= ctx->dragThresholdX && std::abs(y - ctx->dragStartY) <= ctx->dragThresholdY)
          return 0;
        ctx->dragMode = 4;
      }
      // Shift held during the move switches snapping off.
      if (ctx->dragMode == 4) MarkerBar_DragUpdate(ctx, pane, x, (wparam & MK_SHIFT) != 0);
      return 0;
    }
    case WM_LBUTTONUP: {
      if (ctx->dragMode == 1 && hovered && !(part & kBarPartLoopBit)) {
        MarkerBar_EndDrag(ctx, pane, false);  // a click: the step closes unchanged
        const int64_t time = part == kBarPartRegionEnd ? hovered->position + hovered->length : hovered->position;
        TrackView_MoveCursor(ctx, time, 1);
        // The press kept an existing multiple selection so that the group could be dragged. As it
        // turned out to be a click, the selection now shrinks to this marker, unless Shift or Ctrl
        // is down.
        if (!(wparam & (MK_SHIFT | MK_CONTROL))) MarkerBar_SelectOnly(ctx, pane, hovered);
      } else if (ctx->dragMode == 4 && MarkerBar_Dragging()) {
        // One last step to the release point, as it may differ from the last mouse move.
        MarkerBar_DragUpdate(ctx, pane, x, (wparam & MK_SHIFT) != 0);
        MarkerBar_EndDrag(ctx, pane, false);
      }
      MarkerBar_EndDrag(ctx, pane, false);  // a loop click ends here
      ctx->dragMode = 0;
      if (GetCapture() == ctx->window) ReleaseCapture();
      TrackView_Invalidate(ctx, kBandsRulerAndBars);
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      const int kind = MarkerBar_PaneKind(ctx, pane);
      // A double click on the body or end of a region from 10 to 50 puts the cursor at 50 with
      // length -40, one on its start at 10 with length 40, so the cursor lands at the edge nearest
      // to what was clicked.
      if (hovered) {
        // A command marker or CD item (an index's flag, a track's start) opens its properties.
        if ((part == kBarPartMarker && kind != kBarMarkers) ||
            (part == kBarPartRegionStart && (kind == kBarCommands || kind == kBarCd)))
          MarkerBar_OnCommand(ctx, pane, kCmdEditMarker, nullptr, hovered);
        else if (part == kBarPartRegionBody || part == kBarPartRegionEnd)
          TrackView_SetCursorAndSelection(ctx, hovered->position + hovered->length, -hovered->length, 0);
        else if (part == kBarPartRegionStart)
          TrackView_SetCursorAndSelection(ctx, hovered->position, hovered->length, 0);
        else if (part == kBarPartMarker)
          TrackView_MoveCursor(ctx, hovered->position, 1);
        else if (part == kBarPartMarkerLabel || part == kBarPartRegionLabel)
          MarkerBar_RenameInPlace(ctx, pane, hovered);
        return 0;
      }
      if (MarkerBar_IsSegmentPart(part)) MarkerBar_SelectSegment(ctx);
      else if (part == kBarPartLoopStart) TrackView_MoveCursor(ctx, ctx->loopStart, 1);
      else if (part == kBarPartLoopEnd) TrackView_MoveCursor(ctx, ctx->loopStart + ctx->loopLength, 1);
      else if (part == kBarPartLoopBody && LinkedToSelection(ctx)) {
        // The mark is set just for this command and cleared right after it, so that later commands
        // do not run as double clicks.
        MarkerBar_SetDoubleClicked(true);
        MarkerBar_OnCommand(ctx, pane, kCmdSelectProject, nullptr, nullptr);
        MarkerBar_SetDoubleClicked(false);
      } else if (part == kBarPartLoopBody) {
        TrackView_SetCursorAndSelection(ctx, ctx->loopStart + ctx->loopLength, -ctx->loopLength, 0);
      }
      return 0;
    }
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      // The capture brings the button-up here even if the mouse leaves the window. It is not taken
      // while the left button is down, since a drag may be holding it.
      if (!(wparam & MK_LBUTTON) && ctx->window) SetCapture(ctx->window);
      return 0;
    case WM_RBUTTONUP:
      if (wparam & MK_LBUTTON) return 0;
      if (GetCapture() == ctx->window) ReleaseCapture();
      // Empty bar space hits part 0, which the strip keeps as no hit at all:
      // the menu is still this bar's.
      TrackView_ShowContextMenu(ctx, x, y, TrackView_HitPane(ctx->hitCode) == static_cast<int>(pane->hitBase >> 16) ? ctx->hitCode : pane->hitBase,
                                1);
      return 0;
    case WM_CONTEXTMENU:
      // WM_CONTEXTMENU carries screen coordinates, unlike the mouse messages, so this point must
      // not be mixed with x and y from those.
      MarkerBar_ShowContextMenu(ctx, pane, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
      return 0;
    case WM_CANCELMODE:
      // Ends a drag as cancelled, so a marker's undo step is rolled back or the saved loop region
      // returns.
      MarkerBar_EndDrag(ctx, pane, true);
      ctx->dragMode = 0;
      if (GetCapture() == ctx->window) ReleaseCapture();
      return 0;
    default:
      return DefWindowProcW(ctx->window, message, wparam, lparam);
  }
}

namespace {

// The digit of a key (0-9) or of its command (CursorTo.Marker0 to 9); -1 for another key.
int DigitOfKey(uint32_t key) {
  if (key >= '0' && key <= '9') return static_cast<int>(key - '0');
  // Relies on the ten command ids being consecutive and in digit order.
  if (key >= CMD_CURSOR_TO_MARKER_0 && key <= CMD_CURSOR_TO_MARKER_9) return static_cast<int>(key - CMD_CURSOR_TO_MARKER_0);
  return -1;
}

uint32_t AloneNumber(int digit) { return digit == 0 ? kDigitAloneZero : static_cast<uint32_t>(digit); }

// Digits go to a marker by its number through the strip's two-key chord
// ("1" then "2" is 12; a digit alone, 0 standing for 10).
void GoToTypedMarker(TrackViewContext* ctx, TrackViewPane* pane, int digits, bool alone, bool extend) {
  MarkerBar_GoToMarkerNumber(ctx, pane, alone ? AloneNumber(digits) : static_cast<uint32_t>(digits), extend);
}

}  // namespace

LRESULT MarkerBar_OnNotify(TrackViewContext* ctx, TrackViewPane* pane, UINT code, WPARAM wparam, LPARAM lparam) {
  switch (code) {
    case kNotifyFocusPane: return kPaneMarkerBar;
    case kNotifyMarkersChanged:
      MarkerBar_RebuildLists(ctx);
      return 1;
    case kNotifyKeyCommand:
    case kNotifyKeyDown: {
      const uint32_t key = static_cast<uint32_t>(wparam) & 0xFFFF;
      // A key command brings its modifiers in wparam; for a plain key down they are read from the
      // keyboard state.
      const bool shift = code == kNotifyKeyCommand ? (wparam & kKeyShiftBit) != 0 : Down(VK_SHIFT);
      const bool alt = code == kNotifyKeyCommand ? (wparam & kKeyAltBit) != 0 : Down(VK_MENU);
      const int digit = DigitOfKey(key);
      // Digits are taken before the Alt test below, so Alt does not stop them; with an arrow key
      // it does.
      if (digit >= 0) return TrackView_OnTypedDigit(ctx, pane, digit, shift, lparam, GoToTypedMarker);
      if (alt || (key != VK_LEFT && key != VK_RIGHT)) return 0;
      // Shift extends the selection from the anchor; without it the newly focused marker becomes
      // the only one selected.
      MarkerBar_MoveFocus(ctx, pane, key == VK_LEFT ? -1 : 1, shift);
      return 1;
    }
    default: return 0;
  }
}
