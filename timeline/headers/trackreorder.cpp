// Reordering tracks by dragging their headers, and renaming a track in place.
#include "timeline/headers/trackreorder.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "kernel/ui/qzerrorbox.h"
#include "model/core/compositing.h"
#include "model/core/project.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/projectlock.h"
#include "model/core/track.h"
#include "kernel/vocabulary/changecodes.h"
#include "model/services/controlsurfacefeed.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/headers/trackcommands.h"
#include "timeline/headers/trackgroup.h"
#include "timeline/headers/tracklist.h"
#include "timeline/headers/tracklistfocus.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/trackviewautoscroll.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "kernel/ui/qzuifont.h"
#include "ui/renameinplace.h"
#include "ui/skinlook.h"

namespace {

constexpr int kDropLineHeight = 2;
constexpr int kDropLineMargin = 20;
// Near a group's edge the pointer drops outside the group.
constexpr int kGroupEdgeReach = 4;
constexpr int kBracketWidth = 3;
constexpr int kSkinFace = 15;
constexpr int kSkinText = 18;
// Control-surface change masks of a moved audio and video track.
constexpr uint32_t kMovedAudioChange = kChangeMaskState | kChangeMaskPosition;
constexpr uint32_t kMovedVideoChange = kChangeMaskPosition | kChangeObjectVideoTrack;
constexpr uint32_t kGroupBits = QZTRACK_F_GROUP_MEMBER | QZTRACK_F_GROUP_HIDDEN | kTrackFlagGroupSelected;

// The drop line while a header drag runs (one drag at a time).
struct DropFeedback {
  TrackViewContext* ctx = nullptr;
  bool shown = false;
  int index = kDropAtEnd;
  int kind = kDropOutsideGroups;
  RECT line{}, bracket{};
};
DropFeedback g_feedback;

bool Shown(const RECT& r) { return r.left < r.right && r.top < r.bottom; }
bool TrackReorderSelected(const QZTRACK* track) { return (track->flags & QZTRACK_F_SELECTED) != 0; }
bool Member(const QZTRACK* track) { return track && (track->flags & QZTRACK_F_GROUP_MEMBER); }

bool RowOf(TrackViewContext* ctx, int index, TrackRowLayout* row) {
  return index >= 0 && TrackView_LayoutTrackRow(ctx, index, row) && row->row.bottom > row->row.top;
}

// Before the track after `index` (the end of the list: -1).
int After(TrackViewContext* ctx, int index) { return index + 1 < TrackView_TrackCount(ctx) ? index + 1 : kDropAtEnd; }

void Invalidate(TrackViewContext* ctx, const DropFeedback& feedback) {
  if (!ctx || !ctx->window || !feedback.shown) return;
  for (const RECT* r : {&feedback.line, &feedback.bracket}) {
    if (!Shown(*r)) continue;
    RECT grown = *r;
    InflateRect(&grown, 2, 2);
    InvalidateRect(ctx->window, &grown, FALSE);
  }
}

void Hide(TrackViewContext* ctx) {
  Invalidate(ctx, g_feedback);
  g_feedback.shown = false;
  if (TrackListState* state = TrackList_GetState(ctx)) state->dropIndex = -1;
}

void Show(TrackViewContext* ctx, int index, int kind) {
  DropFeedback next;
  next.ctx = ctx;
  next.shown = true;
  next.index = index;
  next.kind = kind;
  TrackList_DropLineRect(ctx, index, kind, &next.line, &next.bracket);
  if (g_feedback.shown && g_feedback.ctx == ctx && EqualRect(&next.line, &g_feedback.line) &&
      EqualRect(&next.bracket, &g_feedback.bracket))
    return;
  Hide(ctx);
  g_feedback = next;
  Invalidate(ctx, g_feedback);
  if (TrackListState* state = TrackList_GetState(ctx))
    state->dropIndex = index == kDropAtEnd ? TrackView_TrackCount(ctx) : index;
}

}  // namespace

