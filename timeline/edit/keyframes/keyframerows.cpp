#include "timeline/edit/keyframes/keyframerows.h"

#include <windowsx.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/refreshflags.h"
#include "kernel/vocabulary/commandids.h"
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
#include "timeline/edit/snapping/snapping.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/paint/drawhelpers.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/layout/timerulertext.h"
#include "ui/skinlook.h"

namespace {

constexpr double kKeyframeRowsTint = 0.04;
constexpr int kKeyframeRowsNameChars = 128;
constexpr int kKeyframeRowsMenuDrop = 4;  // the menu opens this far below the pointer
constexpr int kKeyframeRowsTipChars = 256;      // the strip's tooltip buffer
constexpr int kKeyframeRowsTipTimeRoom = 30;    // room a tooltip needs left for "at" and the time
constexpr UINT IDS_KEYFRAME_AT = 16041;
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
  // The selected keyframes travel with the pressed one: those of its row with
  // the envelope tool, the stack under the glyph of collapsed lanes in every
  // row. Each keeps its time at the press as its shift origin.
  bool group = false;
  bool allRows = false;
  bool doubleClick = false;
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

// The lanes' hit test of a video track: kLaneHitKeyframe with the row and
// keyframe, kLaneHitRow with the row (the keyframe whose glyph begins left of
// the pointer in an expanded row, else -1), or kLaneHitNone.
int VideoRowsHit(const TrackViewContext* ctx, QZTRACK* track, const RECT& lane, int x, int y, int* hotRow,
                 int* hotKeyframe) {
  if (y < lane.top) return kLaneHitNone;
  KeyframeRowDescriptor rows{};
  KeyframeRows_Describe(track, &rows);
  const int total = KeyframeRows_Total(&rows);
  const bool expanded = Expanded(track);
  const int h = Track_KeyframeRowHeight(track);
  int first = 0, last = total - 1;
  if (expanded && h > 0) first = last = (y - static_cast<int>(lane.top)) / h;
  const int64_t pointer = KeyframeRows_TimeAtX(ctx, x);
  const int64_t half = KeyframeRows_HalfGlyphTime(ctx, expanded ? TRUE : FALSE);
  bool hit = false;
  int hitRow = -1, remembered = -1;
  for (int r = std::max(first, 0); r <= last && r < total; ++r) {
    int64_t best = INT64_MAX;
    const int n = Track_GetKeyframeRowCount(track, r, &rows);
    for (int j = 0; j < n; ++j) {
      int64_t t = 0;
      if (!Track_GetKeyframeAt(track, r, j, &rows, nullptr, &t, nullptr, nullptr, nullptr)) continue;
      if (pointer < t - half) break;  // sorted: the rest lie further right
      if (expanded) remembered = j;
      if (pointer < t + half && std::llabs(pointer - t) < best) {
        hit = true, hitRow = r, best = std::llabs(pointer - t);
        if (!expanded) remembered = j;
        if (best == 0) break;
      }
    }
  }
  if (hit) {
    *hotRow = hitRow, *hotKeyframe = remembered;
    return kLaneHitKeyframe;
  }
  if (first < 0 || first >= total) return kLaneHitNone;
  *hotRow = first, *hotKeyframe = expanded ? remembered : -1;
  return kLaneHitRow;
}

// The tooltip of a video keyframe: its row's name (every row with a keyframe
// at its time, in a collapsed lane), then "at" and the time.
void VideoKeyframeTip(const TrackViewContext* ctx, QZTRACK* track, int row, int index, wchar_t* text, int capacity) {
  text[0] = 0;
  int64_t time = 0;
  if (!Track_GetKeyframeAt(track, row, index, nullptr, nullptr, &time, nullptr, nullptr, nullptr)) return;
  std::wstring tip;
  wchar_t name[kKeyframeRowsNameChars] = {};
  if (Expanded(track)) {
    if (SUCCEEDED(Track_GetKeyframeRowName(track, row, nullptr, name, kKeyframeRowsNameChars, nullptr))) tip = name;
  } else {
    for (int r = 0; r < RowsShown(track); ++r) {
      const int n = Track_GetKeyframeRowCount(track, r, nullptr);
      bool there = false;
      for (int j = 0; j < n && !there; ++j) {
        int64_t t = 0;
        there = Track_GetKeyframeAt(track, r, j, nullptr, nullptr, &t, nullptr, nullptr, nullptr) && t == time;
      }
      if (!there || FAILED(Track_GetKeyframeRowName(track, r, nullptr, name, kKeyframeRowsNameChars, nullptr))) continue;
      if (!tip.empty()) tip += static_cast<int>(tip.size()) + 2 < capacity ? L", " : L",";
      tip += name;
    }
  }
  if (static_cast<int>(tip.size()) > capacity - 1) tip.resize(static_cast<size_t>(capacity - 1));
  if (capacity - static_cast<int>(tip.size()) > kKeyframeRowsTipTimeRoom) {
    wchar_t at[32] = {};
    if (QzLoadString(nullptr, IDS_KEYFRAME_AT, at, 32) <= 0) lstrcpynW(at, L"at", 32);
    wchar_t when[64] = {};
    QzNanoTimeToText(&ctx->timeFormat, time, when, 64);
    tip = tip + L" " + at + L" " + when;
    if (static_cast<int>(tip.size()) > capacity - 1) tip.resize(static_cast<size_t>(capacity - 1));
  }
  lstrcpynW(text, tip.c_str(), capacity);
}

// The last lane hit of the event area (the GUI thread's one main timeline).
struct LaneHover {
  QZTRACK* track = nullptr;
  int row = -1, keyframe = -1;
};
LaneHover g_hover;

void SelectOnly(QZTRACK* track, int row, int index) {
  Track_SelectKeyframesInRange(track, 0, 0);  // an empty span: nothing stays selected
  const BOOL selected = TRUE;
  if (index >= 0) Track_SetKeyframeAt(track, row, index, nullptr, nullptr, nullptr, &selected, nullptr, nullptr);
}

// Adds a keyframe to the row at x as one step and selects it alone.
void AddKeyframeAt(TrackViewContext* ctx, QZTRACK* track, int row, int x) {
  QZPROJECT* project = track->project;
  if (Track_BeginKeyframeRowUndo(track, row, nullptr, kUndoOpInsertKeyframe) != S_OK) return;  // video tracks only
  UndoRecordTrack(project, track, kUndoKindVideoTrackData, 0);
  int index = -1;
  const HRESULT hr = Track_InsertKeyframe(track, row, nullptr, std::max<int64_t>(TrackView_XToTime(ctx, x), 0), &index);
  if (SUCCEEDED(hr)) UndoMarkModified(project);
  UndoEnd(project, FAILED(hr) ? TRUE : FALSE);
  if (SUCCEEDED(hr)) SelectOnly(track, row, index);
  // An open effect window of the row's kind turns to the row's effect.
  if (SUCCEEDED(hr)) Track_FocusKeyframeRowEditor(track, row, nullptr);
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

// A video row's menu command on the keyframe `pt` of `row` (or on the row):
// the interpolation or the deletion of the keyframe, or of every selected
// keyframe of its rows while the envelope tool has it selected.
void ApplyVideoRowsCommand(TrackViewContext* ctx, QZTRACK* track, int row, int pt, UINT command) {
  QZPROJECT* project = track->project;
  const bool remove = command == CMD_KEYFRAME_LANE_DELETE;
  const int32_t curve = static_cast<int32_t>(command) - CMD_KEYFRAME_INTERPOLATION_FIRST;
  BOOL selected = FALSE;
  Track_GetKeyframeAt(track, row, pt, nullptr, nullptr, nullptr, &selected, nullptr, nullptr);
  const bool all = TrackView_GetEditTool(ctx) == kToolEnvelope && selected;
  if (remove && !all && Track_GetKeyframeRowCount(track, row, nullptr) <= 1) return;  // a row keeps one keyframe
  if (Track_BeginKeyframeRowUndo(track, row, nullptr, remove ? kUndoOpDeleteKeyframe : kUndoOpMoveKeyframe) != S_OK)
    return;
  UndoRecordTrack(project, track, kUndoKindVideoTrackData, 0);
  bool changed = false;
  const auto apply = [&](int r, int j) {
    if (remove) {
      if (Track_GetKeyframeRowCount(track, r, nullptr) > 1) changed |= SUCCEEDED(Track_DeleteKeyframe(track, r, j, nullptr));
    } else {
      changed |= Track_SetKeyframeAt(track, r, j, nullptr, &curve, nullptr, nullptr, nullptr, nullptr) != FALSE;
    }
  };
  if (all) {
    for (int r = 0; r < RowsShown(track); ++r) {
      if (Expanded(track) && r != row) continue;
      for (int j = Track_GetKeyframeRowCount(track, r, nullptr) - 1; j >= 0; --j) {
        BOOL s = FALSE;
        if (Track_GetKeyframeAt(track, r, j, nullptr, nullptr, nullptr, &s, nullptr, nullptr) && s) apply(r, j);
      }
    }
  } else {
    apply(row, pt);
  }
  if (changed) UndoMarkModified(project);
  UndoEnd(project, changed ? FALSE : TRUE);
}

// The context menu of a video track's rows (thinning is not offered).
void VideoRowsMenu(TrackViewContext* ctx, QZTRACK* track, const RECT& lane, int part, int row, int pt, int x, int y) {
  if (TrackView_GetEditTool(ctx) == kToolEnvelope) {
    int64_t start = 0, length = 0;
    TrackView_GetSelection(ctx, &start, &length);
    Track_SelectKeyframesInRange(track, start, length);
  }
  const BOOL expanded = Expanded(track) ? TRUE : FALSE;
  HMENU menu = KeyframeRows_BuildMenu(part, expanded);
  if (!menu) return;
  int32_t curve = 0;
  if (pt >= 0 && Track_GetKeyframeAt(track, row, pt, nullptr, &curve, nullptr, nullptr, nullptr, nullptr))
    CheckMenuRadioItem(menu, CMD_KEYFRAME_INTERPOLATION_FIRST, CMD_KEYFRAME_INTERPOLATION_LAST,
                       CMD_KEYFRAME_INTERPOLATION_FIRST + static_cast<UINT>(curve), MF_BYCOMMAND);
  else
    for (UINT id = CMD_KEYFRAME_INTERPOLATION_FIRST; id <= CMD_KEYFRAME_INTERPOLATION_LAST; ++id)
      EnableMenuItem(menu, id, MF_BYCOMMAND | MF_GRAYED);
  if (Track_GetKeyframeRowCount(track, row, nullptr) <= 1)
    EnableMenuItem(menu, CMD_KEYFRAME_LANE_DELETE, MF_BYCOMMAND | MF_GRAYED);
  DeleteMenu(menu, CMD_ENVELOPE_THIN, MF_BYCOMMAND);
  UINT command = 0;
  if (HostKeyframeRows_ChooseMenu) {
    command = HostKeyframeRows_ChooseMenu(menu);
  } else {
    POINT at{x, y + kKeyframeRowsMenuDrop};
    if (ctx->window) ClientToScreen(ctx->window, &at);
    command = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, ctx->window, nullptr));
  }
  DestroyMenu(menu);
  if (command >= CMD_KEYFRAME_INTERPOLATION_FIRST && command <= CMD_KEYFRAME_INTERPOLATION_LAST) {
    if (pt >= 0) ApplyVideoRowsCommand(ctx, track, row, pt, command);
  } else if (command == CMD_KEYFRAME_LANE_DELETE) {
    if (pt >= 0) ApplyVideoRowsCommand(ctx, track, row, pt, command);
  } else if (command == CMD_KEYFRAME_LANE_ADD) {
    if (expanded) {
      AddKeyframeAt(ctx, track, row, x);
    } else {
      track->flags = (track->flags | kTrackFlagKeyframesExpanded) & ~kTrackFlagMinimized;
      Project_SetChanged(track->project, QZCHANGE_TRACK_FLAGS);
    }
  }
  (void)lane;
  TrackView_InvalidateEventArea(ctx);
}

