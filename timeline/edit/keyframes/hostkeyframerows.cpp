/*
 * Draws the keyframe lanes of a host, finds the keyframe under the pointer and carries out
 * presses, drags and menu commands on it. The hit test leaves the row and keyframe it found in the
 * shared state g, and the message handlers act on those, so it has to run before a message is
 * passed on. Expanded, a host has one lane for each row; collapsed, its rows lie on top of each
 * other in one lane and keyframes of equal time act as one. Changes go through the host, between
 * its UndoBegin and UndoEnd.
 */
#include "timeline/edit/keyframes/hostkeyframerows.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/project.h"
#include "timeline/edit/keyframes/keyframehosts.h"
#include "timeline/edit/keyframestrip/keyframearea.h"
#include "timeline/edit/keyframestrip/keyframecurvepaint.h"
#include "timeline/edit/keyframestrip/keyframestrip.h"
#include "timeline/edit/snapping/snapping.h"
#include "timeline/view/paint/drawhelpers.h"
#include "timeline/view/paint/eventpaintsettings.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/layout/trackviewtypes.h"
#include "timeline/view/trackviewwindow.h"
#include "ui/skinlook.h"

// When set, this stands in for the popup: it gets the finished menu and returns the chosen
// command, 0 for none. It must not destroy the menu, which ContextMenu does afterwards.
UINT (*HostKeyframeRows_ChooseMenu)(HMENU menu) = nullptr;

namespace {

constexpr int kEnvelopeTool = 1;
constexpr int kRowBase = 15;       // skin colour of a lane
constexpr int kRowSeparator = 20;  // skin colour of the first lane's top line
constexpr int kSelectionColour = 13;
constexpr COLORREF kGreySeparator = RGB(128, 128, 128);
constexpr int kPreviousXStart = -99;
constexpr int kMenuDrop = 4;
// Drag modes of the lanes.
constexpr int kHostKeyframeRowsModeIdle = 0;
constexpr int kModePressed = 1;
constexpr int kModeDragging = 13;
// The tooltip strings of the interpolations, by curve index.
constexpr UINT kCurveTips[kKeyframeCurveCount] = {1995, 1994, 1996, 1997, 1998, 1999};
constexpr UINT IDS_THIN_SELECTED = 17948;
constexpr UINT IDS_LANE_DELETE = 48220;
constexpr UINT IDS_LANE_THIN = 48221;
constexpr UINT IDS_LANE_ADD = 48222;
constexpr UINT IDS_LANE_EXPAND = 48223;
// The interpolation names in the menus, by curve index.
constexpr UINT kCurveNames[kKeyframeCurveCount] = {48224, 48225, 48226, 48227, 48228, 48229};
// The menus' order of the interpolations (linear, fast, slow, smooth, sharp, hold).
constexpr int kMenuCurveOrder[kKeyframeCurveCount] = {kKeyframeCurveLinear, kKeyframeCurveFast,  kKeyframeCurveSlow,
                                                       kKeyframeCurveSmooth, kKeyframeCurveSharp, kKeyframeCurveHold};

// The hit test writes the hot fields; a press moves the mode from idle to pressed, a move past the
// threshold to dragging, and release or cancel back to idle.
struct LaneState {
  TrackViewContext* ctx = nullptr;
  KeyframeHost* host = nullptr;
  // The indices are valid until the row is sorted or changed; Move takes the new index from the
  // host's focus point after a sort.
  int hotRow = -1;
  int hotKeyframe = -1;
  int mode = kHostKeyframeRowsModeIdle;
  int startX = 0, startY = 0;
  // Pointer time minus keyframe time at the press, taken off again on moves so the keyframe keeps
  // its distance from the pointer.
  int64_t timeOffset = 0;
  bool undoOpen = false;
};
LaneState g;

// Halves go up on both sides of zero (2.5 gives 3, -2.5 gives -2), so positions left of the
// visible start round the same way as those right of it.
int64_t RoundHalfUp(double v) { return static_cast<int64_t>(std::floor(v + 0.5)); }

int AreaLeft(const TrackViewContext* ctx) { return ctx->panes[kPaneEventArea]->rect.left; }

int64_t TimelineExtent(const TrackViewContext* ctx) { return KeyframeRows_TimelineExtent(ctx); }

bool EnvelopeTool(const TrackViewContext* ctx) { return TrackView_GetEditTool(ctx) == kEnvelopeTool; }

int RowHeight(BOOL expanded) { return UIFont_GetRowHeight(expanded ? 1 : 0); }
// The glyph leaves a little of the row free: a row height of 16 gives 15 expanded and 14
// collapsed.
int GlyphSize(BOOL expanded) { return RowHeight(expanded) - (expanded ? 1 : 2); }

COLORREF Mix(COLORREF c, COLORREF with, double amount) {
  auto channel = [&](int a, int b) { return static_cast<int>(std::floor((1.0 - amount) * a + amount * b + 0.5)); };
  return RGB(channel(GetRValue(c), GetRValue(with)), channel(GetGValue(c), GetGValue(with)),
             channel(GetBValue(c), GetBValue(with)));
}

// A host's row as the lane painter reads it.
class HostLaneRow final : public IKeyframeLaneRow {
 public:
  // Borrows the host for the length of one paint call and does not own it.
  HostLaneRow(KeyframeHost* host, int row) : host_(host), row_(row) {}
  int Count() override { return host_->GetPointCount(row_); }
  bool Get(int j, int32_t* curve, int64_t* time, BOOL* selected, BOOL* outline) override {
    // The curve goes through a local, so the caller's value is left alone when the point cannot be
    // read.
    int c = 0;
    if (!host_->GetPoint(row_, j, &c, time, selected, outline, nullptr)) return false;
    *curve = c;
    return true;
  }