int TrackList_DropTarget(TrackViewContext* ctx, int y, int* kind) {
  int ignored = 0;
  int& k = kind ? *kind : ignored;
  k = kDropOutsideGroups;
  const int count = TrackView_TrackCount(ctx);
  if (count == 0) return kDropAtEnd;
  const QZPROJECT* project = ctx->project;
  const TrackViewPane& area = *ctx->panes[kPaneEventArea];
  TrackRowLayout row{};
  int index = TrackView_TrackIndexAtY(ctx, y);
  if (index == kTrackAbove) {
    index = TrackView_TrackIndexAtY(ctx, area.rect.top);
    if (index >= 0 && RowOf(ctx, index, &row)) y = row.row.top;
  } else if (index == kTrackBelow || index == kTrackNone) {
    // Below the rows: the last row shown, at its bottom.
    index = TrackView_TrackIndexAtY(ctx, area.rect.top + area.height - 1);
    if (index < 0 || index >= count || !RowOf(ctx, index, &row)) return kDropAtEnd;
    y = row.row.bottom;
  }
  if (index < 0 || index >= count || !RowOf(ctx, index, &row)) return kDropAtEnd;
  const int top = row.row.top;
  int bottom = row.row.bottom;
  if (const HeaderLayout* header = TrackList_HeaderAt(ctx, index)) bottom = std::max<int>(bottom, header->body.bottom);
  const int middle = (top + bottom) / 2;
  const QZTRACK* track = TrackView_TrackAt(ctx, index);
  if (TrackGroup_IsHeader(project, index)) {
    const int groupRow = row.groupHeader.bottom - row.groupHeader.top;
    if (y < top + kGroupEdgeReach) return index;
    if (y < top + groupRow) {
      k = Track_IsHiddenByGroup(track) ? kDropCollapsedGroup : kDropJoinGroupAt;
      return index;
    }
    if (y < (top + groupRow + bottom) / 2) {
      k = kDropJoinGroupAt;
      return index;
    }
    k = kDropJoinGroupAbove;
    return After(ctx, index);
  }
  if (TrackGroup_IsLast(project, index)) {
    if (y < middle) {
      k = kDropJoinGroupAt;
      return index;
    }
    if (y < bottom - kGroupEdgeReach) {
      k = kDropJoinGroupAbove;
      return After(ctx, index);
    }
    return After(ctx, index);
  }
  if (y < middle) {
    if (TrackGroup_IsInGroup(project, index)) k = kDropJoinGroupAt;
    return index;
  }
  const int next = After(ctx, index);
  if (next != kDropAtEnd && TrackGroup_IsInGroup(project, next)) k = kDropJoinGroupAbove;
  return next;
}

void TrackList_DropLineRect(TrackViewContext* ctx, int index, int kind, RECT* line, RECT* bracket) {
  RECT l{}, b{};
  const TrackListState* state = TrackList_GetState(ctx);
  const int count = TrackView_TrackCount(ctx);
  if (state && count > 0) {
    const QZPROJECT* project = ctx->project;
    const RECT& rows = state->rows;
    if (index < 0 || index >= count) index = count;
    TrackRowLayout row{};
    auto lineAt = [&](int y) { return RECT{rows.left, y - kDropLineHeight / 2, rows.right - 2, y + kDropLineHeight / 2}; };
    // The top of the target's body (its events, below a group header row).
    auto bodyTop = [&](int i) {
      if (!RowOf(ctx, i, &row)) return static_cast<int>(rows.top);
      return static_cast<int>(row.eventArea.top);
    };
    auto bodyBottomBefore = [&](int i) {
      for (int j = std::min(i, count) - 1; j >= 0; --j)
        if (RowOf(ctx, j, &row)) return static_cast<int>(row.row.bottom);
      return static_cast<int>(rows.top);
    };
    int groupOf = -1;
    switch (kind) {
      case kDropJoinGroupAbove:
        l = lineAt(bodyBottomBefore(index));
        groupOf = index - 1;
        break;
      case kDropJoinGroupAt:
        l = lineAt(bodyTop(index));
        groupOf = index;
        break;
      case kDropCollapsedGroup:
        if (RowOf(ctx, index, &row)) {
          l = row.groupHeader;
          l.left = rows.left;
          l.right = rows.right - 2;
          OffsetRect(&l, 0, -2);
        }
        break;
      default: {
        int y = rows.top;
        if (index < count && RowOf(ctx, index, &row)) y = row.row.top;
        else y = bodyBottomBefore(count);
        l = lineAt(y);
        break;
      }
    }
    const int header = groupOf >= 0 ? TrackGroup_GetHeaderIndex(project, groupOf) : -1;
    if (header >= 0 && RowOf(ctx, header, &row)) {
      // Down the group column from the group's first shown row to the line.
      const int top = std::min<int>(row.row.top, l.top);
      b = RECT{rows.left, top, rows.left + kBracketWidth, std::max<int>(l.bottom, top)};
    }
  }
  if (line) *line = l;
  if (bracket) *bracket = b;
}