// The press keeps each selected keyframe's time as its shift origin.
void KeepGroupOrigins(QZTRACK* track) {
  for (int row = 0; row < RowsShown(track); ++row)
    for (int i = 0; i < Track_GetKeyframeRowCount(track, row, nullptr); ++i) {
      int64_t time = 0;
      BOOL selected = FALSE;
      if (Track_GetKeyframeAt(track, row, i, nullptr, nullptr, &time, &selected, nullptr, nullptr) && selected)
        Track_SetKeyframeAt(track, row, i, nullptr, nullptr, nullptr, nullptr, &time, nullptr);
    }
}

// Collapsed lanes: the keyframes of every row at the pressed one's time are
// selected, all others not, so that the stack under the glyph travels together.
void SelectStack(QZTRACK* track, int64_t time) {
  for (int row = 0; row < RowsShown(track); ++row)
    for (int i = 0; i < Track_GetKeyframeRowCount(track, row, nullptr); ++i) {
      int64_t at = 0;
      Track_GetKeyframeAt(track, row, i, nullptr, nullptr, &at, nullptr, nullptr, nullptr);
      const BOOL selected = at == time ? TRUE : FALSE;
      Track_SetKeyframeAt(track, row, i, nullptr, nullptr, nullptr, &selected, nullptr, nullptr);
    }
}

