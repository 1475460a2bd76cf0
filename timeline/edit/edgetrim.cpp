/*
 * Runs one live drag of an event's edge or content by rewriting the events from saved copies at
 * each new delta, so rounding never adds up over a long drag. The begin call checks and saves the
 * events, works out one delta range for them together and opens the undo step; each step snaps,
 * clamps and applies a delta; the end call commits or puts the copies back and frees them. A
 * non-null saved pointer marks a running session. In the saved array the pressed event comes
 * first, then the roll's left partner if there is one, then the group members.
 */
#include "timeline/edit/edgetrim.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "kernel/base/qzlist.h"
#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/eventedit.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"

namespace {

// Far beyond real times, yet small enough that negating it or adding two of them stays within 64
// bits.
constexpr int64_t kUnlimited = int64_t{1} << 61;
constexpr uint32_t kChangeEvents = 0x2;

// Every take of an event is saved, not just the active one, because Place shifts them all
// together.
struct SavedTake {
  QZTAKE* take;
  int64_t offset;
  int64_t length;
};

}  // namespace

// One event as it was when the session began.
struct EdgeTrimSaved {
  // Not owned; the event and its takes have to outlive the session.
  QZEVENT* event;
  int64_t start;
  int64_t length;
  double rate;
  int64_t snapOffset;
  QZFADERECORD fade;
  std::vector<SavedTake> takes;
  int64_t roomBefore;  // media before the active take's offset (unlimited without media or when looping)
  int64_t roomAfter;   // media after the event's end
  int64_t loopSpan;    // media span of a looping event, whose offsets wrap; 0 otherwise
};

