#include "timeline/edit/eventmove.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/project.h"
#include "model/core/projectlength.h"
#include "model/core/track.h"
#include "model/edit/eventedit.h"
#include "model/edit/eventplacement.h"
#include "model/core/playbacksegments.h"
#include "model/edit/ripple.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "model/storage/subrecordstream.h"
#include "persistence/undocommands.h"
#include "persistence/undojobgui.h"
#include "timeline/edit/clipboard/eventmapper.h"
#include "timeline/edit/eventselection.h"
#include "timeline/edit/ghostdrop.h"
#include "timeline/edit/eventareahit.h"
#include "timeline/edit/normaltool.h"
#include "timeline/edit/snapping/snapping.h"
#include "timeline/envelopes/envelopefollow.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/trackviewautoscroll.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/layout/trackviewrange.h"
#include "model/lifecycle/tracklifecycle.h"

namespace {

// The moved events land on frames unless only audio moves and the switch
// leaves audio alone.
bool QuantizesFrames(const EventMoveState& move) {
  std::vector<const QZEVENT*> events;
  events.reserve(static_cast<size_t>(std::max(move.count, 0)));
  for (int i = 0; i < move.count; ++i) events.push_back(move.events[i].event);
  return TrackView_QuantizesEditOf(events.data(), static_cast<int>(events.size()));
}

// The ripple mode the auto ripple button's menu chose.
int AutoRippleMode() {
  const int mode = g_appPrefs.autoPostEditRippleCommand;
  return mode == QZCMD_RIPPLE_ALL || mode == QZCMD_RIPPLE_AFFECTED_ALL ? mode : QZCMD_RIPPLE_AFFECTED;
}

constexpr int kListGrowth = 16;
constexpr uint32_t kEventRefusesMove = QZEVENT_F_POSITION_LOCK;
constexpr uint32_t kEventGroupAdded = 0x80;
constexpr uint32_t kChangeEvents = 0x2;
constexpr int kGhostInsetTop = 2;
constexpr int kGhostInsetBottom = 4;
constexpr int kGhostStackOffset = 3;
constexpr uint32_t kCrcPolynomial = 0xEDB88320u;

bool EventMoveLocked(const QZEVENT* event) { return ((event->flags | event->flags2) & QZEVENT_F_LOCKED) != 0; }

int EventMoveRowOf(const TrackViewContext* ctx, const QZTRACK* track) {
  for (int i = 0; i < TrackView_TrackCount(ctx); ++i)
    if (TrackView_TrackAt(ctx, i) == track) return i;
  return -1;
}

bool Listed(const EventMoveState& move, const QZEVENT* event) {
  for (int i = 0; i < move.count; ++i)
    if (move.events[i].event == event) return true;
  return false;
}

bool Append(EventMoveState& move, const TrackViewContext* ctx, QZEVENT* event) {
  if (Listed(move, event)) return true;
  if (move.count == move.capacity) {
    const int grown = move.capacity + std::max(kListGrowth, move.capacity / 2);
    auto* bigger = static_cast<MovedEvent*>(realloc(move.events, sizeof(MovedEvent) * grown));
    if (!bigger) return false;
    move.events = bigger;
    move.capacity = grown;
  }
  move.events[move.count++] = MovedEvent{event, event->start, event->length, 0, EventMoveRowOf(ctx, event->track)};
  return true;
}

void ClearList(EventMoveState& move) {
  for (int i = 0; i < move.count; ++i) move.events[i].event->flags &= ~(kEventMoving | kEventGroupAdded);
  move.count = 0;
}

// The distinct tracks of the listed events, in list order.
template <typename F>
void ForEachTouchedTrack(const EventMoveState& move, F&& f) {
  for (int i = 0; i < move.count; ++i) {
    QZTRACK* track = move.events[i].event->track;
    bool seen = false;
    for (int k = 0; k < i && !seen; ++k) seen = move.events[k].event->track == track;
    if (!seen && track) f(track);
  }
}

// Opens the move's undo step and records every touched track's event list
// as it stands without the move's marks (an undo must not bring them back).
void OpenStep(TrackViewContext* ctx, MainTimeline* timeline) {
  EventMoveState& move = timeline->move;
  std::vector<uint32_t> marks(static_cast<size_t>(std::max(move.count, 0)));
  for (int i = 0; i < move.count; ++i) {
    marks[i] = move.events[i].event->flags & (kEventMoving | kEventGroupAdded);
    move.events[i].event->flags &= ~(kEventMoving | kEventGroupAdded);
  }
  UndoBegin(ctx->project, move.count > 1 ? kUndoOpMoveEvents : kUndoOpMoveEvent, nullptr);
  ForEachTouchedTrack(move, [&](QZTRACK* track) { UndoRecordTrack(ctx->project, track, kUndoKindEventList, 0); });
  for (int i = 0; i < move.count; ++i) move.events[i].event->flags |= marks[i] | kEventMoving;
  move.undoOpen = 1;
}

// The post-edit ripple learns the move: from the earliest moved start, by the
// delta the drag applies; the moved events were placed by it and stay.
void RecordRipple(TrackViewContext* ctx, EventMoveState& move) {
  move.rippleRecorded = 0;
  int64_t earliest = INT64_MAX;
  for (int i = 0; i < move.count; ++i)
    if (!EventMoveLocked(move.events[i].event)) earliest = std::min(earliest, move.events[i].start);
  if (earliest == INT64_MAX || !move.grabbed || !move.grabbed->track) return;
  if (FAILED(Project_RecordRippleEdit(ctx->project, move.grabbed->track, earliest, earliest, 0, TRUE, 1, FALSE)))
    return;
  for (int i = 0; i < move.count; ++i) Project_AddRippleEvent(ctx->project, move.events[i].event);
  move.rippleRecorded = 1;
}

// Commits the move's step, or rolls it back: the recorded event lists come
// back byte for byte (events moved away and back bear the marks of the
// moves), and the selection list is built again from the restored events.
void CloseStep(TrackViewContext* ctx, MainTimeline* timeline, bool commit) {
  if (!timeline->move.undoOpen) return;
  timeline->move.undoOpen = 0;
  if (commit) {
    UndoMarkModified(ctx->project);
    UndoEnd(ctx->project, FALSE);
    return;
  }
  UndoEnd(ctx->project, TRUE);
  TrackView_SyncSelectedEvents(ctx);
}

// Puts every listed event back where it was when the move began.
void RestoreStarts(TrackViewContext* ctx, EventMoveState& move) {
  for (int i = 0; i < move.count; ++i) {
    MovedEvent& m = move.events[i];
    if (m.event->start != m.start) Event_Move(ctx->project, m.event, m.start, nullptr, FALSE);
  }
  move.appliedDelta = 0;
}

void UpdateLimits(EventMoveState& move) {
  move.lowestDelta = -(int64_t{1} << 62);
  move.highestDelta = kMoveTimeLimit - 1;
  for (int i = 0; i < move.count; ++i) {
    const MovedEvent& m = move.events[i];
    if (EventMoveLocked(m.event)) continue;
    move.lowestDelta = std::max(move.lowestDelta, -m.start);
    move.highestDelta = std::min(move.highestDelta, kMoveTimeLimit - (m.start + m.length));
  }
}

void AddGroupMembers(TrackViewContext* ctx, EventMoveState& move, QZEVENT* event) {
  if (g_appPrefs.editing.ignoreEventGrouping || !ctx->project) return;
  int position = 0;
  for (QZEVENTGROUP* group = Project_FindGroupOfEvent(ctx->project, &position, event); group;
       ++position, group = Project_FindGroupOfEvent(ctx->project, &position, event)) {
    if (!group->members) continue;
    for (int i = 0; i < group->members->count; ++i) {
      const uint32_t* pair = QzList_Item<uint32_t>(group->members, i);
      QZEVENT* member = Project_FindEventById(ctx->project, nullptr, pair[0], pair[1]);
      if (member && !Listed(move, member) && Append(move, ctx, member)) member->flags |= kEventGroupAdded;
    }
  }
}

// Unselected, unlocked events at or after the earliest listed start on the
// touched tracks move along when auto ripple is on.
void AddRippleFollowers(TrackViewContext* ctx, EventMoveState& move) {
  if (!g_appPrefs.editing.autoRipple || move.count == 0) return;
  int64_t earliest = INT64_MAX;
  for (int i = 0; i < move.count; ++i) earliest = std::min(earliest, move.events[i].start);
  // The touched tracks; every track in the ripple mode of all tracks.
  std::vector<QZTRACK*> tracks;
  const bool allTracks = AutoRippleMode() == QZCMD_RIPPLE_ALL;
  if (allTracks) {
    for (int i = 0; i < TrackView_TrackCount(ctx); ++i) tracks.push_back(TrackView_TrackAt(ctx, i));
  }
  // The followers' group members touch their tracks too, whose followers
  // join in turn, until no track is new.
  for (int scanned = 0, listedBefore = 0;;) {
    if (!allTracks)
      for (int i = listedBefore; i < move.count; ++i) {
        QZTRACK* track = move.events[i].event->track;
        if (std::find(tracks.begin(), tracks.end(), track) == tracks.end()) tracks.push_back(track);
      }
    if (scanned == static_cast<int>(tracks.size())) break;
    listedBefore = move.count;
    for (; scanned < static_cast<int>(tracks.size()); ++scanned) {
      QZTRACK* track = tracks[static_cast<size_t>(scanned)];
      if (!track->events) continue;
      const int first = std::max(Track_FindInsertIndexForTime(track, earliest - 1), 0);
      for (int i = first; i < track->events->count; ++i) {
        QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, i);
        if (event->start < earliest || (event->flags & kEventSelected) || EventMoveLocked(event)) continue;
        Append(move, ctx, event);
      }
    }
    for (int i = listedBefore, added = move.count; i < added; ++i) AddGroupMembers(ctx, move, move.events[i].event);
    if (allTracks) break;
  }
}

