// Rippling one track: its events after the source start, then its envelope
// points and keyframes after the pivot; the ripple marks; group extension.
#include <cmath>
#include <memory>
#include <new>
#include <unordered_set>

#include "model/core/event.h"
#include "model/edit/eventedit.h"
#include "model/core/eventgroups.h"
#include "model/core/keyframerowset.h"
#include "model/core/playbacksegments.h"
#include "model/core/project.h"
#include "model/edit/ripple.h"
#include "model/core/track.h"
#include "model/video/videocontext.h"
#include "model/core/keyframeedit.h"
#include "model/services/trackmotion.h"
#include "model/core/videopluginkeyframes.h"
#include "model/core/chainkeyframes.h"
#include "model/services/undorecorder.h"
#include "model/services/keyframehost.h"
#include "model/services/undorecordkinds.h"
#include "model/core/trackmotionkeyframes.h"
#include "model/lifecycle/eventfree.h"

namespace {


// The identities of a list, looked up once per event.
class IdentitySet {
 public:
  // A null list gives an empty set. The inserts can throw when memory runs out, which Track_Ripple
  // turns into a result code.
  explicit IdentitySet(const tQZLIST* list) {
    for (int i = 0; list && i < list->count; ++i) set_.insert(*QzList_Item<int64_t>(list, i));
  }
  bool Has(int64_t identity) const { return !set_.empty() && set_.count(identity) != 0; }

