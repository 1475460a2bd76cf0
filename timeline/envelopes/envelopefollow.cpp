/*
 * Moves envelope points, and on video tracks keyframes, along with the events of a drag or a
 * one-step move. LayoutItems turns a track into a line of events and gaps,
 * EnvelopeFollow_BuildRanges reduces it to the stretches that travel, and the move functions split
 * an envelope's points into kept and moved ones, which Merge joins again. A drag holds a
 * FollowState per track in g_follows from TrackEnvelopes_BeginFollow to TrackEnvelopes_EndFollow
 * and works out each step from its snapshot. Moves between tracks collect in a memory block
 * instead: EnvelopeMoves_Create, EnvelopeMoves_Set per move, then EnvelopeMoves_Apply, which frees
 * it.
 */
#include "timeline/envelopes/envelopefollow.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "framework/appprefs.h"
#include "model/mixer/fxenvelopes.h"
#include "framework/memorystream.h"
#include "model/core/event.h"
#include "model/core/keyframerows.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/core/track.h"
#include "model/services/undorecorder.h"
#include "model/storage/persistbykind.h"
#include "model/services/undorecordkinds.h"
#include "timeline/envelopes/envelopepaint.h"
#include "timeline/envelopes/envelopesection.h"

namespace {

constexpr uint32_t kEventLocked = 0x8;
constexpr uint32_t kEnvelopeFollowEventSelected = 0x10;
constexpr uint32_t kEventMoving = 0x40;      // marks the events of a running move
constexpr uint32_t kEventGroupMember = 0x80;  // moved as a member of an event group
constexpr uint32_t kPointMovedMark = kEnvelopePointPasteMark;
constexpr uint32_t kChangeEffectEnvelopes = 0x4000000;
constexpr HRESULT kMissingTrack = static_cast<HRESULT>(0x8000FFFF);

struct Item {
  int64_t start;
  const QZEVENT* event;  // null for an empty place
};

// The track's events and the empty places between them, in time order.
std::vector<Item> LayoutItems(const QZTRACK* track) {
  std::vector<Item> items;
  if (!track || !track->events) return items;
  int64_t end = 0;
  for (int i = 0; i < track->events->count; ++i) {
    const QZEVENT* e = *QzList_Item<QZEVENT*>(track->events, i);
    // The list must be sorted by start. Since end is the furthest end so far, an event under a
    // longer one opens no gap: events [0,10), [2,5) and [20,30) give items at 0, 2, 10 (empty), 20
    // and 30 (empty).
    if (e->start > end) items.push_back({end, nullptr});
    items.push_back({e->start, e});
    end = std::max(end, e->start + e->length);
  }
  // This closing empty place belongs to no follow set, so EnvelopeFollow_BuildRanges is sure to
  // meet an item that ends a run still open at the last event.
  items.push_back({end, nullptr});
  return items;
}

// How far a run of moved events reaches into an empty place beside it (follow
// type 2): the snap width at the track envelopes' last paint, at least
// "Envelope Follow Snap Min".
int64_t EmptyPlaceReach(const QZTRACK* track) {
  const int64_t snap = track ? EnvelopeList_PixelsToTime(&track->envelopes, g_appPrefs.editing.snapWidthPixels) : 0;
  return std::max(snap, g_appPrefs.editing.envelopeFollowSnapMin);
}

// Ranges are half-open: with start 10 and length 10, time 10 is inside and time 20 is not, so two
// ranges that touch never share a point.
bool InRanges(int64_t t, const EnvelopeTimeRange* ranges, int count) {
  for (int i = 0; i < count; ++i)
    if (t >= ranges[i].start && t < ranges[i].start + ranges[i].length) return true;
  return false;
}

int RangeOf(int64_t t, const EnvelopeTimeRange* ranges, int count) {
  for (int i = 0; i < count; ++i)
    if (t >= ranges[i].start && t < ranges[i].start + ranges[i].length) return i;
  return -1;
}

std::vector<tQZENVELOPE_PT> EnvelopeFollowPointsOf(const Envelope* e) {
  const tQZENVELOPE_PT* p = Envelope_Points(e);
  return std::vector<tQZENVELOPE_PT>(p, p + Envelope_PointCount(e));
}

HRESULT Write(Envelope* e, const std::vector<tQZENVELOPE_PT>& points) {
  const int32_t n = Envelope_PointCount(e);
  // Only growth is asked for: going from 3 points to 5 asks for 2 more, going from 5 to 3 asks for
  // 0. A failure returns before editPoints is touched.
  HRESULT hr = Envelope_PrepareEdit(e, std::max<int32_t>(0, static_cast<int32_t>(points.size()) - n));
  if (FAILED(hr)) return hr;
  hr = QzList_DeleteList(e->editPoints, 0, n, 0);
  if (SUCCEEDED(hr) && !points.empty())
    hr = QzList_InsertList(e->editPoints, 0, points.data(), static_cast<int>(points.size()));
  Envelope_Publish(e);
  return hr;
}

// Marks the moved points in the envelope's selection bytes (its own copy).
void MarkMoved(Envelope* e, const std::vector<uint8_t>& moved) {
  delete[] e->pointSelection;
  // The envelope owns these bytes and they are freed with delete[]. If the allocation fails the
  // envelope just has no marks; its points are already written.
  e->pointSelection = new (std::nothrow) uint8_t[moved.size() + 4]();
  if (e->pointSelection) std::copy(moved.begin(), moved.end(), e->pointSelection);
}

// Merges the kept and moved points after the first one in time order; at
// equal times the moved point wins. Points at time 0 or before are skipped.
HRESULT Merge(Envelope* target, const tQZENVELOPE_PT& first, const std::vector<tQZENVELOPE_PT>& kept,
              const std::vector<tQZENVELOPE_PT>& moved) {
  // out and marks grow in step, so marks[i] belongs to out[i]. Both inputs must be in time order.
  // With first at 0, kept points at 10 and 20 and moved ones at 10 and 15, the result is 0, 10
  // (moved), 15 (moved), 20 with marks 0, 1, 1, 0.
  std::vector<tQZENVELOPE_PT> out{first};
  std::vector<uint8_t> marks{0};
  size_t k = 0, m = 0;
  while (k < kept.size() || m < moved.size()) {
    const bool takeMoved = m < moved.size() && (k >= kept.size() || moved[m].time <= kept[k].time);
    const tQZENVELOPE_PT& p = takeMoved ? moved[m] : kept[k];
    if (takeMoved && k < kept.size() && kept[k].time == moved[m].time) ++k;
    if (takeMoved) ++m;
    else ++k;
    if (p.time <= 0) {
      if (takeMoved) marks[0] = 1;
      continue;
    }
    out.push_back(p);
    marks.push_back(takeMoved ? 1 : 0);
  }
  const HRESULT hr = Write(target, out);
  if (SUCCEEDED(hr)) MarkMoved(target, marks);
  return hr;
}

struct FollowState {
  // The track's envelopes as they were when the follow began. FreeState has to clear them before
  // the state leaves g_follows.
  EnvelopeList snapshot{};
  // Taken once at the start and kept for the whole drag, because the events soon no longer lie
  // where the snapshot's points are.
  EnvelopeTimeRanges ranges;
  int64_t offset = 0;
};
// Keyed by address only. An entry can outlast its track's place in the project, so the final
// clean-up in EnvelopeFollow_OnEventDrag touches the states and not the keys.
std::map<const QZTRACK*, std::unique_ptr<FollowState>> g_follows;

void FreeState(FollowState* state) {
  EnvelopeList_Clear(&state->snapshot);
}

void DropSelectionBytes(EnvelopeList* list) {
  for (int32_t k = 0; k < EnvelopeList_Count(list); ++k) {
    Envelope* e = EnvelopeList_At(list, k);
    delete[] e->pointSelection;
    e->pointSelection = nullptr;
  }
}

QZTRACK* TrackAt(QZPROJECT* project, int index) {
  if (!project || !project->tracks || index < 0 || index >= project->tracks->count) return nullptr;
  return *QzList_Item<QZTRACK*>(project->tracks, index);
}

}  // namespace

