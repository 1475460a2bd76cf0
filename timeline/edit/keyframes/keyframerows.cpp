#include "timeline/edit/keyframes/keyframerows.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "model/core/keyframerows.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/core/tracksettings.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/edit/keyframes/hostkeyframerows.h"
#include "timeline/edit/keyframes/keyframehosts.h"
#include "timeline/edit/keyframestrip/keyframearea.h"
#include "timeline/edit/keyframestrip/keyframecurvepaint.h"
#include "timeline/edit/keyframestrip/keyframestrip.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/paint/drawhelpers.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "ui/skinlook.h"

namespace {

constexpr double kKeyframeRowsTint = 0.04;
constexpr COLORREF kKeyframeRowsMotionTint = 0xFF0000;  // blue
constexpr COLORREF kKeyframeRowsOtherTint = 0x0000FF;   // red

// A press on a lane keyframe and the drag that may follow (the GUI thread's one main timeline).
struct LaneDrag {
  bool active = false;
  bool moved = false;
  bool undoOpen = false;
  TrackViewContext* ctx = nullptr;
  QZTRACK* track = nullptr;
  int row = -1;
  int index = -1;
  int64_t pressTime = 0;
  int64_t anchorTime = 0;
  int pressX = 0, pressY = 0;
};
LaneDrag g_drag;

// Audio and MIDI tracks reach their keyframes through their keyframe host,
// whose lanes paint, hit-test and edit themselves.
KeyframeHost* HostOf(QZTRACK* track) {
  return track && (track->type == QZTRACK_AUDIO || track->type == QZTRACK_MIDI) ? KeyframeHost_OfTrack(track) : nullptr;
}

// The host lanes under a press, and while their drag runs.
struct HostPress {
  KeyframeHost* host = nullptr;
  RECT row{}, lane{};
  int part = kLaneHitNone;
};
HostPress g_hostPress;

bool RowRect(const TrackViewContext* ctx, int index, RECT* row) {
  TrackRowLayout layout{};
  if (!TrackView_LayoutTrackRow(ctx, index, &layout)) return false;
  *row = layout.row;
  return true;
}

int RowsShown(QZTRACK* track) { return Track_KeyframeRowCount(track); }
bool Expanded(QZTRACK* track) { return Track_AreKeyframeRowsExpanded(track); }

// The lane row under y: its model row, or -1 in a collapsed lane (every row together).
int RowAtY(QZTRACK* track, const RECT& lane, int y) {
  if (!Expanded(track)) return -1;
  const int h = std::max(Track_KeyframeRowHeight(track), 1);
  const int row = (y - static_cast<int>(lane.top)) / h;
  return row >= 0 && row < RowsShown(track) ? row : -2;
}

// The keyframe of `row` (every row for -1) nearest x within half a lane row's time.
bool NearestKeyframe(const TrackViewContext* ctx, QZTRACK* track, int row, int x, int* foundRow, int* foundIndex) {
  const int64_t time = TrackView_XToTime(ctx, x);
  const int64_t tolerance = TrackView_PixelsToDuration(ctx, Track_KeyframeRowHeight(track) / 2);
  int64_t best = tolerance + 1;
  const int first = row < 0 ? 0 : row, last = row < 0 ? RowsShown(track) - 1 : row;
  for (int r = first; r <= last; ++r) {
    const int n = Track_GetKeyframeRowCount(track, r, nullptr);
    for (int i = 0; i < n; ++i) {
      int64_t t = 0;
      if (!Track_GetKeyframeAt(track, r, i, nullptr, nullptr, &t, nullptr, nullptr, nullptr)) continue;
      const int64_t d = std::llabs(t - time);
      if (d < best) {
        best = d;
        *foundRow = r;
        *foundIndex = i;
      }
    }
  }
  return best <= tolerance;
}

void SelectOnly(QZTRACK* track, int row, int index) {
  Track_SelectKeyframesInRange(track, 0, 0);  // an empty span: nothing stays selected
  const BOOL selected = TRUE;
  if (index >= 0) Track_SetKeyframeAt(track, row, index, nullptr, nullptr, nullptr, &selected, nullptr, nullptr);
}

// A video track's row as the lane painter reads it.
class TrackLaneRow final : public IKeyframeLaneRow {
 public:
  TrackLaneRow(QZTRACK* track, int row, KeyframeRowDescriptor* rows) : track_(track), row_(row), rows_(rows) {}
  int Count() override { return Track_GetKeyframeRowCount(track_, row_, rows_); }
  bool Get(int index, int32_t* curve, int64_t* time, BOOL* selected, BOOL* outline) override {
    *outline = FALSE;
    return Track_GetKeyframeAt(track_, row_, index, rows_, curve, time, selected, nullptr, nullptr) != FALSE;
  }