 private:
  KeyframeHost* host_;
  int row_;
};

// Has the untyped context that the curve painter's mapping passes back to its callback.
int LaneTimeToX(const void* ctx, int64_t time) {
  return KeyframeRows_XAtTime(static_cast<const TrackViewContext*>(ctx), time);
}

// The row's interpolation pictures over the lane up to the extent.
void PaintRowCurves(HDC dc, TrackViewContext* ctx, IKeyframeLaneRow& source, RECT box, int64_t extent) {
  // Nothing is drawn past the extent; a lane that starts beyond it is skipped.
  box.right = std::min<LONG>(box.right, KeyframeRows_XAtTime(ctx, extent));
  if (box.right <= box.left) return;
  std::vector<KeyframeCurveKey> keys;
  const int n = source.Count();
  for (int j = 0; j < n; ++j) {
    KeyframeCurveKey key{};
    BOOL selected = FALSE, outline = FALSE;
    if (source.Get(j, &key.interpolation, &key.time, &selected, &outline)) keys.push_back(key);
  }
  const KeyframeCurveRowMapping mapping = {KeyframeRows_TimeAtX(ctx, box.left), KeyframeRows_TimeAtX(ctx, box.right),
                                           extent, LaneTimeToX, ctx};
  KeyframeCurves_PaintRow(dc, box, keys, mapping);
}

// Both the event's row and its lanes are repainted, without erasing the background first.
void Invalidate(TrackViewContext* ctx, const RECT& row, const RECT& area) {
  if (!ctx->window) return;
  InvalidateRect(ctx->window, &row, FALSE);
  InvalidateRect(ctx->window, &area, FALSE);
}

// With the envelope tool the selected keyframes follow from the time selection, so this runs again
// wherever that selection may have changed.
void SelectFromSelection(TrackViewContext* ctx, KeyframeHost* host) {
  int64_t start = 0, length = 0;
  TrackView_GetSelection(ctx, &start, &length);
  host->SelectInRange(ctx, start, length);
}

bool CtrlDown() { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; }

int64_t Snapped(TrackViewContext* ctx, int64_t time, bool shift) {
  return TrackView_SnapTime(ctx, shift ? 0 : 1, nullptr, time);
}

void AddKeyframe(TrackViewContext* ctx, KeyframeHost* host, int row, int x, bool shift) {
  // The acting row is named before the undo step opens, and the host records before the point is
  // added, so the step holds the state without it.
  host->SetActingRow(row);
  host->UndoBegin(kUndoOpInsertLaneKeyframe);
  host->UndoRecord();
  host->AddPoint(row, Snapped(ctx, KeyframeRows_TimeAtX(ctx, x), shift));
  TrackView_Invalidate(ctx, 0);
  host->UndoEnd(FALSE);
}

void EndCapture(TrackViewContext* ctx) {
  TrackView_ClearSnapIndicator(ctx);
  if (ctx->window && GetCapture() == ctx->window) ReleaseCapture();
}

// Returns 1 when the press is used up and 0 when it is left to the caller, as a plain single click
// on an empty part of a lane is.
LRESULT Press(TrackViewContext* ctx, KeyframeHost* host, int part, UINT message, WPARAM wParam, int x, int y) {
  const bool doubleClick = message == WM_LBUTTONDBLCLK;
  const bool shift = (wParam & MK_SHIFT) != 0;
  const int row = g.hotRow, pt = g.hotKeyframe;
  const BOOL expanded = host->IsExpanded();
  const int rows = host->GetRowCount();
  if (part == kLaneHitKeyframe) {
    if (doubleClick) {
      // The keyframe's window opens from it (the surround panner, the video
      // FX window of an output FX plug-in); no drag follows.
      host->SetActingRow(row);
      POINT at{x, y};
      if (ctx->window) ClientToScreen(ctx->window, &at);
      const HRESULT hr = host->OpenSurroundPanner(ctx->window, RECT{at.x, at.y, at.x, at.y});
      if (FAILED(hr) && ctx->window) QzErrorHandler_MsgBox(ctx->window, MB_OK | MB_ICONEXCLAMATION, 0, hr, nullptr, 0);
      return 1;
    }
    g.mode = kModePressed;
    g.ctx = ctx;
    g.host = host;
    if (ctx->window) SetCapture(ctx->window);
    const bool envelopeTool = EnvelopeTool(ctx);
    // The flags are refreshed before the pressed keyframe's own flag is read below; that flag
    // decides whether the whole selection travels along.
    if (envelopeTool) SelectFromSelection(ctx, host);
    int64_t time = 0;
    BOOL selected = FALSE;
    if (!host->GetPoint(row, pt, nullptr, &time, &selected, nullptr, nullptr)) return 1;
    // The keyframe's time at the press is stored as its anchor. Move measures from it and a cancel
    // returns to it.
    host->SetPoint(row, pt, nullptr, nullptr, nullptr, &time);
    g.timeOffset = KeyframeRows_TimeAtX(ctx, x) - time;
    g.startX = x;
    g.startY = y;
    for (int r = 0; r < rows; ++r) {
      for (int j = 0; j < host->GetPointCount(r); ++j) {
        int64_t t = 0;
        BOOL s = FALSE;
        if (!host->GetPoint(r, j, nullptr, &t, &s, nullptr, nullptr)) continue;
        if (envelopeTool && selected) {
          // The selected keyframes of all rows get their own anchors, so that they can move by the
          // same distance and return to their own places.
          if (s) host->SetPoint(r, j, nullptr, nullptr, nullptr, &t);
        } else if (!expanded) {
          // The keyframes stacked under the glyph travel together.
          const BOOL stacked = t == time ? TRUE : FALSE;
          // The flag is cleared as well as set here, so after the loop exactly the keyframes at
          // the pressed time are marked to move.
          if (stacked != s) host->SetPoint(r, j, nullptr, nullptr, &stacked, nullptr);
        }
      }
    }
    return 1;
  }
  if (part == kLaneHitRow && (shift || doubleClick)) {
    // A collapsed lane does not show which row is meant, so the first such press just expands it
    // and adds nothing.
    if (!expanded) host->SetExpanded(TRUE);
    else AddKeyframe(ctx, host, row, x, shift);
    TrackView_Invalidate(ctx, 0);
    return 1;
  }
  return 0;
}

// The moved keyframes of the rows other than the dragged one follow; those rows are sorted again.
void MoveOthers(KeyframeHost* host, int row, BOOL expanded, bool byAnchor, int64_t delta, int64_t to) {
  // Selected keyframes of the dragged row itself move here too. With byAnchor they keep their
  // spacing, otherwise they all go to the one time in `to`.
  const int rows = host->GetRowCount();
  for (int r = 0; r < rows; ++r) {
    // Collapsed, the rows share one lane and move together; expanded, the drag stays in its own
    // row.
    if (expanded && r != row) continue;
    bool moved = false;
    for (int j = 0; j < host->GetPointCount(r); ++j) {
      int64_t t = 0, anchor = 0;
      BOOL s = FALSE;
      if (!host->GetPoint(r, j, nullptr, &t, &s, nullptr, &anchor) || !s) continue;
      // Move has already set the dragged keyframe.
      if (r == row && j == g.hotKeyframe) continue;
      const int64_t target = byAnchor ? anchor + delta : to;
      if (target != t) {
        // Times stop at 0: with anchors 100 and 500 and a delta of -300 the keyframes land on 0
        // and 200. The next move starts from the anchors again, so the spacing comes back.
        const int64_t kept = std::max<int64_t>(target, 0);
        host->SetPoint(r, j, nullptr, &kept, nullptr, nullptr);
        moved = true;
      }
    }
    // The dragged row is left unsorted here, because g.hotKeyframe still has to name the same
    // keyframe; Move sorts it afterwards.
    if (moved && r != row) host->SortRow(r);
  }
}

// Serves WM_MOUSEMOVE and, with cancel set, WM_CANCELMODE, so that putting keyframes back takes
// the same path as moving them.
LRESULT Move(TrackViewContext* ctx, KeyframeHost* host, const RECT& rowRect, const RECT& area, int part, WPARAM wParam,
             int x, bool cancel) {
  if (!ctx->window || GetCapture() != ctx->window) return 0;
  const int row = g.hotRow;
  if (g.mode == kModePressed) {
    // Nothing has changed and no undo step is open while the mode is still pressed, so dropping
    // the press is enough.
    if (cancel) {
      g.mode = kHostKeyframeRowsModeIdle;
      EndCapture(ctx);
      return 1;
    }
    // The sideways distance alone counts, since keyframes move in time and not between rows.
    if (std::abs(x - g.startX) <= ctx->dragThresholdX) return 0;
    // The first keyframe of a surround or MIDI row is neither dragged nor copied.
    if (g.hotKeyframe < 0 || (g.hotKeyframe == 0 && host->FirstPointFixed())) return 0;
    if (CtrlDown() && !EnvelopeTool(ctx)) {
      host->SetActingRow(row);
      host->UndoBegin(kUndoOpMoveLaneKeyframe);
      g.undoOpen = true;
      host->UndoRecord();
      int64_t anchor = 0;
      host->GetPoint(row, g.hotKeyframe, nullptr, nullptr, nullptr, nullptr, &anchor);
      // Ctrl leaves a copy behind. It is added one unit after the anchor, so that it sorts in
      // directly behind the dragged keyframe, and is then set back to the anchor: pressed at 5000,
      // added at 5001, moved to 5000. The dragged keyframe keeps its index.
      host->AddPoint(row, anchor + 1);
      host->SetPoint(row, g.hotKeyframe + 1, nullptr, &anchor, nullptr, &anchor);
    }
    g.mode = kModeDragging;
    // The host follows its focus point through sorting, which is how the dragged keyframe is found
    // again further down.
    host->SetFocusPoint(row, g.hotKeyframe);
    host->SetActingRow(row);
    // The copy above may already have opened the step; the copy and the drag then undo together.
    if (!g.undoOpen) {
      host->UndoBegin(kUndoOpMoveLaneKeyframe);
      g.undoOpen = true;
    }
  }
  if (g.mode != kModeDragging) return 0;
  if (part == kLaneHitKeyframe || cancel) {
    const int64_t visibleEnd = ctx->visibleStart + ctx->visibleDuration;
    // Pressed at time 1030 on a keyframe at 1000, the offset is 30, so a pointer at 2030 gives
    // 2000. Times left of 0 or past the visible end are held at those limits before snapping.
    int64_t to = std::clamp<int64_t>(KeyframeRows_TimeAtX(ctx, x) - g.timeOffset, 0, visibleEnd);
    to = Snapped(ctx, to, (wParam & MK_SHIFT) != 0);
    int64_t time = 0, anchor = 0;
    BOOL selected = FALSE;
    host->GetPoint(row, g.hotKeyframe, nullptr, &time, &selected, nullptr, &anchor);
    // A cancel is a move back to the anchor. The delta passed on is then 0, which returns the
    // other selected keyframes to their anchors as well.
    if (cancel) to = anchor;
    if (to != time || cancel) {
      host->UndoRecord();
      host->SetPoint(row, g.hotKeyframe, nullptr, &to, nullptr, nullptr);
      const BOOL expanded = host->IsExpanded();
      // The distance is counted from the press and not from the last move, in step with the
      // anchors.
      if (EnvelopeTool(ctx) && selected) MoveOthers(host, row, expanded, true, to - anchor, 0);
      else if (!expanded) MoveOthers(host, row, FALSE, false, 0, to);
      host->SortRow(row);
      // Sorting may have carried the keyframe past its neighbours, so its index is read anew. An
      // index out of range is ignored.
      const int focus = host->GetFocusPoint(row);
      if (focus >= 0 && focus < host->GetPointCount(row)) g.hotKeyframe = focus;
      Invalidate(ctx, rowRect, area);
    }
  }
  if (cancel) {
    g.mode = kHostKeyframeRowsModeIdle;
    EndCapture(ctx);
    if (g.undoOpen) host->UndoEnd(TRUE);
    g.undoOpen = false;
  }
  return 1;
}

// A press that never became a drag is a click and puts the cursor on the keyframe; a drag just
// closes its undo step, as its last move is already in place.
LRESULT Release(TrackViewContext* ctx, KeyframeHost* host, WPARAM wParam, int x) {
  if (!ctx->window || GetCapture() != ctx->window) return 0;
  LRESULT result = 0;
  if (g.mode == kModePressed) {
    result = 1;
    // Snapping is not switched by Shift here, because on a click Shift extends the selection.
    const int64_t time = Snapped(ctx, KeyframeRows_TimeAtX(ctx, x) - g.timeOffset, false);
    TrackView_SetCursorAndSelection(ctx, time, 0, (wParam & MK_SHIFT) ? (kSelectExtend | kSelectJumpPlayback)
                                                                      : kSelectJumpPlayback);
  } else if (g.mode == kModeDragging) {
    result = 1;
    if (g.undoOpen) host->UndoEnd(FALSE);
    g.undoOpen = false;
  }
  g.mode = kHostKeyframeRowsModeIdle;
  EndCapture(ctx);
  // The click may have changed the time selection, so the selected flags are brought in line with
  // it.
  if (result && EnvelopeTool(ctx)) SelectFromSelection(ctx, host);
  return result;
}

void AppendItem(HMENU menu, UINT id, UINT text) { AppendMenuW(menu, MF_STRING, id, QzGetString(nullptr, text)); }

HMENU BuildMenu(int part, BOOL expanded) { return KeyframeRows_BuildMenu(part, expanded); }

}  // namespace

