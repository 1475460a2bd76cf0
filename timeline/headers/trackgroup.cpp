#include "timeline/headers/trackgroup.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "kernel/base/qzlist.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/core/track.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/headers/tracklist.h"
#include "timeline/timelineservices.h"
#include "timeline/view/layout/trackviewpaint.h"

namespace {

constexpr uint32_t kMember = QZTRACK_F_GROUP_MEMBER;
constexpr uint32_t kCollapsed = QZTRACK_F_GROUP_HIDDEN;
constexpr uint32_t kTrackGroupGroupBits = kMember | kCollapsed | kTrackFlagGroupSelected;

// The collapsed and group-selected bits of the last header the header pass saw.
uint32_t g_lastHeaderBits = 0;

int TrackGroupCount(const QZPROJECT* project) { return project && project->tracks ? project->tracks->count : 0; }
QZTRACK* TrackGroupAt(const QZPROJECT* project, int i) {
  return i >= 0 && i < TrackGroupCount(project) ? *QzList_Item<QZTRACK*>(project->tracks, i) : nullptr;
}
void Clear(QZTRACK* t, uint32_t bits) { t->flags &= ~bits; }
void ClearName(QZPROJECT* project, QZTRACK* t) {
  if (t->groupName) Track_SetGroupName(project, t, nullptr);
}
// Moves a group name from one track to another, taking ownership of the text.
void MoveName(QZTRACK* from, QZTRACK* to) {
  if (from == to || !from) return;
  std::free(to->groupName);
  to->groupName = from->groupName;
  from->groupName = nullptr;
}

void Refresh(TrackViewContext* ctx) {
  if (!ctx) return;
  if (TrackListState* state = TrackList_GetState(ctx)) state->flags |= kListRelayout;
  ctx->interaction |= kInteractHitStale;
  if (ctx->window) TrackView_InvalidateAll(ctx, 0);
}

void HeaderPass(const QZPROJECT* project) { TrackGroup_HeaderPass(project); }

void Changed(QZPROJECT* project) {
  Project_SetChanged(project, QZCHANGE_TRACK_FLAGS);
  HeaderPass(project);
}

bool Valid(const QZPROJECT* project, int first, int last) { return first >= 0 && first < last && last < TrackGroupCount(project); }

// The run of one group around the index, or the index alone.
void RunAround(const QZPROJECT* project, int index, int* first, int* last) {
  *first = *last = index;
  if (!TrackGroup_IsInGroup(project, index)) return;
  *first = TrackGroup_GetHeaderIndex(project, index);
  *last = TrackGroup_GetLastTrackIndex(project, index);
}

}  // namespace

// Walks the list; the program-wide words take the bits of the last header.
void TrackGroup_HeaderPass(const QZPROJECT* project) {
  for (int i = 0; i < TrackGroupCount(project); ++i)
    if (TrackGroup_IsHeader(project, i))
      g_lastHeaderBits = TrackGroupAt(project, i)->flags & (kCollapsed | kTrackFlagGroupSelected);
}

uint32_t TrackGroup_LastHeaderBits() { return g_lastHeaderBits; }

HRESULT TrackGroup_MakeRange(QZPROJECT* project, int headerIndex, int lastIndex) {
  if (!Valid(project, headerIndex, lastIndex)) return E_INVALIDARG;
  QZTRACK* header = TrackGroupAt(project, headerIndex);
  Clear(header, kMember | kCollapsed);
  const uint32_t groupSelected = header->flags & kTrackFlagGroupSelected;
  for (int i = headerIndex + 1; i <= lastIndex; ++i) {
    QZTRACK* t = TrackGroupAt(project, i);
    t->flags = (t->flags & ~kTrackGroupGroupBits) | kMember | groupSelected;
    ClearName(project, t);
  }
  // A member after the range heads the rest of its old group.
  if (QZTRACK* next = TrackGroupAt(project, lastIndex + 1); next && (next->flags & kMember)) Clear(next, kMember | kCollapsed);
  return S_OK;
}