bool BuildList(TrackViewContext* ctx, EventMoveState& move, bool groups = true, bool followers = true) {
  move.count = 0;
  const int selected = TrackView_GetSelectedEventCount(ctx);
  for (int i = 0; i < selected; ++i) {
    QZEVENT* event = TrackView_SelectedEventAt(ctx, i);
    if (!event->track || (event->track->flags & kTrackFlagNoMove)) continue;
    if (!Append(move, ctx, event)) return false;
  }
  const int direct = move.count;
  if (groups)
    for (int i = 0; i < direct; ++i) AddGroupMembers(ctx, move, move.events[i].event);
  if (followers) AddRippleFollowers(ctx, move);
  // Locked and position-locked events refuse the whole move.
  for (int i = 0; i < move.count; ++i)
    if (((move.events[i].event->flags | move.events[i].event->flags2) & (kEventRefusesMove | QZEVENT_F_LOCKED)))
      return false;
  return move.count > 0;
}

// The earliest-starting and latest-ending unlocked listed events.
void Extremes(const EventMoveState& move, const QZEVENT** first, const QZEVENT** last) {
  *first = *last = nullptr;
  for (int i = 0; i < move.count; ++i) {
    const QZEVENT* e = move.events[i].event;
    if (EventMoveLocked(e)) continue;
    if (!*first || e->start < (*first)->start) *first = e;
    if (!*last || e->start + e->length > (*last)->start + (*last)->length) *last = e;
  }
}

