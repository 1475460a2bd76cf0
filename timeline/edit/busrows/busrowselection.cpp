/*
 * Holds the selection, focus and heights of the bus rows, kept partly in BusRowsState and partly
 * in each row's STrackViewBusContext. Clicks and arrow keys go through TrackView_FocusBusRow,
 * which passes a row with a bus to TrackView_SelectBus; that updates the selection and ends in
 * MoveFocus. Changes of height end in HeightsChanged, which lays the panes out again. The zoom
 * functions turn a level into a minimise or resize call, and TrackView_OnBusRowKey maps keys and
 * commands onto these operations or onto BusCommand_Execute.
 */
#include "timeline/edit/busrows/busrowselection.h"

#include <algorithm>

#include "framework/appprefs.h"
#include "kernel/mixer/qzmixer.h"
#include "kernel/ui/qzpan.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/project.h"
#include "model/mixer/busrowcontext.h"
#include "model/video/videooutputfx.h"
#include "timeline/edit/busrows/buscommands.h"
#include "timeline/edit/busrows/busrowlookup.h"
#include "timeline/edit/busrows/busrowspane.h"
#include "timeline/headers/trackheight.h"
#include "timeline/edit/busrows/busheader.h"
#include "timeline/edit/envelopetoolmouse.h"
#include "timeline/view/layout/trackviewrange.h"
#include "timeline/view/layout/trackviewcaret.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/trackviewwindow.h"
#include "ui/keymap/keybinding.h"
#include "ui/keymap/keycontexts.h"
#include "ui/keymap/keydefaults.h"
#include "ui/keymap/keytranslate.h"