int TrackList_DropIndexAt(TrackViewContext* ctx, int y) {
  const int index = TrackList_DropTarget(ctx, y, nullptr);
  return index == kDropAtEnd ? TrackView_TrackCount(ctx) : index;
}

void TrackList_BeginTrackDrag(TrackViewContext* ctx, int, int y) {
  if (!ctx || TrackView_TrackCount(ctx) == 0 || TrackView_TrackIndexAtY(ctx, y) < 0) return;
  int kind = kDropOutsideGroups;
  const int index = TrackList_DropTarget(ctx, y, &kind);
  Show(ctx, index, kind);
}

void TrackList_TrackDragMove(TrackViewContext* ctx, int x, int y) {
  TrackListState* state = TrackList_GetState(ctx);
  if (!state) return;
  if (y < state->rows.top - kDropLineMargin || y > state->rows.bottom + kDropLineMargin) {
    Hide(ctx);
  } else {
    int kind = kDropOutsideGroups;
    const int index = TrackList_DropTarget(ctx, y, &kind);
    Show(ctx, index, kind);
  }
  // The rows scroll while the pointer stays above or below them.
  const RECT inner = state->rows;
  TrackView_CheckAutoScroll(ctx, std::clamp<int>(x, inner.left, inner.right - 1), y, &inner, nullptr, kAutoRows);
}

void TrackList_EndTrackDrag(TrackViewContext* ctx, int, int y, BOOL commit) {
  TrackListState* state = TrackList_GetState(ctx);
  if (!state) return;
  Hide(ctx);
  g_feedback = DropFeedback{};
  TrackView_StopAutoScroll(ctx);
  if (!commit) return;
  const int clamped = std::clamp(y, static_cast<int>(state->rows.top), static_cast<int>(state->rows.bottom));
  int kind = kDropOutsideGroups;
  const int index = TrackList_DropTarget(ctx, clamped, &kind);
  const HRESULT hr = TrackList_MoveSelectedTracks(ctx, index, kind);
  if (FAILED(hr) && ctx->window)
    QzErrorHandler_MsgBox(ctx->window, MB_OK | MB_ICONEXCLAMATION, 0, hr, nullptr, 8);
}