void ApplyDelta(TrackViewContext* ctx, EventMoveState& move, int64_t delta) {
  // The envelope points that follow are those under the events before their first step.
  EnvelopeFollow_BeginDrag(ctx->project);
  bool moved = false;
  for (int i = 0; i < move.count; ++i) {
    MovedEvent& m = move.events[i];
    if (EventMoveLocked(m.event)) continue;
    Event_Move(ctx->project, m.event, std::max<int64_t>(m.start + delta, 0), nullptr, FALSE);
    moved = true;
  }
  // The post-edit ripple moves what follows by the move's delta.
  if (moved && move.rippleRecorded) Project_UpdateRippleRange(ctx->project, -1, delta);
  move.appliedDelta = delta;
  EnvelopeFollow_OnEventDrag(ctx->project, delta, FALSE, FALSE);
  Project_SetChanged(ctx->project, kChangeEvents);
}

bool OutsideRow(const TrackViewContext* ctx, const EventMoveState& move, int y) {
  TrackRowLayout layout{};
  if (!TrackView_LayoutTrackRow(ctx, move.grabbedRow, &layout)) return false;
  return y < layout.row.top - kRowLeaveSlop || y > layout.row.bottom + kRowLeaveSlop;
}

// The step stays open while the ghost carries the events: a drop moves them
// inside it, and anything else rolls it back.
void StartGhost(TrackViewContext* ctx, MainTimeline* timeline) {
  EventMoveState& move = timeline->move;
  RestoreStarts(ctx, move);
  move.bits |= kMoveCrossTrack;
  move.appliedRows = 0;
  MainTimeline_InvalidateEvents(ctx);
}

void StopGhost(TrackViewContext* ctx, MainTimeline* timeline) {
  EventMoveState& move = timeline->move;
  move.bits &= ~kMoveCrossTrack;
  move.appliedDelta = 0;
  move.appliedRows = 0;
  move.ghostBlocked = 0;
  MainTimeline_InvalidateEvents(ctx);
}

void GhostStep(TrackViewContext* ctx, MainTimeline* timeline, int64_t delta, int y, int noSnap) {
  EventMoveState& move = timeline->move;
  const int row = TrackView_TrackIndexNearY(ctx, y);
  const int rows = row - move.grabbedRow;
  QZTRACK* target = TrackView_TrackAt(ctx, row);
  const int64_t proposed = move.grabbedStart + delta;
  const int64_t snapped =
      TrackView_SnapRange(ctx, noSnap ? 0 : 1, target, proposed, move.grabbed ? move.grabbed->length : 0);
  int64_t d = snapped - move.grabbedStart;
  if (d < move.lowestDelta || d > move.highestDelta) {
    d = std::clamp(d, move.lowestDelta, move.highestDelta);
    TrackView_ClearSnapIndicator(ctx);
  }
  move.ghostBlocked = target && move.grabbed && move.grabbed->track && target->type != move.grabbed->track->type;
  if (move.ghostBlocked) TrackView_ClearSnapIndicator(ctx);
  else {
    move.appliedDelta = d;
    move.appliedRows = rows;
  }
  // A ghost past the end of the timeline takes the timeline with it, so
  // that the view can scroll on after it.
  if (move.grabbed) {
    const int64_t end = move.grabbedStart + d + move.grabbed->length;
    if (end > TrackView_GetTimelineLengthOf(ctx)) TrackView_SetTimelineLength(ctx, end);
  }
  MainTimeline_InvalidateEvents(ctx);
}

uint32_t Crc32(uint32_t crc, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) {
    crc ^= bytes[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (kCrcPolynomial & (0u - (crc & 1u)));
  }
  return ~crc;
}

// What must stay the same between two nudges that form one undo step.
uint32_t NudgeChecksum(TrackViewContext* ctx) {
  const int count = TrackView_GetSelectedEventCount(ctx);
  uint32_t crc = Crc32(0, &count, sizeof(count));
  for (int i = 0; i < count; ++i) {
    const QZEVENT* e = TrackView_SelectedEventAt(ctx, i);
    crc = Crc32(crc, &e->identity, sizeof(e->identity));
    crc = Crc32(crc, &e->start, sizeof(e->start));
  }
  const int32_t words[3] = {g_appPrefs.editing.ignoreEventGrouping, ctx->selectionChangeCount,
                            Undo_GetStepCount(ctx->project, kCmdEditUndo)};
  return Crc32(crc, words, sizeof(words));
}

// What must stay the same between two row nudges that form one undo step:
// a row nudge leaves the starts as they were, so the events' tracks count
// too (an undo of the nudge and another edit give back the same starts and
// the same step count, but not the tracks the nudge left the events on).
uint32_t RowNudgeChecksum(TrackViewContext* ctx) {
  uint32_t crc = NudgeChecksum(ctx);
  for (int i = 0, count = TrackView_GetSelectedEventCount(ctx); i < count; ++i) {
    const int32_t row = EventMoveRowOf(ctx, TrackView_SelectedEventAt(ctx, i)->track);
    crc = Crc32(crc, &row, sizeof(row));
  }
  return crc;
}


// One event of a move by an offset and rows: where it goes.
struct MoveAcross {
  QZEVENT* event;
  QZTRACK* source;
  QZTRACK* target;  // the source when it stays on its track
};

// The gap events moved to other tracks leave, from its end on: as a ripple
// deletion closes it, per track the run of the events that leave from the
// first of them to the first later event that stays (the shortest over the
// tracks), or with the older rule the whole span of the events that leave.
struct MoveGap {
  QZTRACK* track = nullptr;  // the source track the gap was measured on
  int64_t end = 0;
  int64_t length = 0;
};

