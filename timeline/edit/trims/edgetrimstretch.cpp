// The stretch steps of the edge-trim session (the dragged edge moves, the
// group's other end stays, and every event of the group plays faster or
// slower by one factor), and what the end does to the inactive takes.
#include <algorithm>
#include <cmath>

#include "framework/appprefs.h"
#include "kernel/vocabulary/refreshflags.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/eventmodes.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/core/videoeffectchain.h"
#include "model/edit/eventedit.h"
#include "model/edit/eventsettings.h"
#include "model/edit/ripple.h"
#include "timeline/edit/trims/edgetrimsession.h"
#include "timeline/envelopes/envelopesection.h"

namespace {

constexpr double kRateOneBand = 1e-6;  // a rate this close to 1.0 becomes 1.0

struct StretchBounds {
  int64_t groupStart, groupEnd;
  double factorLow, factorHigh;
};

StretchBounds BoundsOf(const EdgeTrimSession& s) {
  StretchBounds b{s.main.start, s.main.start + s.main.length, s.main.rate / kStretchRateHighest,
                  s.main.rate * kStretchRateHighest};
  for (const EdgeTrimSaved& m : s.members) {
    b.groupStart = std::min(b.groupStart, m.start);
    b.groupEnd = std::max(b.groupEnd, m.start + m.length);
    b.factorLow = std::max(b.factorLow, m.rate / kStretchRateHighest);
    b.factorHigh = std::min(b.factorHigh, m.rate * kStretchRateHighest);
  }
  return b;
}

// An audio event keeps the pitch shift it had at the begin while its rate
// changes, within the range the new rate allows (the shift together with the
// rate may change the pitch by two octaves at most either way). An event whose
// pitch follows its rate has no shift of its own.
void KeepPitch(const EdgeTrimSaved& m) {
  QZEVENT* event = m.event;
  if (event->type != QZTRACK_AUDIO || (event->audio.stretch & QZSTRETCH_F_PITCH_TIED)) return;
  double lowest = 0.0, highest = 0.0;
  Event_GetPitchRange(event, &lowest, &highest);
  event->audio.pitch = std::clamp(m.pitch, lowest, highest);
}

// The event to rate x: envelopes and keyframes scale by the change since the
// last step, take offset and fades from the saved values.
void ApplyStretchRate(QZPROJECT* project, const EdgeTrimSaved& m, double x) {
  QZEVENT* event = m.event;
  const double before = event->rate > 0.0 ? event->rate : 1.0;
  Event_SetPlaybackRate(event, x, FALSE);  // scales a video event's pan/crop and motion keyframes
  double now = event->rate;
  if (std::fabs(now - 1.0) <= kRateOneBand) now = event->rate = 1.0;
  const double e = before / now;
  const double f = m.rate / now;
  if (QZTAKE* take = event->activeTake; take && m.takeOffset >= 0) {
    // Offset and length are timeline units at the event's rate: both follow it.
    take->offset = static_cast<int64_t>(static_cast<double>(m.takeOffset) / now * m.rate);
    int64_t length = static_cast<int64_t>(static_cast<double>(m.takeLength) / now * m.rate);
    const int64_t span = Take_MediaSpan(event, take);
    if (span > 0) {
      take->offset = std::min(take->offset, span - 1);
      length = std::min(length, span - take->offset);
    }
    take->length = std::max<int64_t>(length, 0);
  }
  event->fade.fadeIn = static_cast<int64_t>(static_cast<double>(m.fadeIn) * f);
  event->fade.fadeOut = static_cast<int64_t>(static_cast<double>(m.fadeOut) * f);
  KeepPitch(m);
  if (event->track) event->track->flags |= QZTRACK_F_DIRTY;
  Project_SetChanged(project, QZCHANGE_TRACK_EVENTS);
  if (e != 1.0) {
    EnvelopeList_ScaleTimes(&event->envelopes, e);
    if (event->type == 3 && event->video.fxChain) event->video.fxChain->ScaleKeyframeTimes(e);
  }
}

void StretchMember(QZPROJECT* project, const EdgeTrimSaved& m, bool endFixed, int64_t anchor, double c) {
  double startValue = endFixed ? static_cast<double>(anchor) - static_cast<double>(anchor - m.start) * c
                               : static_cast<double>(anchor) + static_cast<double>(m.start - anchor) * c;
  int64_t start = static_cast<int64_t>(startValue);
  if (start < 0) start = 0;
  int64_t length = std::max<int64_t>(static_cast<int64_t>(static_cast<double>(m.length) * c), 1);
  const double rate = std::clamp(m.rate / c, kStretchRateLowest, kStretchRateHighest);
  ApplyStretchRate(project, m, rate);
  Event_SetStartAndLength(m.event, &start, &length, 0, nullptr, FALSE, FALSE);
}

}  // namespace

