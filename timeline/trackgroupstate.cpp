#include "timeline/trackgroupstate.h"

#include "kernel/base/qzlist.h"
#include "model/core/project.h"

namespace {

constexpr uint32_t kMember = QZTRACK_F_GROUP_MEMBER;
constexpr uint32_t kCollapsed = QZTRACK_F_GROUP_HIDDEN;

int Count(const QZPROJECT* project) { return project && project->tracks ? project->tracks->count : 0; }
QZTRACK* At(const QZPROJECT* project, int i) {
  return i >= 0 && i < Count(project) ? *QzList_Item<QZTRACK*>(project->tracks, i) : nullptr;
}
bool IsMember(const QZPROJECT* project, int i) {
  const QZTRACK* t = At(project, i);
  return t && (t->flags & kMember);
}

}  // namespace

uint32_t TrackGroup_StateAt(const QZPROJECT* project, int index) {
  const QZTRACK* track = At(project, index);
  if (!track) return 0;
  uint32_t state = 0;
  const bool member = (track->flags & kMember) != 0;
  const bool nextMember = IsMember(project, index + 1);
  if (member || nextMember) state |= kGroupStateInGroup;
  if (!member && nextMember) state |= kGroupStateHeader;
  if (member && !nextMember) state |= kGroupStateLast;
  if (track->flags & kCollapsed) state |= kGroupStateCollapsed;
  if (track->flags & kTrackFlagGroupSelected) state |= kGroupStateSelected;
  return state;
}

HRESULT TrackGroup_GetStateOf(const QZPROJECT* project, const QZTRACK* track, int index, uint32_t* state) {
  if (!state) return E_POINTER;
  *state = 0;
  if (!track) return E_INVALIDARG;
  if (At(project, index) != track) {
    index = -1;
    for (int i = 0; i < Count(project) && index < 0; ++i)
      if (At(project, i) == track) index = i;
    if (index < 0) return S_FALSE;
  }
  *state = TrackGroup_StateAt(project, index);
  return S_OK;
}

bool TrackGroup_IsInGroup(const QZPROJECT* project, int index) {
  return (TrackGroup_StateAt(project, index) & kGroupStateInGroup) != 0;
}
bool TrackGroup_IsHeader(const QZPROJECT* project, int index) {
  return (TrackGroup_StateAt(project, index) & (kGroupStateInGroup | kGroupStateHeader)) ==
         (kGroupStateInGroup | kGroupStateHeader);
}
bool TrackGroup_IsLast(const QZPROJECT* project, int index) {
  return (TrackGroup_StateAt(project, index) & (kGroupStateInGroup | kGroupStateLast)) ==
         (kGroupStateInGroup | kGroupStateLast);
}
bool TrackGroup_IsCollapsedMember(const QZPROJECT* project, int index) {
  const uint32_t state = TrackGroup_StateAt(project, index);
  return (state & kGroupStateCollapsed) && !(state & kGroupStateHeader);
}
bool Track_IsHiddenByGroup(const QZTRACK* track) { return track && (track->flags & kCollapsed); }
bool Track_IsGroupSelected(const QZTRACK* track) { return track && (track->flags & kTrackFlagGroupSelected); }

int TrackGroup_GetHeaderIndex(const QZPROJECT* project, int index) {
  if (!TrackGroup_IsInGroup(project, index)) return -1;
  while (index > 0 && IsMember(project, index)) --index;
  return index;
}

int TrackGroup_GetLastTrackIndex(const QZPROJECT* project, int index) {
  if (!TrackGroup_IsInGroup(project, index)) return -1;
  while (IsMember(project, index + 1)) ++index;
  return index;
}