// The pressed keyframe to `time` and, in a group drag, every selected one of
// the group's rows by as much from its origin; each row keeps its order and
// the pressed keyframe's index follows it.
void MoveDragged(LaneDrag& d, int64_t time) {
  Track_MoveKeyframe(d.track, d.row, &d.index, nullptr, nullptr, time, TRUE);
  if (!d.group) return;
  const int64_t delta = time - d.anchorTime;
  for (int row = d.allRows ? 0 : d.row; row < (d.allRows ? RowsShown(d.track) : d.row + 1); ++row) {
    for (int i = 0; i < Track_GetKeyframeRowCount(d.track, row, nullptr); ++i) {
      if (row == d.row && i == d.index) continue;
      BOOL selected = FALSE;
      int64_t origin = 0;
      if (!Track_GetKeyframeAt(d.track, row, i, nullptr, nullptr, nullptr, &selected, nullptr, &origin) || !selected)
        continue;
      const int64_t moved = origin + delta;
      Track_SetKeyframeAt(d.track, row, i, nullptr, nullptr, &moved, nullptr, nullptr, nullptr);
    }
    Track_SortKeyframeRow(d.track, row, nullptr, row == d.row ? &d.index : nullptr);
  }
}

void EndDrag(bool cancel) {
  LaneDrag& d = g_drag;
  if (!d.active) return;
  QZPROJECT* project = d.track ? d.track->project : nullptr;
  if (cancel && d.moved) {
    MoveDragged(d, d.anchorTime);
    RefreshFlags_Or(REFRESH_WORD_UI, kRefreshKeyframesChanged);
  }
  if (d.undoOpen) UndoEnd(project, cancel ? TRUE : FALSE);
  if (d.ctx && GetCapture() == d.ctx->window) ReleaseCapture();
  TrackViewContext* ctx = d.ctx;
  d = LaneDrag{};
  if (ctx) {
    TrackView_ClearSnapIndicator(ctx);
    TrackView_InvalidateEventArea(ctx);
  }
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
    int row = -1, keyframe = -1;
    const int part = VideoRowsHit(ctx, track, lane, x, y, &row, &keyframe);
    if (part == kLaneHitNone) return false;
    if (hit) *hit = {i, row, part == kLaneHitKeyframe ? keyframe : -1};
    return true;
  }
  return false;
}

