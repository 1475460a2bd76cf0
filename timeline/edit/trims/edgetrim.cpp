#include "timeline/edit/trims/edgetrim.h"

#include <algorithm>
#include <new>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/playbacksegments.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/edgepreview.h"
#include "model/edit/ripple.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/edit/trims/edgetrimsession.h"
#include "timeline/view/paint/thumbnailcache.h"

namespace {

// Refresh bits of the third word after a drag: the events changed; a
// cancelled drag repaints the rest of the strip too.
constexpr uint32_t kRefreshDragCommitted = 0x10000;
constexpr uint32_t kRefreshDragCancelled = 0x118000;

bool Locked(const QZEVENT* event) { return ((event->flags | event->flags2) & QZEVENT_F_LOCKED) != 0; }
bool PositionLocked(const QZEVENT* event) { return (event->flags & QZEVENT_F_POSITION_LOCK) != 0; }

bool StretchMode(int mode) { return mode == kEdgeModeStretchStart || mode == kEdgeModeStretchEnd; }
bool StartEdgeMode(int mode) {
  return mode == kEdgeModeTrimStart || mode == kEdgeModeSlipTrimStart || mode == kEdgeModeSlide ||
         mode == kEdgeModeRoll;
}
bool EndEdgeMode(int mode) { return mode == kEdgeModeTrimEnd || mode == kEdgeModeSlipTrimEnd; }
bool KnownMode(int mode) { return mode == kEdgeModeSlip || StartEdgeMode(mode) || EndEdgeMode(mode) || StretchMode(mode); }
// Modes that move the event's content along the timeline.
bool NeedsFreePosition(int mode) {
  return mode == kEdgeModeSlip || StretchMode(mode) || mode == kEdgeModeSlipTrimStart || mode == kEdgeModeSlipTrimEnd;
}
bool RipplesStart(int mode) {
  return mode == kEdgeModeTrimStart || mode == kEdgeModeStretchStart || mode == kEdgeModeSlipTrimStart;
}
bool RipplesEnd(int mode) {
  return mode == kEdgeModeTrimEnd || mode == kEdgeModeStretchEnd || mode == kEdgeModeSlipTrimEnd;
}

int UndoOpOf(int mode) {
  if (mode == kEdgeModeSlip) return kUndoOpSlip;
  return StretchMode(mode) ? kUndoOpStretch : kUndoOpTrim;
}

QZEVENT* EventAt(const QZTRACK* track, int index) {
  if (!track || !track->events || index < 0 || index >= track->events->count) return nullptr;
  return *QzList_Item<QZEVENT*>(track->events, index);
}

// The neighbours of an event in its own track: the previous event's start
// and length (0 when none), the next event's start (unlimited when none).
struct Neighbours {
  int64_t prevStart = 0, prevLength = 0, nextStart = kEdgeTrimUnlimited;
};
Neighbours NeighboursOf(const QZEVENT* event) {
  Neighbours n;
  const int index = Track_IndexOfEvent(event->track, event);
  if (const QZEVENT* prev = EventAt(event->track, index - 1)) {
    n.prevStart = prev->start;
    n.prevLength = prev->length;
  }
  if (const QZEVENT* next = index >= 0 ? EventAt(event->track, index + 1) : nullptr) n.nextStart = next->start;
  return n;
}

// The media of the event's active take: its length at the event's rate and
// the take's offset and length; unbounded when the event loops or has no take.
struct MediaBounds {
  bool unbounded = true;
  int64_t mediaLength = 0, offset = -1, takeLength = 0;
};
MediaBounds BoundsOf(QZPROJECT* project, const QZEVENT* event) {
  MediaBounds b;
  int64_t wholeOffset = -1, wholeLength = 0;
  if (FAILED(Event_GetTakeRange(project, event, nullptr, &wholeOffset, &wholeLength, TRUE))) wholeOffset = -1;
  if (FAILED(Event_GetTakeRange(project, event, nullptr, &b.offset, &b.takeLength, FALSE))) b.offset = -1;
  b.mediaLength = wholeLength;
  b.unbounded = (event->flags & QZEVENT_F_LOOP) || wholeOffset < 0 || b.offset < 0;
  return b;
}

struct Limits {
  int64_t lo = kEdgeTrimUnlimitedLow, hi = kEdgeTrimUnlimited;
  void AtLeast(int64_t v) { lo = std::max(lo, v); }
  void AtMost(int64_t v) { hi = std::min(hi, v); }
};

// The slip-trim and slide limits of one event with its own neighbours.
void LimitEach(QZPROJECT* project, int mode, const QZEVENT* event, Limits& l) {
  if (EdgeTrim_Skipped(event)) return;
  const Neighbours n = NeighboursOf(event);
  const MediaBounds m = BoundsOf(project, event);
  const int64_t start = event->start, length = event->length;
  switch (mode) {
    case kEdgeModeSlipTrimStart:
      l.AtLeast(n.prevStart - start);
      l.AtMost(std::min(length - 1, n.nextStart - start));
      break;
    case kEdgeModeSlipTrimEnd:
      l.AtLeast(1 - length);
      if ((event->flags & QZEVENT_F_LOOP) == 0 && event->activeTake && m.offset >= 0) l.AtMost(m.offset);
      break;
    case kEdgeModeSlide:
      l.AtLeast(n.prevStart - start);
      if (!(event->flags & QZEVENT_F_LOOP) && event->activeTake && m.offset >= 0) {
        l.AtLeast(-m.offset);
        l.AtMost(m.takeLength - 1);
      }
      break;
    default: break;
  }
}

// Collects the other events of the event's group into `members` (those
// already listed, locked ones, ones no drag edits and, when asked,
// position-locked ones left out); 1 when the group has more than one event.
int CollectGroup(QZPROJECT* project, const QZEVENT* event, std::vector<EdgeTrimSaved>& members,
                 bool refusePositionLocked) {
  if (event->groupCount <= 0) return 0;
  int position = 0;
  int found = 0;
  while (QZEVENTGROUP* group = Project_FindGroupOfEvent(project, &position, event)) {
    if (!group->members || group->members->count <= 1) continue;
    found = 1;
    for (int i = 0; i < group->members->count; ++i) {
      const int64_t id = QzList_Item<QZEVENTGROUPMEMBER>(group->members, i)->identity;
      QZEVENT* member = Project_FindEventById(project, nullptr, EventIdentity_Low(id), EventIdentity_High(id));
      if (!member || member == event || EdgeTrim_Skipped(member)) continue;
      if (refusePositionLocked && PositionLocked(member)) continue;
      if (std::any_of(members.begin(), members.end(), [&](const EdgeTrimSaved& s) { return s.event == member; }))
        continue;
      try {
        members.push_back(EdgeTrim_Save(member));
      } catch (const std::bad_alloc&) {
        return found;  // the drag goes on with the members it has
      }
    }
  }
  return found;
}

// Marks the tracks holding the event and its members (the ripple's
// candidates), clearing the mark everywhere else.
void MarkTracks(QZPROJECT* project, EdgeTrimSession& s) {
  for (int i = 0; project->tracks && i < project->tracks->count; ++i)
    (*QzList_Item<QZTRACK*>(project->tracks, i))->flags &= ~QZTRACK_F_RIPPLE_CANDIDATE;
  s.tracks.clear();
  auto mark = [&](QZTRACK* track) {
    if (!track) return;
    track->flags |= QZTRACK_F_RIPPLE_CANDIDATE;
    if (std::find(s.tracks.begin(), s.tracks.end(), track) == s.tracks.end()) s.tracks.push_back(track);
  };
  mark(s.main.event->track);
  if (s.second.event) mark(s.second.event->track);
  for (const EdgeTrimSaved& m : s.members) mark(m.event->track);
}

void UnmarkTracks(EdgeTrimSession& s) {
  for (QZTRACK* track : s.tracks) track->flags &= ~QZTRACK_F_RIPPLE_CANDIDATE;
}

bool EdgeTrimIsVideo(const QZEVENT* event) { return event && event->type == 3; }

void SetEdgePreview(QZPROJECT* project, const EdgeTrimRecord* r, int mode) {
  const QZEVENT* e = r->event;
  const int64_t id = e->identity;
  switch (mode) {
    case kEdgeModeSlip:
    case kEdgeModeSlipTrimStart:
    case kEdgeModeSlipTrimEnd:
    case kEdgeModeSlide:
      Project_SetEdgePreview(project, id, kEdgePreviewStart, id, kEdgePreviewEnd);
      break;
    case kEdgeModeTrimStart: Project_SetEdgePreview(project, id, kEdgePreviewStart, kEdgePreviewNone, 0); break;
    case kEdgeModeTrimEnd: Project_SetEdgePreview(project, id, kEdgePreviewEnd, kEdgePreviewNone, 0); break;
    case kEdgeModeRoll:
      Project_SetEdgePreview(project, r->partner ? r->partner->identity : kEdgePreviewNone, kEdgePreviewEnd, id,
                             kEdgePreviewStart);
      break;
    default: break;
  }
}

// The edge a drag moves, as the thumbnail painter reads it: the start for a
// slip (the event's first frame moves), a start trim, the end form of a slip
// trim (its start slips), a slide and the later event of a roll; the end for
// an end trim and the start form of a slip trim. The earlier event of a roll
// has its end marked.
uint32_t DraggedEdgeMarks(int mode) {
  switch (mode) {
    case kEdgeModeSlip:
    case kEdgeModeTrimStart:
    case kEdgeModeSlipTrimEnd:
    case kEdgeModeSlide:
    case kEdgeModeRoll: return kThumbViewSingleAtStart;
    case kEdgeModeTrimEnd:
    case kEdgeModeSlipTrimStart: return kThumbViewSingleAtEnd;
    default: return 0;
  }
}

// Marks (or, with 0, clears) the dragged edges: the event's, a slip's members'
// and a roll's earlier event's.
void MarkDraggedEdges(EdgeTrimRecord* r, const EdgeTrimSession& s, int mode, bool on) {
  const uint32_t marks = on ? DraggedEdgeMarks(mode) : 0;
  VideoThumbs_MarkDraggedEdges(r->event, marks);
  if (mode == kEdgeModeSlip)
    for (const EdgeTrimSaved& m : s.members) VideoThumbs_MarkDraggedEdges(m.event, marks);
  if (r->partner) VideoThumbs_MarkDraggedEdges(r->partner, on ? kThumbViewSingleAtEnd : 0);
}

void ClearEdgePreview(QZPROJECT* project) {
  Project_SetEdgePreview(project, kEdgePreviewNone, kEdgePreviewStart, kEdgePreviewNone, kEdgePreviewStart);
}

// The ripple record learns the edited edge; the events it edited do not move again.
void RecordRipple(QZPROJECT* project, const EdgeTrimRecord* r, const EdgeTrimSession& s, int mode) {
  const QZEVENT* e = s.main.event;
  const bool continued = (r->flags & kEdgeTrimContinued) != 0;
  if (RipplesStart(mode)) {
    Project_RecordRippleEdit(project, e->track, e->start, e->start, 0, TRUE, continued ? 1 : 0, TRUE);
    Project_AddRippleIncludedEvent(project, s.main.event);
    // The members whose start is the dragged one's have their start edited
    // too; the others keep their place in the ripple.
    for (const EdgeTrimSaved& m : s.members)
      if (m.start >= e->start - kGroupEdgeSlop && m.start <= e->start + kGroupEdgeSlop)
        Project_AddRippleIncludedEvent(project, m.event);
  } else if (RipplesEnd(mode)) {
    Project_RecordRippleEdit(project, e->track, e->start, e->start + e->length, 0, TRUE, continued ? 2 : 0, FALSE);
    Project_AddRippleEvent(project, s.main.event);
    for (const EdgeTrimSaved& m : s.members) Project_AddRippleEvent(project, m.event);
  }
}

// The begin's limits of the pressed event by mode (roll's partner found here).
Limits LimitsOf(QZPROJECT* project, EdgeTrimRecord* r, EdgeTrimSession& s, int mode) {
  Limits l;
  const QZEVENT* e = r->event;
  const int64_t start = e->start, length = e->length, end = start + length;
  const Neighbours n = NeighboursOf(e);
  const MediaBounds m = BoundsOf(project, e);
  const int64_t lowOffset = m.unbounded ? kEdgeTrimUnlimitedLow : -m.offset;
  const int64_t highTake = m.unbounded ? length - 1 : m.takeLength - 1;
  switch (mode) {
    case kEdgeModeSlip: {
      auto slipLimit = [&](const QZEVENT* event) {
        if (EdgeTrim_Skipped(event)) return;
        const MediaBounds b = BoundsOf(project, event);
        if (b.unbounded) return;
        l.AtLeast(b.offset - b.mediaLength);
        l.AtMost(b.offset);
      };
      for (const EdgeTrimSaved& member : s.members) slipLimit(member.event);
      slipLimit(e);
      break;
    }
    case kEdgeModeTrimStart:
      l.AtLeast(std::max(lowOffset, n.prevStart - start));
      l.AtMost(std::min(highTake, n.nextStart - start - 1));
      break;
    case kEdgeModeTrimEnd:
      l.AtLeast(1 - length);
      break;
    case kEdgeModeSlipTrimStart:
    case kEdgeModeSlipTrimEnd:
    case kEdgeModeSlide:
      for (const EdgeTrimSaved& member : s.members) LimitEach(project, mode, member.event, l);
      LimitEach(project, mode, e, l);
      break;
    case kEdgeModeRoll: {
      const int64_t prevEnd = n.prevStart + n.prevLength;
      const int64_t x = end - prevEnd - 1;
      l.AtLeast(std::max({lowOffset, n.prevStart - start + 1, 1 - n.prevLength}));
      l.AtMost(std::min({highTake, n.nextStart - start - 1, x > 0 ? x : kEdgeTrimUnlimited}));
      break;
    }
    default: break;
  }
  return l;
}

void FreeSession(EdgeTrimRecord* r) {
  delete r->session;
  r->session = nullptr;
}

}  // namespace