namespace {

bool Locked(const QZEVENT* event) { return ((event->flags | event->flags2) & QZEVENT_F_LOCKED) != 0; }
bool PositionLocked(const QZEVENT* event) { return (event->flags & QZEVENT_F_POSITION_LOCK) != 0; }

bool StretchMode(int mode) { return mode == kEdgeModeStretchStart || mode == kEdgeModeStretchEnd; }
// Start-edge modes snap the pressed event's start and anchor the press to it. The slide and the
// roll belong here because their delta moves that start too.
bool StartEdgeMode(int mode) {
  return mode == kEdgeModeTrimStart || mode == kEdgeModeSlipTrimStart || mode == kEdgeModeStretchStart ||
         mode == kEdgeModeSlide || mode == kEdgeModeRoll;
}
bool EndEdgeMode(int mode) {
  return mode == kEdgeModeTrimEnd || mode == kEdgeModeSlipTrimEnd || mode == kEdgeModeStretchEnd;
}
// A slip moves neither edge, so it has to be named on its own.
bool KnownMode(int mode) { return mode == kEdgeModeSlip || StartEdgeMode(mode) || EndEdgeMode(mode); }

// Slip-trims, the slide and the roll go under the trim operation.
int UndoOpOf(int mode) {
  if (mode == kEdgeModeSlip) return kUndoOpSlip;
  return StretchMode(mode) ? kUndoOpStretch : kUndoOpTrim;
}

EdgeTrimSaved Save(const QZEVENT* event) {
  EdgeTrimSaved s{};
  s.event = const_cast<QZEVENT*>(event);
  s.start = event->start;
  s.length = event->length;
  s.rate = event->rate;
  s.snapOffset = event->snapOffset;
  s.fade = event->fade;
  for (int i = 0; i < Event_GetTakeCount(event); ++i)
    if (QZTAKE* take = Event_GetTake(event, i)) s.takes.push_back(SavedTake{take, take->offset, take->length});
  // Stays unlimited without media or when looping, so that LimitOne needs no special case for
  // either.
  s.roomBefore = s.roomAfter = kUnlimited;
  const QZTAKE* active = event->activeTake;
  const int64_t span = active ? Take_MediaSpan(event, active) : 0;
  if (span > 0 && (event->flags & QZEVENT_F_LOOP)) s.loopSpan = span;
  if (active && span > 0 && !(event->flags & QZEVENT_F_LOOP)) {
    // With a media span of 1000, an offset of 200 and a length of 500, there is room for 200
    // before and 300 after. An event that already runs past its media gets 0, not a negative room.
    s.roomBefore = std::max<int64_t>(active->offset, 0);
    s.roomAfter = std::max<int64_t>(span - active->offset - event->length, 0);
  }
  return s;
}

// Puts the event at a start and length, its takes at the saved offsets plus
// `offsetDelta` scaled by `scale`, its rate at rate / scale, and its fades and
// snap offset back as saved (then clamped to the new length).
void Place(QZPROJECT* project, const EdgeTrimSaved& s, int64_t start, int64_t length, int64_t offsetDelta,
           double scale) {
  QZEVENT* event = s.event;
  Event_SetStartAndLength(event, &start, &length, 0, nullptr, FALSE, FALSE);
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  // Compared after the call above, with the start and length as it left them.
  const bool changed = start != s.start || length != s.length;
  // Stretching from 400 to 800 gives scale 2: a rate of 1.0 becomes 0.5 and a take offset of 100
  // becomes 200, so the same media fills the longer event.
  event->rate = s.rate / scale;
  event->snapOffset = std::clamp<int64_t>(s.snapOffset, 0, length);
  event->fade = s.fade;
  // The saved fade was copied whole just before, so going back to the saved start and length also
  // brings back its old flags.
  if (changed) event->fade.flags |= QZFADE_F_START_EDITED | QZFADE_F_END_EDITED;
  FadeRecord_Clamp(&event->fade, length);
  for (const SavedTake& t : s.takes) {
    int64_t offset = std::llround(static_cast<double>(t.offset + offsetDelta) * scale);
    // The remainder keeps the sign of the offset, hence the second round: with a span of 100, -30
    // becomes 70.
    if (s.loopSpan > 0) offset = ((offset % s.loopSpan) + s.loopSpan) % s.loopSpan;
    // The limits look at the active take only; another take with less media before its offset is
    // held at 0 here.
    t.take->offset = std::max<int64_t>(offset, 0);
    // Scale 1 copies the length exactly, without a trip through floating point.
    t.take->length = scale == 1.0 ? t.length : std::llround(static_cast<double>(t.length) * scale);
  }
}

void Restore(QZPROJECT* project, const EdgeTrimSaved& s) { Place(project, s, s.start, s.length, 0, 1.0); }

// Applies the mode at delta to one event as saved (not the roll, which
// works on the shared edge of the two first saved events).
void ApplyOne(QZPROJECT* project, int mode, const EdgeTrimSaved& e, int64_t d) {
  const int64_t S = e.start, L = e.length;
  switch (mode) {
    // A positive delta moves the content later, so the event begins earlier in its media: delta 20
    // turns offset 100 into 80.
    case kEdgeModeSlip: Place(project, e, S, L, -d, 1.0); break;
    // Start and offset move together, which keeps each moment of media at its place in time. Start
    // 100, length 50 and delta 10 give start 110 and length 40, with the offset 10 further in.
    case kEdgeModeTrimStart: Place(project, e, S + d, L - d, d, 1.0); break;
    case kEdgeModeTrimEnd: Place(project, e, S, L + d, 0, 1.0); break;
    // The offset is left alone, so the first moment of the event travels with the dragged edge.
    case kEdgeModeSlipTrimStart: Place(project, e, S + d, L - d, 0, 1.0); break;
    // Length plus offset stays the same, so the event still ends on the same moment of its media.
    case kEdgeModeSlipTrimEnd: Place(project, e, S, L + d, -d, 1.0); break;
    case kEdgeModeSlide: Place(project, e, S + d, L, d, 1.0); break;
    case kEdgeModeStretchStart:
      Place(project, e, S + d, L - d, 0, static_cast<double>(L - d) / static_cast<double>(L));
      break;
    case kEdgeModeStretchEnd:
      Place(project, e, S, L + d, 0, static_cast<double>(L + d) / static_cast<double>(L));
      break;
    default: break;
  }
}

// The saved events the roll's partner is not: the pressed event and its group members.
int FirstMember(const EdgeTrimRecord* r) { return r->mode == kEdgeModeRoll ? 2 : 1; }

// Applies the mode at delta to the saved events.
void Apply(QZPROJECT* project, EdgeTrimRecord* r, int64_t d) {
  if (r->mode == kEdgeModeRoll) {
    const EdgeTrimSaved& e = r->saved[0];
    const EdgeTrimSaved& left = r->saved[1];
    // The left event gains at its end what the pressed one loses at its start; the outer edges of
    // the pair stand still.
    Place(project, left, left.start, left.length + d, 0, 1.0);
    Place(project, e, e.start + d, e.length - d, d, 1.0);
  } else {
    ApplyOne(project, r->mode, r->saved[0], d);
  }
  for (int i = FirstMember(r); i < r->savedCount; ++i) ApplyOne(project, r->mode, r->saved[i], d);
  r->appliedDelta = d;
}

// Narrows [lo, hi] to the deltas the mode allows one saved event.
void LimitOne(int mode, const EdgeTrimSaved& e, int64_t* lo, int64_t* hi) {
  const int64_t S = e.start, L = e.length;
  auto atLeast = [&](int64_t v) { *lo = std::max(*lo, v); };
  auto atMost = [&](int64_t v) { *hi = std::min(*hi, v); };
  switch (mode) {
    // Moving the content later uses up the media before the offset, moving it earlier uses up the
    // media after the end.
    case kEdgeModeSlip: atMost(e.roomBefore); atLeast(-e.roomAfter); break;
    case kEdgeModeTrimStart: atLeast(-S); atLeast(-e.roomBefore); atMost(L - 1); break;
    // One unit of length always remains: a length of 50 allows no less than -49.
    case kEdgeModeTrimEnd: atLeast(-(L - 1)); atMost(e.roomAfter); break;
    // Dragging left lengthens the event with its offset unchanged, so it is the media after the
    // end that runs out.
    case kEdgeModeSlipTrimStart: atLeast(-S); atLeast(-e.roomAfter); atMost(L - 1); break;
    case kEdgeModeSlipTrimEnd: atLeast(-(L - 1)); atMost(e.roomBefore); break;
    // No media limit applies, since a stretch plays the same media at another rate.
    case kEdgeModeStretchStart: atLeast(-S); atMost(L - 1); break;
    case kEdgeModeStretchEnd: atLeast(-(L - 1)); break;
    case kEdgeModeSlide: atLeast(-S); atLeast(-e.roomBefore); atMost(e.roomAfter); break;
    default: break;
  }
}

// Intersects the ranges of all saved events, so the tightest one holds the whole group back.
void Limits(EdgeTrimRecord* r) {
  int64_t lo = -kUnlimited, hi = kUnlimited;
  if (r->mode == kEdgeModeRoll) {
    const EdgeTrimSaved& e = r->saved[0];
    const EdgeTrimSaved& left = r->saved[1];
    lo = std::max({lo, -(left.length - 1), -e.roomBefore});
    hi = std::min({hi, e.length - 1, left.roomAfter});
  } else {
    LimitOne(r->mode, r->saved[0], &lo, &hi);
  }
  for (int i = FirstMember(r); i < r->savedCount; ++i) LimitOne(r->mode, r->saved[i], &lo, &hi);
  // The range always contains 0. That lets a drag return to where it began, and keeps the bounds
  // in order for the clamp in EdgeTrim_Step.
  r->lowestDelta = std::min<int64_t>(lo, 0);
  r->highestDelta = std::max<int64_t>(hi, 0);
}

// Whether the mode may change the event: never a locked one; slips,
// slip-trims and stretches not one whose position is locked; stretches only
// one that plays at a rate.
bool CanTrim(const QZEVENT* event, int mode) {
  // Refusing empty events also keeps the stretch scale from dividing by a length of 0.
  if (Locked(event) || event->length <= 0) return false;
  const bool needsFreePosition = mode == kEdgeModeSlip || StretchMode(mode) || mode == kEdgeModeSlipTrimStart ||
                                 mode == kEdgeModeSlipTrimEnd;
  if (needsFreePosition && PositionLocked(event)) return false;
  return !(StretchMode(mode) && event->rate <= 0.0);
}

// Every other event sharing a group with the event.
std::vector<QZEVENT*> GroupMembersOf(QZPROJECT* project, const QZEVENT* event) {
  std::vector<QZEVENT*> out;
  int position = 0;
  while (QZEVENTGROUP* group = Project_FindGroupOfEvent(project, &position, event)) {
    for (int i = 0; group->members && i < group->members->count; ++i) {
      const int64_t id = *QzList_Item<int64_t>(group->members, i);
      QZEVENT* member = Project_FindEventById(project, nullptr, EventIdentity_Low(id), EventIdentity_High(id));
      // Two groups can share a member; listing it twice would save it and edit it twice.
      if (member && member != event && std::find(out.begin(), out.end(), member) == out.end())
        out.push_back(member);
    }
  }
  return out;
}

void FreeSaved(EdgeTrimRecord* r) {
  delete[] r->saved;
  r->saved = nullptr;
  r->savedCount = 0;
}

}  // namespace