HMENU KeyframeRows_BuildMenu(int part, BOOL expanded) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  if (part == kLaneHitRow && !expanded) {
    // Expanding uses the same command id as adding; ContextMenu tells them apart by whether the
    // host was expanded.
    AppendItem(menu, CMD_KEYFRAME_LANE_ADD, IDS_LANE_EXPAND);
    SetMenuDefaultItem(menu, CMD_KEYFRAME_LANE_ADD, FALSE);
    return menu;
  }
  if (part == kLaneHitKeyframe) {
    AppendItem(menu, CMD_KEYFRAME_LANE_DELETE, IDS_LANE_DELETE);
  } else {
    AppendItem(menu, CMD_KEYFRAME_LANE_ADD, IDS_LANE_ADD);
    SetMenuDefaultItem(menu, CMD_KEYFRAME_LANE_ADD, FALSE);
  }
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  // The command id follows from the curve's index and not from its place in the menu, so the order
  // shown can change without touching the commands.
  for (int index : kMenuCurveOrder) AppendItem(menu, CMD_KEYFRAME_INTERPOLATION_FIRST + index, kCurveNames[index]);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendItem(menu, CMD_ENVELOPE_THIN, IDS_LANE_THIN);
  return menu;
}

namespace {

// The interpolation or deletion of the keyframe, or of every selected one of
// its lanes while the envelope tool has the keyframe selected.
void ApplyToKeyframes(TrackViewContext* ctx, KeyframeHost* host, int row, int pt, UINT command) {
  const bool remove = command == CMD_KEYFRAME_LANE_DELETE;
  // The reverse of the ids given out in the menu. For a deletion the number means nothing and is
  // not used.
  const int curve = static_cast<int>(command) - CMD_KEYFRAME_INTERPOLATION_FIRST;
  BOOL selected = FALSE;
  host->GetPoint(row, pt, nullptr, nullptr, &selected, nullptr, nullptr);
  const BOOL expanded = host->IsExpanded();
  // The last keyframe of a row stays. This leaves before an undo step is opened, so no empty step
  // results.
  if (remove && !(EnvelopeTool(ctx) && selected) && host->GetPointCount(row) <= 1) {
    TrackView_Invalidate(ctx, 0);
    return;
  }
  host->SetActingRow(row);
  host->UndoBegin(remove ? kUndoOpDeleteLaneKeyframe : kUndoOpLaneKeyframeType);
  host->UndoRecord();
  if (EnvelopeTool(ctx) && selected) {
    for (int r = 0; r < host->GetRowCount(); ++r) {
      if (expanded && r != row) continue;
      // Counting down keeps the indices still to come valid: deleting 4 shifts what lies behind
      // it, not 2.
      for (int j = host->GetPointCount(r) - 1; j >= 0; --j) {
        BOOL s = FALSE;
        if (!host->GetPoint(r, j, nullptr, nullptr, &s, nullptr, nullptr) || !s) continue;
        if (remove) {
          // Deleting a selection spares the first keyframe of each row, so no row is emptied.
          if (j > 0) host->DeletePoint(r, j);
        } else {
          host->SetPoint(r, j, &curve, nullptr, nullptr, nullptr);
        }
      }
    }
  } else if (remove) {
    host->DeletePoint(row, pt);
  } else {
    host->SetPoint(row, pt, &curve, nullptr, nullptr, nullptr);
  }
  host->UndoEnd(FALSE);
  TrackView_Invalidate(ctx, 0);
}

LRESULT ContextMenu(TrackViewContext* ctx, KeyframeHost* host, int part, int x, int y) {
  // No menu opens in the middle of a press or drag, which would lose its hot keyframe to the
  // command.
  if (g.mode != kHostKeyframeRowsModeIdle) return 0;
  if (EnvelopeTool(ctx)) SelectFromSelection(ctx, host);
  if (part != kLaneHitKeyframe && part != kLaneHitRow) return 1;
  const int row = g.hotRow, pt = g.hotKeyframe;
  const BOOL expanded = host->IsExpanded();
  HMENU menu = BuildMenu(part, expanded);
  if (!menu) return 1;
  int curve = -1;
  // On an expanded lane between keyframes, pt is the last one left of the pointer, so the menu
  // shows and changes the interpolation that runs under it. Left of the first keyframe there is
  // none, and the choices are grayed.
  if (pt >= 0 && host->GetPoint(row, pt, &curve, nullptr, nullptr, nullptr, nullptr))
    CheckMenuRadioItem(menu, CMD_KEYFRAME_INTERPOLATION_FIRST, CMD_KEYFRAME_INTERPOLATION_LAST,
                       CMD_KEYFRAME_INTERPOLATION_FIRST + curve, MF_BYCOMMAND);
  else
    for (UINT id = CMD_KEYFRAME_INTERPOLATION_FIRST; id <= CMD_KEYFRAME_INTERPOLATION_LAST; ++id)
      EnableMenuItem(menu, id, MF_BYCOMMAND | MF_GRAYED);
  if (host->GetPointCount(row) <= 1) EnableMenuItem(menu, CMD_KEYFRAME_LANE_DELETE, MF_BYCOMMAND | MF_GRAYED);
  int64_t start = 0, length = 0;
  TrackView_GetSelection(ctx, &start, &length);
  // With a time selection the thinning entry takes another text but keeps its command id.
  if (length > 0)
    ModifyMenuW(menu, CMD_ENVELOPE_THIN, MF_BYCOMMAND | MF_STRING, CMD_ENVELOPE_THIN,
                QzGetString(nullptr, IDS_THIN_SELECTED));
  // The position row is never thinned.
  if (row == 0) DeleteMenu(menu, CMD_ENVELOPE_THIN, MF_BYCOMMAND);
  UINT command = 0;
  if (HostKeyframeRows_ChooseMenu) {
    command = HostKeyframeRows_ChooseMenu(menu);
  } else {
    POINT at{x, y + kMenuDrop};
    if (ctx->window) ClientToScreen(ctx->window, &at);
    // Returns 0 when the menu is dismissed, which none of the branches below takes.
    command = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, ctx->window, nullptr));
  }
  DestroyMenu(menu);
  if (command >= CMD_KEYFRAME_INTERPOLATION_FIRST && command <= CMD_KEYFRAME_INTERPOLATION_LAST) {
    if (pt >= 0) ApplyToKeyframes(ctx, host, row, pt, command);
  } else if (command == CMD_KEYFRAME_LANE_DELETE) {
    if (pt >= 0) ApplyToKeyframes(ctx, host, row, pt, command);
  } else if (command == CMD_ENVELOPE_THIN) {
    // Thinning works on the whole row, so it needs no keyframe under the pointer.
    host->ReducePoints(row);
    TrackView_Invalidate(ctx, 0);
  } else if (command == CMD_KEYFRAME_LANE_ADD) {
    if (expanded) AddKeyframe(ctx, host, row, x, false);
    else host->SetExpanded(TRUE);
    TrackView_Invalidate(ctx, 0);
  }
  return 1;
}

}  // namespace