bool Event_IsInFollowSet(const QZEVENT* e, int set) {
  // A locked event is in no set, whatever its other flags say. Flags 0x40 and 0x80 together match
  // kFollowMoving and kFollowMovedInGroup; with 0x8 added they match nothing.
  if (!e || (e->flags & kEventLocked)) return false;
  switch (set) {
    case kFollowMoving: return (e->flags & kEventMoving) != 0;
    case kFollowMovedAlone: return (e->flags & kEventMoving) && !(e->flags & kEventGroupMember);
    case kFollowMovedInGroup: return (e->flags & kEventMoving) && (e->flags & kEventGroupMember);
    case kFollowSelected: return (e->flags & kEnvelopeFollowEventSelected) != 0;
    default: return false;
  }
}

// Walks the items once and joins neighbouring members into runs. With moving events [10,20) and
// [30,40) on an otherwise empty track, type 0 gives two ranges of length 10, type 1 gives one from
// 10 to 40, and type 2 with a reach of 4 gives one from 6 to 44. The vector is cleared first, so
// callers can reuse it.
HRESULT EnvelopeFollow_BuildRanges(EnvelopeTimeRanges* ranges, const QZTRACK* track, int followType, int set) {
  if (!ranges) return E_POINTER;
  ranges->clear();
  if (set == kFollowSelected) followType = 1;
  const std::vector<Item> items = LayoutItems(track);
  const bool intoPlaces = followType == kFollowIntoEmptyPlaces;
  const int64_t reach = intoPlaces ? EmptyPlaceReach(track) : 0;
  bool inRun = false;
  int64_t runStart = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    const Item& item = items[i];
    const bool member = item.event && Event_IsInFollowSet(item.event, set);
    if (member) {
      // Only the first member sets the start, and the middle of the gap limits the reach. For a
      // gap from 0 to 10 and a reach of 8 the run starts at max(5, 2) = 5.
      if (!inRun) {
        runStart = item.start;
        // The run reaches back into the empty place before it.
        if (intoPlaces && i > 0 && !items[i - 1].event)
          runStart = std::max((items[i - 1].start + item.start) / 2, item.start - reach);
      }
      inRun = true;
      continue;
    }
    if (!inRun) continue;
    // With follow types other than 0 an empty place followed by a member keeps the run going.
    if (followType != 0 && !item.event && i + 1 < items.size() && items[i + 1].event &&
        Event_IsInFollowSet(items[i + 1].event, set))
      continue;
    // An event that stays ends the run at its own start, even where a moving event overlaps it:
    // moving [0,10) with a staying event at 8 gives the range 0 to 8.
    int64_t runEnd = item.start;
    if (intoPlaces && !item.event)
      runEnd = i + 1 < items.size() ? std::min((item.start + items[i + 1].start) / 2, item.start + reach)
                                    : item.start + reach;
    if (runEnd - runStart > 0) ranges->push_back({runStart, runEnd - runStart});
    inRun = false;
  }
  return S_OK;
}