MoveGap GapLeftBy(const std::vector<MoveAcross>& plan) {
  std::vector<const QZEVENT*> leaving;
  std::vector<QZTRACK*> tracks;
  for (const MoveAcross& m : plan)
    if (m.target != m.source) {
      leaving.push_back(m.event);
      if (std::find(tracks.begin(), tracks.end(), m.source) == tracks.end()) tracks.push_back(m.source);
    }
  auto leaves = [&](const QZEVENT* e) { return std::find(leaving.begin(), leaving.end(), e) != leaving.end(); };
  MoveGap gap;
  if (!g_appPrefs.editing.newEventDeleteRippleLogic) {
    int64_t first = INT64_MAX, last = INT64_MIN;
    for (const QZEVENT* e : leaving) {
      first = std::min(first, e->start);
      last = std::max(last, e->start + e->length);
    }
    if (!leaving.empty()) gap = MoveGap{leaving.front()->track, last, last - first};
    return gap;
  }
  gap.length = INT64_MAX;
  for (QZTRACK* track : tracks) {
    int64_t runStart = INT64_MAX, runEnd = INT64_MIN;
    for (int i = 0; track->events && i < track->events->count; ++i) {
      const QZEVENT* e = *QzList_Item<QZEVENT*>(track->events, i);
      if (leaves(e)) {
        if (runStart == INT64_MAX) runStart = e->start;
        runEnd = std::max(runEnd, e->start + e->length);
      } else if (runStart != INT64_MAX && e->start >= runStart) {
        runEnd = e->start;
        break;
      }
    }
    if (runStart != INT64_MAX && runEnd - runStart < gap.length) gap = MoveGap{track, runEnd, runEnd - runStart};
  }
  if (gap.length == INT64_MAX) gap = MoveGap{};
  return gap;
}

// The points of the source tracks' envelopes under the moved events go with
// them, onto the tracks the events go to (recorded into the move's step).
HRESULT CarryEnvelopes(QZPROJECT* project, const std::vector<MoveAcross>& plan, int64_t offset) {
  bool any = false;
  for (const MoveAcross& m : plan)
    any = any || (EnvelopeList_Count(&m.source->envelopes) > 0 && (m.target != m.source || offset != 0));
  if (!any) return S_OK;
  HGLOBAL block = nullptr;
  HRESULT hr = EnvelopeMoves_Create(project, &block);
  if (FAILED(hr) || !block) return hr;
  std::vector<QZTRACK*> recorded;
  auto record = [&](QZTRACK* track) {
    if (std::find(recorded.begin(), recorded.end(), track) != recorded.end()) return;
    recorded.push_back(track);
    UndoRecordTrack(project, track, kUndoKindEnvelopes, 0);
  };
  for (const MoveAcross& m : plan) {
    if (EnvelopeList_Count(&m.source->envelopes) == 0) continue;
    record(m.source);
    if (m.target != m.source) record(m.target);
    m.event->flags |= kEventMoving;
    if (SUCCEEDED(hr))
      hr = EnvelopeMoves_Set(project, block, m.source, Project_FindTrackIndex(project, m.source),
                             Project_FindTrackIndex(project, m.target), offset);
  }
  // The block is applied (or, after a failure, only freed) while the events
  // still lie where the ranges of the points are read from.
  const HRESULT applied = EnvelopeMoves_Apply(project, block, FAILED(hr));
  for (const MoveAcross& m : plan) m.event->flags &= ~kEventMoving;
  for (QZTRACK* track : recorded) EnvelopeList_Invalidate(&track->envelopes);
  return FAILED(hr) ? hr : applied;
}

// The keyframes of a video track under the moved events that stay on it go
// with them (a drag within the row moves them step by step; a move in one go
// moves them here, while the events still lie where they were).
HRESULT CarryKeyframes(const std::vector<MoveAcross>& plan, int64_t offset) {
  if (offset == 0) return S_OK;
  std::vector<QZTRACK*> tracks;
  for (const MoveAcross& m : plan)
    if (m.target == m.source && m.source->type == QZTRACK_VIDEO &&
        std::find(tracks.begin(), tracks.end(), m.source) == tracks.end())
      tracks.push_back(m.source);
  HRESULT hr = S_OK;
  for (QZTRACK* track : tracks) {
    for (const MoveAcross& m : plan)
      if (m.source == track && m.target == track) m.event->flags |= kEventMoving;
    hr = TrackKeyframes_FollowMove(track, offset);
    for (const MoveAcross& m : plan)
      if (m.source == track) m.event->flags &= ~kEventMoving;
    if (FAILED(hr)) break;
  }
  return FAILED(hr) ? hr : S_OK;
}

// Auto ripple: the events after the gap on the source tracks (on every track
// in the ripple mode of all tracks) move up to close it, as the ripple mode
// of the auto ripple button says; the moved events stay where they landed.
HRESULT CloseGap(QZPROJECT* project, const std::vector<MoveAcross>& plan, const MoveGap& gap) {
  HRESULT hr = Project_RecordRippleEdit(project, gap.track, gap.end, gap.end, -gap.length, FALSE, 0, FALSE);
  for (const MoveAcross& m : plan) {
    if (FAILED(hr)) break;
    if (m.target != m.source) {
      const HRESULT added = Project_AddRippleTrack(project, m.source);
      if (FAILED(added)) hr = added;
    }
    if (SUCCEEDED(hr)) hr = Project_AddRippleEvent(project, m.event);
  }
  if (FAILED(hr)) return hr;
  const HRESULT rippled = Project_RippleByCommand(project, AutoRippleMode(), FALSE);
  return FAILED(rippled) ? rippled : S_OK;
}

}  // namespace

