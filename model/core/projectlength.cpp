/*
 * Brings derived playback data up to date after edits: it rebuilds dirty tracks, takes the latest
 * end among tracks and markers as the project length, and works out how far events of the same
 * media have slipped against each other. Project_UpdateLength drives this under the modify lock
 * and announces a new length after leaving that block. The slip is found by a short-lived
 * SyncPass, which sorts events into lists on their media records, matches them there and writes
 * the results into the events. Signatures on the media records outlast the pass, so unchanged
 * media keeps its earlier results.
 */
#include "model/core/projectlength.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/services/transport.h"
#include "kernel/transport/qztransport.h"
#include "media/medialist.h"
#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/eventsubrecords.h"
#include "model/core/playbacksegments.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/services/prerenderedfiles.h"
#include "model/services/timelineview.h"

namespace {

int64_t ProjectLengthEndOf(const QZEVENT* event) { return event->start + event->length; }

// Rebuilds one track when it changed; keeps the largest end.
bool UpdateTrack(QZPROJECT* project, QZTRACK* track, BOOL all, BOOL prerendered, HRESULT& result, int64_t& length) {
  if (!track) return true;
  if (all || (track->flags & QZTRACK_F_DIRTY)) {
    result = Track_RebuildPlaybackSegments(track, FALSE, FALSE);
    if (FAILED(result)) return false;
    if (prerendered) PrerenderedVideo_Invalidate(project, track, 0);
  }
  // Read after any rebuild so that a new end is seen. A clean track counts too, otherwise the
  // length would cover just the edited tracks.
  length = std::max(length, track->endTime);
  return true;
}

// The latest end in a marker list: a marker ends at its position, a region at
// position + length. A marker record begins with its 64-bit position and length.
int64_t MarkerListEnd(const tQZLIST* list) {
  struct MarkerExtent {
    int64_t position;
    int64_t length;
  };
  int64_t end = 0;
  for (int i = 0; list && i < list->count; ++i) {
    const auto* marker = *QzList_Item<const MarkerExtent*>(list, i);
    // A negative length counts as zero, so such a marker ends at its position.
    if (marker) end = std::max(end, marker->position + std::max<int64_t>(marker->length, 0));
  }
  return end;
}

// ---- Synchronization detection ----

enum { kAudioList = 0, kVideoList = 1 };

// Good for one run, with the project's modify lock held. QZEVENT_F2_SYNC_COMPUTED is cleared on
// each event at the start and set once its result stands; events still without it at the end are
// reset to zero.
class SyncPass {
 public:
  explicit SyncPass(QZPROJECT* project) : project_(project) {}

  HRESULT Run() {
    // With detection off, offsets left by an earlier pass are wiped; a change is raised only if
    // one of them was not zero.
    if (!g_appPrefs.enableSyncDetection) {
      ForEachEvent([&](QZEVENT* e) { SetResult(e, 0, 0); });
      return Finish();
    }
    // Every media record starts the pass with empty lists.
    project_->mediaList.ForEach(
        [](QZMEDIA* media, void* self) { static_cast<SyncPass*>(self)->Prepare(media); }, this);
    // The callback returns nothing and cannot stop the walk, so a failure is kept in error_ and
    // tested afterwards.
    if (FAILED(error_)) return error_;
    const bool hasGroups = HasGroups();
    ForEachEvent([&](QZEVENT* e) {
      e->flags2 &= ~QZEVENT_F2_SYNC_COMPUTED;
      e->syncGroup = 0;
      if (hasGroups) byIdentity_[e->identity] = e;
      if (e->type != 2 && e->type != 3) return;
      QZTAKE* take = e->activeTake;
      if (!take || !take->media || (take->media->flags & QZMEDIA_F_OFFLINE)) return;
      QZMEDIA* media = take->media;
      // Does nothing for media the walk above has prepared; it covers a take whose media that walk
      // did not reach.
      Prepare(media);
      tQZLIST* list = media->syncEvents[e->type == 3 ? kVideoList : kAudioList];
      if (!list || FAILED(QzList_InsertList(list, -1, &e, 1))) {
        error_ = E_OUTOFMEMORY;
        return;
      }
    });
    if (FAILED(error_)) return error_;
    // Needs the finished event walk: a group names its members by identity, and they may sit on
    // any track.
    NumberGroups();
    // Folded after the groups are numbered, so that a group change is seen.
    for (QZMEDIA* media : media_)
      for (tQZLIST* list : media->syncEvents)
        for (int i = 0; list && i < list->count; ++i)
          media->syncSignature[1] = Event_AddToSignature(media->syncSignature[1], *QzList_Item<QZEVENT*>(list, i));
    for (QZMEDIA* media : media_)
      for (int which = kAudioList; which <= kVideoList; ++which) MatchList(media, which);
    // Catches events of other types, with offline media or without a partner, so that no offset
    // from an earlier pass lingers.
    ForEachEvent([&](QZEVENT* e) {
      if (!(e->flags2 & QZEVENT_F2_SYNC_COMPUTED)) SetResult(e, 0, 0);
    });
    return Finish();
  }