bool Envelope_HasPointsInRanges(const Envelope* e, const EnvelopeTimeRange* ranges, int count) {
  for (int32_t i = 0; i < Envelope_PointCount(e); ++i)
    if (InRanges(Envelope_Points(e)[i].time, ranges, count)) return true;
  return false;
}

HRESULT Envelope_MoveRangePoints(Envelope* e, int64_t offset, const EnvelopeTimeRange* ranges, int count) {
  // A lone point is the first one, which stays put. S_FALSE is a success code, so callers go on
  // with the next envelope.
  if (!e || Envelope_PointCount(e) < 2) return S_FALSE;
  // Example: points at 0, 12, 16 and 22, range [10,20), offset 5. The points at 12 and 16 go to 17
  // and 21, the range's new place is [15,25), so the kept point at 22 is removed and 0, 17, 21
  // remain.
  const std::vector<tQZENVELOPE_PT> all = EnvelopeFollowPointsOf(e);
  std::vector<tQZENVELOPE_PT> moved, kept;
  for (size_t i = 1; i < all.size(); ++i) {
    if (InRanges(all[i].time, ranges, count)) {
      tQZENVELOPE_PT p = all[i];
      p.time += offset;
      moved.push_back(p);
    } else {
      kept.push_back(all[i]);
    }
  }
  // The ranges' new places are cleared of the points that stayed.
  std::vector<EnvelopeTimeRange> shifted(ranges, ranges + count);
  for (EnvelopeTimeRange& r : shifted) r.start += offset;
  kept.erase(std::remove_if(kept.begin(), kept.end(),
                            [&](const tQZENVELOPE_PT& p) { return InRanges(p.time, shifted.data(), count); }),
             kept.end());
  return Merge(e, all[0], kept, moved);
}