int TrackView_BeginEventMove(TrackViewContext* ctx, QZEVENT* grabbed) {
  MainTimeline* timeline = MainTimeline_FromContext(ctx);
  if (!timeline || !ctx->project || !grabbed) return 0;
  EventMoveState& move = timeline->move;
  if (!BuildList(ctx, move)) {
    ClearList(move);
    return 0;
  }
  move.grabbed = grabbed;
  move.grabbedStart = grabbed->start;
  move.grabbedRow = EventMoveRowOf(ctx, grabbed->track);
  move.anchorOffset = timeline->press.time - grabbed->start;
  move.appliedDelta = 0;
  move.appliedRows = 0;
  move.bits = 0;
  move.ghostBlocked = 0;
  move.quantize = QuantizesFrames(move);
  UpdateLimits(move);
  OpenStep(ctx, timeline);
  RecordRipple(ctx, move);
  return 1;
}

int TrackView_BeginCrossTrackMove(TrackViewContext* ctx, QZEVENT* grabbed, uint32_t bits, BOOL includeGroups) {
  MainTimeline* timeline = MainTimeline_FromContext(ctx);
  if (!timeline || !ctx->project || !grabbed) return 0;
  EventMoveState& move = timeline->move;
  if (!BuildList(ctx, move, includeGroups != FALSE, false)) {
    ClearList(move);
    return 0;
  }
  move.grabbed = grabbed;
  move.grabbedStart = grabbed->start;
  move.grabbedRow = EventMoveRowOf(ctx, grabbed->track);
  move.anchorOffset = timeline->press.time - grabbed->start;
  move.appliedDelta = 0;
  move.appliedRows = 0;
  move.ghostBlocked = 0;
  move.quantize = QuantizesFrames(move);
  UpdateLimits(move);
  OpenStep(ctx, timeline);
  move.bits = kMoveCrossTrack | (bits & (kMoveCopy | kMoveRightDrag));
  MainTimeline_InvalidateEvents(ctx);
  return 1;
}

int64_t TrackView_MoveStep(TrackViewContext* ctx, int64_t delta, int noSnap) {
  MainTimeline* timeline = MainTimeline_FromContext(ctx);
  if (!timeline || timeline->move.count == 0) return 0;
  EventMoveState& move = timeline->move;
  const QZEVENT *first = nullptr, *last = nullptr;
  Extremes(move, &first, &last);
  // Snap the lead as it would stand at the proposed delta: the snapping
  // reads the events where they are now, so offsets are taken relative.
  const int64_t proposed = move.grabbedStart + delta;
  const int64_t current = move.grabbed->start;
  int64_t snapped = TrackView_SnapEventDrag(ctx, noSnap ? 0 : 1, move.grabbed, first, last, proposed);
  (void)current;
  int64_t d = snapped - move.grabbedStart;
  if (d < move.lowestDelta || d > move.highestDelta) {
    d = std::clamp(d, move.lowestDelta, move.highestDelta);
    TrackView_ClearSnapIndicator(ctx);
  }
  if (d != move.appliedDelta) {
    ApplyDelta(ctx, move, d);
    MainTimeline_InvalidateEvents(ctx);
  }
  return move.appliedDelta;
}

void TrackView_DragTick(TrackViewContext* ctx, int x, int y, int noSnap) {
  MainTimeline* timeline = MainTimeline_FromContext(ctx);
  if (!timeline || timeline->move.count == 0) return;
  EventMoveState& move = timeline->move;
  const TrackViewPane& area = *ctx->panes[kPaneEventArea];
  const int cx = std::clamp<int>(x, area.rect.left, area.rect.left + area.width - 1);
  const int64_t delta = TrackView_XToTime(ctx, cx) - timeline->press.time;
  if (move.bits & kMoveCrossTrack) {
    if (!OutsideRow(ctx, move, y) && !(move.bits & (kMoveCopy | kMoveRightDrag))) {
      StopGhost(ctx, timeline);
      TrackView_MoveStep(ctx, delta, noSnap);
      return;
    }
    GhostStep(ctx, timeline, delta, y, noSnap);
    return;
  }
  if (!(move.bits & kMoveStayInRow) && OutsideRow(ctx, move, y)) {
    StartGhost(ctx, timeline);
    GhostStep(ctx, timeline, delta, y, noSnap);
    return;
  }
  TrackView_MoveStep(ctx, delta, noSnap);
}