namespace {

// The project change bit of new row heights, and the refresh bits of a
// selection and of a focus change.
constexpr uint32_t kChangeRowHeights = 0x1000000;
constexpr uint32_t kRefreshBusSelection = 0x40000000;
constexpr uint32_t kRefreshBusRange = 0x1000;
// Includes the bit of kRefreshRowFocus (0x400), so a move to a bus row signals all that a plain
// row move does, plus 0x80000000.
constexpr uint32_t kRefreshBusFocus = 0x80000400;
constexpr uint32_t kRefreshRowFocus = 0x400;
constexpr uint32_t kBandsBusRows = 0xB008;
// The key notification's modifier bits.
constexpr uint32_t kKeyAlt = 0x80000, kKeyCtrl = 0x40000, kKeyShift = 0x20000;

// Every change of height must end here. The layout runs before the invalidation so that the
// repaint finds the new row rectangles.
void HeightsChanged(TrackViewContext* ctx) {
  ctx->interaction |= kInteractHitStale;
  if (ctx->project) Project_SetChanged(ctx->project, kChangeRowHeights);
  TrackView_RelayoutPanes(ctx);
  TrackView_Invalidate(ctx, kBandsEverything);
}

// Sets *changed only on a real change and never clears it, so one flag can gather the result of a
// whole loop. A null context, as a row without a bus gives, is passed over.
void SetSelected(STrackViewBusContext* context, BOOL on, bool* changed) {
  if (!context || (context->selected != 0) == (on != FALSE)) return;
  context->selected = on ? 1 : 0;
  *changed = true;
}

// The envelopes of a row: the bus's, or the video bus's (the project's own).
EnvelopeList* RowEnvelopes(TrackViewContext* ctx, int row) {
  int index = 0;
  if (BusRows_IsVideoRow(ctx, row, &index, TRUE)) return ctx->project ? &ctx->project->envelopes : nullptr;
  STrackViewBusContext* context = BusRows_ContextForRow(ctx, row, TRUE);
  return context ? &context->envelopes : nullptr;
}

// Shared last step of every focus move. busRow picks the refresh bits only; the row must already
// be in range.
void MoveFocus(TrackViewContext* ctx, int row, bool busRow) {
  BusRowsState* s = BusRows_State(ctx);
  if (!s) return;
  // Read before the row changes: a caret is taken down and built again only if this window has the
  // keyboard and the track list is its focus pane. Otherwise none is created.
  const bool caretHere = ctx->window && GetFocus() == ctx->window && ctx->focusPane == kPaneTrackList;
  if (caretHere) TrackView_DestroyCaret(ctx);
  s->focusValid = TRUE;
  s->focusedRow = row;
  RefreshFlags_Or(REFRESH_WORD_UI, busRow ? kRefreshBusFocus : kRefreshRowFocus);
  TrackView_Invalidate(ctx, kBandsBusRows);
  if (caretHere) {
    TrackView_CreateCaret(ctx);
    TrackView_StartCaretBlink(ctx);
  }
  // With the envelope tool the focused row's envelopes are the ones edited.
  TrackView_FollowFocusedRowEnvelopes(ctx, RowEnvelopes(ctx, row));
}

// Starting height for resizing all rows together. Only rows with a laid-out, non-empty rectangle
// count: heights of 60 and 101 give 161 / 2 = 80. If none is laid out the first row's height
// stands in, and with no rows the minimised height.
int32_t AverageHeight(TrackViewContext* ctx) {
  BusRowsState* s = BusRows_State(ctx);
  const int count = BusRows_Count(ctx, TRUE);
  int32_t sum = 0, n = 0;
  for (int row = 0; row < count; ++row) {
    const BusRowRecord* record = BusRows_RecordForRow(ctx, row);
    if (!record || record->rowRect.bottom <= record->rowRect.top) continue;
    // Fill mode outranks the minimised state, since every row then has visibleHeight whatever its
    // context stores.
    sum += s && s->fillMode ? s->visibleHeight : BusRows_IsMinimized(ctx, row) ? kBusRowMinimized
                                                                                 : BusRows_StoredHeight(ctx, row);
    ++n;
  }
  if (n == 0 && count > 0)
    return BusRows_IsMinimized(ctx, 0) ? kBusRowMinimized : BusRows_StoredHeight(ctx, 0);
  return n ? sum / n : kBusRowMinimized;
}

// Gives all rows one height, or minimises them. Minimising leaves the stored heights alone, so
// they are still there when the rows open again. The caller updates the state flags and calls
// HeightsChanged.
void StoreHeightAll(TrackViewContext* ctx, int32_t height, BOOL minimize) {
  const int count = BusRows_Count(ctx, TRUE);
  for (int row = 0; row < count; ++row) {
    if (BusRows_IsVideoRow(ctx, row, nullptr, TRUE)) {
      Project_SetVideoBusHeaderMinimized(ctx->project, minimize);
      if (!minimize) Project_SetVideoBusHeaderHeight(ctx->project, height);
      continue;
    }
    STrackViewBusContext* context = BusRows_ContextForRow(ctx, row, TRUE);
    if (!context) continue;
    // minimizedOwn is written too, because switching the all-minimised state off copies it back
    // into minimized.
    context->minimized = context->minimizedOwn = minimize ? 1 : 0;
    if (!minimize) context->rowHeight = height;
  }
}

}  // namespace

BOOL Bus_IsSelected(const STrackViewBusContext* context) { return context && context->selected ? TRUE : FALSE; }

// Goes by focusedRow without looking at focusValid, so the last focused bus is still returned
// after the rows lost the focus.
MixerChannel* TrackView_GetFocusedBus(const TrackViewContext* ctx) {
  const BusRowsState* s = BusRows_State(ctx);
  return s ? BusRows_BusForRow(ctx, s->focusedRow, TRUE) : nullptr;
}

BOOL TrackView_AreAllBusRowsMinimized(const TrackViewContext* ctx) {
  const BusRowsState* s = BusRows_State(ctx);
  // allMinimized can stay set while fill mode is on, because maximising doesn't clear it; fill
  // mode then wins.
  return s && s->allMinimized && !s->fillMode;
}