void TrackList_PaintDropLine(TrackViewContext* ctx, HDC dc) {
  if (!g_feedback.shown || g_feedback.ctx != ctx) return;
  // The pen of the line: the text colour against the face, inverted.
  const COLORREF colour = Skin_GetColor(kSkinText) ^ Skin_GetColor(kSkinFace);
  HPEN pen = CreatePen(PS_SOLID, 3, colour);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  const int oldRop = SetROP2(dc, R2_XORPEN);
  if (g_feedback.kind == kDropCollapsedGroup) {
    const RECT& r = g_feedback.line;
    Rectangle(dc, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
  } else if (g_feedback.line.left < g_feedback.line.right) {
    const int y = (g_feedback.line.top + g_feedback.line.bottom) / 2;
    MoveToEx(dc, g_feedback.line.left, y, nullptr);
    LineTo(dc, g_feedback.line.right, y);
  }
  if (Shown(g_feedback.bracket)) {
    const RECT& b = g_feedback.bracket;
    MoveToEx(dc, b.left + 1, b.top, nullptr);
    LineTo(dc, b.left + 1, b.bottom);
  }
  SetROP2(dc, oldRop);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

namespace {

// One track of the list as the move leaves it.
struct Placed {
  QZTRACK* track;
  int oldIndex;
  bool moved;
  int tag;  // the group it belongs to afterwards, -1 none
};

int TagOfKept(const QZPROJECT* project, int index) { return TrackGroup_GetHeaderIndex(project, index); }
// Moved tracks out of group g that do not join a group form a group of their own.
int TagOfMovedRun(int header) { return header < 0 ? -1 : 0x100000 + header; }

int32_t LevelOf(const QZTRACK* track) { return track->type == QZTRACK_VIDEO ? track->video.compositingLevel : 0; }

QZTRACK* TrackAt(tQZLIST* tracks, int i) { return *QzList_Item<QZTRACK*>(tracks, i); }

// What a track ends with: its flags, group name and compositing level.
struct Outcome {
  uint32_t flags;
  std::wstring name;
  int32_t level;
};

// The group the moved tracks join: the one at the group side of the place,
// when some of its tracks stay beside it. A place inside a group that stays
// joins that group: a track cannot stand outside a group between two of its
// tracks. -1 when they join none.
int GroupJoined(const QZPROJECT* project, const std::vector<int>& kept, int index, int kind) {
  tQZLIST* tracks = project->tracks;
  const int count = tracks->count;
  // The tracks that stay on either side of the place.
  int keptAbove = -1, keptAt = -1;
  for (int i : kept) {
    if (i < index) keptAbove = i;
    else if (keptAt < 0) keptAt = i;
  }
  if (kind == kDropKindFromList)
    kind = keptAbove >= 0 && Member(TrackAt(tracks, keptAbove)) ? kDropJoinGroupAbove : kDropOutsideGroups;
  const int groupAbove = keptAbove >= 0 ? TagOfKept(project, keptAbove) : -1;
  const int groupAt = keptAt >= 0 ? TagOfKept(project, keptAt) : -1;
  int joined = -1;
  if (kind == kDropJoinGroupAbove) {
    const int side = index - 1 >= 0 ? TagOfKept(project, index - 1) : -1;
    if (side >= 0 && (side == groupAbove || side == groupAt)) joined = side;
  } else if (kind == kDropJoinGroupAt || kind == kDropCollapsedGroup) {
    const int side = index < count ? TagOfKept(project, index) : -1;
    if (side >= 0 && (side == groupAbove || side == groupAt)) joined = side;
  }
  if (joined < 0 && groupAbove >= 0 && groupAbove == groupAt) joined = groupAbove;
  return joined;
}

// The order afterwards and the group each track ends in.
std::vector<Placed> OrderAfter(const QZPROJECT* project, const std::vector<int>& moved, const std::vector<int>& kept,
                               int index, int joined) {
  tQZLIST* tracks = project->tracks;
  std::vector<Placed> order;
  order.reserve(static_cast<size_t>(tracks->count));
  size_t keptBefore = 0;
  while (keptBefore < kept.size() && kept[keptBefore] < index) ++keptBefore;
  for (size_t i = 0; i < keptBefore; ++i)
    order.push_back({TrackAt(tracks, kept[i]), kept[i], false, TagOfKept(project, kept[i])});
  for (int i : moved)
    order.push_back(
        {TrackAt(tracks, i), i, true, joined >= 0 ? joined : TagOfMovedRun(TrackGroup_GetHeaderIndex(project, i))});
  for (size_t i = keptBefore; i < kept.size(); ++i)
    order.push_back({TrackAt(tracks, kept[i]), kept[i], false, TagOfKept(project, kept[i])});
  return order;
}

// The flags and names of the run order[first..last] of one tag, a group of
// two or more tracks: a group whose tracks did not change keeps its flags,
// the others are made anew (expanded, selected as a whole when all their
// tracks are selected).
void GroupRun(const QZPROJECT* project, const std::vector<Placed>& order, size_t first, size_t last,
              const std::vector<int>& kept, std::vector<Outcome>& outcome, std::vector<bool>& nameTaken) {
  const int tag = order[first].tag;
  const int header = tag >= 0x100000 ? tag - 0x100000 : tag;
  bool same = tag < 0x100000 && order[first].oldIndex == header &&
              TrackGroup_GetLastTrackIndex(project, header) - header == static_cast<int>(last - first);
  for (size_t i = first; same && i <= last; ++i) same = order[i].oldIndex == header + static_cast<int>(i - first);
  bool allSelected = true;
  for (size_t i = first; i <= last; ++i) allSelected &= TrackReorderSelected(order[i].track);
  for (size_t i = first; i <= last; ++i) {
    const uint32_t before = order[i].track->flags;
    uint32_t bits = same ? (before & kGroupBits)
                         : (i > first ? uint32_t{QZTRACK_F_GROUP_MEMBER} : 0u) |
                               (allSelected ? kTrackFlagGroupSelected : 0u);
    outcome[i].flags |= bits;
  }
  // The name: the group that stays keeps its own; the tracks of a group
  // that moved as a whole take its name along.
  const wchar_t* name = Track_GetGroupName(TrackAt(project->tracks, header));
  const bool stays = tag < 0x100000;
  bool groupKept = false;
  for (int i : kept) groupKept |= TagOfKept(project, i) == header;
  if (name && name[0] && !nameTaken[static_cast<size_t>(header)] && (stays || !groupKept)) {
    outcome[first].name = name;
    nameTaken[static_cast<size_t>(header)] = true;
  }
}

// Each run of one tag is a group when two or more tracks form it.
std::vector<Outcome> GroupOutcomes(const QZPROJECT* project, const std::vector<Placed>& order,
                                   const std::vector<int>& kept) {
  const size_t count = static_cast<size_t>(project->tracks->count);
  std::vector<Outcome> outcome(count);
  std::vector<bool> nameTaken(count, false);
  for (size_t i = 0; i < order.size(); ++i) {
    const QZTRACK* t = order[i].track;
    outcome[i] = {t->flags & ~kGroupBits, std::wstring(), LevelOf(t)};
  }
  for (size_t first = 0; first < order.size();) {
    size_t last = first;
    while (last + 1 < order.size() && order[first].tag >= 0 && order[last + 1].tag == order[first].tag) ++last;
    if (order[first].tag >= 0 && last > first) GroupRun(project, order, first, last, kept, outcome, nameTaken);
    first = last + 1;
  }
  return outcome;
}

// Moved video tracks take the level of the place: that of the nearest video
// track staying at or above it; the others of the run keep their distance to
// the first.
void LevelMovedVideo(const QZPROJECT* project, int index, const std::vector<Placed>& order,
                     std::vector<Outcome>& outcome) {
  tQZLIST* tracks = project->tracks;
  int32_t base = 0;
  if (index < tracks->count)
    for (int i = index; i >= 0; --i)
      if (!TrackReorderSelected(TrackAt(tracks, i)) && TrackAt(tracks, i)->type == QZTRACK_VIDEO) {
        base = TrackAt(tracks, i)->video.compositingLevel;
        break;
      }
  int32_t reference = -1;
  for (size_t i = 0; i < order.size(); ++i) {
    if (!order[i].moved || order[i].track->type != QZTRACK_VIDEO) continue;
    const int32_t level = order[i].track->video.compositingLevel;
    if (reference < 0) reference = level;
    outcome[i].level = std::max(0, base + level - reference);
  }
}

// Which tracks the move changes (flags, name or level) and whether the order
// changes; false when nothing does.
bool FindChanges(const std::vector<Placed>& order, const std::vector<Outcome>& outcome, std::vector<bool>& changes,
                 bool* orderChanged) {
  bool anyChange = false;
  *orderChanged = false;
  changes.assign(order.size(), false);
  for (size_t i = 0; i < order.size(); ++i) {
    const QZTRACK* t = order[i].track;
    const wchar_t* name = Track_GetGroupName(t);
    const bool differs = outcome[i].flags != t->flags || outcome[i].name != (name ? name : L"") ||
                         outcome[i].level != LevelOf(t);
    changes[i] = differs;
    *orderChanged |= order[i].oldIndex != static_cast<int>(i);
    anyChange |= differs;
  }
  return *orderChanged || anyChange;
}

// The new order and outcomes in one undo step. Undo puts the moved tracks
// back at their old places (lowest first, after taking them out at their new
// ones) and then the tracks that stayed.
void ApplyMove(QZPROJECT* project, const std::vector<int>& moved, const std::vector<Placed>& order,
               const std::vector<Outcome>& outcome, const std::vector<bool>& changes, bool orderChanged) {
  tQZLIST* tracks = project->tracks;
  UndoBegin(project, kUndoOpMoveTracks, nullptr);
  for (int i = 0; i < tracks->count; ++i)
    if (TrackAt(tracks, i)->type == QZTRACK_VIDEO)
      UndoRecordTrack(project, TrackAt(tracks, i), kUndoKindVideoTrackData, 0);
  for (size_t i = 0; i < order.size(); ++i)
    if (changes[i] && (!order[i].moved || !orderChanged))
      UndoRecordTrack(project, order[i].track, kUndoKindTrackHeader, 0);
  if (orderChanged)
    for (size_t m = moved.size(); m-- > 0;)
      UndoRecordTrack(project, TrackAt(tracks, moved[m]), kUndoKindTrackRemoved, 0);
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    for (size_t i = 0; i < order.size(); ++i) *QzList_Item<QZTRACK*>(tracks, static_cast<int>(i)) = order[i].track;
    for (size_t i = 0; i < order.size(); ++i) {
      QZTRACK* t = order[i].track;
      t->flags = outcome[i].flags;
      if (t->type == QZTRACK_VIDEO) t->video.compositingLevel = outcome[i].level;
      const wchar_t* name = Track_GetGroupName(t);
      if (outcome[i].name != (name ? name : L""))
        Track_SetGroupName(project, t, outcome[i].name.empty() ? nullptr : outcome[i].name.c_str());
    }
    Project_RenumberTracks(project);
    Project_SetChanged(project, QZCHANGE_TRACK_LIST | QZCHANGE_TRACK_FLAGS);
    Project_UpdateCompositingHierarchy(project);
  }
  for (size_t i = 0; i < order.size(); ++i) {
    QZTRACK* t = order[i].track;
    if (!order[i].moved) continue;
    if (orderChanged) UndoRecordTrack(project, t, kUndoKindTrackAdded, 0);
    ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues,
                                t->type == QZTRACK_VIDEO ? kMovedVideoChange : kMovedAudioChange, t);
  }
  UndoMarkModified(project);
  UndoEnd(project, FALSE);
}

}  // namespace