int KeyframeRows_EventAreaHit(TrackViewContext* ctx, int trackIndex, int x, int y) {
  g_hover = LaneHover{};
  RECT lane{};
  const POINT p = {x, y};
  if (!ctx || !KeyframeRows_LaneRect(ctx, trackIndex, &lane) || !PtInRect(&lane, p)) return kLaneHitNone;
  QZTRACK* track = TrackView_TrackAt(ctx, trackIndex);
  if (KeyframeHost* host = HostOf(track)) {
    const int part = HostKeyframeRows_HitTest(ctx, host, x, y, lane);
    if (part != kLaneHitNone) {
      g_hover = LaneHover{track, HostKeyframeRows_HotRow(), HostKeyframeRows_HotKeyframe()};
      if (HostKeyframeRows_GetToolTip(ctx, host, ctx->tooltipText, kKeyframeRowsTipChars))
        ctx->state |= kStateHitWantsTooltip | kStateTooltipTextChanged;
    }
    return part;
  }
  int row = -1, keyframe = -1;
  const int part = VideoRowsHit(ctx, track, lane, x, y, &row, &keyframe);
  if (part == kLaneHitNone) return part;
  g_hover = LaneHover{track, row, keyframe};
  if (part == kLaneHitKeyframe && keyframe >= 0) {
    VideoKeyframeTip(ctx, track, row, keyframe, ctx->tooltipText, kKeyframeRowsTipChars);
    ctx->state |= kStateHitWantsTooltip | kStateTooltipTextChanged;
  }
  return part;
}

