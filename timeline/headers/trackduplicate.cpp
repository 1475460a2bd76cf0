// Duplicating and deleting tracks: one given track, or every selected track
// when the given one is selected or none is given, in one undo step each,
// with track groups and event groups kept whole.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "kernel/vocabulary/changecodes.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/core/tracklist.h"
#include "model/edit/trackremoval.h"
#include "model/services/controlsurfacefeed.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/headers/trackcommands.h"
#include "timeline/headers/trackgroup.h"
#include "timeline/headers/tracklist.h"
#include "timeline/headers/tracklistlayout.h"
#include "timeline/view/layout/trackviewselection.h"
#include "model/edit/trackcopy.h"

namespace {

constexpr uint32_t kTrackDuplicateGroupBits = QZTRACK_F_GROUP_MEMBER | QZTRACK_F_GROUP_HIDDEN | kTrackFlagGroupSelected;
// Refresh bits of the views that show video tracks.
constexpr uint32_t kRefreshVideoTracks = 0x10000;
constexpr uint32_t kRefreshVideoTracksGone = 0x18000;

bool TrackDuplicateSelected(const QZTRACK* track) { return (track->flags & QZTRACK_F_SELECTED) != 0; }
int Count(const QZPROJECT* project) { return project->tracks ? project->tracks->count : 0; }
QZTRACK* At(const QZPROJECT* project, int i) { return *QzList_Item<QZTRACK*>(project->tracks, i); }

bool HasGroupedEvents(const QZTRACK* track) {
  for (int i = 0; track->events && i < track->events->count; ++i)
    if ((*QzList_Item<QZEVENT*>(track->events, i))->groupCount > 0) return true;
  return false;
}

// The copies of grouped events: each copy stands in the groups of its
// source first, then the copies of one group become a group of their own.
class DuplicatedEvents {
 public:
  explicit DuplicatedEvents(QZPROJECT* project) : project_(project) {}

  // Copies are made in the source's event order.
  void Add(const QZTRACK* source, const QZTRACK* copy) {
    const int n = std::min(source->events ? source->events->count : 0, copy->events ? copy->events->count : 0);
    for (int i = 0; i < n; ++i) {
      QZEVENT* from = *QzList_Item<QZEVENT*>(source->events, i);
      QZEVENT* to = *QzList_Item<QZEVENT*>(copy->events, i);
      if (from->groupCount > 0 && Event_CopyGroupMembership(project_, from, to) == 0) copies_.push_back({from, to});
    }
  }

  void Regroup() {
    if (copies_.empty()) return;
    std::map<QZEVENTGROUP*, std::vector<QZEVENT*>> byGroup;
    for (const Pair& pair : copies_) {
      int position = 0;
      while (QZEVENTGROUP* group = Project_FindGroupOfEvent(project_, &position, pair.copy))
        byGroup[group].push_back(pair.copy);
    }
    for (auto& [group, members] : byGroup) {
      const uint32_t flags = group->flags;
      for (QZEVENT* copy : members) EventGroup_RemoveEvent(project_, group, copy, FALSE);
      if (members.size() < 2) continue;
      QZEVENTGROUP* made = nullptr;
      int index = -1;
      if (FAILED(Project_CreateEventGroup(project_, flags, &made, &index)) || !made) continue;
      for (QZEVENT* copy : members) EventGroup_AddEvent(project_, made, copy);
    }
    copies_.clear();
  }

 private:
  struct Pair {
    QZEVENT* source;
    QZEVENT* copy;
  };
  QZPROJECT* project_;
  std::vector<Pair> copies_;
};

void Announce(QZTRACK* copy) { ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeAdded, kChangeMaskNone, copy); }

}  // namespace

HRESULT Track_Duplicate(TrackViewContext* ctx, QZTRACK* track) {
  QZPROJECT* project = ctx ? ctx->project : nullptr;
  if (!project || !project->tracks) return E_POINTER;
  HCURSOR oldCursor = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  UndoBegin(project, kUndoOpDuplicateTracks, nullptr);
  UndoRecordEventGroups(project);
  DuplicatedEvents events(project);
  HRESULT hr = S_OK;
  bool anyVideo = false;
  if (track && !TrackDuplicateSelected(track)) {
    QZTRACK* copy = nullptr;
    const int index = Project_FindTrackIndex(project, track);
    const bool grouped = TrackGroup_IsInGroup(project, index);
    hr = Project_DuplicateTrack(project, track, &copy, index + 1);
    if (SUCCEEDED(hr) && copy) {
      // The copy stands right below its source: it joins the source's group as a member.
      copy->flags = (copy->flags & ~kTrackDuplicateGroupBits) |
                    (grouped ? QZTRACK_F_GROUP_MEMBER | (track->flags & QZTRACK_F_GROUP_HIDDEN) : 0);
      Track_SetGroupName(project, copy, nullptr);
      if (ctx->focusTrack > index) ++ctx->focusTrack;
      events.Add(track, copy);
      UndoRecordTrack(project, copy, kUndoKindTrackAdded, 0);
      Announce(copy);
      anyVideo = copy->type == QZTRACK_VIDEO;
    }
  } else {
    std::vector<QZTRACK*> selected;
    for (int i = 0; i < Count(project); ++i)
      if (TrackDuplicateSelected(At(project, i))) selected.push_back(At(project, i));
    if (!selected.empty()) {
      int at = Project_FindTrackIndex(project, selected.back()) + 1;
      // Copies below a track of a group extend that group.
      const int groupHeader = TrackGroup_GetHeaderIndex(project, at - 1);
      const int groupLast = TrackGroup_GetLastTrackIndex(project, at - 1);
      if (groupHeader >= 0)
        for (int i = groupHeader; i <= groupLast; ++i) UndoRecordTrack(project, At(project, i), kUndoKindTrackHeader, 0);
      // A source selected as a whole group stops being so.
      for (QZTRACK* source : selected)
        if (source->flags & kTrackFlagGroupSelected) UndoRecordTrack(project, source, kUndoKindTrackHeader, 0);
      const int firstCopy = at;
      for (QZTRACK* source : selected) {
        QZTRACK* copy = nullptr;
        hr = Project_DuplicateTrack(project, source, &copy, at);
        if (FAILED(hr) || !copy) break;
        copy->flags &= ~kTrackDuplicateGroupBits;
        Track_SetGroupName(project, copy, nullptr);
        if (ctx->focusTrack >= at) ++ctx->focusTrack;
        source->flags &= ~(QZTRACK_F_SELECTED | kTrackFlagGroupSelected);
        events.Add(source, copy);
        UndoRecordTrack(project, copy, kUndoKindTrackAdded, 0);
        Announce(copy);
        anyVideo |= copy->type == QZTRACK_VIDEO;
        ++at;
      }
      const int copies = at - firstCopy;
      if (groupHeader >= 0 && copies > 0) TrackGroup_Create(project, ctx, groupHeader, groupLast + copies);
    }
  }
  if (SUCCEEDED(hr)) events.Regroup();
  ctx->interaction |= kInteractHitStale;
  TrackView_SyncSelectedEvents(ctx);
  if (SUCCEEDED(hr)) UndoMarkModified(project);
  UndoEnd(project, FALSE);
  if (anyVideo) RefreshFlags_Or(REFRESH_WORD_UI, kRefreshVideoTracks);
  TrackView_UpdateProjectExtent(ctx);
  SetCursor(oldCursor);
  return hr;
}

