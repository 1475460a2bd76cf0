// The step rules of the edge-trim session other than the stretch: the slip,
// the start-edge modes (trim, slip-trim, slide, roll), the end-edge modes,
// and how group members follow the dragged edge. Every rule starts again
// from the saved values, so repeated steps never add up rounding.
#include <algorithm>

#include "model/core/event.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/eventedit.h"
#include "model/edit/ripple.h"
#include "model/edit/takeedit.h"
#include "model/services/timelineview.h"
#include "timeline/edit/trims/edgetrimsession.h"

namespace {

bool Loops(const QZEVENT* event) { return (event->flags & QZEVENT_F_LOOP) != 0; }

// The saved fades again (as far as the new length holds them): dragging an
// edge out and back in gives the fades back.
void RestoreFades(QZEVENT* event, const EdgeTrimSaved& s) {
  const int64_t length = event->length;
  event->fade.fadeIn = std::clamp<int64_t>(s.fadeIn, 0, length);
  event->fade.fadeOut = std::clamp<int64_t>(s.fadeOut, 0, length - event->fade.fadeIn);
}

void Place(QZEVENT* event, const EdgeTrimSaved& s, int64_t* start, int64_t* length, int takeMode, int* index) {
  Event_SetStartAndLength(event, start, length, takeMode, index, FALSE, FALSE);
  RestoreFades(event, s);
}

// One member to a start or end moved by d from its saved values; 1 when its
// start or length changed.
int TrimMember(const EdgeTrimSaved& m, bool startMode, int64_t d) {
  QZEVENT* event = m.event;
  const int64_t before[2] = {event->start, event->length};
  int64_t start = m.start, length = m.length;
  if (startMode) {
    const int64_t low = Loops(event) || m.takeOffset < 0 ? 0 : m.start - m.takeOffset;
    const int64_t high = m.start + m.length - 1;
    start = m.start + d < low ? low : std::min(m.start + d, high);
    length = m.start + m.length - start;
  } else {
    const int64_t end = std::clamp(m.start + m.length + d, m.start + 1, kEdgeTrimUnlimited);
    length = end - m.start;
  }
  Place(event, m, &start, &length, 3, nullptr);
  return event->start != before[0] || event->length != before[1] ? 1 : 0;
}

bool AtEdge(int64_t t, int64_t lo, int64_t hi) { return t >= lo - kGroupEdgeSlop && t <= hi + kGroupEdgeSlop; }

// Members whose start lay at the dragged start (or in the range it swept)
// go to the new start; the others keep, or get back, their own.
void TrimMemberStarts(EdgeTrimSession& s, int64_t newStart, int64_t lo, int64_t hi, int64_t d, int64_t mainStart,
                      bool slipTrim, int count) {
  const int n = count < 0 ? static_cast<int>(s.members.size()) : std::min<int>(count, s.members.size());
  for (int i = 0; i < n; ++i) {
    const EdgeTrimSaved& m = s.members[i];
    if (EdgeTrim_Skipped(m.event)) continue;
    if (AtEdge(m.start, lo, hi)) TrimMember(m, true, newStart - m.start);
    else if (m.event->start != m.start) TrimMember(m, true, 0);
    if (slipTrim && m.event->activeTake && m.takeOffset >= 0) {
      int64_t offset = m.takeOffset + (m.event->start - m.start) - (newStart - mainStart);
      Event_SetTakeRange(m.event, nullptr, &offset, nullptr);
    }
  }
  (void)d;
}

void TrimMemberEnds(EdgeTrimSession& s, int64_t newEnd, int64_t lo, int64_t hi, int64_t mainSavedLength,
                    int64_t mainNewLength, bool slipTrim, int firstIndex) {
  for (int i = std::max(firstIndex, 0); i < static_cast<int>(s.members.size()); ++i) {
    const EdgeTrimSaved& m = s.members[i];
    if (EdgeTrim_Skipped(m.event)) continue;
    const int64_t end = m.start + m.length;
    if (AtEdge(end, lo, hi)) TrimMember(m, false, newEnd - end);
    else if (m.event->length != m.length) TrimMember(m, false, 0);
    if (slipTrim && m.event->activeTake && m.takeOffset >= 0) {
      int64_t offset = m.takeOffset - mainNewLength + mainSavedLength;
      Event_SetTakeRange(m.event, nullptr, &offset, nullptr);
    }
  }
}

void SlideMembers(EdgeTrimSession& s, int64_t d) {
  for (const EdgeTrimSaved& m : s.members) {
    if (EdgeTrim_Skipped(m.event)) continue;
    int64_t start = m.start + d;
    Place(m.event, m, &start, nullptr, 3, nullptr);
  }
}

int64_t Clamp(const EdgeTrimRecord* r, int64_t d) { return std::clamp(d, r->lowestDelta, r->highestDelta); }

}  // namespace