void TrackView_SetAllBusRowsMinimized(TrackViewContext* ctx, BOOL toggle) {
  BusRowsState* s = BusRows_State(ctx);
  if (!s) return;
  const int count = BusRows_Count(ctx, TRUE);
  if (toggle) {
    // In fill mode the toggle always ends minimised, whatever allMinimized held; otherwise it
    // flips. This reads fillMode, so the flag may be cleared only further down.
    s->allMinimized = !s->allMinimized || s->fillMode ? TRUE : FALSE;
    for (int row = 0; row < count; ++row) {
      if (BusRows_IsVideoRow(ctx, row, nullptr, TRUE)) {
        Project_SetVideoBusHeaderMinimized(ctx->project, s->allMinimized);
      } else if (STrackViewBusContext* context = BusRows_ContextForRow(ctx, row, TRUE)) {
        // Switching off returns each bus row to its own state: a row minimised by itself stays
        // minimised. The video row has no such second flag and simply follows allMinimized.
        context->minimized = s->allMinimized ? 1 : context->minimizedOwn;
      }
    }
  } else {
    s->allMinimized = FALSE;
    StoreHeightAll(ctx, kBusRowResetHeight, FALSE);
  }
  s->fillMode = FALSE;
  HeightsChanged(ctx);
}

void TrackView_SetBusRowHeight(TrackViewContext* ctx, MixerChannel* bus, int32_t fallback, int32_t height, BOOL live) {
  BusRowsState* s = BusRows_State(ctx);
  if (s) s->liveResize = live;
  // The fallback is put in before the clamp, so it is limited as well: height -1 with fallback 10
  // ends at kBusRowMinimized.
  if (height < 0) height = fallback;
  height = std::clamp(height, kBusRowMinimized, kBusRowMaximum);
  STrackViewBusContext* context = BusRows_ContextForBus(ctx, bus);
  // A live drag that leaves the height as it is skips the layout. A call that isn't live goes on
  // even at an equal height, so the end of a drag is laid out once more with liveResize off.
  if (!context || (live && context->rowHeight == height)) return;
  context->rowHeight = height;
  HeightsChanged(ctx);
}

// Other rows are cleared first, then the context is set. A null context therefore clears the whole
// selection, and nothing is repainted if no flag changed.
void TrackView_SelectOnlyBus(TrackViewContext* ctx, STrackViewBusContext* context) {
  bool changed = false;
  const int count = BusRows_Count(ctx, FALSE);
  for (int row = 0; row < count; ++row) {
    STrackViewBusContext* other = BusRows_ContextForRow(ctx, row, FALSE);
    if (other && other != context) SetSelected(other, FALSE, &changed);
  }
  SetSelected(context, TRUE, &changed);
  if (!changed) return;
  TrackView_Invalidate(ctx, kBandsBusRows);
  RefreshFlags_Or(REFRESH_WORD_UI, kRefreshBusSelection);
}

void TrackView_SelectBusRowRange(int row, TrackViewContext* ctx, BOOL add) {
  BusRowsState* s = BusRows_State(ctx);
  const int count = BusRows_Count(ctx, TRUE);
  if (!s || count <= 0) return;
  // A row out of range means the last row. An anchor out of range, such as the -1 left by focusing
  // a row without a bus, becomes the row itself, so just that row is the range.
  if (row < 0 || row >= count) row = count - 1;
  int anchor = s->anchorRow;
  if (anchor < 0 || anchor >= count) anchor = row;
  // The anchor may lie on either side: anchor 4 and row 1 give rows 1 to 4. It isn't moved here,
  // so further range selections pivot on the same row.
  const int first = std::min(row, anchor), last = std::max(row, anchor);
  bool changed = false;
  for (int r = 0; r < count; ++r) {
    STrackViewBusContext* context = BusRows_ContextForRow(ctx, r, TRUE);
    if (!context) continue;
    if (r >= first && r <= last) SetSelected(context, TRUE, &changed);
    else if (!add) SetSelected(context, FALSE, &changed);
  }
  if (changed) {
    RefreshFlags_Or(REFRESH_WORD_UI, kRefreshBusRange);
    TrackView_Invalidate(ctx, kBandsBusRows);
  }
}