bool EdgeTrim_Skipped(const QZEVENT* event) { return !event || Locked(event); }

EdgeTrimSaved EdgeTrim_Save(const QZEVENT* event) {
  EdgeTrimSaved s{};
  s.event = const_cast<QZEVENT*>(event);
  s.start = event->start;
  s.length = event->length;
  s.rate = event->rate;
  s.fadeIn = event->fade.fadeIn;
  s.fadeOut = event->fade.fadeOut;
  s.snapOffset = event->snapOffset;
  s.takeOffset = event->activeTake ? event->activeTake->offset : -1;
  s.takeLength = event->activeTake ? event->activeTake->length : 0;
  s.pitch = event->type == QZTRACK_AUDIO ? event->audio.pitch : 0.0;
  s.revision = event->revision;
  return s;
}

const EdgeTrimSaved* EdgeTrim_FindSaved(const EdgeTrimSession* s, const QZEVENT* event) {
  if (!s || !event) return nullptr;
  if (s->main.event == event) return &s->main;
  if (s->second.event == event) return &s->second;
  for (const EdgeTrimSaved& m : s->members)
    if (m.event == event) return &m;
  return nullptr;
}

int EdgeTrim_Begin(QZPROJECT* project, EdgeTrimRecord* r, int mode, BOOL includeGroups) {
  if (!project || !r || !r->event || !KnownMode(mode) || r->session) return 0;
  QZEVENT* event = r->event;
  if (!event->track || Locked(event) || event->length <= 0) return 0;
  if (NeedsFreePosition(mode) && PositionLocked(event)) return 0;
  auto* s = new (std::nothrow) EdgeTrimSession{};
  if (!s) return 0;
  r->session = s;
  r->mode = mode;
  r->lowestDelta = kEdgeTrimUnlimitedLow;
  r->highestDelta = kEdgeTrimUnlimited;
  r->anchorOffset = r->appliedDelta = 0;
  r->partner = nullptr;
  r->mainMemberCount = 0;
  r->limited = 0;
  r->flags = (r->flags & ~kEdgeTrimPositionLocked) | (PositionLocked(event) ? kEdgeTrimPositionLocked : 0u);
  s->main = EdgeTrim_Save(event);
  r->beginStart = event->start;
  r->beginTakeOffset = event->activeTake ? event->activeTake->offset : 0;
  if (includeGroups) CollectGroup(project, event, s->members, NeedsFreePosition(mode));
  MarkTracks(project, *s);
  r->eventIndex = Track_IndexOfEvent(event->track, event);

  if (FAILED(UndoBegin(project, UndoOpOf(mode), nullptr))) {
    UnmarkTracks(*s);
    FreeSession(r);
    return 0;
  }
  r->undoOpen = 1;
  Limits limits = LimitsOf(project, r, *s, mode);
  const int64_t start = event->start, end = event->start + event->length;
  r->anchorOffset = r->pressTime - ((EndEdgeMode(mode) || mode == kEdgeModeStretchEnd) ? end : start);
  if (mode == kEdgeModeSlip) {
    r->anchorOffset = 0;
    for (const EdgeTrimSaved& m : s->members) UndoRecordEvent(project, m.event, kUndoKindEvent, 0);
    UndoRecordEvent(project, event, kUndoKindEvent, 0);
  }
  if (mode == kEdgeModeRoll) {
    QZEVENT* second = Event_FindPredecessor(event);
    if (!second || Locked(second)) {
      limits.lo = limits.hi = 0;
    } else {
      r->partner = second;
      s->second = EdgeTrim_Save(second);
      if (includeGroups) {
        const bool together = std::any_of(s->members.begin(), s->members.end(),
                                          [&](const EdgeTrimSaved& m) { return m.event == second; });
        if (together) {
          s->members.clear();  // both in one group: the roll moves the two alone
        } else {
          r->mainMemberCount = static_cast<int32_t>(s->members.size());
          CollectGroup(project, second, s->members, false);
          // The pressed event may be in the partner's group by another group.
          s->members.erase(std::remove_if(s->members.begin() + r->mainMemberCount, s->members.end(),
                                          [&](const EdgeTrimSaved& m) { return m.event == event; }),
                           s->members.end());
        }
      }
      MarkTracks(project, *s);
    }
  }
  if ((r->flags & kEdgeTrimEdgePreview) && EdgeTrimIsVideo(event)) SetEdgePreview(project, r, mode);
  if (!(r->flags & kEdgeTrimPositionLocked)) RecordRipple(project, r, *s, mode);
  if (mode != kEdgeModeSlip) UndoRecordTrack(project, event->track, kUndoKindEventList, 0);

  r->highestDelta = std::max<int64_t>(limits.hi, 0);
  r->lowestDelta = std::min<int64_t>(limits.lo, 0);
  if (r->highestDelta == r->lowestDelta) {
    if (r->flags & kEdgeTrimClearPreview) ClearEdgePreview(project);
    r->undoOpen = 0;
    UndoEnd(project, TRUE);
    UnmarkTracks(*s);
    FreeSession(r);
    r->partner = nullptr;
    return 0;
  }
  for (QZTRACK* track : s->tracks) {
    // The overlap list starts from the events as they are; the fades stay as they are.
    if (g_appPrefs.autoCrossfade) Track_RebuildPlaybackSegments(track, FALSE, FALSE);
    UndoRecordTrack(project, track, kUndoKindEventList, 0);
  }
  MarkDraggedEdges(r, *s, mode, true);
  return 1;
}