HRESULT TrackGroup_ClearRange(QZPROJECT* project, int firstIndex, int lastIndex) {
  if (!Valid(project, firstIndex, lastIndex)) return E_INVALIDARG;
  for (int i = firstIndex; i <= lastIndex; ++i) {
    QZTRACK* t = TrackGroupAt(project, i);
    Clear(t, kTrackGroupGroupBits);
    ClearName(project, t);
  }
  if (QZTRACK* next = TrackGroupAt(project, lastIndex + 1); next && (next->flags & kMember)) Clear(next, kMember | kCollapsed);
  return S_OK;
}

HRESULT TrackGroup_Create(QZPROJECT* project, TrackViewContext* ctx, int headerIndex, int lastIndex) {
  if (!project) return E_UNEXPECTED;
  HRESULT hr;
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    hr = TrackGroup_MakeRange(project, headerIndex, lastIndex);
  }
  if (SUCCEEDED(hr)) Changed(project);
  Refresh(ctx);
  return hr;
}

HRESULT TrackGroup_Ungroup(QZPROJECT* project, TrackViewContext* ctx, int firstIndex, int lastIndex) {
  if (!project) return E_UNEXPECTED;
  HRESULT hr;
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    hr = TrackGroup_ClearRange(project, firstIndex, lastIndex);
  }
  if (SUCCEEDED(hr)) Changed(project);
  Refresh(ctx);
  return hr;
}

namespace {

// A track leaves its group (the caller holds the lock).
void Leave(QZPROJECT* project, int index) {
  int first = 0, last = 0;
  RunAround(project, index, &first, &last);
  QZTRACK* track = TrackGroupAt(project, index);
  if (first == last) {
    // Alone: a track that heads nothing keeps only its own selection.
    Clear(track, TrackGroup_IsHeader(project, index) ? kCollapsed | kTrackFlagGroupSelected : kTrackGroupGroupBits);
    if (QZTRACK* next = TrackGroupAt(project, index + 1); next && (next->flags & kMember)) Clear(next, kTrackGroupGroupBits);
    return;
  }
  // The members after the track form a group of their own when two or more
  // remain, else they become plain tracks.
  const bool header = index == first;
  const int restFirst = index + 1;
  const int restCount = last - index;
  const int beforeCount = index - first;
  Clear(track, kTrackGroupGroupBits);
  if (restCount > 0) {
    QZTRACK* next = TrackGroupAt(project, restFirst);
    Clear(next, kMember);
    if (restCount == 1) Clear(next, kTrackGroupGroupBits);
    if (header && restCount >= 2) MoveName(track, next);
    else if (header) ClearName(project, track);
  } else {
    ClearName(project, track);
  }
  if (beforeCount == 1) {
    // A header left alone before the track is a plain track again.
    Clear(TrackGroupAt(project, first), kTrackGroupGroupBits);
    ClearName(project, TrackGroupAt(project, first));
  }
  if (!header) ClearName(project, track);
}

}  // namespace

HRESULT TrackGroup_RemoveTrack(QZPROJECT* project, TrackViewContext* ctx, int index) {
  if (!project || !TrackGroupAt(project, index)) return E_INVALIDARG;
  if (!TrackGroup_IsInGroup(project, index)) return S_FALSE;
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    Leave(project, index);
  }
  Changed(project);
  Refresh(ctx);
  return S_OK;
}

void TrackGroup_SetGroupSelected(QZPROJECT* project, int index, bool value, bool all) {
  const int first = TrackGroup_GetHeaderIndex(project, index);
  if (first < 0) return;
  const int last = TrackGroup_GetLastTrackIndex(project, index);
  for (int i = first; i <= last; ++i) {
    QZTRACK* t = TrackGroupAt(project, i);
    if (!all && ((t->flags & kTrackFlagGroupSelected) != 0) == value) break;
    t->flags = value ? t->flags | kTrackFlagGroupSelected : t->flags & ~kTrackFlagGroupSelected;
  }
}

