#include "timeline/edit/clipboard/rangeedits.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kernel/base/qzlist.h"
#include "kernel/ui/qzerrorbox.h"
#include "model/core/envelope.h"
#include "framework/appprefs.h"
#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/core/timemapping.h"
#include "model/core/track.h"
#include "model/edit/eventedges.h"
#include "model/edit/eventedit.h"
#include "model/services/prerenderedfiles.h"
#include "model/services/tutorialengine.h"
#include "model/services/undorecorder.h"
#include "model/services/videocache.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/edit/clipboard/pastedialogs.h"
#include "timeline/edit/clipboard/rangeenvelopes.h"
#include "model/services/undorecordkinds.h"
#include "model/storage/subrecordstream.h"
#include "timeline/rulers/markerbarcommands.h"
#include "timeline/rulers/markerbarinput.h"
#include "timeline/rulers/markerripple.h"
#include "timeline/headers/trackcommands.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/layout/trackviewselection.h"
#include "model/lifecycle/eventfree.h"
#include "model/edit/eventsplit.h"

namespace {

constexpr uint32_t kExcludedBit = 0x8;
// Split tags of Event_SplitAt at a range's start and at its end.
constexpr int32_t kSplitStartLeft = 0, kSplitStartRight = 1;
constexpr int32_t kSplitEndLeft = 1, kSplitEndRight = 2;

int TrackCount(const QZPROJECT* p) { return p && p->tracks ? p->tracks->count : 0; }
QZTRACK* TrackAt(const QZPROJECT* p, int i) { return *QzList_Item<QZTRACK*>(p->tracks, i); }
QZEVENT* EventAt(const QZTRACK* t, int i) { return *QzList_Item<QZEVENT*>(t->events, i); }
int64_t EndOf(const QZEVENT* e) { return e->start + e->length; }

void SetSelected(QZEVENT* e, bool on) {
  if (on)
    e->flags |= QZEVENT_F_SELECTED;
  else
    e->flags &= ~QZEVENT_F_SELECTED;
}

// The tracks an edit recorded in its undo step (each once).
class TrackRecorder {
 public:
  explicit TrackRecorder(QZPROJECT* project) : project_(project) {}
  void Record(QZTRACK* track) {
    if (!track || !recorded_.insert(track).second) return;
    UndoRecordTrack(project_, track, kUndoKindEventList, 0);
    order_.push_back(track);
  }
  // The recorded tracks top to bottom: where the order decides (ties go to
  // the upper track), it must not depend on where the tracks lie in memory.
  std::vector<QZTRACK*> Tracks() const {
    std::vector<std::pair<int, QZTRACK*>> byIndex;
    byIndex.reserve(order_.size());
    for (QZTRACK* track : order_) byIndex.emplace_back(Project_FindTrackIndex(project_, track), track);
    std::stable_sort(byIndex.begin(), byIndex.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<QZTRACK*> tracks;
    tracks.reserve(byIndex.size());
    for (const auto& entry : byIndex) tracks.push_back(entry.second);
    return tracks;
  }

 private:
  QZPROJECT* project_;
  std::set<QZTRACK*> recorded_;
  std::vector<QZTRACK*> order_;  // in the order recorded
};

// Events of a track overlapping [s, e) that may change, in list order.
std::vector<QZEVENT*> EditableEvents(const QZTRACK* track, int64_t s, int64_t e) {
  std::vector<QZEVENT*> out;
  for (int i = 0; track->events && i < track->events->count; ++i) {
    QZEVENT* ev = EventAt(track, i);
    if (Event_IsExcluded(ev)) continue;
    if (EndOf(ev) > s && ev->start < e) out.push_back(ev);
  }
  return out;
}

int FirstIndexFrom(const QZTRACK* track, int64_t time) {
  for (int i = 0; track->events && i < track->events->count; ++i)
    if (EventAt(track, i)->start >= time) return i;
  return -1;
}

// Moves the track's editable events starting at or after `time` by `delta`.
int ShiftFrom(QZPROJECT* project, QZTRACK* track, int64_t time, int64_t delta) {
  const int first = FirstIndexFrom(track, time);
  if (first < 0 || delta == 0) return 0;
  Track_ShiftEventsFrom(project, track, first, delta);
  return 1;
}

// Cuts an event against [s, e): deleted when inside, its ends trimmed where
// they lie inside, split at e and trimmed to s when it spans the range (the
// piece after the range is returned in *after).
int CutEvent(QZPROJECT* project, QZEVENT* event, int64_t s, int64_t e, QZEVENT** after) {
  if (after) *after = nullptr;
  const int64_t end = EndOf(event);
  if (event->start >= s && end <= e) {
    Track_DeleteEvent(project, event, 0);
    return 1;
  }
  if (event->start < s && end > e) {
    QZEVENT* right = nullptr;
    if (SUCCEEDED(Event_SplitAt(project, event, e, 0, TRUE, &right, kSplitEndLeft, kSplitEndRight)) && after)
      *after = right;
    Event_TrimEndTo(project, event, s);
    return 1;
  }
  if (event->start < s) {
    Event_TrimEndTo(project, event, s);
    return 1;
  }
  Event_TrimStartTo(project, event, e);
  return 1;
}

// Temporary tags of split or pasted copies of grouped events.
std::unordered_map<const QZEVENT*, int32_t> g_tags;

std::vector<int64_t> GroupMembers(const QZEVENTGROUP* group) {
  std::vector<int64_t> ids;
  for (int i = 0; group->members && i < group->members->count; ++i)
    ids.push_back(*QzList_Item<int64_t>(group->members, i));
  return ids;
}

// Splits add the new pieces to their events' groups: the undo step records
// the tracks the edit may change before the groups, so that undoing restores
// the groups over the restored events (all tracks without listed events).
void RecordTracksThenGroups(QZPROJECT* project, const std::vector<QZEVENT*>& events, TrackRecorder* recorder) {
  if (events.empty())
    for (int t = 0; t < TrackCount(project); ++t) recorder->Record(TrackAt(project, t));
  else
    for (QZEVENT* e : events) recorder->Record(e->track);
  UndoRecordEventGroups(project);
}

// What follows a deleted range while envelopes are locked to events: the
// tracks' envelope points (deleted, or rippled with the events) and, with
// the range taken on every track, their keyframes, the shown buses'
// envelopes; the video output FX keyframes always on every track, and with
// a ripple there the markers when "Ripple Markers" is on. With selected
// events, keyframes follow only a ripple. The number of changes.
int FollowDeletedRange(TrackViewContext* ctx, const std::vector<QZTRACK*>& tracks, int64_t s, int64_t l, bool ripple,
                       bool allTracks) {
  QZPROJECT* project = ctx->project;
  const int mode = ripple ? kRangeRipple : kRangeDelete;
  int changes = 0;
  if (g_appPrefs.editing.lockEnvelopesToEvents) {
    for (QZTRACK* track : tracks) {
      if (Track_EditEnvelopesInRange(project, track, s, l, mode) == S_OK) ++changes;
      if ((allTracks || ripple) && VideoTrack_EditKeyframesInRange(project, track, s, l, mode) == S_OK) ++changes;
    }
    if (allTracks && BusEnvelopes_EditRange(project, ctx, s, l, mode) == S_OK) ++changes;
  }
  if (!allTracks) return changes;
  if (VideoOutput_EditKeyframesInRange(project, s, l, mode) == S_OK) ++changes;
  if (ripple && g_appPrefs.editing.rippleMarkers &&
      MarkerBar_RippleMarkers(ctx, s, l, false, true, g_appPrefs.editing.markerShiftMode))
    ++changes;
  return changes;
}

void Finish(TrackViewContext* ctx) { TrackView_EndEdit(ctx); }

// The video cache's worker waits while events are cut and split.
class VideoCachePaused {
 public:
  VideoCachePaused() { VideoCache_Pause(); }
  ~VideoCachePaused() { VideoCache_Resume(); }
  VideoCachePaused(const VideoCachePaused&) = delete;
  VideoCachePaused& operator=(const VideoCachePaused&) = delete;
};

// A split or move that failed ends its loop and is reported in the error box;
// the undo step still closes over what was done before.
constexpr UINT kEditErrorStyle = MB_OK | MB_ICONEXCLAMATION;
constexpr UINT kEditErrorFlags = 8;
void ReportFailure(TrackViewContext* ctx, HRESULT hr) {
  if (ctx->window) QzErrorHandler_MsgBox(ctx->window, kEditErrorStyle, 0, hr, nullptr, kEditErrorFlags);
}

}  // namespace

void TrackView_EndEdit(TrackViewContext* ctx) {
  RefreshFlags_Or(kEditRefreshMask, kEditRefreshBit);
  TrackView_SyncSelectedEvents(ctx);
  ctx->cacheDirty = 1;
  if (ctx->window) TrackView_Invalidate(ctx, 0);
}

bool Event_IsExcluded(const QZEVENT* event) {
  return (event->flags & kExcludedBit) || (event->flags2 & kExcludedBit);
}

std::vector<QZEVENT*> TrackView_CollectEditEvents(TrackViewContext* ctx, int takeWholeGroups) {
  std::vector<QZEVENT*> out;
  QZPROJECT* project = ctx ? ctx->project : nullptr;
  if (!project) return out;
  std::set<QZEVENT*> seen;
  for (int t = 0; t < TrackCount(project); ++t) {
    QZTRACK* track = TrackAt(project, t);
    for (int i = 0; track->events && i < track->events->count; ++i) {
      QZEVENT* e = EventAt(track, i);
      if ((e->flags & QZEVENT_F_SELECTED) && !Event_IsExcluded(e) && seen.insert(e).second) out.push_back(e);
    }
  }
  const bool expand =
      takeWholeGroups || (!g_appPrefs.editing.ignoreEventGrouping && g_appPrefs.editing.expandEditsToGroupMembers);
  if (expand) {
    const size_t selected = out.size();
    for (size_t k = 0; k < selected; ++k) {
      int position = 0;
      while (QZEVENTGROUP* group = Project_FindGroupOfEvent(project, &position, out[k])) {
        for (int64_t id : GroupMembers(group)) {
          QZEVENT* member =
              Project_FindEventById(project, nullptr, EventIdentity_Low(id), EventIdentity_High(id));
          if (member && !Event_IsExcluded(member) && seen.insert(member).second) out.push_back(member);
        }
      }
    }
  }
  return out;
}

int TrackView_InsertTime(TrackViewContext* ctx, uint32_t mask, int64_t time, int64_t delta, int insert,
                         int markers) {
  QZPROJECT* project = ctx->project;
  TrackRecorder recorder(project);
  int changes = 0;
  // Envelope points and keyframes make room for the inserted time while
  // envelopes are locked to events.
  const bool follow = insert && delta > 0 && g_appPrefs.editing.lockEnvelopesToEvents;
  for (int t = 0; t < TrackCount(project); ++t) {
    QZTRACK* track = TrackAt(project, t);
    if (mask && !(track->flags & mask)) continue;
    if (follow) {
      if (Track_EditEnvelopesInRange(project, track, time, delta, kRangeInsert) == S_OK) ++changes;
      if (VideoTrack_EditKeyframesInRange(project, track, time, delta, kRangeInsert) == S_OK) ++changes;
    }
    std::vector<QZEVENT*> spanning;
    for (QZEVENT* e : EditableEvents(track, time, time + 1))
      if (e->start < time && EndOf(e) > time) spanning.push_back(e);
    const bool shifts = insert && delta != 0 && FirstIndexFrom(track, time) >= 0;
    if (spanning.empty() && !shifts) continue;
    recorder.Record(track);
    if (shifts) changes += ShiftFrom(project, track, time, delta);
    for (auto it = spanning.rbegin(); it != spanning.rend(); ++it) {
      QZEVENT* right = nullptr;
      const HRESULT hr = Event_SplitAt(project, *it, time, insert ? delta : 0, FALSE, &right, kSplitStartLeft,
                                       kSplitStartRight);
      if (FAILED(hr)) {
        ReportFailure(ctx, hr);
        return changes;
      }
      if (hr == S_OK) ++changes;
    }
  }
  if (follow && BusEnvelopes_EditRange(project, ctx, time, delta, kRangeInsert) == S_OK) ++changes;
  if (insert && delta > 0 && markers &&
      MarkerBar_RippleMarkers(ctx, time, delta, true, true, g_appPrefs.editing.markerShiftMode))
    ++changes;
  if (follow && VideoOutput_EditKeyframesInRange(project, time, delta, kRangeInsert) == S_OK) ++changes;
  return changes;
}

namespace {

int TagGroupedEventsInRange(TrackViewContext* ctx, int64_t start, int64_t length, int32_t tag, bool selectedOnly) {
  QZPROJECT* project = ctx->project;
  int tagged = 0;
  for (int t = 0; t < TrackCount(project); ++t) {
    QZTRACK* track = TrackAt(project, t);
    for (QZEVENT* e : EditableEvents(track, start - 1, start + length + 1)) {
      if (selectedOnly && !(e->flags & QZEVENT_F_SELECTED)) continue;
      int position = 0;
      if (e->start >= start && EndOf(e) <= start + length && Project_FindGroupOfEvent(project, &position, e)) {
        g_tags[e] = tag;
        ++tagged;
      }
    }
  }
  return tagged;
}

}  // namespace

int TrackView_TagEventsInRange(TrackViewContext* ctx, int64_t start, int64_t length, int32_t tag) {
  return TagGroupedEventsInRange(ctx, start, length, tag, false);
}

int TrackView_TagSelectedEventsInRange(TrackViewContext* ctx, int64_t start, int64_t length, int32_t tag) {
  return TagGroupedEventsInRange(ctx, start, length, tag, true);
}

void TrackView_RegroupTaggedEvents(TrackViewContext* ctx) {
  QZPROJECT* project = ctx->project;
  if (g_tags.empty() || !project) return;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  UndoRecordEventGroups(project);
  // (old group, tag) -> the first event met and the new group, once made.
  struct Pair {
    QZEVENT* first = nullptr;
    QZEVENTGROUP* made = nullptr;
  };
  std::map<std::pair<int32_t, int32_t>, Pair> pairs;
  std::set<QZEVENTGROUP*> touched;
  for (int t = 0; t < TrackCount(project); ++t) {
    QZTRACK* track = TrackAt(project, t);
    for (int i = 0; track->events && i < track->events->count; ++i) {
      QZEVENT* e = EventAt(track, i);
      auto tag = g_tags.find(e);
      if (tag == g_tags.end()) continue;
      std::vector<QZEVENTGROUP*> groups;
      int position = 0;
      while (QZEVENTGROUP* g = Project_FindGroupOfEvent(project, &position, e)) groups.push_back(g);
      for (QZEVENTGROUP* g : groups) {
        touched.insert(g);
        Pair& pair = pairs[{g->id, tag->second}];
        if (pair.made == nullptr && pair.first == nullptr) {
          EventGroup_RemoveEvent(project, g, e, FALSE);
          pair.first = e;
          continue;
        }
        if (g == pair.made) continue;
        EventGroup_RemoveEvent(project, g, e, FALSE);
        if (!pair.made) {
          int index = -1;
          if (FAILED(Project_CreateEventGroup(project, g_appPrefs.defaultEventGroupFlags, &pair.made,
                                              &index)))
            continue;
          EventGroup_AddEvent(project, pair.made, pair.first);
        }
        EventGroup_AddEvent(project, pair.made, e);
      }
    }
  }
  g_tags.clear();
  // Groups the regrouping left with fewer than two members are of no use.
  for (QZEVENTGROUP* g : touched)
    if (!g->members || g->members->count < 2) Project_DeleteEventGroup(project, g);
}

void TrackView_Split(TrackViewContext* ctx, int64_t time) {
  if (!ctx || !ctx->project) return;
  QZPROJECT* project = ctx->project;
  int64_t start = 0, length = 0;
  TrackView_GetSelection(ctx, &start, &length);
  // While playing with the view following, the split falls at the play
  // position's frame.
  if ((ctx->state & kStatePlaying) && !(ctx->state & kStateFollowSuspended))
    start = TrackView_QuantizeToFrame(ctx, ctx->playPosition), length = 0;
  if (time != 0) start = time, length = 0;
  std::vector<QZEVENT*> events = TrackView_CollectEditEvents(ctx, 0);
  UndoBegin(project, events.size() == 1 ? kUndoSplitOne : kUndoSplitSeveral, nullptr);
  int changes = 0;
  {
    VideoCachePaused paused;
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    TrackRecorder recorder(project);
    RecordTracksThenGroups(project, events, &recorder);
    if (events.empty()) {
      for (int t = 0; t < TrackCount(project); ++t) {
        QZTRACK* track = TrackAt(project, t);
        std::vector<int64_t> ends = {start};
        if (length > 0) ends.push_back(start + length);
        for (int64_t at : ends) {
          std::vector<QZEVENT*> spanning;
          for (QZEVENT* e : EditableEvents(track, at, at + 1))
            if (e->start < at && EndOf(e) > at) spanning.push_back(e);
          if (!spanning.empty()) recorder.Record(track);
          const bool atStart = at == start;
          for (auto it = spanning.rbegin(); it != spanning.rend(); ++it)
            if (Event_SplitAt(project, *it, at, 0, TRUE, nullptr, atStart ? kSplitStartLeft : kSplitEndLeft,
                              atStart ? kSplitStartRight : kSplitEndRight) == S_OK)
              ++changes;
        }
      }
    } else {
      for (QZEVENT* e : events) {
        if (!(EndOf(e) > start && e->start < start + std::max<int64_t>(length, 1))) continue;
        recorder.Record(e->track);
        QZEVENT* middle = e;
        if (e->start < start) {
          QZEVENT* right = nullptr;
          if (Event_SplitAt(project, e, start, 0, TRUE, &right, kSplitStartLeft, kSplitStartRight) == S_OK && right) {
            SetSelected(e, false);
            SetSelected(right, true);
            middle = right;
            ++changes;
          }
        }
        if (length > 0 && EndOf(middle) > start + length && middle->start < start + length) {
          QZEVENT* after = nullptr;
          if (Event_SplitAt(project, middle, start + length, 0, TRUE, &after, kSplitEndLeft, kSplitEndRight) ==
                  S_OK &&
              after) {
            SetSelected(after, false);
            ++changes;
          }
        }
      }
    }
    // The pieces inside the range leave their groups together: every grouped
    // event there, or with selected events the selected ones alone.
    if (length > 0 && changes) {
      if (events.empty()) TrackView_TagEventsInRange(ctx, start, length, 1);
      else TrackView_TagSelectedEventsInRange(ctx, start, length, 1);
    }
  }
  if (changes) {
    TrackView_RegroupTaggedEvents(ctx);
    UndoMarkModified(project);
  }
  g_tags.clear();
  UndoEnd(project, FALSE);
  Finish(ctx);
  if (changes) TutorialEngine_ReportEvent(kTutorialEventSplit);
}

int TrackView_SplitSelectedAtTime(TrackViewContext* ctx, int64_t time, int64_t delta, int ripple) {
  QZPROJECT* project = ctx ? ctx->project : nullptr;
  if (!project) return 0;
  TrackRecorder recorder(project);
  int changes = 0;
  for (QZEVENT* e : TrackView_CollectEditEvents(ctx, 0)) {
    if (EndOf(e) <= time) {
      SetSelected(e, false);
      continue;
    }
    recorder.Record(e->track);
    if (e->start < time) {
      // The piece from the time on is the selected one; without a ripple it
      // makes room itself.
      QZEVENT* right = nullptr;
      const HRESULT hr = Event_SplitAt(project, e, time, ripple ? 0 : delta, FALSE, &right, kSplitStartLeft,
                                       kSplitStartRight);
      if (FAILED(hr)) {
        ReportFailure(ctx, hr);
        break;
      }
      if (hr == S_OK && right) {
        SetSelected(e, false);
        SetSelected(right, true);
        ++changes;
      }
    } else if (!ripple && delta != 0) {
      Event_Move(project, e, e->start + delta, nullptr, FALSE);
      ++changes;
    }
  }
  TrackView_SyncSelectedEvents(ctx);
  if (!ripple || delta == 0) return changes;
  // The ripple: on each track of the selection, everything from its first
  // selected event at or after the time moves on by the inserted length, and
  // with envelopes locked to events the track's points and keyframes with it.
  for (QZTRACK* track : recorder.Tracks()) {
    Track_SortEvents(track);
    int first = -1;
    for (int i = 0; track->events && i < track->events->count && first < 0; ++i) {
      const QZEVENT* e = EventAt(track, i);
      if ((e->flags & QZEVENT_F_SELECTED) && !Event_IsExcluded(e) && e->start >= time) first = i;
    }
    if (first < 0) continue;
    const int64_t from = EventAt(track, first)->start;
    if (SUCCEEDED(Track_ShiftEventsFrom(project, track, first, delta))) ++changes;
    if (!g_appPrefs.editing.lockEnvelopesToEvents) continue;
    if (Track_EditEnvelopesInRange(project, track, from, delta, kRangeInsert) == S_OK) ++changes;
    if (VideoTrack_EditKeyframesInRange(project, track, from, delta, kRangeInsert) == S_OK) ++changes;
  }
  return changes;
}

int TrackView_InsertTimeCommand(TrackViewContext* ctx, int64_t start, int64_t length, int allTracks) {
  if (!ctx || !ctx->project) return 1;
  if (start < 0 || length < 0) {
    // Asked: at the selection's start, as long as the selection unless changed.
    TrackView_GetSelection(ctx, &start, &length);
    QZTIMESETTINGS format = ctx->timeFormat;
    const int answer = InsertTimeDialog_Show(ctx->window, &format, &length);
    if (answer != 0) return answer;
  }
  if (start < 0 || length <= 0) return 1;
  QZPROJECT* project = ctx->project;
  length = TrackView_QuantizeToFrame(ctx, length);
  if (length <= 0) return 1;
  std::vector<QZEVENT*> events = TrackView_CollectEditEvents(ctx, 0);
  UndoBegin(project, kUndoInsertTime, nullptr);
  int changes = 0;
  {
    VideoCachePaused paused;
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    TrackRecorder first(project);
    RecordTracksThenGroups(project, allTracks ? std::vector<QZEVENT*>{} : events, &first);
    if (allTracks || events.empty()) {
      changes = TrackView_InsertTime(ctx, 0, start, length, 1, g_appPrefs.editing.rippleMarkers);
    } else {
      changes = TrackView_SplitSelectedAtTime(ctx, start, length, g_appPrefs.editing.autoRipple);
    }
  }
  if (changes) UndoMarkModified(project);
  UndoEnd(project, FALSE);
  Finish(ctx);
  return changes ? 0 : 1;
}

void TrackView_TrimCommand(TrackViewContext* ctx) {
  if (!ctx || !ctx->project) return;
  QZPROJECT* project = ctx->project;
  int64_t s = 0, l = 0;
  TrackView_GetSelection(ctx, &s, &l);
  if (l <= 0) return;
  const int64_t e = s + l;
  std::vector<QZEVENT*> events = TrackView_CollectEditEvents(ctx, 0);
  UndoBegin(project, events.size() == 1 ? kUndoTrimOne : kUndoTrimSeveral, nullptr);
  UndoRecordEventGroups(project);
  int changes = 0;
  {
    VideoCachePaused paused;
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    TrackRecorder recorder(project);
    if (events.empty())
      for (int t = 0; t < TrackCount(project); ++t) {
        QZTRACK* track = TrackAt(project, t);
        for (int i = 0; track->events && i < track->events->count; ++i)
          if (!Event_IsExcluded(EventAt(track, i))) events.push_back(EventAt(track, i));
      }
    for (QZEVENT* ev : events) {
      if (ev->start >= s && EndOf(ev) <= e) continue;
      recorder.Record(ev->track);
      ++changes;
      if (EndOf(ev) <= s || ev->start >= e) {
        Track_DeleteEvent(project, ev, 0);
        continue;
      }
      if (EndOf(ev) > e) Event_TrimEndTo(project, ev, e);
      if (ev->start < s) Event_TrimStartTo(project, ev, s);
    }
    for (QZTRACK* track : recorder.Tracks()) Track_SortEvents(track);
  }
  if (changes) UndoMarkModified(project);
  UndoEnd(project, FALSE);
  Finish(ctx);
}

void TrackView_DeleteRange(TrackViewContext* ctx, int64_t s, int64_t l, int ripple, int undoCode) {
  if (!ctx || !ctx->project || l <= 0) return;
  QZPROJECT* project = ctx->project;
  const int64_t e = s + l;
  std::vector<QZEVENT*> events = TrackView_CollectEditEvents(ctx, 0);
  const bool allTracks = events.empty();
  UndoBegin(project, undoCode, nullptr);
  UndoRecordEventGroups(project);
  int changes = 0;
  {
    VideoCachePaused paused;
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    TrackRecorder recorder(project);
    std::vector<QZTRACK*> tracks;
    if (allTracks) {
      for (int t = 0; t < TrackCount(project); ++t) {
        QZTRACK* track = TrackAt(project, t);
        tracks.push_back(track);
        for (QZEVENT* ev : EditableEvents(track, s, e)) events.push_back(ev);
      }
    } else {
      std::set<QZTRACK*> seen;
      for (QZEVENT* ev : events)
        if (seen.insert(ev->track).second) tracks.push_back(ev->track);
    }
    for (QZEVENT* ev : events) {
      if (!(EndOf(ev) > s && ev->start < e)) continue;
      recorder.Record(ev->track);
      QZEVENT* after = nullptr;
      changes += CutEvent(project, ev, s, e, &after);
      if (after && (ev->flags & QZEVENT_F_SELECTED)) SetSelected(after, true);
    }
    if (ripple)
      for (QZTRACK* track : tracks) {
        if (FirstIndexFrom(track, s) < 0) continue;
        recorder.Record(track);
        changes += ShiftFrom(project, track, s, -l);
      }
    for (QZTRACK* track : recorder.Tracks()) Track_SortEvents(track);
    changes += FollowDeletedRange(ctx, tracks, s, l, ripple != 0, allTracks);
  }
  if (changes) UndoMarkModified(project);
  UndoEnd(project, FALSE);
  Finish(ctx);
}

void TrackView_DeleteTime(TrackViewContext* ctx, int64_t start, int64_t length, int undoCode) {
  TrackView_DeleteRange(ctx, start, length, 0, undoCode);
}

int TrackView_DeleteEventsRipple(TrackViewContext* ctx, const std::vector<QZEVENT*>& events, int ripple) {
  QZPROJECT* project = ctx->project;
  if (events.empty()) return 0;
  VideoCachePaused paused;
  TrackRecorder recorder(project);
  for (QZEVENT* e : events) recorder.Record(e->track);
  // Per track the run of deleted events from the first one on, ending at the
  // first later event that stays; the shortest run over the tracks is the gap.
  // The older rule closes the whole span of the deleted events.
  std::set<const QZEVENT*> doomed(events.begin(), events.end());
  int64_t rangeEnd = 0, gap = INT64_MAX;
  if (!g_appPrefs.editing.newEventDeleteRippleLogic) {
    int64_t first = INT64_MAX;
    for (const QZEVENT* e : events) {
      first = std::min(first, e->start);
      rangeEnd = std::max(rangeEnd, EndOf(e));
    }
    gap = rangeEnd - first;
  }
  for (QZTRACK* track : g_appPrefs.editing.newEventDeleteRippleLogic ? recorder.Tracks() : std::vector<QZTRACK*>{}) {
    int64_t runStart = INT64_MAX, runEnd = INT64_MIN;
    for (int i = 0; track->events && i < track->events->count; ++i) {
      const QZEVENT* e = EventAt(track, i);
      if (doomed.count(e)) {
        if (runStart == INT64_MAX) runStart = e->start;
        runEnd = std::max(runEnd, EndOf(e));
      } else if (runStart != INT64_MAX && e->start >= runStart) {
        runEnd = e->start;
        break;
      }
    }
    if (runStart == INT64_MAX) continue;
    if (runEnd - runStart < gap) {
      gap = runEnd - runStart;
      rangeEnd = runEnd;
    }
  }
  // The tracks' envelope points under the deleted events go with them.
  if (g_appPrefs.editing.lockEnvelopesToEvents)
    for (QZTRACK* track : recorder.Tracks()) {
      if (EnvelopeList_Count(&track->envelopes) <= 0) continue;
      UndoRecordTrack(project, track, kUndoKindEnvelopes, 0);
      for (const QZEVENT* e : events)
        if (e->track == track)
          EnvelopeOwner_ShiftOrDeleteRange(&track->envelopes, e->start - track->envelopes.start, e->length,
                                           kRangeDelete);
      EnvelopeList_Invalidate(&track->envelopes);
    }
  int deleted = 0;
  for (QZEVENT* e : events)
    if (SUCCEEDED(Track_DeleteEvent(project, e, 0))) ++deleted;
  // Rendered video of the tracks no longer shows what they play.
  for (QZTRACK* track : recorder.Tracks()) PrerenderedVideo_Invalidate(project, track, 0);
  if (ripple && gap != INT64_MAX && gap > 0)
    for (QZTRACK* track : recorder.Tracks()) {
      ShiftFrom(project, track, rangeEnd, -gap);
      // What lies after the gap moves with the events, as a ripple moves it.
      if (!g_appPrefs.editing.lockEnvelopesToEvents) continue;
      Track_EditEnvelopesInRange(project, track, rangeEnd, -gap, kRangeShift);
      VideoTrack_EditKeyframesInRange(project, track, rangeEnd, -gap, kRangeShift);
    }
  return deleted;
}

void TrackView_Delete(TrackViewContext* ctx, int takeWholeGroups, int ripple) {
  if (!ctx || !ctx->project) return;
  // With the key focus in the track list Delete takes its tracks, in the
  // marker bar its focused marker.
  if (ctx->focusPane == kPaneTrackList) {
    if (QZTRACK* track = TrackView_TrackAt(ctx, ctx->focusTrack))
      TrackView_OnTrackCommand(ctx, ctx->panes[kPaneTrackList], kCmdDeleteTracks, 0, track);
    return;
  }
  if (ctx->focusPane == kPaneMarkerBar) {
    TrackViewPane* bar = ctx->panes[kPaneMarkerBar];
    if (_qzmarker* marker = MarkerBar_GetFocusedMarker(ctx, bar))
      MarkerBar_OnCommand(ctx, bar, kCmdDeleteMarker, nullptr, marker);
    return;
  }
  int64_t s = 0, l = 0;
  TrackView_GetSelection(ctx, &s, &l);
  if (l > 0) {
    TrackView_DeleteRange(ctx, s, l, ripple, kUndoDelete);
  } else {
    std::vector<QZEVENT*> events = TrackView_CollectEditEvents(ctx, takeWholeGroups);
    if (!events.empty()) {
      QZPROJECT* project = ctx->project;
      UndoBegin(project, kUndoDelete, nullptr);
      UndoRecordEventGroups(project);
      int deleted = 0;
      {
        ProjectLockGuard lock(project, QZLOCK_MODIFY);
        deleted = TrackView_DeleteEventsRipple(ctx, events, ripple);
      }
      if (deleted) UndoMarkModified(project);
      UndoEnd(project, FALSE);
    }
  }
  TrackView_ClearSelectedEvents(ctx);
  Finish(ctx);
}