 private:
  template <typename F>
  void ForEachEvent(F&& f) {
    if (!project_->tracks) return;
    for (int t = 0; t < project_->tracks->count; ++t) {
      QZTRACK* track = *QzList_Item<QZTRACK*>(project_->tracks, t);
      if (!track || !track->events) continue;
      for (int i = 0; i < track->events->count; ++i) f(*QzList_Item<QZEVENT*>(track->events, i));
    }
  }

  void Prepare(QZMEDIA* media) {
    // Once per media and pass: a second call would empty a list already being filled and overwrite
    // the previous signature.
    if (!media || !prepared_.insert(media).second) return;
    media_.push_back(media);
    for (tQZLIST*& list : media->syncEvents) {
      if (!list && FAILED(QzList_CreateEx(&list, sizeof(void*), 0, 16, QZLIST_F_ZEROED))) {
        list = nullptr;
        error_ = E_OUTOFMEMORY;
        continue;
      }
      QzList_ArrayForceItemCount(list, 0, 0);
    }
    // Slot 0 now holds the previous pass's signature, and slot 1 is built up again from zero for
    // this one.
    media->syncSignature[0] = media->syncSignature[1];
    media->syncSignature[1] = 0;
  }

  bool HasGroups() const {
    tQZLIST* groups = project_->eventGroups;
    for (int g = 0; groups && g < groups->count; ++g) {
      const QZEVENTGROUP* group = *QzList_Item<QZEVENTGROUP*>(groups, g);
      if (group && group->members && group->members->count > 1) return true;
    }
    return false;
  }

  void NumberGroups() {
    tQZLIST* groups = project_->eventGroups;
    if (!groups) return;
    for (int g = 0; g < groups->count; ++g) {
      const QZEVENTGROUP* group = *QzList_Item<QZEVENTGROUP*>(groups, g);
      if (!group || !group->members || group->members->count < 2) continue;
      for (int m = 0; m < group->members->count; ++m) {
        auto it = byIdentity_.find(QzList_Item<QZEVENTGROUPMEMBER>(group->members, m)->identity);
        // Counting from 1 keeps 0 for events without a group. An event found in several groups
        // keeps the last one's number.
        if (it != byIdentity_.end()) it->second->syncGroup = g + 1;
      }
    }
  }

  static bool SameChannels(const QZEVENT* a, const QZEVENT* b) {
    int fa = 0, ca = 0, fb = 0, cb = 0;
    Event_GetAudioChannelRange(&fa, &ca, a);
    Event_GetAudioChannelRange(&fb, &cb, b);
    return fa == fb && ca == cb;
  }

  void MatchList(QZMEDIA* media, int which) {
    tQZLIST* own = media->syncEvents[which];
    tQZLIST* other = media->syncEvents[1 - which];
    if (!own || own->count == 0) return;
    // Same signature as in the last pass: the stored offset and partner stand, and setting the bit
    // keeps the final sweep in Run from zeroing them.
    if (media->syncSignature[0] == media->syncSignature[1]) {
      for (int i = 0; i < own->count; ++i) (*QzList_Item<QZEVENT*>(own, i))->flags2 |= QZEVENT_F2_SYNC_COMPUTED;
      return;
    }
    // Media with events in one list only is matched within that list, where a pair must differ in
    // channel range, such as two channels of one recording on separate tracks.
    const bool sameListToo = !other || other->count == 0;
    for (int i = 0; i < own->count; ++i) {
      QZEVENT* e = *QzList_Item<QZEVENT*>(own, i);
      QZEVENT* best = nullptr;
      int64_t bestOverlap = 0;
      QZEVENT* nearest = nullptr;
      int64_t nearestGap = 0;
      auto consider = [&](tQZLIST* list, bool same) {
        if (!list) return;
        for (int k = 0; k < list->count; ++k) {
          QZEVENT* c = *QzList_Item<QZEVENT*>(list, k);
          if (c == e || c->track == e->track) continue;
          // A grouped event accepts partners from its own group only; an ungrouped one accepts
          // any.
          if (e->syncGroup && c->syncGroup != e->syncGroup) continue;
          if (same && SameChannels(c, e)) continue;
          // Events at 0..100 and 60..200 give 100 - 60 = 40, an overlap; 0..100 and 130..200 give
          // 100 - 130 = -30, a gap of 30. On equal overlaps the earlier list entry stays.
          const int64_t overlap = std::min(ProjectLengthEndOf(e), ProjectLengthEndOf(c)) - std::max(e->start, c->start);
          if (overlap > 0) {
            if (!best || overlap > bestOverlap) {
              best = c;
              bestOverlap = overlap;
            }
          } else if (e->syncGroup && c->syncGroup == e->syncGroup) {
            const int64_t gap = -overlap;
            if (!nearest || gap < nearestGap ||
                (gap == nearestGap && static_cast<uint32_t>(gap) < static_cast<uint32_t>(nearestGap))) {
              nearest = c;
              nearestGap = gap;
            }
          }
        }
      };
      consider(other, false);
      if (sameListToo) consider(own, true);
      // Any overlap beats a gap, and a partner across a gap is found only inside a group.
      QZEVENT* partner = best ? best : nearest;
      if (!partner) continue;
      int64_t offset = 0;
      const bool exempt = EnvelopeList_Find(&e->envelopes, kEnvSyncExempt) ||
                          EnvelopeList_Find(&partner->envelopes, kEnvSyncExempt) || e->rate != partner->rate;
      if (!exempt) {
        const int64_t eOffset = e->activeTake ? e->activeTake->offset : 0;
        const int64_t pOffset = partner->activeTake ? partner->activeTake->offset : 0;
        // Compares where the media's time zero falls on the timeline (start - take offset) for
        // both events. With e at 1000, offset 0, and the partner at 1000, offset 50, the zeros are
        // 1000 and 950: offset is -50, and e stores +50, meaning it runs 50 late.
        offset = (eOffset + partner->start) - (pOffset + e->start);
      }
      SetResult(e, -offset, offset != 0 ? partner->identity : 0);
    }
  }