LPCWSTR KeyframeRows_EventAreaCursor(TrackViewContext* ctx, int part) {
  if (!g_hover.track) return IDC_ARROW;
  if (KeyframeHost* host = HostOf(g_hover.track)) return HostKeyframeRows_GetCursor(ctx, host, part);
  if (part == kLaneHitKeyframe) return IDC_SIZEWE;
  if (part == kLaneHitRow && (GetKeyState(VK_SHIFT) & 0x8000) && Expanded(g_hover.track)) return IDC_CROSS;
  return IDC_ARROW;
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
  if ((message == WM_RBUTTONDOWN || message == WM_RBUTTONDBLCLK) && !d.active && ctx->dragMode == 0) {
    const int count = TrackView_TrackCount(ctx);
    for (int i = 0; i < count; ++i) {
      RECT lane{};
      const POINT p = {x, y};
      QZTRACK* track = TrackView_TrackAt(ctx, i);
      if (!track || track->type != QZTRACK_VIDEO || !KeyframeRows_LaneRect(ctx, i, &lane) || !PtInRect(&lane, p)) continue;
      int row = -1, pt = -1;
      const int part = VideoRowsHit(ctx, track, lane, x, y, &row, &pt);
      if (part == kLaneHitNone) return false;
      VideoRowsMenu(ctx, track, lane, part, row, part == kLaneHitKeyframe ? pt : -1, x, y);
      return true;
    }
    return false;
  }
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (d.active || ctx->dragMode != 0) return false;
      KeyframeLaneHit hit{};
      if (!KeyframeRows_HitTest(ctx, x, y, &hit)) return false;
      QZTRACK* track = TrackView_TrackAt(ctx, hit.track);
      if (hit.index < 0) {
        // A plain click on a row is the timeline's (a time selection); a
        // double click or Shift-click adds a keyframe to an expanded row as
        // one step and expands collapsed lanes.
        if (message != WM_LBUTTONDBLCLK && !(keys & MK_SHIFT)) return false;
        if (!Expanded(track)) {
          track->flags = (track->flags | kTrackFlagKeyframesExpanded) & ~kTrackFlagMinimized;
          Project_SetChanged(track->project, QZCHANGE_TRACK_FLAGS);
        } else {
          AddKeyframeAt(ctx, track, hit.row, x);
        }
        TrackView_InvalidateEventArea(ctx);
        return true;
      }
      int64_t time = 0;
      Track_GetKeyframeAt(track, hit.row, hit.index, nullptr, nullptr, &time, nullptr, nullptr, nullptr);
      // A double click opens the row's editor (the effect's window, the track motion window).
      if (message == WM_LBUTTONDBLCLK) Track_OpenKeyframeRowEditor(track, hit.row, nullptr, time);
      // With the envelope tool the keyframes of the time selection are the
      // selected ones, and a selected keyframe takes them along; collapsed
      // lanes take the stack at its time; otherwise it is selected alone.
      const bool envelopeTool = TrackView_GetEditTool(ctx) == kToolEnvelope;
      if (envelopeTool) {
        int64_t start = 0, length = 0;
        TrackView_GetSelection(ctx, &start, &length);
        Track_SelectKeyframesInRange(track, start, length);
      }
      BOOL pressedSelected = FALSE;
      Track_GetKeyframeAt(track, hit.row, hit.index, nullptr, nullptr, nullptr, &pressedSelected, nullptr, nullptr);
      bool group = false, allRows = false;
      if (envelopeTool && pressedSelected) {
        group = true;
        allRows = !Expanded(track);
      } else if (!Expanded(track)) {
        SelectStack(track, time);
        group = allRows = true;
      } else {
        SelectOnly(track, hit.row, hit.index);
      }
      if (group) KeepGroupOrigins(track);
      TrackView_InvalidateEventArea(ctx);
      d = LaneDrag{};
      d.group = group;
      d.allRows = allRows;
      d.doubleClick = message == WM_LBUTTONDBLCLK;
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
      // No later than the end of the visible range (the rows store no time
      // before 0), then snapped unless Shift is held.
      int64_t time = std::clamp<int64_t>(d.anchorTime + TrackView_XToTime(ctx, x) - d.pressTime, 0,
                                         ctx->visibleStart + ctx->visibleDuration);
      time = std::max<int64_t>(TrackView_SnapTime(ctx, (keys & MK_SHIFT) ? 0 : 1, nullptr, time), 0);
      MoveDragged(d, time);
      if (d.undoOpen) UndoMarkModified(d.track->project);
      RefreshFlags_Or(REFRESH_WORD_UI, kRefreshKeyframesChanged);
      TrackView_InvalidateEventArea(ctx);
      return true;
    }
    case WM_LBUTTONUP: {
      if (!d.active || d.ctx != ctx) return false;
      // A click without a move puts the edit cursor on the keyframe (Shift extends the selection to it).
      const bool click = !d.moved;
      const int64_t at = d.anchorTime;
      QZTRACK* track = d.track;
      const int row = d.row;
      const bool doubleClick = d.doubleClick;
      EndDrag(false);
      if (click) {
        // An open effect window of the row's kind turns to the row's effect;
        // the keyframe strips follow the cursor to the keyframe when they
        // are synchronised, or after a double click.
        Track_FocusKeyframeRowEditor(track, row, nullptr);
        const int32_t sync = g_appPrefs.keyframeSyncMode;
        if (doubleClick) g_appPrefs.keyframeSyncMode = 1;
        TrackView_SetCursorAndSelection(ctx, at, 0, kSelectJumpPlayback | ((keys & MK_SHIFT) ? kSelectExtend : 0u));
        g_appPrefs.keyframeSyncMode = sync;
      }
      return true;
    }
    case WM_CANCELMODE:
      if (!d.active || d.ctx != ctx) return false;
      EndDrag(true);
      return true;
    default: return false;
  }
}