int64_t KeyframeRows_TimelineExtent(const TrackViewContext* ctx) {
  // The longer of the scroll bar's timeline and the project, so that neither one cuts the lanes
  // short.
  int64_t extent = ctx->panes[kPaneHorizontalBar]->data.horizontal.timelineLength;
  if (ctx->project) extent = std::max<int64_t>(extent, ctx->project->length);
  return extent;
}

int64_t KeyframeRows_TimeAtX(const TrackViewContext* ctx, int x) {
  // A strip without width has no scale to divide by, so its visible start is returned.
  if (!ctx || ctx->width <= 0) return ctx ? ctx->visibleStart : 0;
  // With the area's left at 100, a width of 1000 and 50000 units visible from 0, x 300 gives 200 *
  // 50 = 10000.
  return ctx->visibleStart +
         RoundHalfUp(static_cast<double>(x - AreaLeft(ctx)) * static_cast<double>(ctx->visibleDuration) / ctx->width);
}

int KeyframeRows_XAtTime(const TrackViewContext* ctx, int64_t time) {
  if (!ctx || ctx->visibleDuration == 0) return -1;
  const double x = AreaLeft(ctx) + static_cast<double>(time - ctx->visibleStart) * ctx->width /
                                       static_cast<double>(ctx->visibleDuration);
  // Far-off times are held at the ends of this range, so drawing gets usable columns at high zoom.
  // Different far times can therefore give the same x.
  return static_cast<int>(std::clamp<int64_t>(RoundHalfUp(x), -16384, 16383));
}