  void SetResult(QZEVENT* e, int64_t offset, int64_t partner) {
    // Only a different offset counts as a change; a new partner with the same offset is stored
    // without a notification.
    if (e->syncOffset != offset) changed_ = true;
    e->syncOffset = offset;
    e->syncPartner = partner;
    e->flags2 |= QZEVENT_F2_SYNC_COMPUTED;
  }

  HRESULT Finish() {
    // The lists hold event pointers only for the length of the pass.
    for (QZMEDIA* media : media_)
      for (tQZLIST* list : media->syncEvents)
        if (list) QzList_ArrayForceItemCount(list, 0, 0);
    if (changed_) Project_SetChanged(project_, QZCHANGE_EVENT_PLAYBACK);
    return S_OK;
  }

  QZPROJECT* project_;
  std::unordered_set<QZMEDIA*> prepared_;
  std::vector<QZMEDIA*> media_;
  std::unordered_map<int64_t, QZEVENT*> byIdentity_;
  bool changed_ = false;
  HRESULT error_ = S_OK;
};

}  // namespace

HRESULT Project_DetectEventSync(QZPROJECT* project) {
  if (!project) return E_POINTER;
  // Project_UpdateLength calls this with the modify lock already held, so the lock has to be
  // re-entrant on its thread.
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  // The pass's containers can throw when memory runs out; callers get an HRESULT instead.
  try {
    SyncPass pass(project);
    return pass.Run();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

BOOL Project_HasStaleTracks(const QZPROJECT* project) {
  if (!project) return FALSE;
  for (int i = 0; project->tracks && i < project->tracks->count; ++i) {
    const QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
    if (track && (track->flags & QZTRACK_F_DIRTY)) return TRUE;
  }
  // The video bus track is kept outside the track list and needs its own test.
  return project->videoBusTrack && (project->videoBusTrack->flags & QZTRACK_F_DIRTY) ? TRUE : FALSE;
}

HRESULT Project_TellTransportLength(const QZPROJECT* project) {
  if (!project) return E_POINTER;
  if (TransportClient_IsRecording()) return S_FALSE;
  // The largest of three wins: length 1000 with 200 past the end and a minimum of 5000 gives 5000,
  // and a timeline length of 6000 raises that to 6000.
  int64_t transportLength =
      std::max(project->length + g_appPrefs.playPastEndOfProject, g_appPrefs.minProjectDisplayLength);
  transportLength = std::max(transportLength, TrackView_GetTimelineLength());
  return Transport_SetLength(transportLength);
}

HRESULT Project_UpdateLength(QZPROJECT* project, BOOL all, BOOL prerendered) {
  if (!project) return E_POINTER;
  // Stays S_FALSE when no track needed a rebuild; otherwise it ends as the result of the last
  // rebuild.
  HRESULT result = S_FALSE;
  int64_t length = 0;
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    bool ok = true;
    for (int t = 0; ok && project->tracks && t < project->tracks->count; ++t)
      ok = UpdateTrack(project, *QzList_Item<QZTRACK*>(project->tracks, t), all, prerendered, result, length);
    if (ok) ok = UpdateTrack(project, project->videoBusTrack, all, prerendered, result, length);
    // A detached project reads its own marker lists; any other asks the main timeline window, and
    // without that window markers add nothing.
    if (!Project_IsDetached(project)) {
      if (Timeline_MainWindow) length = std::max(length, Timeline_GetLastMarkerTime(Timeline_MainWindow));
    } else {
      for (const tQZLIST* list : {project->markers, project->cdTracks, project->commandMarkers})
        length = std::max(length, MarkerListEnd(list));
    }
    if (!ok) return result;  // a failed rebuild leaves the stored length as it was
    if (all && prerendered) PrerenderedVideo_RecheckFiles(project);
    Project_DetectEventSync(project);
  }
  // Runs after the lock block above has ended. The new length is stored first because
  // Project_TellTransportLength reads it from the project.
  if (length != project->length) {
    const int64_t oldLength = project->length;
    project->length = length;
    Project_TellTransportLength(project);
    Project_SetChanged(project, QZCHANGE_LENGTH);
    TransportClient_OnProjectLengthChanged(project, oldLength, length);
  }
  return result;
}