// The range bit is tested first, so range and toggle together (0x6) add the range to the
// selection. The toggle and plain branches set the anchor, and all three end by moving the focus,
// even if the selection stayed the same.
void TrackView_SelectBus(TrackViewContext* ctx, MixerChannel* bus, uint32_t modifiers) {
  BusRowsState* s = BusRows_State(ctx);
  STrackViewBusContext* context = BusRows_ContextForBus(ctx, bus);
  if (!s || !bus || !context || BusRows_Count(ctx, TRUE) <= 0) return;
  const int row = Bus_GetTrackRowIndex(bus);
  if (modifiers & kBusSelectRange) {
    TrackView_SelectBusRowRange(row, ctx, (modifiers & kBusSelectToggle) ? TRUE : FALSE);
  } else if (modifiers & kBusSelectToggle) {
    bool changed = false;
    SetSelected(context, !context->selected, &changed);
    if (changed) RefreshFlags_Or(REFRESH_WORD_UI, kRefreshBusSelection);
    TrackView_Invalidate(ctx, kBandsBusRows);
    s->anchorRow = row;
  } else {
    // With no modifiers the bus becomes the only one selected. With kBusSelectKeepOthers alone
    // nothing changes: an unselected bus fails this test, and a selected one fails the next.
    if (!(modifiers & kBusSelectKeepOthers) || context->selected) {
      if (modifiers == 0 || !context->selected) TrackView_SelectOnlyBus(ctx, context);
    }
    s->anchorRow = row;
  }
  MoveFocus(ctx, row, true);
}

void TrackView_FocusBusRow(TrackViewContext* ctx, int row, uint32_t modifiers) {
  BusRowsState* s = BusRows_State(ctx);
  const int count = BusRows_Count(ctx, TRUE);
  if (!s || count <= 0) return;
  // Callers may pass a row outside the range; with 5 rows, row 9 becomes row 4.
  row = std::clamp(row, 0, count - 1);
  if (MixerChannel* bus = BusRows_BusForRow(ctx, row, TRUE)) {
    TrackView_SelectBus(ctx, bus, modifiers);
    return;
  }
  // A row without a bus takes the focus but has nothing to select. Focusing it again while the
  // focus is valid does nothing but drop the anchor.
  if (row != s->focusedRow || !s->focusValid) MoveFocus(ctx, row, false);
  s->anchorRow = -1;
}

bool TrackView_BusRowsLoseFocus(TrackViewContext* ctx) {
  BusRowsState* s = BusRows_State(ctx);
  if (!s || (!s->focusValid && !s->hasFocus)) return false;
  // focusedRow and anchorRow are kept, so moving by key later starts from the row that last had
  // the focus.
  s->focusValid = FALSE;
  s->hasFocus = FALSE;
  TrackView_Invalidate(ctx, kBandsBusRows);
  return true;
}

void TrackView_ClickBusRow(TrackViewContext* ctx, int row) { TrackView_FocusBusRow(ctx, row, 0); }

void TrackView_ScrollBusRowIntoView(TrackViewContext* ctx, int row) { BusArea_EnsureRowVisible(ctx, row); }

void TrackView_MoveBusFocus(TrackViewContext* ctx, int delta) {
  BusRowsState* s = BusRows_State(ctx);
  if (!s) return;
  // Only the lower end is held here; TrackView_FocusBusRow clamps the upper. The scroll below
  // therefore reads focusedRow again instead of using row.
  const int row = std::max(0, s->focusedRow + delta);
  TrackView_FocusBusRow(ctx, row, 0);
  TrackView_ScrollBusRowIntoView(ctx, s->focusedRow);
}