HRESULT TrackGroup_SetCollapsed(QZPROJECT* project, TrackViewContext* ctx, int index, bool useValue, bool value) {
  const int first = TrackGroup_GetHeaderIndex(project, index);
  if (first < 0) return E_UNEXPECTED;
  const int last = TrackGroup_GetLastTrackIndex(project, index);
  const bool collapse = useValue ? value : !(TrackGroupAt(project, index)->flags & kCollapsed);
  {
    // The players and renderers read the flags under the read lock: the
    // change waits for them, and is not made when they do not let go.
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    if (FAILED(lock.Result())) return lock.Result();
    for (int i = first; i <= last; ++i) {
      QZTRACK* t = TrackGroupAt(project, i);
      t->flags = collapse ? t->flags | kCollapsed : t->flags & ~kCollapsed;
    }
    // A collapsed member cannot keep the focus or the selection.
    if (ctx && collapse) {
      for (int i = first + 1; i <= last; ++i) TrackGroupAt(project, i)->flags &= ~QZTRACK_F_SELECTED;
      if (ctx->focusTrack > first && ctx->focusTrack <= last) ctx->focusTrack = first;
    }
  }
  Changed(project);
  Refresh(ctx);
  return S_OK;
}

HRESULT TrackGroup_GroupSelected(QZPROJECT* project, TrackViewContext* ctx, bool recordUndo, QZTRACK** newHeader) {
  if (newHeader) *newHeader = nullptr;
  if (!project) return E_UNEXPECTED;
  const int count = TrackGroupCount(project);
  // Selected tracks, and every track of every group holding one.
  std::vector<int> selected, involved;
  for (int i = 0; i < count; ++i) {
    if (!(TrackGroupAt(project, i)->flags & QZTRACK_F_SELECTED)) continue;
    selected.push_back(i);
    int first = 0, last = 0;
    RunAround(project, i, &first, &last);
    if (first == last) continue;
    for (int j = first; j <= last; ++j)
      if (std::find(involved.begin(), involved.end(), j) == involved.end()) involved.push_back(j);
  }
  std::sort(involved.begin(), involved.end());
  if (selected.size() < 2 || selected.back() - selected.front() + 1 != static_cast<int>(selected.size()))
    return kGroupNotContiguous;
  const int lo = involved.empty() ? selected.front() : std::min(selected.front(), involved.front());
  const int hi = involved.empty() ? selected.back() : std::max(selected.back(), involved.back());
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  if (recordUndo)
    for (int i = lo; i <= hi; ++i) UndoRecordTrack(project, TrackGroupAt(project, i), kUndoKindTrackHeader, 0);
  const int selFirst = selected.front(), selLast = selected.back();
  // Each group met keeps its name on the run before the selection when two
  // or more of its tracks remain there, else on the run after it (whose
  // first track becomes its header); else the new group takes the name.
  wchar_t* keptName = nullptr;
  std::vector<int> loneTracks;
  for (size_t g = 0; g < involved.size();) {
    const int first = involved[g];
    const int last = TrackGroup_GetLastTrackIndex(project, first);
    g += static_cast<size_t>(last - first + 1);
    QZTRACK* header = TrackGroupAt(project, first);
    const int before = std::max(0, std::min(selFirst, last + 1) - first);
    const int after = std::max(0, last - std::max(selLast, first - 1));
    if (before == 1) loneTracks.push_back(first);
    if (after == 1) loneTracks.push_back(last);
    if (before >= 2) continue;
    if (after >= 2) {
      MoveName(header, TrackGroupAt(project, last - after + 1));
    } else if (header->groupName && header->groupName[0] && !keptName) {
      keptName = header->groupName;
      header->groupName = nullptr;
    }
  }
  HRESULT hr = TrackGroup_MakeRange(project, selFirst, selLast);
  if (SUCCEEDED(hr)) {
    QZTRACK* header = TrackGroupAt(project, selFirst);
    if (keptName) {
      std::free(header->groupName);
      header->groupName = keptName;
      keptName = nullptr;
    }
    TrackGroup_SetGroupSelected(project, selFirst, true, false);
    // A single track left over from a group is a plain track again.
    for (int i : loneTracks) {
      Clear(TrackGroupAt(project, i), kTrackGroupGroupBits);
      ClearName(project, TrackGroupAt(project, i));
    }
    if (newHeader) *newHeader = header;
    if (recordUndo) UndoMarkModified(project);
  }
  std::free(keptName);
  Project_SetChanged(project, QZCHANGE_TRACK_FLAGS);
  HeaderPass(project);
  Refresh(ctx);
  return FAILED(hr) ? hr : S_OK;
}