int EdgeTrim_Begin(QZPROJECT* project, EdgeTrimRecord* r, int mode, BOOL includeGroups) {
  // A record with saved copies is in use, so the caller has to hand in a null saved pointer the
  // first time.
  if (!project || !r || !r->event || !KnownMode(mode) || r->saved) return 0;
  QZEVENT* event = r->event;
  if (!CanTrim(event, mode)) return 0;
  if (mode == kEdgeModeRoll) {
    QZEVENT* left = r->partner;
    if (!left || left == event || left->track != event->track || Locked(left) || left->length <= 0) return 0;
  }
  std::vector<QZEVENT*> events = {event};
  if (mode == kEdgeModeRoll) events.push_back(r->partner);
  // Group members follow the same edit; those that cannot take it stay put.
  if (includeGroups)
    for (QZEVENT* member : GroupMembersOf(project, event))
      if (std::find(events.begin(), events.end(), member) == events.end() && CanTrim(member, mode))
        events.push_back(member);
  const int count = static_cast<int>(events.size());
  r->saved = new (std::nothrow) EdgeTrimSaved[count];
  if (!r->saved) return 0;
  r->savedCount = count;
  for (int i = 0; i < count; ++i) r->saved[i] = Save(events[i]);
  r->mode = mode;
  r->appliedDelta = 0;
  r->beginStart = event->start;
  r->beginTakeOffset = event->activeTake ? event->activeTake->offset : 0;
  // Reads the mode and the saved copies, so both are set by now.
  Limits(r);
  const int64_t edge = EndEdgeMode(mode) ? event->start + event->length : event->start;
  r->anchorOffset = r->pressTime - edge;
  // Nothing in the project has changed yet, so a failure here only has to free the copies.
  if (FAILED(UndoBegin(project, UndoOpOf(mode), nullptr))) {
    FreeSaved(r);
    return 0;
  }
  std::vector<QZTRACK*> recorded;
  // Each track's event list is recorded once, before the first step changes it, however many of
  // its events take part.
  for (QZEVENT* e : events) {
    if (std::find(recorded.begin(), recorded.end(), e->track) != recorded.end()) continue;
    recorded.push_back(e->track);
    UndoRecordTrack(project, e->track, kUndoKindEventList, 0);
  }
  r->undoOpen = 1;
  return 1;
}