int64_t KeyframeRows_HalfGlyphTime(const TrackViewContext* ctx, BOOL expanded) {
  if (!ctx || ctx->width <= 0) return 0;
  // With 50000 units over 1000 pixels, a glyph of 16 pixels covers 800 units, and half of it is
  // 400.
  return RoundHalfUp(static_cast<double>(ctx->visibleDuration) * GlyphSize(expanded) / ctx->width) / 2;
}

void KeyframeRows_PaintRow(HDC dc, TrackViewContext* ctx, IKeyframeLaneRow& source, int row, const RECT& r,
                           const RECT& clip, BOOL expanded, COLORREF separator, double tint, COLORREF tintColour,
                           bool gradients, int pass, int selectionLeft, int selectionRight) {
  RECT overlap{};
  if (!ctx || !dc || !IntersectRect(&overlap, &r, &clip)) return;
  const int64_t extent = TimelineExtent(ctx);
  // Pass 1 lays down the lane's background and top line, the other passes draw the glyphs; the
  // background has to come first or it would cover them.
  if (pass == 1) {
    if (!expanded) return;
    if (gradients && KeyframeCurves_Shown()) {
      PaintRowCurves(dc, ctx, source, r, extent);
    } else {
      const int right = std::min<int>(r.right, KeyframeRows_XAtTime(ctx, extent));
      COLORREF colour = Skin_GetColor(kRowBase);
      if (tint > 0) colour = Mix(colour, tintColour, tint);
      // Neighbouring lanes are told apart by a slight shift, even rows towards white and odd ones
      // towards black.
      colour = Mix(colour, row % 2 == 0 ? RGB(255, 255, 255) : RGB(0, 0, 0), 0.04);
      FillBox(dc, r.left, r.top, right, r.bottom, colour);
      // The selected span is cut to the lane and to the extent; an empty or reversed span draws
      // nothing.
      const int a = std::max<int>(r.left, selectionLeft), b = std::min(right, selectionRight);
      if (b > a)
        FillBox(dc, a, r.top, b, r.bottom,
                BlendColorRef(colour, Skin_GetColor(kSelectionColour), g_eventPaintSettings.heavySelectionAlpha));
    }
    FillBox(dc, r.left, r.top, r.right, r.top + 1, separator);
    return;
  }
  const int size = GlyphSize(expanded);
  const int y = (r.top + r.bottom) / 2;
  const int64_t half = KeyframeRows_HalfGlyphTime(ctx, expanded);
  const int64_t rightTime = KeyframeRows_TimeAtX(ctx, r.right);
  const bool envelopeTool = EnvelopeTool(ctx);
  const int n = source.Count();
  // Starts at a column no glyph is expected on, so the first keyframe does not pass for a repeat.
  int previous = kPreviousXStart;
  for (int j = 0; j < n; ++j) {
    int32_t curve = 0;
    int64_t t = 0;
    BOOL selected = FALSE, outline = FALSE;
    if (!source.Get(j, &curve, &t, &selected, &outline)) continue;
    const int64_t shown = std::clamp<int64_t>(t, 0, extent);
    int x;
    // The range is wider by half a glyph on each side, so a keyframe whose centre is just out of
    // view still shows its visible half.
    if (t >= ctx->visibleStart - half && t <= rightTime + half) {
      x = KeyframeRows_XAtTime(ctx, shown);
    } else if (t > extent) {
      // Keyframes past the project's end stand at its column, drawn once.
      x = KeyframeRows_XAtTime(ctx, extent);
      // Times ascend along the row, so the keyframes that follow would land on this column as
      // well.
      if (x == previous) break;
    } else {
      continue;
    }
    // A collapsed lane shows the same glyph for all interpolations, since several rows may lie
    // under it. The selected look is kept for the envelope tool.
    KeyframeStrip_DrawKeyframe(dc, x, y, size, size, expanded ? curve : 0, selected && envelopeTool,
                               expanded && x == previous, FALSE);
    previous = x;
  }
}