int64_t EdgeTrim_Step(QZPROJECT* project, EdgeTrimRecord* r, int mode, int64_t delta, int snapState,
                      int takeSnap) {
  if (!project || !r || !r->session || mode != r->mode) return r ? r->appliedDelta : 0;
  if (!r->event) return r->appliedDelta;
  int64_t d = std::clamp(delta, r->lowestDelta, r->highestDelta);
  if (d == r->appliedDelta) {
    r->limited = d != delta;
    return d;
  }
  switch (mode) {
    case kEdgeModeSlip: d = EdgeTrim_StepSlip(project, r, d); break;
    case kEdgeModeTrimStart:
    case kEdgeModeSlipTrimStart:
    case kEdgeModeSlide:
    case kEdgeModeRoll: d = EdgeTrim_StepStartEdge(project, r, d, snapState, takeSnap); break;
    case kEdgeModeTrimEnd:
    case kEdgeModeSlipTrimEnd: d = EdgeTrim_StepEndEdge(project, r, d, snapState, takeSnap); break;
    case kEdgeModeStretchStart:
    case kEdgeModeStretchEnd: d = EdgeTrim_StepStretch(project, r, d, snapState); break;
    default: break;
  }
  if (r->flags & kEdgeTrimMarkModified) UndoMarkModified(project);
  r->session->changed = true;
  r->limited = d != delta;
  r->appliedDelta = d;
  return d;
}