HRESULT Envelope_MoveRangePointsTo(Envelope* source, Envelope* target, int64_t offset,
                                   const EnvelopeTimeRange* ranges, int count) {
  if (!source || !target || Envelope_PointCount(source) < 2) return S_FALSE;
  const std::vector<tQZENVELOPE_PT> all = EnvelopeFollowPointsOf(source);
  std::vector<tQZENVELOPE_PT> moved, kept;
  // The time span of the moved points for each range, both ends included. The starting values
  // leave low above high for a range that carried no point, and such a range clears nothing
  // further down.
  std::vector<int64_t> low(static_cast<size_t>(count), INT64_MAX), high(static_cast<size_t>(count), INT64_MIN);
  for (size_t i = 1; i < all.size(); ++i) {
    tQZENVELOPE_PT p = all[i];
    const int r = RangeOf(p.time, ranges, count);
    if (r >= 0) {
      p.time += offset;
      p.flags |= kPointMovedMark;
      low[static_cast<size_t>(r)] = std::min(low[static_cast<size_t>(r)], p.time);
      high[static_cast<size_t>(r)] = std::max(high[static_cast<size_t>(r)], p.time);
      moved.push_back(p);
    } else {
      p.flags &= ~kPointMovedMark;
      kept.push_back(p);
    }
  }
  tQZENVELOPE_PT first = all[0];
  // Between two envelopes the source is first written back without the moved points. From then on
  // kept holds the target's own points, so the clearing and merging below act on the target.
  if (target != source) {
    std::vector<tQZENVELOPE_PT> stays{all[0]};
    stays.insert(stays.end(), kept.begin(), kept.end());
    const HRESULT hr = Write(source, stays);
    if (FAILED(hr)) return hr;
    const std::vector<tQZENVELOPE_PT> own = EnvelopeFollowPointsOf(target);
    first = own.empty() ? all[0] : own[0];
    kept.assign(own.empty() ? own.end() : own.begin() + 1, own.end());
  }
  // Only the span the moved points cover is cleared.
  kept.erase(std::remove_if(kept.begin(), kept.end(),
                            [&](const tQZENVELOPE_PT& p) {
                              for (size_t r = 0; r < low.size(); ++r)
                                if (low[r] <= high[r] && p.time >= low[r] && p.time <= high[r]) return true;
                              return false;
                            }),
             kept.end());
  return Merge(target, first, kept, moved);
}