COLORREF KeyframeRows_SeparatorColour(int row) { return row == 0 ? Skin_GetColor(kRowSeparator) : kGreySeparator; }

int KeyframeRows_LaneHeight(BOOL expanded) { return RowHeight(expanded); }

void HostKeyframeRows_Paint(TrackViewContext* ctx, HDC dc, const RECT* clip, const RECT& row, const RECT& area,
                            KeyframeHost* host, int pass, int selectionLeft, int selectionRight) {
  if (!ctx || !dc || !host || area.bottom <= area.top) return;
  const int rows = host->GetRowCount();
  if (rows <= 0) return;
  const BOOL expanded = host->IsExpanded();
  const int d = RowHeight(expanded);
  RECT bounds = row;
  // The area's last pixel line is kept out of the lanes.
  bounds.bottom = area.bottom - 1;
  RECT paintClip = bounds;
  if (clip) IntersectRect(&paintClip, &bounds, clip);
  // The narrowed clip region is undone by the RestoreDC at the end, so the caller's drawing is not
  // affected.
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, bounds.left, bounds.top, bounds.right, bounds.bottom);
  RECT r = {area.left, area.top, area.right, area.top + d};
  for (int i = 0; i < rows; ++i) {
    HostLaneRow source(host, i);
    KeyframeRows_PaintRow(dc, ctx, source, i, r, paintClip, expanded, KeyframeRows_SeparatorColour(i), 0.0, 0, false,
                          pass, selectionLeft, selectionRight);
    // Collapsed, the rectangle stays put and the rows are drawn over each other.
    if (expanded) OffsetRect(&r, 0, d);
  }
  RestoreDC(dc, saved);
}