HRESULT TrackGroup_UngroupSelectedEach(QZPROJECT* project, TrackViewContext* ctx, bool recordUndo) {
  if (!project) return E_UNEXPECTED;
  const int count = TrackGroupCount(project);
  std::vector<bool> recorded(static_cast<size_t>(count), false);
  bool any = false;
  for (int i = 0; i < count; ++i) {
    if (!(TrackGroupAt(project, i)->flags & QZTRACK_F_SELECTED) || !TrackGroup_IsInGroup(project, i)) continue;
    any = true;
    if (!recordUndo) continue;
    const int first = TrackGroup_GetHeaderIndex(project, i), last = TrackGroup_GetLastTrackIndex(project, i);
    for (int j = first; j <= last; ++j) {
      if (recorded[static_cast<size_t>(j)]) continue;
      recorded[static_cast<size_t>(j)] = true;
      UndoRecordTrack(project, TrackGroupAt(project, j), kUndoKindTrackHeader, 0);
    }
  }
  if (!any) return S_FALSE;
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    for (int i = 0; i < count; ++i)
      if ((TrackGroupAt(project, i)->flags & QZTRACK_F_SELECTED) && TrackGroup_IsInGroup(project, i)) Leave(project, i);
  }
  if (recordUndo) UndoMarkModified(project);
  Changed(project);
  Refresh(ctx);
  return S_OK;
}

HRESULT TrackGroup_CmdGroup(QZPROJECT* project, TrackViewContext* ctx) {
  if (!project || !ctx) return E_UNEXPECTED;
  UndoBegin(project, kUndoOpGroupTracks, nullptr);
  QZTRACK* header = nullptr;
  const HRESULT hr = TrackGroup_GroupSelected(project, ctx, true, &header);
  UndoEnd(project, FALSE);
  return hr;
}

HRESULT TrackGroup_CmdUngroup(QZPROJECT* project, TrackViewContext* ctx) {
  if (!project || !ctx) return E_UNEXPECTED;
  UndoBegin(project, kUndoOpUngroupTracks, nullptr);
  const HRESULT hr = TrackGroup_UngroupSelectedEach(project, ctx, true);
  UndoEnd(project, FALSE);
  return hr;
}

HRESULT TrackGroup_Rename(QZPROJECT* project, QZTRACK* track, const wchar_t* text) {
  if (!project || !track || !text) return E_INVALIDARG;
  int index = -1;
  for (int i = 0; i < TrackGroupCount(project) && index < 0; ++i)
    if (TrackGroupAt(project, i) == track) index = i;
  const int headerIndex = TrackGroup_GetHeaderIndex(project, index);
  if (headerIndex < 0) return E_UNEXPECTED;
  QZTRACK* header = TrackGroupAt(project, headerIndex);
  if (lstrcmpW(Track_GetGroupName(header), text) == 0) return S_FALSE;
  UndoBegin(project, kUndoOpRenameGroup, nullptr);
  UndoRecordTrack(project, header, kUndoKindTrackHeader, 0);
  const HRESULT hr = Track_SetGroupName(project, header, text[0] ? text : nullptr);
  if (SUCCEEDED(hr)) UndoMarkModified(project);
  UndoEnd(project, FALSE);
  return hr;
}

// The model's group questions, answered from the track list of the track's project.
BOOL TrackGroups_IsInGroup(void* view, QZTRACK* track, int index, int* first, int* last) {
  if (first) *first = -1;
  if (last) *last = -1;
  const QZPROJECT* project = track ? track->project : nullptr;
  if (!view || !project) return FALSE;
  if (TrackGroupAt(project, index) != track) return FALSE;
  if (!TrackGroup_IsInGroup(project, index)) return FALSE;
  if (first) *first = TrackGroup_GetHeaderIndex(project, index);
  if (last) *last = TrackGroup_GetLastTrackIndex(project, index);
  return TRUE;
}

HRESULT TrackGroups_Recreate(void* view, int first, int last) {
  auto* ctx = static_cast<TrackViewContext*>(view);
  if (!ctx || !ctx->project) return S_FALSE;
  return TrackGroup_Create(ctx->project, ctx, first, last);
}