HRESULT TrackList_MoveSelectedTracks(TrackViewContext* ctx, int index, int kind) {
  QZPROJECT* project = ctx ? ctx->project : nullptr;
  if (!project || !project->tracks) return E_POINTER;
  tQZLIST* tracks = project->tracks;
  const int count = tracks->count;
  if (index < 0 || index > count) index = count;
  std::vector<int> moved, kept;
  for (int i = 0; i < count; ++i) (TrackReorderSelected(TrackAt(tracks, i)) ? moved : kept).push_back(i);
  if (moved.empty()) return S_FALSE;
  const int joined = GroupJoined(project, kept, index, kind);
  const std::vector<Placed> order = OrderAfter(project, moved, kept, index, joined);
  std::vector<Outcome> outcome = GroupOutcomes(project, order, kept);
  LevelMovedVideo(project, index, order, outcome);
  std::vector<bool> changes;
  bool orderChanged = false;
  if (!FindChanges(order, outcome, changes, &orderChanged)) return S_FALSE;

  QZTRACK* focus = ctx->focusTrack >= 0 && ctx->focusTrack < count ? TrackAt(tracks, ctx->focusTrack) : nullptr;
  ApplyMove(project, moved, order, outcome, changes, orderChanged);
  if (focus) ctx->focusTrack = Project_FindTrackIndex(project, focus);
  RefreshFlags_Or(REFRESH_WORD_PROJECT, kRefreshTrackSelection);
  if (TrackListState* state = TrackList_GetState(ctx)) state->flags |= kListRelayout;
  ctx->interaction |= kInteractHitStale;
  TrackView_InvalidateAll(ctx, 0);
  return S_OK;
}