int HostKeyframeRows_HitTest(TrackViewContext* ctx, KeyframeHost* host, int x, int y, const RECT& area) {
  // Without this display bit the lanes take no hits, and the hot fields keep what they had.
  if (!ctx || !host || y < area.top || !(g_appPrefs.audioKeyframeDisplay & 0x2)) return kLaneHitNone;
  const BOOL expanded = host->IsExpanded();
  const int h = RowHeight(expanded);
  const int rows = host->GetRowCount();
  int first = 0, last = rows - 1;
  // Expanded, the height picks a single row: with the area's top at 200 and rows of 16, y 235
  // gives 35 / 16 = 2. Collapsed, the search runs through all rows.
  if (expanded && h > 0) first = last = (y - area.top) / h;
  const int64_t t = KeyframeRows_TimeAtX(ctx, x);
  const int64_t half = KeyframeRows_HalfGlyphTime(ctx, expanded);
  int hitRow = -1, remembered = -1;
  for (int row = first; row <= last && row < rows; ++row) {
    // The distance starts over with each row, so of several collapsed rows with a hit the last one
    // is reported.
    int64_t best = INT64_MAX;
    for (int j = 0; j < host->GetPointCount(row); ++j) {
      int64_t time = 0;
      if (!host->GetPoint(row, j, nullptr, &time, nullptr, nullptr, nullptr)) continue;
      // The points are in time order, so none further on can reach back to the pointer.
      if (t < time - half) break;
      if (t < time + half && std::llabs(t - time) < best) {
        best = std::llabs(t - time);
        hitRow = row;
        remembered = j;
        if (best == 0) break;
      }
      if (expanded) remembered = j;
    }
  }
  g.ctx = ctx;
  g.host = host;
  if (hitRow >= 0) {
    g.hotRow = hitRow;
    g.hotKeyframe = remembered;
    return kLaneHitKeyframe;
  }
  // A height below the last row gives a row number past the end and counts as no hit.
  if (first >= 0 && first < rows) {
    g.hotRow = first;
    g.hotKeyframe = expanded ? remembered : -1;
    return kLaneHitRow;
  }
  return kLaneHitNone;
}