int64_t EdgeTrim_Step(QZPROJECT* project, EdgeTrimRecord* r, int mode, int64_t delta, int snapState,
                      int takeSnap) {
  // The mode cannot change in the middle of a session.
  if (!project || !r || !r->saved || mode != r->mode) return 0;
  const EdgeTrimSaved& e = r->saved[0];
  int64_t d = delta;
  if (mode != kEdgeModeSlip) {
    if (EndEdgeMode(mode) && r->snapEnd) {
      const int64_t end = e.start + e.length;
      // The callback works on absolute times: with the end at 500 and delta 47, a snap to 550
      // gives a delta of 50.
      d = r->snapEnd(r->snapContext, snapState, takeSnap, e.event, end + delta) - end;
    } else if (StartEdgeMode(mode) && r->snapStart) {
      d = r->snapStart(r->snapContext, snapState, takeSnap, e.event, e.start + delta) - e.start;
    }
  }
  // Clamped after snapping, so a snap target beyond the limits cannot pull the edge past them.
  const int64_t limited = std::clamp(d, r->lowestDelta, r->highestDelta);
  if (limited != r->appliedDelta) {
    Apply(project, r, limited);
    Project_SetChanged(project, kChangeEvents);
  }
  r->limited = limited != d;
  return limited;
}

void EdgeTrim_End(QZPROJECT* project, EdgeTrimRecord* r, int /*mode*/, BOOL cancel) {
  if (!r || !r->saved) return;
  // A drag that came back to 0 leaves no undo step, just like a cancelled one.
  const bool commit = !cancel && r->appliedDelta != 0;
  if (!commit && r->appliedDelta != 0)
    for (int i = 0; i < r->savedCount; ++i) Restore(project, r->saved[i]);
  if (r->undoOpen) {
    r->undoOpen = 0;
    if (commit) UndoMarkModified(project);
    UndoEnd(project, commit ? FALSE : TRUE);
  }
  Project_SetChanged(project, kChangeEvents);
  // Last, because the restore loop above still reads the copies.
  FreeSaved(r);
  r->appliedDelta = 0;
}