HRESULT Track_DeleteSelected(QZPROJECT* project, QZTRACK* track, TrackViewContext* strip) {
  if (!project || !project->tracks) return E_POINTER;
  UndoBegin(project, kUndoOpDeleteTracks, nullptr);
  // The removed tracks' events leave the strip's selection with them.
  if (strip) TrackView_ClearSelection(strip);
  for (int i = Count(project) - 1; i >= 0; --i)
    if (At(project, i)->type == QZTRACK_VIDEO) UndoRecordTrack(project, At(project, i), kUndoKindVideoTrackData, 0);
  std::vector<QZTRACK*> doomed;
  if (track && !TrackDuplicateSelected(track)) {
    doomed.push_back(track);
  } else {
    for (int i = Count(project) - 1; i >= 0; --i)
      if (TrackDuplicateSelected(At(project, i))) doomed.push_back(At(project, i));
  }
  HRESULT hr = S_OK;
  bool anyVideo = false;
  // The groups of removed tracks: the tracks that stay in each, made a group
  // again after the removal (or plain tracks when one is left) under the
  // group's name.
  struct Survivors {
    std::vector<QZTRACK*> tracks;
    std::wstring name;
  };
  std::vector<Survivors> groups;
  std::vector<int> seenHeaders;
  for (QZTRACK* t : doomed) {
    const int index = Project_FindTrackIndex(project, t);
    const int first = TrackGroup_GetHeaderIndex(project, index);
    if (first < 0 || std::find(seenHeaders.begin(), seenHeaders.end(), first) != seenHeaders.end()) continue;
    seenHeaders.push_back(first);
    Survivors group;
    const wchar_t* name = Track_GetGroupName(At(project, first));
    group.name = name ? name : L"";
    for (int i = first; i <= TrackGroup_GetLastTrackIndex(project, index); ++i) {
      QZTRACK* mate = At(project, i);
      if (std::find(doomed.begin(), doomed.end(), mate) != doomed.end()) continue;
      UndoRecordTrack(project, mate, kUndoKindTrackHeader, 0);
      group.tracks.push_back(mate);
    }
    groups.push_back(std::move(group));
  }
  // The removal takes the events out of their event groups.
  bool groupedEvents = false;
  for (QZTRACK* t : doomed) groupedEvents |= HasGroupedEvents(t);
  if (groupedEvents) UndoRecordEventGroups(project);
  // Last first: each record keeps the index the track had when the step began.
  for (QZTRACK* t : doomed) UndoRecordTrack(project, t, kUndoKindTrackRemoved, 0);
  for (QZTRACK* t : doomed) {
    anyVideo |= t->type == QZTRACK_VIDEO;
    hr = Project_RemoveTrack(project, t, 0);
    if (FAILED(hr)) break;
  }
  for (const Survivors& group : groups) {
    if (group.tracks.empty()) continue;
    const int first = Project_FindTrackIndex(project, group.tracks.front());
    const int last = Project_FindTrackIndex(project, group.tracks.back());
    for (QZTRACK* t : group.tracks) {
      t->flags &= ~kTrackDuplicateGroupBits;
      Track_SetGroupName(project, t, nullptr);
    }
    if (group.tracks.size() >= 2 && first >= 0 && last > first) {
      TrackGroup_Create(project, nullptr, first, last);
      if (!group.name.empty()) Track_SetGroupName(project, group.tracks.front(), group.name.c_str());
    }
  }
  if (strip) TrackView_SyncSelectedEvents(strip);
  if (SUCCEEDED(hr) && !doomed.empty()) UndoMarkModified(project);
  UndoEnd(project, FALSE);
  if (strip && Count(project) == 0)
    if (TrackListState* state = TrackList_GetState(strip)) state->flags &= ~kListTrackMaximized;
  if (strip) TrackView_UpdateProjectExtent(strip);
  TrackGroup_HeaderPass(project);
  if (anyVideo) RefreshFlags_Or(REFRESH_WORD_UI, kRefreshVideoTracksGone);
  return hr;
}