void TrackView_EndEventMove(TrackViewContext* ctx, BOOL cancel) {
  MainTimeline* timeline = MainTimeline_FromContext(ctx);
  if (!timeline || timeline->move.count == 0 || timeline->move.ending) return;
  EventMoveState& move = timeline->move;
  move.ending = 1;
  TrackView_StopAutoScroll(ctx);
  EnvelopeFollow_OnEventDrag(ctx->project, 0, TRUE, cancel || (move.bits & kMoveCrossTrack));
  if (move.bits & kMoveCrossTrack) {
    const int64_t delta = move.appliedDelta;
    const int rows = move.appliedRows;
    const bool blocked = move.ghostBlocked != 0;
    QZEVENT* grabbed = move.grabbed;
    const int64_t dropTime = move.grabbedStart + delta;
    int action = (move.bits & kMoveCopy) ? kDropCopy : kDropMove;
    if (!cancel && !blocked && (move.bits & kMoveRightDrag))
      action = TrackView_ChooseDropAction(ctx, rows == 0 && TrackView_ShuffleTarget(ctx, grabbed, dropTime));
    ClearList(move);
    move.bits = 0;
    bool done = false;
    if (!cancel && !blocked) {
      switch (action) {
        case kDropMove:
          done = (delta != 0 || rows != 0) && SUCCEEDED(TrackView_MoveEventsByMapper(ctx, delta, rows, FALSE));
          break;
        case kDropCopy: done = SUCCEEDED(TrackView_CopyEventsMapped(ctx, delta, rows)); break;
        case kDropShuffle:
          done = Project_ShuffleEvent(ctx->project, grabbed, dropTime, FALSE) == kEventShuffled;
          break;
        default: break;
      }
    }
    CloseStep(ctx, timeline, done);
  } else {
    const bool moved = move.appliedDelta != 0;
    // The automatic crossfades follow the new overlaps inside the move's step.
    // The moved events' edges count as edited, so that the overlaps they
    // made or left get their crossfades anew.
    if (!cancel && moved && g_appPrefs.autoCrossfade) {
      for (int i = 0; i < move.count; ++i)
        if (!EventMoveLocked(move.events[i].event))
          move.events[i].event->fade.flags |= QZFADE_F_START_EDITED | QZFADE_F_END_EDITED;
      ForEachTouchedTrack(move, [](QZTRACK* track) { Track_UpdatePlaybackSegments(track, FALSE); });
    }
    ClearList(move);
    move.bits = 0;
    // Inside the move's step the post-edit ripple moves what follows.
    if (!cancel && moved && move.rippleRecorded) Project_PostEditRipple(ctx->project, FALSE);
    move.rippleRecorded = 0;
    CloseStep(ctx, timeline, !cancel && moved);
  }
  move.grabbed = nullptr;
  move.appliedDelta = 0;
  move.appliedRows = 0;
  move.ending = 0;
  if (ctx->project) Project_UpdateLength(ctx->project, TRUE, FALSE);
  TrackView_ClearSnapIndicator(ctx);
  MainTimeline_InvalidateEvents(ctx);
}

void TrackView_FreeMoveList(TrackViewContext* ctx) {
  MainTimeline* timeline = MainTimeline_FromContext(ctx);
  if (!timeline) return;
  free(timeline->move.events);
  timeline->move.events = nullptr;
  timeline->move.count = timeline->move.capacity = 0;
}

HRESULT TrackView_MoveEventsByMapper(TrackViewContext* ctx, int64_t offset, int trackSteps, BOOL byType) {
  const int count = TrackView_GetSelectedEventCount(ctx);
  if (count == 0 || !ctx->project) return S_FALSE;
  QZPROJECT* project = ctx->project;
  // No event may start before 0.
  for (int i = 0; i < count; ++i) {
    const QZEVENT* e = TrackView_SelectedEventAt(ctx, i);
    if (!EventMoveLocked(e)) offset = std::max(offset, -e->start);
  }
  const int trackCountBefore = TrackView_TrackCount(ctx);
  // Copy the selection: moving across tracks must not depend on list order.
  std::vector<QZEVENT*> events(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) events[static_cast<size_t>(i)] = TrackView_SelectedEventAt(ctx, i);
  // The drag mapper names the target rows, asked source track by source track.
  std::stable_sort(events.begin(), events.end(), [ctx](const QZEVENT* a, const QZEVENT* b) {
    return EventMoveRowOf(ctx, a->track) < EventMoveRowOf(ctx, b->track);
  });
  QZEVENT* reference = events[0];
  if (MainTimeline* timeline = MainTimeline_FromContext(ctx)) {
    for (QZEVENT* candidate : {timeline->move.grabbed, timeline->press.hit.event})
      if (candidate && std::find(events.begin(), events.end(), candidate) != events.end()) {
        reference = candidate;
        break;
      }
  }
  QZDragEventMapper mapper;
  const int referenceRow = EventMoveRowOf(ctx, reference->track);
  mapper.Init(project, EventMoveRowOf(ctx, TrackView_SelectedEventAt(ctx, 0)->track));
  mapper.Begin(trackCountBefore, referenceRow + trackSteps, reference->type, reference->start + offset, referenceRow);
  const int op = byType ? (count > 1 ? kUndoOpMoveEventsByType : kUndoOpMoveEventByType)
                        : (count > 1 ? kUndoOpMoveEvents : kUndoOpMoveEvent);
  UndoBegin(project, op, nullptr);
  HRESULT hr = S_OK;
  // First every event's target track is settled (new tracks added), then the
  // envelope points under the events go along while the events still lie
  // where they were, then the events move and the gaps they left close.
  std::vector<MoveAcross> plan;
  plan.reserve(events.size());
  // New tracks made for the events of one source track are reused by its other events.
  QZTRACK* madeFor[8] = {};
  QZTRACK* made[8] = {};
  int madeCount = 0;
  for (size_t i = 0; i < events.size() && SUCCEEDED(hr); ++i) {
    QZEVENT* e = events[i];
    if (EventMoveLocked(e)) continue;
    QZTRACK* source = e->track;
    const int sourceRow = EventMoveRowOf(ctx, source);
    int targetRow = sourceRow;
    const bool pinned = (e->flags & kEventNoSelectList) || (e->flags2 & 0x80);
    if (!pinned && trackSteps != 0) {
      if (byType) {
        // Above the first track of the kind the event stays on the last one
        // reached; below the last one it goes to a new track.
        const int step = trackSteps > 0 ? 1 : -1;
        for (int n = 0, r = sourceRow; n < std::abs(trackSteps) && r < trackCountBefore; ++n) {
          do r += step;
          while (r >= 0 && r < trackCountBefore && TrackView_TrackAt(ctx, r)->type != source->type);
          if (r < 0) break;
          targetRow = r;
        }
      } else {
        EventMapDecision decision{1, sourceRow};
        mapper.MapTrack(sourceRow, source->type, TrackView_TrackCount(ctx), e->start + offset, e == reference,
                        &decision);
        // A new track is appended; the mapper names the appended one for
        // the source track's further events.
        targetRow = decision.useExisting ? decision.index : std::max(decision.index, trackCountBefore);
      }
    }
    if (targetRow < 0) targetRow = sourceRow;
    UndoRecordTrack(project, source, kUndoKindEventList, 0);
    QZTRACK* target = source;
    if (targetRow == sourceRow) {
      // stays on its track
    } else if (targetRow >= trackCountBefore && targetRow < TrackView_TrackCount(ctx) && !byType) {
      target = TrackView_TrackAt(ctx, targetRow);  // appended in this move
    } else if (targetRow >= trackCountBefore) {
      target = nullptr;
      for (int k = 0; k < madeCount; ++k)
        if (madeFor[k] == source && made[k]->type == source->type) target = made[k];
      if (!target) {
        hr = Project_AddTrack(&target, project, source->type, -1, nullptr, FALSE);
        if (FAILED(hr)) break;
        UndoRecordTrack(project, target, kUndoKindTrackAdded, 0);
        if (madeCount < 8) {
          madeFor[madeCount] = source;
          made[madeCount++] = target;
        }
        ctx->focusTrack = EventMoveRowOf(ctx, target);
      }
    } else {
      target = TrackView_TrackAt(ctx, targetRow);
      if (target->type != source->type) {
        hr = E_FAIL;
        break;
      }
      UndoRecordTrack(project, target, kUndoKindEventList, 0);
    }
    plan.push_back(MoveAcross{e, source, target});
  }
  const bool across = std::any_of(plan.begin(), plan.end(), [](const MoveAcross& m) { return m.target != m.source; });
  // A move that changes nothing (a row nudge past the first track) is no step.
  if (SUCCEEDED(hr) && !across && offset == 0) {
    UndoEnd(project, TRUE);
    return S_FALSE;
  }
  const MoveGap gap = across && g_appPrefs.editing.autoRipple ? GapLeftBy(plan) : MoveGap{};
  if (SUCCEEDED(hr) && g_appPrefs.editing.lockEnvelopesToEvents) hr = CarryEnvelopes(project, plan, offset);
  if (SUCCEEDED(hr) && g_appPrefs.editing.lockEnvelopesToEvents) hr = CarryKeyframes(plan, offset);
  for (const MoveAcross& m : plan) {
    if (FAILED(hr)) break;
    hr = m.target == m.source ? Event_Move(project, m.event, m.event->start + offset, nullptr, FALSE)
                              : Event_MoveToTrack(project, m.target, m.event, m.event->start + offset, 0);
  }
  if (SUCCEEDED(hr) && gap.length > 0) hr = CloseGap(project, plan, gap);
  if (SUCCEEDED(hr)) UndoMarkModified(project);
  UndoEnd(project, FAILED(hr));
  if (FAILED(hr)) TrackView_SyncSelectedEvents(ctx);
  Project_SetChanged(project, kChangeEvents);
  Project_UpdateLength(project, TRUE, FALSE);
  MainTimeline_InvalidateEvents(ctx);
  return FAILED(hr) ? hr : S_OK;
}