 private:
  std::unordered_set<int64_t> set_;
};

bool ListedTrack(const tQZLIST* ids, int32_t id) {
  for (int i = 0; ids && i < ids->count; ++i)
    if (*QzList_Item<int32_t>(ids, i) == id) return true;
  return false;
}

// An event the range takes: not locked, starting in [S, E), and free to move.
bool InRange(const QZEVENT* event, int64_t sourceStart, int64_t endLimit) {
  // Only the start counts: with a range from 1000 to 5000, an event at 1000 is taken and one at
  // 5000 is not, and an event that starts at 900 stays even if it reaches past 1000.
  if (event->flags & (QZEVENT_F_LOCKED | QZEVENT_F_POSITION_LOCK)) return false;
  if (event->flags2 & 0x8) return false;
  if (event->start < sourceStart) return false;
  return endLimit < 0 || event->start < endLimit;
}

// Start order, the longer first among equal starts.
bool InFullOrder(const QZTRACK* track) {
  // Comparing neighbours is enough to prove the whole list sorted, and lists of no or one event
  // pass at once.
  for (int i = 1; i < track->events->count; ++i)
    if (Event_CompareOrder(nullptr, QzList_Item<QZEVENT*>(track->events, i - 1),
                           QzList_Item<QZEVENT*>(track->events, i)) > 0)
      return false;
  return true;
}

double ActiveFrameRate(QZPROJECT* project) {
  const QZVIDEOCONTEXT* context = Project_GetVideoContext(project, Project_GetActiveVideoContext(project, FALSE));
  // A rate of 0 makes MoveCandidate leave out the frame snapping.
  return context ? context->settings.format.frameRate : 0.0;
}

// Every keyframe row set of the track.
template <typename Visit>
void ForEachKeyframeRowSet(QZTRACK* track, Visit visit) {
  // A null chain counts as empty, and the visitor is called only with row sets that exist. Tracks
  // outside the first branch below offer their rows through the keyframe host, if they have one.
  auto chain = [&](CVideoEffectChain* fx) {
    for (int i = 0; fx && i < fx->Count(); ++i)
      if (IKeyframeRowSet* rows = VideoPlugin_GetKeyframes(fx->GetAt(i))) visit(rows);
  };
  if (track->type == QZTRACK_VIDEO && track->video.kind == 34) {
    chain(track->video.fxChain);
    for (QZCOMPOSITINGBLOCK& block : track->video.blocks) {
      if (block.motion)
        if (IKeyframeRowSet* rows = TrackMotion_GetKeyframes(block.motion)) visit(rows);
      chain(block.chain);
    }
  } else if (track->keyframeHost) {
    if (IKeyframeRowSet* rows = KeyframeHost_GetRows(track->keyframeHost)) visit(rows);
  }
}

// Moves one candidate by the delta: snapped to frames, cut at 0 or deleted
// when it falls before 0. Whether the event still exists.
bool MoveCandidate(QZPROJECT* project, QZTRACK* track, int index, QZEVENT* event, int64_t delta, double rate) {
  // The caller has to advance its index only on true: after a deletion the next event sits at the
  // same index.
  const int64_t newStart = event->start + delta;
  if (newStart >= 0) {
    // Start and end are snapped separately, so the length can change a little. At 25 frames per
    // second a new start of 399997 with length 400003 snaps to 400000 and 800000, and the length
    // becomes 400000.
    int64_t start = newStart, end = newStart + event->length;
    if (rate > 0) {
      start = Time_SnapToFrame(start, rate);
      end = Time_SnapToFrame(end, rate);
    }
    int64_t length = end - start;
    // A length that snaps to 0 or less is not applied, and the event then moves with its old
    // length.
    if (length != event->length && length > 0)
      Event_SetStartAndLength(event, nullptr, &length, 2, nullptr, TRUE, FALSE);
    Event_Move(project, event, start, nullptr, TRUE);
    return true;
  }
  // The end decides: an event at 300 with length 200 and a delta of -500 would end at 0, so
  // nothing of it remains.
  if (newStart + event->length <= 0) {
    // A deleted event leaves its groups (while undo applies its records the groups come from them).
    // The step records the groups first, so that undoing it gives the event its groups back.
    if (event->groupCount && !Undo_ProgramState) {
      UndoRecordEventGroups(project);
      Event_RemoveFromAllGroups(project, event, TRUE);
    }
    Track_DeleteEventAt(project, track, index, 0, FALSE);
    return false;
  }
  // The part before 0 is cut off: the event keeps its end and then starts at 0.
  int64_t start = -delta, length = newStart + event->length;
  Event_SetStartAndLength(event, &start, &length, 3, nullptr, TRUE, FALSE);
  Event_Move(project, event, 0, nullptr, TRUE);
  return true;
}

// The keyframes of a video track after the pivot; the first failure ends it.
HRESULT ShiftVideoKeyframes(QZTRACK* track, int64_t pivot, int64_t delta) {
  // Other tracks have nothing to shift here and count as success. The order is the motion of each
  // compositing block, then the track's own chain, then the chains of the two blocks; lists
  // shifted before a failure are not put back here.
  if (track->type != QZTRACK_VIDEO || track->video.kind != 34) return S_OK;
  QZVIDEOTRACKSETTINGS& video = track->video;
  for (QZCOMPOSITINGBLOCK& block : video.blocks) {
    HRESULT hr = KeyframeList_EditTimes(block.motion, pivot, delta, 3, TRUE);
    if (FAILED(hr)) return hr;
  }
  CVideoEffectChain* chains[3] = {video.fxChain, video.blocks[0].chain, video.blocks[1].chain};
  for (CVideoEffectChain* chain : chains) {
    HRESULT hr = VideoEffectChain_EditKeyframes(chain, pivot, delta, 3, TRUE);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // namespace

int64_t Time_SnapToFrame(int64_t t, double rate) {
  // Written as a negated comparison so that a NaN rate also returns the time unchanged.
  if (!(rate > 0)) return t;
  // Times count units of 1e-7 seconds, so c is the position in frames, usually with a fraction.
  const double c = static_cast<double>(t) * 1e-7 * rate;
  auto frameStart = [rate](double frame) {
    // Subtracting just under a half before rounding to nearest acts as rounding down, while the
    // small addend keeps an exact frame start from dropping by one unit. Frame 1 at 30 frames per
    // second, 333333.33, becomes 333333.
    return static_cast<int64_t>(std::nearbyint(frame * 10000000.0 / rate + 0.00001 - 0.499999985));
  };
  // The same trick rounds c down and up, giving the frames on either side. At 30 frames per
  // second, 333330 lies 3 units from frame 1 and becomes 333333, while 333300 lies 33 units away
  // and is returned as it is.
  const double below = std::nearbyint(c - 0.499999985);
  const double above = std::nearbyint(c + 0.499999985);
  const int64_t v = frameStart(below);
  if (t - v <= 6 && v - t <= 6) return v;
  const int64_t u = frameStart(above);
  if (t - u <= 6 && u - t <= 6) return u;
  return t;
}

void Track_ClearRippleEventMarks(QZTRACK* track) {
  if (!track || !track->events) return;
  // Track_Ripple calls this before it marks its candidates, since a leftover mark would move an
  // event that is not one, and again at the end so that no mark outlasts the run.
  Track_ClearEventMarks(track, TRUE);
  for (int i = 0; i < track->events->count; ++i)
    (*QzList_Item<QZEVENT*>(track->events, i))->flags2 &= ~QZEVENT_F2_RIPPLE_MARKS;
}

void Track_ClearRippleMarks(QZTRACK* track) {
  if (!track) return;
  ProjectLockGuard lock(track->project, QZLOCK_MODIFY);
  EnvelopeList* list = &track->envelopes;
  for (int k = 0; k < EnvelopeList_Count(list); ++k) {
    Envelope* envelope = EnvelopeList_At(list, k);
    if (!envelope) continue;
    const int n = Envelope_PointCount(envelope);
    const tQZENVELOPE_PT* points = Envelope_Points(envelope);
    bool marked = false;
    // A look at the published points first spares unmarked envelopes the edit copy and the
    // publishing. If the edit cannot be prepared, the envelope is skipped and keeps its marks.
    for (int i = 0; i < n && !marked; ++i) marked = (points[i].flags & QZENVPT_F_RIPPLE_MARK) != 0;
    if (!marked || FAILED(Envelope_PrepareEdit(envelope, 0))) continue;
    // The edit list is private now; the engines read the cleared points once published.
    for (int i = 0; i < envelope->editPoints->count; ++i)
      QzList_Item<tQZENVELOPE_PT>(envelope->editPoints, i)->flags &= ~QZENVPT_F_RIPPLE_MARK;
    Envelope_Publish(envelope);
  }
  ForEachKeyframeRowSet(track, [](IKeyframeRowSet* rows) {
    for (int row = 0; row < rows->RowCount(); ++row) {
      for (int i = 0; i < rows->KeyframeCount(row); ++i) {
        KeyframeInfo info{};
        // The keyframe is read into a local copy, so clearing the flag takes effect only through
        // SetKeyframe; unmarked keyframes are not written.
        if (!rows->GetKeyframe(row, i, &info) || !(info.flags & QZKEYFRAME_F_RIPPLE)) continue;
        info.flags &= ~QZKEYFRAME_F_RIPPLE;
        rows->SetKeyframe(row, i, info);
      }
    }
  });
}

HRESULT Track_Ripple(QZTRACK* track, int64_t sourceStart, int64_t pivot, int64_t delta, int64_t endLimit,
                     const tQZLIST* movedEvents, const tQZLIST* includedEvents, BOOL shift, BOOL record) {
  // Marks the candidates, moves them, restores the order and the segments, and then shifts
  // keyframes and envelope points. Events are chosen by the source start but keyframes and points
  // by the pivot, and the two can differ.
  if (!track || !track->events) return E_POINTER;
  QZPROJECT* project = track->project;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  std::unique_ptr<IdentitySet> moved, included;
  // The sets are built before the first undo record and the first change, so running out of memory
  // here leaves the track untouched.
  try {
    moved = std::make_unique<IdentitySet>(movedEvents);
    included = std::make_unique<IdentitySet>(includedEvents);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // The records have to precede every change to events, keyframes and envelopes. With `record`
  // false no undo data is taken here.
  if (record) {
    UndoRecordTrack(project, track, kUndoKindEventList, 0);
    UndoRecordTrack(project, track, track->type == QZTRACK_VIDEO ? kUndoKindVideoTrackData : kUndoKindAudioTrackData, 0);
    UndoRecordTrack(project, track, kUndoKindEnvelopes, 0);
  }
  Track_UpdatePlaybackSegments(track, FALSE);
  Track_ClearRippleEventMarks(track);

  // Candidates are marked first, so that moving one cannot change which others are.
  bool any = false;
  for (int i = 0; i < track->events->count; ++i) {
    QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, i);
    // An included event moves whatever its start, but the moved list overrules both other
    // conditions: an event the edit already placed would otherwise be shifted twice.
    const bool candidate =
        (InRange(event, sourceStart, endLimit) || included->Has(event->identity)) && !moved->Has(event->identity);
    if (!candidate) continue;
    event->flags2 |= QZEVENT_F2_RIPPLE_MOVES;
    any = true;
  }
  if (any && delta != 0) {
    // The segment builder compares the ripple marks just set, so the segments are brought up to
    // date before the first event moves.
    Track_UpdatePlaybackSegments(track, FALSE);
    const double rate = ActiveFrameRate(project);
    // The index advances only past events that stay or survive their move. Sorting waits until the
    // walk is over, because reordering inside it could skip an event or move one twice.
    for (int i = 0; i < track->events->count;) {
      QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, i);
      if (!(event->flags2 & QZEVENT_F2_RIPPLE_MOVES)) {
        ++i;
        continue;
      }
      if (MoveCandidate(project, track, i, event, delta, rate)) ++i;
    }
    Track_SortEvents(track);
  } else if (!InFullOrder(track)) {
    // Nothing moves, yet events added among others of their start may still
    // wait for their sort: a rippled track always ends in full order.
    Track_SortEvents(track);
  }
  Track_UpdatePlaybackSegments(track, FALSE);
  Track_ClearRippleEventMarks(track);

  if (shift && delta != 0) {
    HRESULT hr = ShiftVideoKeyframes(track, pivot, delta);
    if (FAILED(hr)) return hr;
    hr = EnvelopeList_ShiftPoints(&track->envelopes, pivot, delta, -1, TRUE);
    if (FAILED(hr)) return hr;
    // Another success code than S_OK raises no change notice.
    if (hr == S_OK) Project_SetChanged(project, QZCHANGE_ENVELOPES);
  }
  return S_OK;
}

HRESULT Project_RippleTracks(RippleRunArgs* args, int64_t pivot) {
  if (!args || !args->project) return E_POINTER;
  QZPROJECT* project = args->project;
  RippleState& state = project->ripple;
  const uint32_t mode = args->flags & QZRIPPLE_MODE_MASK;
  const BOOL shift = (args->flags & QZRIPPLE_EVENTS_ONLY) ? FALSE : TRUE;
  // A missing list is treated like an empty one.
  const bool noneAffected = !state.affectedTracks || state.affectedTracks->count == 0;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  for (int i = 0; project->tracks && i < project->tracks->count; ++i) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
    // The modes for affected tracks match nothing here; Project_RunRipple walks those tracks
    // itself.
    const bool take = mode == QZRIPPLE_MODE_ALL || (mode == QZRIPPLE_MODE_SELECTED && (track->flags & QZTRACK_F_SELECTED)) ||
                      (mode == QZRIPPLE_MODE_TRACK && track->id == args->trackId);
    if (!take) continue;
    // Listed tracks lost their old marks when they joined the list, and marks set since then must
    // survive. An unlisted track may still carry marks from an earlier ripple, so they go before
    // its points are shifted.
    if (noneAffected || !ListedTrack(state.affectedTracks, track->id)) Track_ClearRippleMarks(track);
    HRESULT hr = Track_Ripple(track, state.sourceStart, pivot, state.delta, args->endLimit, state.movedEvents,
                              state.includedEvents, shift, TRUE);
    if (FAILED(hr)) return hr;
    // Only finished tracks are counted; Project_RunRipple reads the count to decide whether the
    // project length needs an update.
    ++args->tracksRippled;
  }
  return S_OK;
}

BOOL Track_ExtendRippleThroughGroups(QZTRACK* track, int64_t sourceStart, int64_t endLimit) {
  if (!track || !track->events) return FALSE;
  QZPROJECT* project = track->project;
  BOOL added = FALSE;
  for (int i = 0; i < track->events->count; ++i) {
    QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, i);
    // Only events the range takes pull in their partners. An included event outside the range does
    // not, while an event on the moved list still does, since that list is not consulted.
    if (!event->groupCount || !InRange(event, sourceStart, endLimit)) continue;
    int position = 0;
    QZEVENTGROUP* group = Project_FindGroupOfEvent(project, &position, event);
    if (!group || !group->members) continue;
    for (int m = 0; m < group->members->count; ++m) {
      const int64_t identity = *QzList_Item<int64_t>(group->members, m);
      if (identity == event->identity) continue;
      QZEVENT* partner =
          Project_FindEventById(project, nullptr, EventIdentity_Low(identity), EventIdentity_High(identity));
      // A partner on a track already listed, such as this one, gives 0 and does not count as an
      // addition; neither does a failed add.
      if (partner && partner->track && Project_AddRippleTrack(project, partner->track) == 1) added = TRUE;
    }
  }
  return added;
}

BOOL Project_ExtendRippleThroughGroups(QZPROJECT* project, int64_t endLimit) {
  if (!project || !project->ripple.affectedTracks) return FALSE;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  BOOL added = FALSE;
  // Tracks added during the walk are walked too.
  for (int i = 0; i < project->ripple.affectedTracks->count; ++i) {
    // The count is read again on each pass, so groups are followed from track to track: if track A
    // leads to B and B to C, C is reached as well. The walk ends because an id is listed only
    // once.
    QZTRACK* track = Project_FindTrackById(project, *QzList_Item<int32_t>(project->ripple.affectedTracks, i));
    // An id whose track is not found is skipped and stays in the list.
    if (track && Track_ExtendRippleThroughGroups(track, project->ripple.sourceStart, endLimit)) added = TRUE;
  }
  return added;
}