// Works from the average height and gives every row the same result, so differences between rows
// are lost. With an average of 80, delta 1 with exact gives 81; without exact
// TrackView_NextHeightStep picks the size. Delta 0 takes the default audio track height.
void TrackView_ResizeBusRows(TrackViewContext* ctx, int delta, BOOL exact) {
  BusRowsState* s = BusRows_State(ctx);
  if (!s) return;
  // Kept above the minimised height even when visibleHeight is 0, so that the smallest size can't
  // count as maximised.
  const int32_t maximized = std::max(s->visibleHeight, kBusRowMinimized + 1);
  const int32_t average = AverageHeight(ctx);
  int32_t height = g_appPrefs.defaultAudioTrackHeight;
  BOOL minimize = FALSE;
  if (delta < 0) {
    height = exact ? average + delta : TrackView_NextHeightStep(maximized, kHeightStepSmaller, average);
    // Reaching the minimum turns into minimising: an average one pixel above kBusRowMinimized with
    // an exact delta of -1 lands here, and the stored heights are kept.
    minimize = height <= kBusRowMinimized ? TRUE : FALSE;
  } else if (delta > 0) {
    height = exact ? average + delta : TrackView_NextHeightStep(maximized, kHeightStepLarger, average);
    // Returns before StoreHeightAll, so maximising leaves the rows' own heights in place.
    if (height >= maximized) {
      s->fillMode = TRUE;
      HeightsChanged(ctx);
      // Posted, not sent, so the scroll runs from the message loop after this call has returned
      // with the new layout in place.
      if (ctx->window) PostMessageW(ctx->window, WM_COMMAND, CMD_BUS_ROWS_SCROLL_TO_FOCUS, 0);
      return;
    }
  }
  s->fillMode = FALSE;
  s->allMinimized = minimize;
  StoreHeightAll(ctx, std::clamp(height, kBusRowMinimized, kBusRowMaximum), minimize);
  HeightsChanged(ctx);
  if (ctx->window) PostMessageW(ctx->window, WM_COMMAND, CMD_BUS_ROWS_SCROLL_TO_FOCUS, 0);
}

void TrackView_SetBusRowsZoomLevel(TrackViewContext* ctx, int32_t level) {
  BusRowsState* s = BusRows_State(ctx);
  if (!s) return;
  // While the zoom is being tracked only the level is stored and shown; no row is resized.
  if (s->zoomTracking) {
    s->zoomLevel = level;
    TrackView_Invalidate(ctx, kBandUpdateNow);
    return;
  }
  if (level == s->zoomLevel) return;
  const int32_t old = s->zoomLevel;
  s->zoomLevel = level;
  if (level == 0) TrackView_SetAllBusRowsMinimized(ctx, TRUE);
  else if (level == s->defaultZoom) TrackView_ResizeBusRows(ctx, 0, FALSE);
  else TrackView_ResizeBusRows(ctx, level - old, TRUE);
}

BOOL TrackView_ZoomBusRows(TrackViewContext* ctx, int horizontal, int vertical) {
  BusRowsState* s = BusRows_State(ctx);
  if (!s) return FALSE;
  BOOL result = FALSE;
  if (horizontal) result = TrackView_Zoom(ctx, horizontal, 0) ? TRUE : FALSE;
  if (vertical == 0) return result;
  int32_t target;
  // The three special values are matched before the subtraction below, which would overflow with
  // them: 0x80000001 goes to level 0, INT32_MAX to the limit and 0x80000000 to the default.
  if (vertical == static_cast<int>(0x80000001)) target = 0;
  else if (vertical == INT32_MAX) target = s->zoomLimit;
  else if (vertical == static_cast<int>(0x80000000)) target = s->defaultZoom;
  else {
    // A positive step makes the rows smaller: level 10 with vertical 3 gives 7, with -3 gives 13
    // unless zoomLimit is lower.
    target = std::min(s->zoomLevel - vertical, s->zoomLimit);
    if (target <= 0) {
      target = 0;
      // Level 0 while rows are still open means the level doesn't match the heights. Moving from 2
      // to 1 keeps the equality test below from returning early and, unless 1 is the default
      // level, shrinks the rows by one pixel.
      if (s->zoomLevel == 0 && !TrackView_AreAllBusRowsMinimized(ctx)) {
        s->zoomLevel = 2;
        target = 1;
      }
    }
  }
  // With the level unchanged, the answer is that of the horizontal zoom alone.
  if (target == s->zoomLevel) return result;
  const int32_t old = s->zoomLevel;
  s->zoomLevel = target;
  if (!s->zoomTracking) {
    // The default level passes delta 0, which restores the default height; other levels pass their
    // difference from the old one in pixels.
    if (target == 0) TrackView_SetAllBusRowsMinimized(ctx, TRUE);
    else TrackView_ResizeBusRows(ctx, target == s->defaultZoom ? 0 : target - old, target == s->defaultZoom ? FALSE : TRUE);
  }
  TrackView_Invalidate(ctx, 0x808);
  return TRUE;
}