 private:
  QZTRACK* track_;
  int row_;
  KeyframeRowDescriptor* rows_;
};

// The rows of a video track: the effect rows plain, the track's own motion
// rows tinted towards blue, the compositor and parent rows towards red.
void PaintLane(TrackViewContext* ctx, HDC dc, QZTRACK* track, const RECT& lane, const RECT* clip, int pass,
               int selectionLeft, int selectionRight) {
  KeyframeRowDescriptor rows{};
  KeyframeRows_Describe(track, &rows);
  const int total = KeyframeRows_Total(&rows);
  if (total <= 0) return;
  const BOOL expanded = Expanded(track) ? TRUE : FALSE;
  const int h = Track_KeyframeRowHeight(track);
  RECT paintClip = lane;
  if (clip) IntersectRect(&paintClip, &lane, clip);
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, lane.left, lane.top, lane.right, lane.bottom);
  const int effects = rows.rows[kKeyframeRowFx], motion = rows.rows[kKeyframeRowMotion];
  RECT r = {lane.left, lane.top, lane.right, lane.top + h};
  for (int i = 0; i < total; ++i) {
    const double tint = i < effects ? 0.0 : kKeyframeRowsTint;
    const COLORREF towards = i < effects + motion ? kKeyframeRowsMotionTint : kKeyframeRowsOtherTint;
    TrackLaneRow source(track, i, &rows);
    KeyframeRows_PaintRow(dc, ctx, source, i, r, paintClip, expanded, KeyframeRows_SeparatorColour(i), tint, towards,
                          true, pass, selectionLeft, selectionRight);
    if (expanded) OffsetRect(&r, 0, h);
  }
  RestoreDC(dc, saved);
}

void EndDrag(bool cancel) {
  LaneDrag& d = g_drag;
  if (!d.active) return;
  QZPROJECT* project = d.track ? d.track->project : nullptr;
  if (cancel && d.moved) {
    int index = d.index;
    Track_MoveKeyframe(d.track, d.row, &index, nullptr, nullptr, d.anchorTime, TRUE);
  }
  if (d.undoOpen) UndoEnd(project, cancel ? TRUE : FALSE);
  if (d.ctx && GetCapture() == d.ctx->window) ReleaseCapture();
  TrackViewContext* ctx = d.ctx;
  d = LaneDrag{};
  if (ctx) TrackView_InvalidateEventArea(ctx);
}

}  // namespace

bool KeyframeRows_LaneRect(const TrackViewContext* ctx, int index, RECT* lane) {
  QZTRACK* track = TrackView_TrackAt(ctx, index);
  if (!track || RowsShown(track) <= 0 || (track->flags & kTrackFlagMinimized)) return false;
  TrackRowLayout layout{};
  if (!TrackView_LayoutTrackRow(ctx, index, &layout)) return false;
  int offset = 0, height = 0;
  Track_SplitRowHeight(track, layout.row.bottom - layout.row.top, kLaneKeyframes, &offset, &height);
  if (height <= 0) return false;
  if (lane) *lane = {layout.row.left, layout.row.top + offset, layout.row.right, layout.row.top + offset + height};
  return true;
}

bool KeyframeRows_HitTest(const TrackViewContext* ctx, int x, int y, KeyframeLaneHit* hit) {
  const int count = TrackView_TrackCount(ctx);
  for (int i = 0; i < count; ++i) {
    RECT lane;
    if (!KeyframeRows_LaneRect(ctx, i, &lane)) continue;
    const POINT p = {x, y};
    if (!PtInRect(&lane, p)) continue;
    QZTRACK* track = TrackView_TrackAt(ctx, i);
    const int row = RowAtY(track, lane, y);
    if (row == -2) return false;
    int foundRow = row < 0 ? 0 : row, foundIndex = -1;
    if (!NearestKeyframe(ctx, track, row, x, &foundRow, &foundIndex)) foundIndex = -1;
    if (hit) *hit = {i, foundRow, foundIndex};
    return true;
  }
  return false;
}

void KeyframeRows_Paint(TrackViewContext* ctx, HDC dc, const RECT* clip) {
  if (!ctx || !dc) return;
  const int count = TrackView_TrackCount(ctx);
  const int saved = SaveDC(dc);
  const RECT& area = ctx->panes[kPaneEventArea]->rect;
  IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
  for (int i = 0; i < count; ++i) {
    RECT lane;
    if (!KeyframeRows_LaneRect(ctx, i, &lane)) continue;
    RECT visible;
    if (clip && !IntersectRect(&visible, &lane, clip)) continue;
    QZTRACK* track = TrackView_TrackAt(ctx, i);
    int64_t start = 0, length = 0;
    TrackView_GetSelection(ctx, &start, &length);
    const int x0 = length > 0 ? TrackView_TimeToX(ctx, start) : 0, x1 = length > 0 ? TrackView_TimeToX(ctx, start + length) : 0;
    RECT row{};
    if (KeyframeHost* host = HostOf(track); host && RowRect(ctx, i, &row)) {
      HostKeyframeRows_Paint(ctx, dc, clip, row, lane, host, 1, x0, x1);
      HostKeyframeRows_Paint(ctx, dc, clip, row, lane, host, 0, 0, 0);
      continue;
    }
    PaintLane(ctx, dc, track, lane, clip, 1, x0, x1);
    PaintLane(ctx, dc, track, lane, clip, 0, 0, 0);
  }
  RestoreDC(dc, saved);
}