int64_t EdgeTrim_StepStretch(QZPROJECT* project, EdgeTrimRecord* r, int64_t d, int snapState) {
  EdgeTrimSession& s = *r->session;
  const EdgeTrimSaved& e = s.main;
  const bool startEdge = r->mode == kEdgeModeStretchStart;
  const int64_t S = e.start, L = e.length, E = S + L;
  const double rate = e.rate;
  StretchBounds b = BoundsOf(s);
  int64_t natural;
  int64_t candidate;
  if (startEdge) {
    if (b.groupEnd > b.groupStart)
      b.factorHigh = std::min(b.factorHigh, static_cast<double>(b.groupEnd) / static_cast<double>(b.groupEnd - b.groupStart));
    natural = static_cast<int64_t>(static_cast<double>(b.groupEnd) - static_cast<double>(b.groupEnd - S) * rate + 0.5);
    candidate = S + d;
  } else {
    const int64_t content = static_cast<int64_t>(static_cast<double>(L) * rate + 0.5);
    natural = static_cast<int64_t>(static_cast<double>(b.groupStart + content) +
                                   static_cast<double>(S - b.groupStart) * rate + 0.5);
    candidate = E + d;
  }
  // Near the place where the event plays at its own speed the edge lands there.
  int snapping = snapState;
  const int64_t T = r->snapTolerance;
  if (candidate >= natural - T && candidate <= natural + T) {
    d += natural - candidate;
    snapping = 0;
  }
  double c;
  if (startEdge) {
    if (r->snapStart) d = r->snapStart(r->snapContext, snapping ? 1 : 0, 0, e.event, S + d) - S;
    const double D = static_cast<double>(b.groupEnd - S);
    c = D > 0.0 ? (D - static_cast<double>(d)) / D : 1.0;
  } else {
    if (r->snapEnd) d = r->snapEnd(r->snapContext, snapping ? 1 : 0, 0, e.event, E + d) - E;
    const double D = static_cast<double>(E - b.groupStart);
    c = D > 0.0 ? (D + static_cast<double>(d)) / D : 1.0;
  }
  if (c < b.factorLow) c = b.factorLow;
  else if (c > b.factorHigh) c = b.factorHigh;
  const int64_t anchor = startEdge ? b.groupEnd : b.groupStart;
  for (const EdgeTrimSaved& m : s.members)
    if (!EdgeTrim_Skipped(m.event)) StretchMember(project, m, startEdge, anchor, c);
  StretchMember(project, e, startEdge, anchor, c);
  if (!(r->flags & kEdgeTrimPositionLocked)) {
    if (startEdge) Project_UpdateRippleRange(project, e.event->start, S - e.event->start);
    else Project_UpdateRippleRange(project, -1, e.event->length - L);
  }
  r->eventIndex = Track_IndexOfEvent(e.event->track, e.event);
  return d;
}

void EdgeTrim_ApplyToOtherTakes(QZPROJECT* /*project*/, const EdgeTrimSaved& saved, int mode) {
  QZEVENT* event = saved.event;
  if (!event || !event->takes || event->takes->count < 2) return;
  const bool slipAll = g_appPrefs.editing.slipAllTakes != 0;
  const int64_t startShift = event->start - saved.start;
  const int64_t lengthShift = event->length - saved.length;
  int64_t offsetShift = 0, lengthBy = 0;
  bool rescale = false;
  switch (mode) {
    case kEdgeModeSlip:
      if (!slipAll || !event->activeTake || saved.takeOffset < 0) return;
      offsetShift = event->activeTake->offset - saved.takeOffset;
      break;
    case kEdgeModeTrimStart:
    case kEdgeModeRoll: offsetShift = startShift; lengthBy = lengthShift; break;
    case kEdgeModeSlide: offsetShift = startShift; break;
    case kEdgeModeTrimEnd: lengthBy = lengthShift; break;
    case kEdgeModeSlipTrimStart: offsetShift = slipAll ? 0 : startShift; lengthBy = lengthShift; break;
    case kEdgeModeSlipTrimEnd: offsetShift = slipAll ? saved.length - event->length : 0; lengthBy = lengthShift; break;
    case kEdgeModeStretchStart:
    case kEdgeModeStretchEnd: rescale = true; break;
    default: return;
  }
  if (!rescale && offsetShift == 0 && lengthBy == 0) return;
  const double rate = event->rate > 0.0 ? event->rate : 1.0;
  for (int i = 0; i < event->takes->count; ++i) {
    QZTAKE* take = *QzList_Item<QZTAKE*>(event->takes, i);
    if (!take || take == event->activeTake) continue;
    const MediaStream* stream = Take_GetStream(take);
    if (!stream) continue;
    if (rescale) {
      const double m = saved.rate / rate;
      const int64_t M = std::llround(static_cast<double>(stream->length) / rate);
      int64_t offset = static_cast<int64_t>(static_cast<double>(take->offset) * m);
      offset = offset < 0 ? 0 : std::min(offset, std::max<int64_t>(M - 1, 0));
      int64_t length = std::min(static_cast<int64_t>(static_cast<double>(take->length) * m), M - offset);
      take->offset = offset;
      take->length = length > 0 ? length : 0;
    } else {
      // Offsets and lengths are timeline units at the event's rate, as the
      // media span is.
      const int64_t M = Take_MediaSpan(event, take);
      const int64_t offset = std::clamp<int64_t>(take->offset + offsetShift, 0, std::max<int64_t>(M - 1, 0));
      int64_t length = std::min(take->length + lengthBy, M - offset);
      take->offset = offset;
      take->length = length > 0 ? length : 0;
    }
  }
}