namespace {

// The pointer of a running drag goes to the strip's point, and the drag
// follows it at once (a move message of the button that drags).
void MoveDragPointer(TrackViewContext* ctx, int x, int y) {
  MainTimeline* timeline = MainTimeline_FromContext(ctx);
  if (!ctx->window) return;
  POINT screen{x, y};
  ClientToScreen(ctx->window, &screen);
  SetCursorPos(screen.x, screen.y);
  const WPARAM button = timeline && timeline->press.right ? MK_RBUTTON : MK_LBUTTON;
  PostMessageW(ctx->window, WM_MOUSEMOVE, button, MAKELPARAM(x, y));
}

// The top and height of a row; rows below the last track are as high as the last.
bool RowSpan(const TrackViewContext* ctx, int row, int* top, int* height) {
  const int count = TrackView_TrackCount(ctx);
  if (count == 0 || row < 0) return false;
  TrackRowLayout layout{};
  if (!TrackView_LayoutTrackRow(ctx, std::min(row, count - 1), &layout)) return false;
  *height = layout.row.bottom - layout.row.top;
  *top = row < count ? layout.row.top : layout.row.bottom + (row - count) * *height;
  return true;
}

}  // namespace

void TrackView_NudgePointerToRow(TrackViewContext* ctx, int direction) {
  MainTimeline* timeline = MainTimeline_FromContext(ctx);
  if (!timeline || ctx->dragMode == 0 || direction == 0) return;
  const int x = ctx->lastDragX;
  int y = ctx->lastDragY + (direction > 0 ? 1 : -1);
  const bool grabbed = timeline->press.part == kPartEventBody &&
                       (ctx->dragMode == kModePendingEvent || ctx->dragMode == kModeMove);
  if (grabbed) {
    const int row = TrackView_TrackIndexNearY(ctx, ctx->lastDragY);
    int top = 0, height = 0, nextTop = 0, nextHeight = 0;
    if (row < 0) {
      // Above all rows: the middle of the first.
      if (!RowSpan(ctx, 0, &top, &height)) return;
      y = top + height / 2;
    } else if (direction < 0 && row == 0) {
      return;
    } else {
      if (!RowSpan(ctx, row, &top, &height) || !RowSpan(ctx, row + (direction > 0 ? 1 : -1), &nextTop, &nextHeight))
        return;
      // The same height within the next row as within this one.
      const double within = static_cast<double>(ctx->lastDragY - top) / std::max(height, 1);
      y = nextTop + static_cast<int>(std::lround(within * nextHeight));
    }
  }
  ctx->lastDragY = y;
  MoveDragPointer(ctx, x, y);
}