namespace {

// The timeline's key bindings: the key map's, or the defaults before one loaded.
const tQZLIST* TimelineKeyBindings() {
  if (const tQZLIST* live = KeyMap_BuiltInList(QZKEYCTX_TRACKVIEW)) return live;
  // Built at most once and then kept, so callers only borrow the list. If creation fails the
  // pointer stays null and the next call tries again.
  static tQZLIST* defaults = nullptr;
  if (!defaults && FAILED(KeyMap_CreateDefaultList(g_TrackViewDefaults, &defaults))) defaults = nullptr;
  return defaults;
}

}  // namespace

// Takes both raw virtual keys and key-map commands in one switch. Many cases return TRUE with no
// focused bus, which uses the key up without acting. A raw key that matches no case is translated
// and passed through once more as a command.
BOOL TrackView_OnBusRowKey(TrackViewContext* ctx, UINT message, WPARAM key, LPARAM lParam) {
  bool alt, ctrl, shift;
  UINT code;
  if (message == kNotifyKeyCommand) {
    // The command is in the low word; the modifier bits lie above it (Shift is 0x20000, bit 17)
    // and must be cut off before the switch.
    code = LOWORD(key);
    alt = (key & kKeyAlt) != 0;
    ctrl = (key & kKeyCtrl) != 0;
    shift = (key & kKeyShift) != 0;
  } else if (message == WM_KEYDOWN) {
    code = static_cast<UINT>(key);
    // The high bit of GetKeyState means the key is down; the low bit is only the toggle state.
    alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
    ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  } else {
    return FALSE;
  }
  BusRowsState* s = BusRows_State(ctx);
  MixerChannel* bus = TrackView_GetFocusedBus(ctx);
  switch (code) {
    case VK_UP:
      // Ctrl+Shift resizes in steps, and Alt as well makes it a single pixel.
      if (ctrl && shift) TrackView_ResizeBusRows(ctx, 1, alt ? TRUE : FALSE);
      else TrackView_MoveBusFocus(ctx, -1);
      return TRUE;
    case VK_DOWN:
      if (ctrl && shift) TrackView_ResizeBusRows(ctx, -1, alt ? TRUE : FALSE);
      else TrackView_MoveBusFocus(ctx, 1);
      return TRUE;
    case VK_DELETE:
      if (bus) BusCommand_Execute(ctx, nullptr, CMD_TOOLS_AUDIO_REMOVE_FX, 0, bus);
      return TRUE;
    case VK_F2:
      if (bus) BusCommand_Execute(ctx, nullptr, kBusPartName, 0, bus);
      return TRUE;
    case CMD_BUS_HIDE_IN_MIXER:
      // While the bus rows have the keys the focused bus (with the selection
      // when it is selected) leaves the mixer or comes back; else the command
      // is the focus track's.
      if (!s || !(s->hasFocus || s->focusValid) || !bus) return FALSE;
      BusCommand_Execute(ctx, nullptr, CMD_BUS_HIDE_IN_MIXER, 0, bus);
      return TRUE;
    // The track commands of the key map are the focused bus row's while the
    // rows have the keys.
    case CMD_EDIT_TAKE_RENAME_ACTIVE:
    case CMD_TRACK_VIEW_TRACK_RENAME:
      if (bus) BusCommand_Execute(ctx, nullptr, CMD_TRACK_VIEW_TRACK_RENAME, 0, bus);
      return TRUE;
    case CMD_TRACK_VIEW_TRACK_TOGGLE_MUTE:
    case CMD_TRACK_VIEW_TRACK_TOGGLE_SOLO:
    case CMD_TRACK_VIEW_TRACK_SHOW_AUTOMATION_CONTROLS:
    case CMD_TRACK_VIEW_TRACK_TOGGLE_MUTE_EXCLUSIVE:
    case CMD_TRACK_VIEW_TRACK_TOGGLE_SOLO_EXCLUSIVE:
    case CMD_TRACK_VIEW_TRACK_TOGGLE_NON_AUTOMATED_MUTE:
    case CMD_TRACK_VIEW_TRACK_AUTOMATION_OFF:
    case CMD_TRACK_VIEW_TRACK_AUTOMATION_READ:
    case CMD_TRACK_VIEW_TRACK_AUTOMATION_TOUCH:
    case CMD_TRACK_VIEW_TRACK_AUTOMATION_LATCH:
      BusCommand_Execute(ctx, nullptr, code, 0, bus);
      return TRUE;
    case CMD_TRACK_VIEW_TRACK_SHOW_NEXT_FX_ENVELOPE:
    case CMD_TRACK_VIEW_TRACK_SHOW_PREV_FX_ENVELOPE:
      // Shift turns the next-envelope command into the previous one; the previous command stays as
      // it is.
      if (bus)
        BusCommand_Execute(ctx, nullptr,
                           shift || code == CMD_TRACK_VIEW_TRACK_SHOW_PREV_FX_ENVELOPE ? CMD_TRACK_VIEW_TRACK_SHOW_PREV_FX_ENVELOPE
                                                                                        : CMD_TRACK_VIEW_TRACK_SHOW_NEXT_FX_ENVELOPE,
                           0, bus);
      return TRUE;
    // V and P show a bus's envelope; with Shift (or as the insert commands)
    // they put it in or take it out.
    case CMD_VIEW_ENVELOPE_TRACK_VOLUME:
    case CMD_INSERT_ENVELOPE_TRACK_VOLUME:
      // No bus is passed here, unlike the cases above. The fourth argument is 1 with Shift or for
      // the insert command, else 0.
      BusCommand_Execute(ctx, nullptr, CMD_INSERT_ENVELOPE_TRACK_VOLUME, shift || code == CMD_INSERT_ENVELOPE_TRACK_VOLUME, nullptr);
      return TRUE;
    case CMD_VIEW_ENVELOPE_TRACK_PAN:
    case CMD_INSERT_ENVELOPE_TRACK_PAN:
      BusCommand_Execute(ctx, nullptr, CMD_INSERT_ENVELOPE_TRACK_PAN, shift || code == CMD_INSERT_ENVELOPE_TRACK_PAN, nullptr);
      return TRUE;
    // The track-height keys size the bus rows.
    case CMD_TRACK_VIEW_ZOOM_MIN_TRACK_HEIGHT:
    case CMD_TRACK_VIEW_ZOOM_MAX_TRACK_HEIGHT:
      TrackView_SetAllBusRowsMinimized(ctx, code == CMD_TRACK_VIEW_ZOOM_MIN_TRACK_HEIGHT ? TRUE : FALSE);
      if (ctx->window) PostMessageW(ctx->window, WM_COMMAND, CMD_BUS_ROWS_SCROLL_TO_FOCUS, 0);
      return TRUE;
    case CMD_TRACK_VIEW_ZOOM_DEFAULT_TRACK_HEIGHT: TrackView_ResizeBusRows(ctx, 0, FALSE); return TRUE;
    case CMD_TRACK_VIEW_ZOOM_LESS_TRACK_HEIGHT:
    case CMD_TRACK_VIEW_ZOOM_LESS_TRACK_HEIGHT_BY_1:
      TrackView_ResizeBusRows(ctx, -1, code == CMD_TRACK_VIEW_ZOOM_LESS_TRACK_HEIGHT_BY_1 ? TRUE : FALSE);
      return TRUE;
    case CMD_TRACK_VIEW_ZOOM_MORE_TRACK_HEIGHT:
    case CMD_TRACK_VIEW_ZOOM_MORE_TRACK_HEIGHT_BY_1:
      TrackView_ResizeBusRows(ctx, 1, code == CMD_TRACK_VIEW_ZOOM_MORE_TRACK_HEIGHT_BY_1 ? TRUE : FALSE);
      return TRUE;
    case CMD_TRACK_VIEW_TRACK_CURSOR_UP:
    case CMD_TRACK_VIEW_TRACK_CURSOR_UP + 1:
      TrackView_MoveBusFocus(ctx, -1);
      return TRUE;
    case CMD_TRACK_VIEW_TRACK_CURSOR_DOWN:
    case CMD_TRACK_VIEW_TRACK_CURSOR_DOWN + 1:
      TrackView_MoveBusFocus(ctx, 1);
      return TRUE;
    default: break;
  }
  // A single key the strip hands on raw is the key map's command for the
  // rows, when it is one they take.
  if (message == WM_KEYDOWN && !KeyMap_GetPendingChord() && !(code >= VK_NUMPAD1 && code <= VK_NUMPAD9))
    if (const tQZLIST* bindings = TimelineKeyBindings()) {
      // Keypad digits 1 to 9 are left out of this translation, so they reach the panner below, and
      // so are keys pressed while a chord is pending.
      DWORD prefix = 0;
      UINT command = 0;
      int withShift = 0, withCtrl = 0, withAlt = 0, repeat = 0;
      KeyMap_TranslateKey(bindings, code, lParam, &prefix, &command, &withShift, &withCtrl, &withAlt, &repeat);
      // A key that starts a chord gives a prefix and is not run here. A command equal to the key
      // code is dropped too, as it would only meet the same switch again.
      if (!prefix && command != 0 && command != code) {
        const UINT modifiers = (withShift ? FHK_SHIFT : 0) | (withCtrl ? FHK_CTRL : 0) | (withAlt ? FHK_ALT : 0);
        // MAKELONG puts the modifiers in the high word, where the command branch looks for them.
        // The nested call can't translate again, because that needs WM_KEYDOWN.
        return TrackView_OnBusRowKey(ctx, kNotifyKeyCommand, MAKELONG(command, modifiers), lParam);
      }
    }
  // The keypad's digits (and their key-map commands) go to the focused bus's surround panner.
  int pad = -1;
  // Both forms end as a keypad key code: the command CMD_TRACK_VIEW_TRACK_PAN_NUM_1 + 3 becomes
  // VK_NUMPAD1 + 3, which is VK_NUMPAD4. This needs the nine command ids to stay consecutive; -1
  // means no pan key.
  if (code >= VK_NUMPAD1 && code <= VK_NUMPAD9) pad = static_cast<int>(code);
  else if (code >= CMD_TRACK_VIEW_TRACK_PAN_NUM_1 && code <= CMD_TRACK_VIEW_TRACK_PAN_NUM_9)
    pad = VK_NUMPAD1 + static_cast<int>(code - CMD_TRACK_VIEW_TRACK_PAN_NUM_1);
  if (pad >= 0) {
    // The key counts as handled even without a focused bus, so it isn't passed on.
    if (bus && s) BusHeader_KeypadPan(ctx, bus, pad, lParam);
    return TRUE;
  }
  return FALSE;
}