int64_t EdgeTrim_StepSlip(QZPROJECT* /*project*/, EdgeTrimRecord* r, int64_t d) {
  EdgeTrimSession& s = *r->session;
  if ((r->flags & kEdgeTrimQuantize) && r->frameRate > 0.0) d = Clamp(r, QuantizeTimeToFrame(d, r->frameRate));
  auto slip = [&](const EdgeTrimSaved& m) {
    QZEVENT* event = m.event;
    if (EdgeTrim_Skipped(event) || !event->activeTake || m.takeOffset < 0) return;
    const int64_t wanted = m.takeOffset - d;
    if (wanted != event->activeTake->offset) {
      int64_t kept = wanted;
      Event_SetTakeRange(event, nullptr, &kept, nullptr);
      // A clamped offset (not the wrap of a looping event) is the slip in effect.
      if (kept != wanted && !Loops(event)) d = m.takeOffset - kept;
    }
    int64_t length = event->length;
    Event_SetStartAndLength(event, nullptr, &length, 2, nullptr, FALSE, FALSE);
  };
  for (const EdgeTrimSaved& m : s.members) slip(m);
  slip(s.main);
  return d;
}

int64_t EdgeTrim_StepStartEdge(QZPROJECT* project, EdgeTrimRecord* r, int64_t d, int snapState, int takeSnap) {
  EdgeTrimSession& s = *r->session;
  const int mode = r->mode;
  const EdgeTrimSaved& e = s.main;
  const int64_t S = e.start, L = e.length, E = S + L;
  if (r->snapStart) d = Clamp(r, r->snapStart(r->snapContext, snapState, takeSnap, e.event, S + d) - S);
  int64_t newStart = S + d;
  int64_t newLength = mode == kEdgeModeSlide ? L : L - d;
  if (newLength <= 0) {
    newLength = 1;
    newStart = E - 1;
    d = L - 1;
  }
  const bool roll = mode == kEdgeModeRoll && s.second.event;
  if (!s.members.empty()) {
    const int64_t lo = std::min(S, newStart), hi = std::max(S, newStart);
    if (mode == kEdgeModeSlide) {
      SlideMembers(s, d);
    } else {
      TrimMemberStarts(s, newStart, lo, hi, d, S, mode == kEdgeModeSlipTrimStart,
                       mode == kEdgeModeRoll ? r->mainMemberCount : -1);
    }
    if (roll) {
      const int64_t E2 = s.second.start + s.second.length, E2n = E2 + d;
      TrimMemberEnds(s, E2n, std::min(E2, E2n), std::max(E2, E2n), s.second.length, newLength, false,
                     r->mainMemberCount);
    }
  }
  int index = -1;
  Place(e.event, e, &newStart, &newLength, mode == kEdgeModeSlipTrimStart ? 0 : 3, &index);
  if (roll) {
    int64_t length = s.second.length + d;
    Place(s.second.event, s.second, nullptr, &length, 0, nullptr);
    index = Track_FindEventIndex(project, e.event);
  }
  if ((mode == kEdgeModeTrimStart || mode == kEdgeModeSlipTrimStart) && !(r->flags & kEdgeTrimPositionLocked))
    Project_UpdateRippleRange(project, newStart, -d);
  if (index >= 0) r->eventIndex = index;
  return d;
}

int64_t EdgeTrim_StepEndEdge(QZPROJECT* project, EdgeTrimRecord* r, int64_t d, int snapState, int takeSnap) {
  EdgeTrimSession& s = *r->session;
  const EdgeTrimSaved& e = s.main;
  const int64_t S = e.start, L = e.length, E = S + L;
  const bool slipTrim = r->mode == kEdgeModeSlipTrimEnd;
  if (r->snapEnd) d = Clamp(r, r->snapEnd(r->snapContext, snapState, takeSnap, e.event, E + d) - E);
  int64_t newLength = std::max<int64_t>(L + d, 1);
  const bool withTake = e.event->activeTake && e.event->activeTake->offset >= 0 && e.takeOffset >= 0;
  if (!s.members.empty()) {
    const int64_t newEnd = S + newLength;
    TrimMemberEnds(s, newEnd, std::min(E, newEnd), std::max(E, newEnd), L, newLength, slipTrim && withTake, 0);
  }
  Place(e.event, e, nullptr, &newLength, 2, nullptr);
  if (!(r->flags & kEdgeTrimPositionLocked)) Project_UpdateRippleRange(project, -1, newLength - L);
  if (slipTrim && withTake) {
    // The media frame at the end stays at the end.
    int64_t offset = e.takeOffset + L - newLength;
    Event_SetTakeRange(e.event, nullptr, &offset, nullptr);
  }
  return d;
}