HRESULT TrackView_NudgeSelectedEvents(TrackViewContext* ctx, int count, int unit) {
  MainTimeline* timeline = MainTimeline_FromContext(ctx);
  if (!timeline || !ctx->project) return S_FALSE;
  if (ctx->dragMode != 0 || GetCapture() == ctx->window) {
    // While a drag runs the pointer moves instead.
    ctx->lastDragX += count;
    if (ctx->dragMode != 0) {
      MoveDragPointer(ctx, ctx->lastDragX, ctx->lastDragY);
    } else {
      POINT p;
      GetCursorPos(&p);
      SetCursorPos(p.x + count, p.y);
    }
    return S_OK;
  }
  QZEVENT* first = TrackView_SelectedEventAt(ctx, 0);
  if (!first) return S_FALSE;
  int64_t delta = 0;
  switch (unit) {
    case kNudgePixels: delta = TrackView_PixelsToDuration(ctx, count); break;
    case kNudgeFrames: delta = TrackView_Round(count * std::max(ctx->frameDuration, 1.0)); break;
    case kNudgeGrid: delta = TrackView_Round(count * ctx->gridSpacing); break;
    case kNudgeEventLength: delta = count * first->length; break;
    default: return E_INVALIDARG;
  }
  if (ctx->frameQuantum != 0.0) {
    const int64_t start = TrackView_QuantizeToFrame(ctx, first->start + delta);
    delta = start - first->start;
    if (delta == 0) delta = TrackView_Round(count * 10000000.0 / ctx->frameQuantum);
  }
  // A nudge right after the previous one of the same selection joins its
  // undo step: that step is undone here and now (not queued as Edit > Undo
  // is, which would run after this nudge and take the wrong step) and the
  // sum of both moves recorded.
  const bool merge = timeline->nudgeChecksum != 0 && timeline->nudgeChecksum == NudgeChecksum(ctx);
  if (merge) {
    const int64_t before = first->start;
    UndoJobWindows_ReleaseTargets();
    int32_t undone = 0;
    if (SUCCEEDED(Undo_RunSteps(ctx->project, kCmdEditUndo, 1, &undone)) && undone == 1) {
      TrackView_SyncSelectedEvents(ctx);
      first = TrackView_SelectedEventAt(ctx, 0);
      if (first) delta += before - first->start;
    }
  }
  // The nudge is the drag's in-track move by the delta: the selected
  // events' group members and, with auto ripple, the events after them move
  // along, envelopes follow, and locked events refuse the move.
  HRESULT hr = S_FALSE;
  if (first && TrackView_BeginEventMove(ctx, first)) {
    hr = TrackView_MoveStep(ctx, delta, TRUE) != 0 ? S_OK : S_FALSE;
    TrackView_EndEventMove(ctx, FALSE);
  }
  timeline->nudgeChecksum = hr == S_OK ? NudgeChecksum(ctx) : 0;
  timeline->rowNudgeChecksum = 0;
  return hr;
}

HRESULT TrackView_NudgeEventsToRow(TrackViewContext* ctx, int rowOffset) {
  MainTimeline* timeline = MainTimeline_FromContext(ctx);
  if (!timeline || !ctx->project) return S_FALSE;
  timeline->nudgeChecksum = 0;
  // While envelopes move with events, a row nudge right after the previous
  // one of the same selection joins its undo step: that step is undone and
  // the rows of both moved at once.
  int rows = rowOffset;
  if (g_appPrefs.editing.lockEnvelopesToEvents && timeline->rowNudgeChecksum != 0 &&
      timeline->rowNudgeChecksum == RowNudgeChecksum(ctx)) {
    UndoJobWindows_ReleaseTargets();
    int32_t undone = 0;
    if (SUCCEEDED(Undo_RunSteps(ctx->project, kCmdEditUndo, 1, &undone)) && undone == 1) {
      TrackView_SyncSelectedEvents(ctx);
      rows += timeline->nudgeRows;
    }
  }
  // The rows are counted among the tracks of each event's kind; below the
  // last of them a new track of that kind is added.
  const HRESULT hr = TrackView_MoveEventsByMapper(ctx, 0, rows, TRUE);
  timeline->nudgeRows = rows;
  timeline->rowNudgeChecksum = hr == S_OK ? RowNudgeChecksum(ctx) : 0;
  return hr;
}

void TrackView_PaintMoveGhost(TrackViewContext* ctx, HDC dc) {
  MainTimeline* timeline = MainTimeline_FromContext(ctx);
  if (!timeline || !(timeline->move.bits & kMoveCrossTrack) || timeline->move.ghostBlocked) return;
  const EventMoveState& move = timeline->move;
  HBRUSH brush = CreateSolidBrush(RGB(255, 255, 255));
  if (!brush) return;
  for (int i = 0; i < move.count; ++i) {
    const MovedEvent& m = move.events[i];
    const int row = m.row + move.appliedRows;
    TrackRowLayout layout{};
    int top, bottom;
    if (TrackView_LayoutTrackRow(ctx, std::min(row, TrackView_TrackCount(ctx) - 1), &layout)) {
      const int height = layout.row.bottom - layout.row.top;
      const int extra = std::max(row - (TrackView_TrackCount(ctx) - 1), 0);
      top = layout.row.top + extra * height;
      bottom = top + height;
    } else {
      continue;
    }
    int stacked = 0;
    for (int k = 0; k < i; ++k) stacked += move.events[k].row == m.row;
    RECT r = {TrackView_TimeToX(ctx, m.start + move.appliedDelta), top + kGhostInsetTop + stacked * kGhostStackOffset,
              TrackView_TimeToXCeil(ctx, m.start + m.length + move.appliedDelta), bottom - kGhostInsetBottom};
    FrameRect(dc, &r, brush);
  }
  DeleteObject(brush);
}