void EdgeTrim_End(QZPROJECT* project, EdgeTrimRecord* r, int mode, BOOL cancel) {
  if (!r || !r->session) return;
  EdgeTrimSession* s = r->session;
  if (!cancel && s->changed && project) {
    // The inactive takes follow the active one's change, over the group
    // unless grouping is ignored.
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    if (g_appPrefs.editing.ignoreEventGrouping || s->members.empty()) {
      EdgeTrim_ApplyToOtherTakes(project, s->main, mode);
    } else {
      EdgeTrim_ApplyToOtherTakes(project, s->main, mode);
      for (int i = 0; i < static_cast<int>(s->members.size()); ++i)
        if (mode != kEdgeModeRoll || i < r->mainMemberCount) EdgeTrim_ApplyToOtherTakes(project, s->members[i], mode);
    }
  }
  // The automatic crossfades of the changed tracks follow the new overlaps
  // (inside the step: a drag that changed nothing leaves them alone).
  if (!cancel && s->changed && g_appPrefs.autoCrossfade)
    for (QZTRACK* track : s->tracks) Track_UpdatePlaybackSegments(track, FALSE);
  MarkDraggedEdges(r, *s, mode, false);
  UnmarkTracks(*s);
  const bool ripple = !cancel && s->changed && !(r->flags & kEdgeTrimPositionLocked) &&
                     (RipplesStart(mode) || RipplesEnd(mode));
  if (ripple && project) Project_PostEditRipple(project, (r->flags & kEdgeTrimMarkModified) ? TRUE : FALSE);
  FreeSession(r);
  if (r->undoOpen && project) {
    r->undoOpen = 0;
    UndoEnd(project, cancel);
  }
  if ((r->flags & kEdgeTrimClearPreview) && project) ClearEdgePreview(project);
  RefreshFlags_Or(REFRESH_WORD_UI, cancel ? kRefreshDragCancelled : kRefreshDragCommitted);
  if (project) Project_SetChanged(project, QZCHANGE_EVENT_POSITION);
  r->appliedDelta = 0;
  r->partner = nullptr;
}