int HostKeyframeRows_HotRow() { return g.hotRow; }
int HostKeyframeRows_HotKeyframe() { return g.hotKeyframe; }
bool HostKeyframeRows_Dragging() { return g.mode != kHostKeyframeRowsModeIdle; }

LPCWSTR HostKeyframeRows_GetCursor(TrackViewContext*, KeyframeHost* host, int part) {
  if (part == kLaneHitKeyframe) return IDC_SIZEWE;
  // The cross shows where a press with Shift adds a keyframe; a collapsed lane would just expand.
  if (part == kLaneHitRow && (GetKeyState(VK_SHIFT) & 0x8000) && host && host->IsExpanded()) return IDC_CROSS;
  return IDC_ARROW;
}

BOOL HostKeyframeRows_GetToolTip(TrackViewContext*, KeyframeHost* host, wchar_t* text, int capacity) {
  if (!text || capacity <= 0) return FALSE;
  text[0] = 0;
  int curve = 0;
  if (!host || g.hotKeyframe < 0 || !host->GetPoint(g.hotRow, g.hotKeyframe, &curve, nullptr, nullptr, nullptr, nullptr))
    return FALSE;
  // A curve number outside the table takes the nearest entry, and the text is cut to the caller's
  // buffer.
  lstrcpynW(text, QzGetString(nullptr, kCurveTips[std::clamp(curve, 0, kKeyframeCurveCount - 1)]), capacity);
  return TRUE;
}

LRESULT HostKeyframeRows_OnMessage(TrackViewContext* ctx, KeyframeHost* host, const RECT& row, const RECT& area,
                                   int part, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!ctx || !host) return 0;
  // The signed macros matter under capture, when the pointer may lie left of or above the window.
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // A second press during a running gesture is ignored, so its start point and undo step stay
      // intact.
      if (g.mode != kHostKeyframeRowsModeIdle) return 0;
      return Press(ctx, host, part, message, wParam, x, y);
    case WM_MOUSEMOVE: return Move(ctx, host, row, area, part, wParam, x, false);
    case WM_CANCELMODE: return Move(ctx, host, row, area, part, wParam, x, true);
    case WM_LBUTTONUP: return Release(ctx, host, wParam, x);
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: return ContextMenu(ctx, host, part, x, y);
    default: return 0;
  }
}
