/*
 * Works out which tracks a paste will touch and marks them with a track flag, so that a ripple can
 * include them. Preparation clears old marks, asks the mapper once per source track, and marks or
 * inserts the track it names. The marks then spread through event groups, unless grouping is
 * ignored. They stay on the tracks until the caller clears them.
 */
#include "timeline/edit/clipboard/pastetargets.h"

#include <map>
#include <set>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "model/core/eventgroups.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/core/tracksettings.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/edit/clipboard/eventmapper.h"
#include "timeline/edit/clipboard/rangeedits.h"
#include "timeline/view/clipboard/eventclipboard.h"
#include "model/lifecycle/tracklifecycle.h"

namespace {

int PasteTargetsTrackCount(const QZPROJECT* p) { return p && p->tracks ? p->tracks->count : 0; }
QZTRACK* PasteTargetsTrackAt(const QZPROJECT* p, int i) { return *QzList_Item<QZTRACK*>(p->tracks, i); }
QZEVENT* EventAt(const QZTRACK* t, int i) { return *QzList_Item<QZEVENT*>(t->events, i); }

// Every group an event belongs to.
std::vector<QZEVENTGROUP*> GroupsOf(QZPROJECT* project, const QZEVENT* event) {
  std::vector<QZEVENTGROUP*> groups;
  if (!event->groupCount) return groups;
  // The position carries the search on from one call to the next, so it must start at 0 and not be
  // reset inside the loop.
  int position = 0;
  while (QZEVENTGROUP* group = Project_FindGroupOfEvent(project, &position, event)) groups.push_back(group);
  return groups;
}

// Envelopes owned by a bus or video bus need no track and do not count; an envelope item without a
// body does.
bool IsPlacedItem(const ClipEventItem* item) {
  if (item->head.kind == kClipItemEvent) return true;
  return item->head.kind == kClipItemEnvelope &&
         (!item->body || (item->body->ownerTag != kClipOwnerBus && item->body->ownerTag != kClipOwnerVideoBus));
}

}  // namespace

void TrackView_ClearPasteMarks(QZPROJECT* project) {
  for (int t = 0; t < PasteTargetsTrackCount(project); ++t) PasteTargetsTrackAt(project, t)->flags &= ~kTrackFlagPasteMark;
}

void TrackView_MarkGroupNeighbours(TrackViewContext* ctx, int64_t time) {
  QZPROJECT* project = ctx ? ctx->project : nullptr;
  if (!project || Project_CountEventGroups(project) == 0) return;
  // The tracks each group has members on.
  std::map<QZEVENTGROUP*, std::set<int>> tracksOfGroup;
  for (int t = 0; t < PasteTargetsTrackCount(project); ++t) {
    const QZTRACK* track = PasteTargetsTrackAt(project, t);
    for (int i = 0; track->events && i < track->events->count; ++i)
      for (QZEVENTGROUP* group : GroupsOf(project, EventAt(track, i))) tracksOfGroup[group].insert(t);
  }
  std::set<QZEVENTGROUP*> spread;  // groups whose tracks are marked already
  // Passes repeat because a mark may land on a track already gone by. If track 2 shares a group
  // with track 0, and track 0 another with track 1, the first pass marks 0, the second marks 1,
  // and the third finds nothing new.
  for (bool changed = true; changed;) {
    changed = false;
    for (int t = 0; t < PasteTargetsTrackCount(project); ++t) {
      const QZTRACK* track = PasteTargetsTrackAt(project, t);
      if (!(track->flags & kTrackFlagPasteMark)) continue;
      for (int i = 0; track->events && i < track->events->count; ++i) {
        const QZEVENT* event = EventAt(track, i);
        // An event ending exactly at the time is left out too: one from 0 to 10 spreads nothing at
        // time 10.
        if (event->start + event->length <= time) continue;
        for (QZEVENTGROUP* group : GroupsOf(project, event)) {
          // Each group spreads once, as its first visit marks all its tracks.
          if (!spread.insert(group).second) continue;
          for (int member : tracksOfGroup[group]) {
            QZTRACK* neighbour = PasteTargetsTrackAt(project, member);
            if (neighbour->flags & kTrackFlagPasteMark) continue;
            neighbour->flags |= kTrackFlagPasteMark;
            changed = true;
          }
        }
      }
    }
  }
}

void TrackView_PrepareTargetTracks(TrackViewContext* ctx, const tQZLIST* list, int, QZEventMapper* mapper,
                                   int64_t time) {
  QZPROJECT* project = ctx ? ctx->project : nullptr;
  if (!project || !list || !mapper) return;
  TrackView_ClearPasteMarks(project);
  int liveCount = PasteTargetsTrackCount(project);
  std::set<int> mapped;  // source tracks asked already
  for (int i = 0; i < list->count; ++i) {
    const auto* item = *QzList_Item<const ClipEventItem*>(list, i);
    if (!item || !IsPlacedItem(item) || !mapped.insert(item->head.sourceTrack).second) continue;
    EventMapDecision decision{};
    mapper->MapTrack(item->head.sourceTrack, item->head.mediaType, liveCount, time, 0, &decision);
    if (decision.useExisting) {
      if (decision.index >= 0 && decision.index < PasteTargetsTrackCount(project))
        PasteTargetsTrackAt(project, decision.index)->flags |= kTrackFlagPasteMark;
      continue;
    }
    if (decision.index < 0 || decision.index >= PasteTargetsTrackCount(project)) break;  // appended later, by the placement
    // The header is recorded before the insertion and the added track after it, when it exists.
    Project_UndoRecordTrackHeaderAt(project, decision.index);
    QZTRACK* track = nullptr;
    if (FAILED(Project_AddTrack(&track, project, item->head.mediaType, decision.index, nullptr, FALSE))) break;
    UndoRecordTrack(project, track, kUndoKindTrackAdded, 0);
    // Counted so that the mapper's next answers allow for the inserted track. Marks set earlier
    // stay right, since they sit on the tracks and not on indices.
    ++liveCount;
  }
  if (!g_appPrefs.editing.ignoreEventGrouping) TrackView_MarkGroupNeighbours(ctx, time);
}