HRESULT TrackList_MoveSelectedTracksBefore(TrackViewContext* ctx, int index) {
  return TrackList_MoveSelectedTracks(ctx, index, kDropKindFromList);
}

namespace {

constexpr int kRenameBoxInset = 4;
constexpr int kRenameBoxMaxWidth = 200;
constexpr int kNameMaxChars = QZTRACK_NAME_MAX;

}  // namespace

LRESULT TrackList_RenameInPlace(TrackViewContext* ctx, QZTRACK* track, const RECT* rect, BOOL group) {
  if (!ctx || !ctx->window || !track || !rect) return E_POINTER;
  // A track hidden in a collapsed group is not renamed.
  if (!group && (track->flags & QZTRACK_F_GROUP_HIDDEN) &&
      TrackGroup_IsCollapsedMember(ctx->project, Project_FindTrackIndex(ctx->project, track)))
    return 1;
  const bool renamesGroup = group != FALSE;
  const wchar_t* name = renamesGroup ? Track_GetGroupName(track) : Track_GetName(track);
  // The box stands inside the name's rectangle and is never wider than 200 pixels.
  RECT box = *rect;
  if (box.right - box.left > kRenameBoxInset * 2 + kRenameBoxMaxWidth)
    box.right = box.left + kRenameBoxInset + kRenameBoxMaxWidth;
  else
    box.right -= kRenameBoxInset;
  box.left += kRenameBoxInset;
  if (box.right <= box.left) box = *rect;
  const HRESULT hr = RenameInPlace_Begin(ctx->window, box, name, kNameMaxChars, nullptr, [ctx, track, renamesGroup](const wchar_t* text) {
    const wchar_t* old = renamesGroup ? Track_GetGroupName(track) : Track_GetName(track);
    if (lstrcmpW(old ? old : L"", text) == 0) return;
    if (renamesGroup) TrackGroup_Rename(ctx->project, track, text);
    else Track_SetNameUndoable(ctx->project, track, text);
    if (TrackListState* list = TrackList_GetState(ctx)) list->flags |= kListRelayout;
    TrackView_InvalidateAll(ctx, 0);
  });
  if (FAILED(hr)) return hr;
  return 0;
}