HRESULT EnvelopeList_MovePointsInRanges(EnvelopeList* list, int64_t offset, const EnvelopeTimeRanges* ranges,
                                        int32_t key) {
  if (!list) return E_POINTER;
  // TrackEnvelopes_FollowDrag has already restored the snapshot when it calls this, so an offset
  // of 0 leaves the original points in place.
  if (offset == 0) return S_FALSE;
  // A null ranges pointer stands for all time from 0 on. An empty vector is different: it holds no
  // range, so no point moves.
  const EnvelopeTimeRange everything = {0, INT64_MAX};
  const EnvelopeTimeRange* r = ranges ? ranges->data() : &everything;
  const int count = ranges ? static_cast<int>(ranges->size()) : 1;
  for (int32_t k = 0; k < EnvelopeList_Count(list); ++k) {
    Envelope* e = EnvelopeList_At(list, k);
    if (!e || (key != -1 && e->typeKey != key)) continue;
    const HRESULT hr = EnvelopeSection_FollowType() == 0 ? Envelope_MoveRangePoints(e, offset, r, count)
                                                                 : Envelope_MoveRangePointsTo(e, e, offset, r, count);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT EnvelopeList_CopyRangePointsTo(EnvelopeList* source, EnvelopeList* target, void* targetOwner, int64_t offset,
                                       const EnvelopeTimeRanges* ranges, int32_t key) {
  if (!source || !target || !ranges) return E_POINTER;
  const int count = static_cast<int>(ranges->size());
  for (int32_t k = 0; k < EnvelopeList_Count(source); ++k) {
    Envelope* from = EnvelopeList_At(source, k);
    if (!from || (key != -1 && from->typeKey != key) || EnvelopeKey_IsFx(from->typeKey)) continue;
    if (!Envelope_HasPointsInRanges(from, ranges->data(), count)) continue;
    Envelope* to = EnvelopeList_Find(target, from->typeKey);
    if (!to) {
      // The destination track lacks this envelope: it gets one holding its
      // default, with the owner range it had.
      const bool hadRange = EnvelopeList_Count(target) > 0;
      // Saved because EnvelopeList_Add is given the range 0 to INT64_MAX, which must not replace
      // that of a list already in use. Both values go back before the result is checked, so a
      // failed add keeps them too.
      const int64_t start = target->start, length = target->length;
      HRESULT hr = EnvelopeList_Add(target, 0, INT64_MAX, from->minimum, from->maximum, from->defaultValue,
                                    from->typeKey, 0, nullptr);
      if (hadRange) {
        target->start = start;
        target->length = length;
      }
      if (FAILED(hr)) return hr;
      if (!target->ownerRecord) target->ownerRecord = targetOwner;
      to = EnvelopeList_Find(target, from->typeKey);
    }
    // Follow type 0 moves whole spans within the source; the others carry the points over.
    const HRESULT hr = EnvelopeSection_FollowType() == 0
                           ? Envelope_MoveRangePoints(from, offset, ranges->data(), count)
                           : Envelope_MoveRangePointsTo(from, to, offset, ranges->data(), count);
    if (FAILED(hr)) return hr;
    delete[] from->pointSelection;
    from->pointSelection = nullptr;
    delete[] to->pointSelection;
    to->pointSelection = nullptr;
  }
  return S_OK;
}

namespace {

// Whether the undo store can keep a video track's data (its effect chains and
// motion): moving keyframes the move's undo step could not give back would
// cost the step, so such keyframes stay where they are.
bool VideoDataCanBeRecorded(const QZTRACK* track) {
  IQzMemoryBufferStream* stream = nullptr;
  if (FAILED(QzMemoryBufferStream_Create(&stream))) return false;
  const HRESULT hr = Model_PersistObject(&track->video, kModelVideoTrackSettings, track, stream, TRUE, nullptr);
  stream->Release();
  return SUCCEEDED(hr);
}

// The follow ranges as the model's keyframe ranges.
std::vector<KeyframeTimeRange> KeyframeRangesOf(const EnvelopeTimeRanges& ranges) {
  std::vector<KeyframeTimeRange> out;
  out.reserve(ranges.size());
  for (const EnvelopeTimeRange& r : ranges) out.push_back({r.start, r.length});
  return out;
}

}  // namespace

bool TrackEnvelopes_IsFollowing(const QZTRACK* track) { return g_follows.count(track) != 0; }

HRESULT TrackEnvelopes_BeginFollow(QZTRACK* track) {
  if (!track) return E_POINTER;
  TrackEnvelopes_EndFollow(track, FALSE);
  auto state = std::make_unique<FollowState>();
  HRESULT hr = EnvelopeList_Init(&state->snapshot, track);
  if (SUCCEEDED(hr)) hr = EnvelopeList_MergeFrom(&state->snapshot, &track->envelopes, track, 0, -1);
  if (SUCCEEDED(hr)) hr = EnvelopeFollow_BuildRanges(&state->ranges, track, EnvelopeSection_FollowType(),
                                                     kFollowMoving);
  if (FAILED(hr)) {
    FreeState(state.get());
    return hr;
  }
  // A video track's keyframes inside the ranges move with the events.
  if (track->type == QZTRACK_VIDEO && !state->ranges.empty() && Track_HasKeyframeRows(track, 0) &&
      VideoDataCanBeRecorded(track)) {
    const std::vector<KeyframeTimeRange> ranges = KeyframeRangesOf(state->ranges);
    Track_SelectKeyframesInRanges(track, ranges.data(), static_cast<int>(ranges.size()));
  }
  g_follows[track] = std::move(state);
  return S_OK;
}

HRESULT TrackEnvelopes_FollowDrag(QZTRACK* track, int64_t offset) {
  auto it = g_follows.find(track);
  if (it == g_follows.end()) return S_FALSE;
  FollowState& state = *it->second;
  HRESULT hr = S_OK;
  if (EnvelopeList_Count(&state.snapshot) > 0) {
    // Starting each step from the snapshot makes offset the total since the drag began and brings
    // back points swept over earlier. With range [10,20) and type 0, an offset of 20 clears a
    // staying point at 30; a following offset of 5 has it back.
    hr = EnvelopeList_MergeFrom(&track->envelopes, &state.snapshot, track, 0, -1);
    if (FAILED(hr)) return hr;
    DropSelectionBytes(&track->envelopes);
    state.offset = offset;
    hr = EnvelopeList_MovePointsInRanges(&track->envelopes, offset, &state.ranges, -1);
  }
  if (track->type == QZTRACK_VIDEO && (track->flags & QZTRACK_F_KEYFRAME_SHIFT)) {
    const std::vector<KeyframeTimeRange> ranges = KeyframeRangesOf(state.ranges);
    Track_ShiftKeyframes(track, offset, ranges.data(), static_cast<int>(ranges.size()));
  }
  return hr;
}

HRESULT TrackEnvelopes_EndFollow(QZTRACK* track, BOOL restore) {
  auto it = g_follows.find(track);
  // This also catches a null track, which TrackEnvelopes_BeginFollow never enters in the map, so
  // the lines below can dereference track.
  if (it == g_follows.end()) return S_FALSE;
  // Restoring has to come before FreeState, which empties the snapshot.
  if (restore && EnvelopeList_Count(&it->second->snapshot) > 0)
    EnvelopeList_MergeFrom(&track->envelopes, &it->second->snapshot, track, 0, -1);
  FreeState(it->second.get());
  g_follows.erase(it);
  DropSelectionBytes(&track->envelopes);
  if (track->flags & QZTRACK_F_KEYFRAME_SHIFT) Track_FinishKeyframeShift(track, restore);
  Project_SetChanged(track->project, kChangeEffectEnvelopes);
  return S_OK;
}

void EnvelopeFollow_BeginDrag(QZPROJECT* project) {
  if (!project || !project->tracks || !g_appPrefs.editing.lockEnvelopesToEvents) return;
  for (int i = 0; i < project->tracks->count; ++i) {
    QZTRACK* track = TrackAt(project, i);
    const bool keyframes = track->type == QZTRACK_VIDEO && Track_HasKeyframeRows(track, 0);
    // Tracks that already follow are passed over, since their ranges and snapshot must stay those
    // of the drag's start. That is why EnvelopeFollow_OnEventDrag can call this function at every
    // step.
    if (TrackEnvelopes_IsFollowing(track) || (EnvelopeList_Count(&track->envelopes) == 0 && !keyframes)) continue;
    EnvelopeTimeRanges ranges;
    EnvelopeFollow_BuildRanges(&ranges, track, 0, kFollowMoving);
    if (ranges.empty()) continue;
    // The envelopes' state before the drag goes into the move's undo step.
    UndoRecordTrack(project, track, kUndoKindEnvelopes, 0);
    TrackEnvelopes_BeginFollow(track);
  }
}

void EnvelopeFollow_OnEventDrag(QZPROJECT* project, int64_t offset, BOOL end, BOOL cancel) {
  if (!project || !project->tracks) return;
  // A cancelled drag restores the snapshots, a finished one keeps the last step. The preference is
  // not asked here, so follows already begun are ended whatever its value is now.
  if (end) {
    for (int i = 0; i < project->tracks->count; ++i) TrackEnvelopes_EndFollow(TrackAt(project, i), cancel);
    // Follows of tracks that left the project during the drag.
    for (auto& [track, state] : g_follows) FreeState(state.get());
    g_follows.clear();
    return;
  }
  EnvelopeFollow_BeginDrag(project);
  for (int i = 0; i < project->tracks->count; ++i)
    if (QZTRACK* track = TrackAt(project, i); TrackEnvelopes_IsFollowing(track)) TrackEnvelopes_FollowDrag(track, offset);
}

HRESULT TrackKeyframes_FollowMove(QZTRACK* track, int64_t offset) {
  if (!track) return E_POINTER;
  if (offset == 0 || track->type != QZTRACK_VIDEO || !Track_HasKeyframeRows(track, 0)) return S_FALSE;
  EnvelopeTimeRanges ranges;
  HRESULT hr = EnvelopeFollow_BuildRanges(&ranges, track, EnvelopeSection_FollowType(), kFollowMoving);
  if (FAILED(hr) || ranges.empty()) return FAILED(hr) ? hr : S_FALSE;
  if (!VideoDataCanBeRecorded(track)) return S_FALSE;
  // The shift a drag makes step by step, made once: the keyframes the moved
  // ones pass over go, as at a drag's end.
  const std::vector<KeyframeTimeRange> keyRanges = KeyframeRangesOf(ranges);
  const int count = static_cast<int>(keyRanges.size());
  hr = Track_SelectKeyframesInRanges(track, keyRanges.data(), count);
  if (SUCCEEDED(hr)) hr = Track_ShiftKeyframes(track, offset, keyRanges.data(), count);
  // Runs even when selecting or shifting failed, and then restores. The earlier error is the one
  // reported.
  const HRESULT finished = Track_FinishKeyframeShift(track, FAILED(hr));
  if (SUCCEEDED(hr) && FAILED(finished)) hr = finished;
  Project_SetChanged(track->project, kChangeEffectEnvelopes);
  return FAILED(hr) ? hr : S_OK;
}

HRESULT EnvelopeMoves_Create(QZPROJECT* project, HGLOBAL* block) {
  if (!block) return E_POINTER;
  *block = nullptr;
  const int count = project && project->tracks ? project->tracks->count : 0;
  // A project without tracks succeeds with a null block, which EnvelopeMoves_Apply takes as
  // nothing to do and EnvelopeMoves_Set rejects with E_POINTER.
  if (count == 0) return S_OK;
  *block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(EnvelopeMoveHeader) + sizeof(EnvelopeMoveEntry) * count);
  if (!*block) return E_OUTOFMEMORY;
  // One entry per track follows directly after the header. The zeroed memory matters: a null track
  // marks an entry that no move has used.
  auto* header = static_cast<EnvelopeMoveHeader*>(GlobalLock(*block));
  header->trackCount = count;
  GlobalUnlock(*block);
  return S_OK;
}

// Calls for one track may come in either order. Setting 2 to 4 and then 2 to 2 leaves destination
// 4 with staysOnOwnTrack 1, and the reverse order ends the same. An entry has a single offset, so
// the last call's value applies to both parts.
HRESULT EnvelopeMoves_Set(QZPROJECT*, HGLOBAL block, QZTRACK* track, int32_t from, int32_t to, int64_t offset) {
  if (!block) return E_POINTER;
  auto* header = static_cast<EnvelopeMoveHeader*>(GlobalLock(block));
  if (!header) return E_OUTOFMEMORY;
  HRESULT hr = S_OK;
  if (from < 0 || from >= header->trackCount) {
    hr = E_INVALIDARG;
  } else {
    auto* entries = reinterpret_cast<EnvelopeMoveEntry*>(header + 1);
    EnvelopeMoveEntry& entry = entries[from];
    // Has to be read before the track is stored, as a null track is what tells a fresh entry.
    const bool first = entry.track == nullptr;
    entry.track = track;
    entry.offset = offset;
    if (from != to) {
      header->trackDelta = to - from;
      entry.destination = to;
    } else {
      if (first) entry.destination = from;  // a destination set before stays
      entry.staysOnOwnTrack = 1;
    }
  }
  GlobalUnlock(block);
  return hr;
}

// Takes over the block and frees it after cancelled and failed moves too, so the handle must not
// be used afterwards.
HRESULT EnvelopeMoves_Apply(QZPROJECT* project, HGLOBAL block, BOOL cancel) {
  if (!block) return S_OK;
  HRESULT result = S_OK;
  auto* header = static_cast<EnvelopeMoveHeader*>(GlobalLock(block));
  if (header && !cancel && project) {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    auto* entries = reinterpret_cast<EnvelopeMoveEntry*>(header + 1);
    const int n = header->trackCount;
    for (int step = 0; step < n && SUCCEEDED(result); ++step) {
      // A track has to give its points away before it receives others. When tracks 0 and 1 move by
      // a delta of 1, track 1 is handled first and its points reach track 2 before those of track
      // 0 arrive; otherwise the arrivals could be carried on as well.
      const int i = header->trackDelta >= 0 ? n - 1 - step : step;
      EnvelopeMoveEntry& entry = entries[i];
      if (!entry.track) continue;
      EnvelopeTimeRanges ranges;
      if (entry.destination == i) {
        EnvelopeFollow_BuildRanges(&ranges, entry.track, EnvelopeSection_FollowType(), kFollowMoving);
        result = EnvelopeList_MovePointsInRanges(&entry.track->envelopes, entry.offset, &ranges, -1);
        continue;
      }
      QZTRACK* target = TrackAt(project, entry.destination);
      if (!target) {
        result = kMissingTrack;
        break;
      }
      // The entry's two parts use separate sets: events moved alone take their points to the
      // target, while group members shift theirs in place.
      EnvelopeFollow_BuildRanges(&ranges, entry.track, EnvelopeSection_FollowType(), kFollowMovedAlone);
      result = EnvelopeList_CopyRangePointsTo(&entry.track->envelopes, &target->envelopes, target, entry.offset,
                                              &ranges, -1);
      if (SUCCEEDED(result) && entry.staysOnOwnTrack) {
        EnvelopeFollow_BuildRanges(&ranges, entry.track, EnvelopeSection_FollowType(), kFollowMovedInGroup);
        result = EnvelopeList_MovePointsInRanges(&entry.track->envelopes, entry.offset, &ranges, -1);
      }
    }
    for (int i = 0; i < n; ++i)
      if (entries[i].track) DropSelectionBytes(&entries[i].track->envelopes);
  }
  if (header) GlobalUnlock(block);
  GlobalFree(block);
  return SUCCEEDED(result) ? S_OK : result;
}