bool KeyframeRows_OnMouse(TrackViewContext* ctx, UINT message, WPARAM keys, LPARAM point) {
  if (!ctx) return false;
  const int x = GET_X_LPARAM(point), y = GET_Y_LPARAM(point);
  // A host's lanes: their drag, then a press or right click on them.
  if (g_hostPress.host && HostKeyframeRows_Dragging()) {
    const HostPress held = g_hostPress;
    HostKeyframeRows_OnMessage(ctx, held.host, held.row, held.lane, held.part, message, keys, point);
    if (!HostKeyframeRows_Dragging()) g_hostPress = HostPress{};
    return true;
  }
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDOWN) {
    const int count = TrackView_TrackCount(ctx);
    for (int i = 0; i < count; ++i) {
      RECT lane{}, row{};
      const POINT p = {x, y};
      KeyframeHost* host = HostOf(TrackView_TrackAt(ctx, i));
      if (!host || !KeyframeRows_LaneRect(ctx, i, &lane) || !PtInRect(&lane, p) || !RowRect(ctx, i, &row)) continue;
      const int part = HostKeyframeRows_HitTest(ctx, host, x, y, lane);
      g_hostPress = HostPress{host, row, lane, part};
      HostKeyframeRows_OnMessage(ctx, host, row, lane, part, message, keys, point);
      if (!HostKeyframeRows_Dragging()) g_hostPress = HostPress{};
      return true;
    }
  }
  LaneDrag& d = g_drag;
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (d.active || ctx->dragMode != 0) return false;
      KeyframeLaneHit hit{};
      if (!KeyframeRows_HitTest(ctx, x, y, &hit)) return false;
      QZTRACK* track = TrackView_TrackAt(ctx, hit.track);
      if (message == WM_LBUTTONDBLCLK && hit.index < 0) {
        // A double click on an expanded row adds a keyframe there as one step.
        RECT lane;
        KeyframeRows_LaneRect(ctx, hit.track, &lane);
        if (RowAtY(track, lane, y) < 0) return true;
        QZPROJECT* project = track->project;
        if (Track_BeginKeyframeRowUndo(track, hit.row, nullptr, kUndoOpInsertKeyframe) != S_OK) return true;  // video tracks only
        UndoRecordTrack(project, track, kUndoKindVideoTrackData, 0);
        int index = -1;
        const HRESULT hr =
            Track_InsertKeyframe(track, hit.row, nullptr, std::max<int64_t>(TrackView_XToTime(ctx, x), 0), &index);
        if (SUCCEEDED(hr)) UndoMarkModified(project);
        UndoEnd(project, FAILED(hr) ? TRUE : FALSE);
        if (SUCCEEDED(hr)) SelectOnly(track, hit.row, index);
        TrackView_InvalidateEventArea(ctx);
        return true;
      }
      SelectOnly(track, hit.row, hit.index);
      TrackView_InvalidateEventArea(ctx);
      if (hit.index < 0) return true;
      int64_t time = 0;
      Track_GetKeyframeAt(track, hit.row, hit.index, nullptr, nullptr, &time, nullptr, nullptr, nullptr);
      d = LaneDrag{};
      d.active = true;
      d.ctx = ctx;
      d.track = track;
      d.row = hit.row;
      d.index = hit.index;
      d.pressTime = TrackView_XToTime(ctx, x);
      d.anchorTime = time;
      d.pressX = x;
      d.pressY = y;
      SetCapture(ctx->window);
      return true;
    }
    case WM_MOUSEMOVE: {
      if (!d.active || d.ctx != ctx) return false;
      if (!d.moved && std::abs(x - d.pressX) <= ctx->dragThresholdX) return true;
      if (!d.moved) {
        // The row's state before the move goes into the step.
        if (Track_BeginKeyframeRowUndo(d.track, d.row, nullptr, kUndoOpMoveKeyframe) == S_OK) {
          d.undoOpen = true;
          UndoRecordTrack(d.track->project, d.track, kUndoKindVideoTrackData, 0);
        }
        d.moved = true;
      }
      const int64_t time = std::max<int64_t>(d.anchorTime + TrackView_XToTime(ctx, x) - d.pressTime, 0);
      Track_MoveKeyframe(d.track, d.row, &d.index, nullptr, nullptr, time, TRUE);
      if (d.undoOpen) UndoMarkModified(d.track->project);
      TrackView_InvalidateEventArea(ctx);
      return true;
    }
    case WM_LBUTTONUP:
      if (!d.active || d.ctx != ctx) return false;
      EndDrag(false);
      return true;
    case WM_CANCELMODE:
      if (!d.active || d.ctx != ctx) return false;
      EndDrag(true);
      return true;
    default: return false;
  }
}
