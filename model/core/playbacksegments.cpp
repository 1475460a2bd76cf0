/*
 * Turns a track's events into a list of playback segments sorted by start, each with up to two
 * voices, their gains and curves, and an event still running beneath.
 * Track_RebuildPlaybackSegments takes the project lock, sizes the list and starts a
 * SegmentBuilder, whose Run walks the events with a moving position p and calls itself for events
 * lying inside another. The pass relies on events being ordered by start. It also rewrites their
 * stored fades, guided by edit marks that the rebuild clears afterwards, so a rebuild is not a
 * read-only step.
 */
#include "model/core/playbacksegments.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <vector>

#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/eventsubrecords.h"
#include "model/core/eventmodes.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/services/videoengine.h"

namespace {

// Larger than any real start time, so std::min passes over it when no later event cuts in.
constexpr int64_t kNoStop = INT64_MAX;
constexpr DWORD kSegmentListFlags = 0x40000004;

// A negative length counts as 0, so an event never ends before it starts.
int64_t EndOf(const QZEVENT* event) { return event->start + (event->length > 0 ? event->length : 0); }
int64_t Clamp(int64_t value, int64_t low, int64_t high) { return value < low ? low : value > high ? high : value; }
bool Playable(const QZEVENT* event) { return event->length > 0; }
int OtherLane(int lane) { return lane == QZSEGMENT_LANE_A ? QZSEGMENT_LANE_B : QZSEGMENT_LANE_A; }
bool GroupBit(const QZEVENT* event) { return (event->flags2 & 0x40) != 0; }
bool Locked(const QZEVENT* event) { return (event->flags & QZEVENT_F_LOCKED) != 0; }

// Fades that automatic changes made stay inside the event, the fade-in first.
void KeepFadesInside(QZEVENT* event) {
  QZFADERECORD& fade = event->fade;
  const int64_t n = event->length > 0 ? event->length : 0;
  fade.fadeIn = Clamp(fade.fadeIn, 0, n);
  // The fade-out gets what the fade-in leaves: with length 100, fades of 80 and 50 become 80 and
  // 20.
  fade.fadeOut = Clamp(fade.fadeOut, 0, n - fade.fadeIn);
}

float GainOf(const QZEVENT* event) {
  float gain = event->fade.gain;
  if (event->flags & QZEVENT_F_NORMALIZE) gain *= event->fade.normalizeGain;
  return gain;
}

// True when the take plays up to its media's end (looped: a whole number of media lengths).
bool TakeEndsAtMediaEnd(const QZEVENT* event) {
  const QZTAKE* take = event->activeTake;
  // Without a stream the answer is yes, which keeps AdjustCrossfadeFades from giving the event an
  // edge fade-out.
  if (!take || !Take_GetStream(take)) return true;
  const int64_t span = Take_MediaSpan(event, take);
  // The zero span is tested before the division. With a span of 100 and an offset of 20, length
  // 180 ends at 200, a whole number of passes, while length 150 ends at 170, inside one.
  if (event->flags & QZEVENT_F_LOOP) return span == 0 || (take->offset + event->length) % span == 0;
  return event->length >= span - take->offset;
}

uint32_t VoiceFlags(const QZTRACK* track, const QZEVENT* event, const MediaStream* stream) {
  uint32_t flags = 0;
  if (event->flags & QZEVENT_F_LOOP) flags |= QZVOICE_F_LOOP;
  if (event->flags & QZEVENT_F_MUTE) flags |= QZVOICE_F_MUTE;
  if (event->flags2 & 0x8) flags |= QZVOICE_F_SECOND8;
  if (stream && ((stream->media && (stream->media->flags & QZMEDIA_F_OFFLINE)) || (stream->flags & 0x1)))
    flags |= QZVOICE_F_UNPLAYABLE;
  if (event->type == 2) {
    const uint32_t stretch = event->audio.stretch;
    // The method bits sit two places higher in the voice flags than in the event's stretch word.
    flags |= (stretch & QZSTRETCH_METHOD_MASK) << 2;
    const bool trackInvert = track && track->type == QZTRACK_AUDIO && (track->audio.monitorPhase & 1);
    // Two inversions cancel out: the voice is inverted only when exactly one of track and event
    // asks for it.
    if (trackInvert != ((stretch & QZSTRETCH_F_PHASE_INVERT) != 0)) flags |= QZVOICE_F_PHASE_INVERT;
    if (stretch & QZSTRETCH_F_PITCH_TIED) flags |= QZVOICE_F_PITCH_TIED;
    if (stretch & QZSTRETCH_F_PITCH_OPTION) flags |= QZVOICE_F_PITCH_OPTION;
  }
  return flags;
}

// One pass over a track's events.
class SegmentBuilder {
 public:
  SegmentBuilder(QZTRACK* track, tQZLIST* list, bool adjust, bool noGroupFades)
      : track_(track), events_(track->events), list_(list), adjust_(adjust), noGroupFades_(noGroupFades) {
    const bool video = track->type == QZTRACK_VIDEO;
    autoXfade_ = g_appPrefs.autoCrossfade != 0;
    edgeOn_ = (video ? g_appPrefs.videoQuickFadeOn : g_appPrefs.audioQuickFadeOn) != 0;
    edgeLength_ = video ? g_appPrefs.videoQuickFadeLength : g_appPrefs.audioQuickFadeLength;
    // A negative preference would otherwise come through std::min as a negative fade length.
    if (edgeLength_ < 0) edgeLength_ = 0;
  }

  // Writes every segment; the running position ends at the track's end.
  int64_t Build() {
    // The first event gets lane B, so a gap ahead of it is on lane A. The closing gap starts where
    // the pass stopped and the sentinel follows it; a track whose position never left 0 gets
    // neither.
    int64_t p = 0;
    Run(nullptr, 0, 0, p, QZSEGMENT_LANE_B);
    if (p > 0) {
      Gap(p, gapLaneAfter_);
      Gap(QZSEGMENT_SENTINEL_START, gapLaneAfter_);
    }
    return p;
  }

  int Written() const { return written_; }
  HRESULT Error() const { return error_; }

 private:
  QZEVENT* At(int i) const { return *QzList_Item<QZEVENT*>(events_, i); }
  int Count() const { return events_->count; }

  // The first playable event from the index on, or the count.
  int NextPlayable(int i) const {
    while (i < Count() && !Playable(At(i))) ++i;
    return i;
  }

  // A cleared segment at the start. An empty segment (same start as the one
  // before) is replaced; a start before the last one is refused.
  PlaybackSegment* Begin(int64_t start) {
    // Once growing the list has failed, each later call returns null. The pass then runs to its
    // end without writing, and Error reports that failure.
    if (FAILED(error_)) return nullptr;
    PlaybackSegment* segment = nullptr;
    if (written_ > 0) {
      PlaybackSegment* last = QzList_Item<PlaybackSegment>(list_, written_ - 1);
      if (start < last->start) return nullptr;
      // Reusing the slot keeps the starts strictly increasing. This happens when a nested event
      // starts together with its container: the container's fade-in at that position covers no
      // time and is overwritten.
      if (start == last->start) segment = last;
    }
    if (!segment) {
      // Slots left from the previous build are overwritten in place; the list grows only past
      // them.
      if (written_ >= list_->count) {
        HRESULT hr = QzList_ArrayForceItemCount(list_, written_ + 1, 0);
        if (FAILED(hr)) {
          error_ = hr;
          return nullptr;
        }
      }
      segment = QzList_Item<PlaybackSegment>(list_, written_++);
    }
    // These two fields go with the slot, not with the segment in it, so they are carried across
    // the clearing.
    void* engineState = segment->engineState;
    const int64_t engineWord = segment->engineWord;
    *segment = PlaybackSegment{};
    segment->engineState = engineState;
    segment->engineWord = engineWord;
    segment->start = start;
    segment->voiceA.channelMode = QZCHANNELS_BOTH;
    segment->voiceB.channelMode = QZCHANNELS_BOTH;
    return segment;
  }

  void Gap(int64_t start, int kind) {
    if (PlaybackSegment* segment = Begin(start)) segment->kind = kind;
  }

  // What a voice takes from its event alone, kept for the last events used.
  const PlaybackVoice& VoiceTemplate(QZEVENT* event) {
    // An entry cannot go stale within a pass: the pass changes only fades, and nothing in the
    // template comes from them. FillVoice adds gains, curve and position for each segment.
    for (const CachedVoice& cached : voices_)
      if (cached.event == event) return cached.voice;
    // Slots are replaced in turn, so the returned reference holds only until later misses reach
    // its slot. FillVoice copies it at once.
    CachedVoice& slot = voices_[nextVoice_];
    nextVoice_ = (nextVoice_ + 1) % kCachedVoices;
    slot.event = event;
    PlaybackVoice& v = slot.voice;
    v = PlaybackVoice{};
    const QZTAKE* take = event->activeTake;
    v.stream = take ? Take_GetMediaStream(take) : nullptr;
    if (take) {
      v.channelWords[0] = take->firstChannel;
      v.channelWords[1] = take->channelCount;
    }
    v.channelMode = event->type == 2 ? event->audio.channelMode : QZCHANNELS_BOTH;
    v.rate = event->rate;
    if (event->type == 2) {
      v.pitchShift = event->audio.pitch;
      v.pitchRatio = Pitch_SemitonesToRatio(event->audio.second);
      v.graph = event->audio.fxGraph;
      v.stretchModeValue = Event_GetStretchModeValue(event);
    } else {
      v.stretchModeValue = -1;
    }
    v.eventStart = event->start;
    v.identity = event->identity;
    v.flags = VoiceFlags(track_, event, v.stream);
    // Event_GetMediaStartTime reads the stream from a segment, so a temporary one carries it in
    // voice A.
    PlaybackSegment probe{};
    probe.voiceA.stream = v.stream;
    v.mediaStartTime = Event_GetMediaStartTime(0, &probe, event);
    return v;
  }

  void FillVoice(PlaybackSegment* segment, int index, QZEVENT* event, int32_t curve, float startGain, float endGain,
                 int64_t ramp) {
    PlaybackVoice& v = index == 0 ? segment->voiceA : segment->voiceB;
    (index == 0 ? segment->eventA : segment->eventB) = event;
    v = VoiceTemplate(event);
    // Counted from the event's start, so a voice that joins late stays in step: an event at 1000
    // with take offset 200 gives 200 + 300 = 500 for a segment at 1300.
    v.mediaPosition = (event->activeTake ? event->activeTake->offset : 0) + (segment->start - event->start);
    v.curve = curve;
    v.startGain = startGain;
    v.endGain = endGain;
    v.rampOffset = 0;
    v.rampLength = ramp;
  }

  // A steady segment of the event at the position.
  void Body(QZEVENT* event, int64_t p, int kind, QZEVENT* tail) {
    PlaybackSegment* segment = Begin(p);
    if (!segment) return;
    segment->kind = kind;
    segment->tail = tail;
    const float gain = GainOf(event);
    FillVoice(segment, 0, event, 0, gain, gain, 0);
  }

  // The first of the candidates (kept, previous, enclosing) still running at p, or null.
  static QZEVENT* TailAt(int64_t p, QZEVENT* a, QZEVENT* b, QZEVENT* c, const QZEVENT* exclude) {
    // The argument order is the priority. The excluded event is the one that already plays as the
    // segment's main voice.
    for (QZEVENT* e : {a, b, c})
      if (e && e != exclude && EndOf(e) > p) return e;
    return nullptr;
  }

  // Saved fades that the nested edge fades replaced come back first.
  void RestorePending(QZEVENT* event) {
    QZFADERECORD& fade = event->fade;
    if (!edgeOn_ || !(fade.flags & QZFADE_F_RESTORE_PENDING)) return;
    if (fade.flags & QZFADE_F_SAVED_IN) fade.fadeIn = fade.savedFadeIn;
    if (fade.flags & QZFADE_F_SAVED_OUT) fade.fadeOut = fade.savedFadeOut;
    // With the marks gone, NestedEdgeFades starts again from the event's own lengths instead of
    // building on its last result.
    fade.flags &= ~(QZFADE_F_SAVED_IN | QZFADE_F_SAVED_OUT | QZFADE_F_RESTORE_PENDING);
  }

  // The automatic edge fades of an event that plays inside another one.
  void NestedEdgeFades(QZEVENT* k, const QZEVENT* prev, const QZEVENT* next) {
    QZFADERECORD& fade = k->fade;
    if (!edgeOn_ || (fade.flags & QZFADE_F_RESTORE_PENDING)) return;
    // At most half the event, so that both fades fit: an edge length of 100 on an event of 120
    // gives 60. Fades that are already longer are kept.
    const int64_t f = std::min(edgeLength_, k->length / 2);
    // While an automatic crossfade is in force, the present fade-in is not the event's own, and
    // saving it would overwrite the length kept from before.
    const bool own = !(fade.flags & QZFADE_F_AUTO_XFADE);
    if (!prev && fade.fadeIn < f) {
      if (own) {
        fade.savedFadeIn = fade.fadeIn;
        fade.flags |= QZFADE_F_SAVED_IN;
      }
      fade.fadeIn = f;
    }
    if ((!next || next->start >= EndOf(k)) && fade.fadeOut < f) {
      if (own) {
        fade.savedFadeOut = fade.fadeOut;
        fade.flags |= QZFADE_F_SAVED_OUT;
      }
      fade.fadeOut = f;
    }
    fade.flags |= QZFADE_F_RESTORE_PENDING;
  }

  void AutoCrossfade(QZEVENT* e, QZEVENT* prev) {
    QZFADERECORD& fade = e->fade;
    const int64_t n = e->length;
    if (!autoXfade_) {
      fade.flags &= ~QZFADE_F_GROUP_XFADE;
      return;
    }
    if (!prev) {
      // Nothing overlaps the start any more, so an automatic fade-in returns to the length saved
      // before the crossfade, unless the event is locked.
      if ((fade.flags & QZFADE_F_AUTO_XFADE) && !Locked(e)) {
        fade.fadeIn = Clamp(fade.savedFadeIn, 0, n);
        fade.flags &= ~(QZFADE_F_AUTO_XFADE | QZFADE_F_GROUP_XFADE);
      }
      return;
    }
    if ((fade.flags & QZFADE_F_NO_XFADE) || (prev->fade.flags & QZFADE_F_NO_XFADE) || Locked(e) || Locked(prev))
      return;
    const bool groupDiff = GroupBit(e) != GroupBit(prev);
    // Compares the two edges that bound the overlap. If both were edited, or neither, this test
    // asks for no new crossfade.
    const bool edgeMismatch = ((fade.flags & QZFADE_F_START_EDITED) != 0) != ((prev->fade.flags & QZFADE_F_END_EDITED) != 0);
    const uint32_t freshMask = static_cast<uint32_t>(QZFADE_F_CREATED) | static_cast<uint32_t>(QZFADE_F_MARKED);
    const bool fresh = ((fade.flags | prev->fade.flags) & freshMask) != 0;
    const bool builder = e->callbackRecord.builderWord != prev->callbackRecord.builderWord;
    // Without one of these triggers the fade-in stays as it is, so a length chosen inside an
    // unchanged overlap survives a rebuild.
    if (groupDiff || edgeMismatch || fresh || builder) {
      // Saving only on the first change keeps the event's own length in savedFadeIn, not an
      // earlier automatic one.
      if (!(fade.flags & QZFADE_F_AUTO_XFADE)) {
        fade.savedFadeIn = fade.fadeIn;
        fade.flags |= QZFADE_F_SAVED_IN;
      }
      // The fade-in spans the overlap: prev ending at 100 and this event starting at 80 give 20.
      fade.fadeIn = Clamp(EndOf(prev) - e->start, 0, n);
      fade.flags |= QZFADE_F_AUTO_XFADE;
      if (groupDiff) fade.flags |= QZFADE_F_GROUP_XFADE;
    } else if (fade.flags & QZFADE_F_GROUP_XFADE) {
      // Reached only when fades are not being adjusted, since Run otherwise clears this mark just
      // before the call.
      fade.flags &= ~QZFADE_F_GROUP_XFADE;
      if (fade.flags & QZFADE_F_AUTO_XFADE) {
        fade.fadeIn = Clamp(fade.savedFadeIn, 0, n);
        fade.flags &= ~QZFADE_F_AUTO_XFADE;
      }
    }
  }

  // The stored fades that follow a crossfade when fades are adjusted.
  void AdjustCrossfadeFades(int index, QZEVENT* e, QZEVENT* prev) {
    QZFADERECORD& fade = e->fade;
    const int64_t overlap = Clamp(EndOf(prev) - e->start, 0, prev->length);
    if (GroupBit(e) == GroupBit(prev)) {
      // Within one group the crossfade becomes ordinary: the present fade-in now counts as the
      // event's own, and prev's stored fade-out takes the length of the overlap and the curve its
      // voice has in the crossfade.
      fade.flags &= ~(QZFADE_F_AUTO_XFADE | QZFADE_F_SAVED_IN);
      fade.savedFadeIn = 0;
      prev->fade.curves[1] = fade.curves[2];
      prev->fade.fadeOut = overlap;
      return;
    }
    // Another event of the same group already covers the start, so the stored fades of both events
    // stay as they are.
    if (EarlierOverlapsStart(index, GroupBit(e), prev, e->start)) return;
    if (noGroupFades_) return;
    fade.flags |= QZFADE_F_AUTO_XFADE | QZFADE_F_SAVED_IN;
    const bool takeAtStart = !e->activeTake || e->activeTake->offset == 0;
    // This is what returns when the overlap goes away: an edge fade if the take starts partway
    // into its media, otherwise none.
    fade.savedFadeIn = edgeOn_ && !takeAtStart ? std::min(edgeLength_, e->length / 2) : 0;
    // In the same way, prev keeps an edge fade-out only where its take stops short of the media's
    // end.
    prev->fade.fadeOut = edgeOn_ && !TakeEndsAtMediaEnd(prev) ? std::min(edgeLength_, prev->length / 2) : 0;
  }

  // Whether an event before the index, other than `except`, with the group bit
  // still runs at the time. The two latest ends per bit over every prefix of
  // the list are built on first use.
  bool EarlierOverlapsStart(int index, bool bit, const QZEVENT* except, int64_t time) {
    // Starts and lengths do not change during a pass, so the table is built once. Entry n covers
    // events 0 to n - 1, which is why it has one entry more than there are events.
    if (latestEnds_.empty()) {
      latestEnds_.resize(static_cast<size_t>(Count()) + 1);
      for (int j = 0; j < Count(); ++j) {
        latestEnds_[j + 1] = latestEnds_[j];
        LatestEnds& top = latestEnds_[j + 1][GroupBit(At(j)) ? 1 : 0];
        const int64_t end = EndOf(At(j));
        if (end > top.first) {
          top.second = top.first;
          top.first = end;
          top.firstEvent = At(j);
        } else if (end > top.second) {
          top.second = end;
        }
      }
    }
    // Two ends are kept so that one event can be left out. After ends of 50, 90 and 70 the entry
    // holds 90 and 70; with the event ending at 90 excluded, a query for time 60 compares 70 and
    // answers true.
    const LatestEnds& top = latestEnds_[static_cast<size_t>(index)][bit ? 1 : 0];
    return (top.firstEvent != except ? top.first : top.second) > time;
  }

  // Writes the segments of the events from the index on; with a container,
  // only of the events that play inside it (the nested run). Returns the index
  // after the last event handled.
  int Run(QZEVENT* container, int containerLane, int i, int64_t& p, int lane) {
    QZEVENT* prev = nullptr;  // the previous event that still overlaps
    QZEVENT* keep = nullptr;  // an earlier event still running, named as tail
    while (i < Count()) {
      QZEVENT* e = At(i);
      const int64_t s = e->start, end = EndOf(e);
      // This is the reverse of the test in the scan for nested events below, so the nested run
      // stops where that scan stopped.
      if (container && (s >= EndOf(container) || end > EndOf(container))) break;
      // Gap, or inside a container the container itself.
      if (s > p) {
        if (container)
          Body(container, p, containerLane, nullptr);
        else
          Gap(p, OtherLane(lane));
        p = s;
      }
      if (!Playable(e)) {  // an empty event only moves the position
        lane = OtherLane(lane);
        if (!container) gapLaneAfter_ = OtherLane(lane);
        ++i;
        continue;
      }
      if (prev && EndOf(prev) <= s) prev = nullptr;
      if (keep && EndOf(keep) <= s) keep = nullptr;
      // The order matters: the saved fades come back first and are cut to the present length, and
      // only then do the nested and crossfade rules work on them.
      RestorePending(e);
      KeepFadesInside(e);
      // The nested run [i + 1, j) and the next event that is not nested.
      int j = i + 1;
      int64_t nestedEnd = 0;
      bool hasNested = false;
      // For an event [0, 100) this takes in [10, 40) and [50, 100) but stops at [80, 120), which
      // becomes the next event and cuts this one short at 80.
      while (j < Count() && At(j)->start < end && EndOf(At(j)) <= end) {
        if (Playable(At(j))) {
          hasNested = true;
          nestedEnd = std::max(nestedEnd, EndOf(At(j)));
        }
        ++j;
      }
      const int o = NextPlayable(j);
      QZEVENT* next = o < Count() ? At(o) : nullptr;
      const int64_t stop = next && next->start < end ? next->start : kNoStop;
      const int64_t firstNestedStart = hasNested ? At(NextPlayable(i + 1))->start : kNoStop;
      if (container) NestedEdgeFades(e, prev, NextPlayable(i + 1) < Count() ? At(NextPlayable(i + 1)) : nullptr);
      if (adjust_) e->fade.flags &= ~QZFADE_F_GROUP_XFADE;
      AutoCrossfade(e, prev);
      // The crossfade may have lengthened the fade-in, so the fade-out is trimmed again before
      // both are used.
      KeepFadesInside(e);

      QZFADERECORD& fade = e->fade;
      const int64_t n = e->length;
      const int64_t f = Clamp(fade.fadeIn, 0, n);
      const int64_t out = Clamp(fade.fadeOut, 0, n - f);
      int64_t fadeOutStart = end - out;
      // The fade-out waits for the last nested event. In [0, 100) with a fade-out of 30 and a
      // nested end at 85, it starts at 85 instead of 70 and its ramp is 15.
      if (hasNested) fadeOutStart = std::max(fadeOutStart, nestedEnd);
      // An event that cuts in at or after the start of the fade-out cancels it: the body runs on
      // up to that event.
      if (next && next->start < end && next->start >= fadeOutStart) fadeOutStart = next->start;
      const float gain = GainOf(e);

      // Fade-in, crossfading with the previous event or the container.
      if (f > 0 && p < stop) {
        // Take [0, 100) and [80, 200) with a new crossfade. The first event leaves p at 80; the
        // second then has f = 20, so one segment at 80 raises it while the first falls, and p
        // moves to 100 for its body.
        if (PlaybackSegment* segment = Begin(p)) {
          segment->kind = lane;
          FillVoice(segment, 0, e, fade.curves[0], 0.0f, gain, f);
          QZEVENT* partner = prev ? prev : container;
          if (partner) {
            int64_t ramp = f;
            // The ramp of prev stops with its event: with a fade-in of 30 and prev ending 20 after
            // this start, prev falls over 20 while this event rises over 30.
            if (prev && EndOf(prev) - s < ramp) ramp = EndOf(prev) - s;
            FillVoice(segment, 1, partner, fade.curves[2], GainOf(partner), 0.0f, ramp);
          }
          segment->tail = TailAt(p, keep, prev, container, e);
        }
        // This changes only stored fades: the lengths used for this event are already in f and
        // out, and prev's own segments are already written.
        if (adjust_ && prev) {
          AdjustCrossfadeFades(i, e, prev);
          // The new fade-out of prev may reach into its fade-in: length 100, fade-in 60 and
          // overlap 50 leave a fade-out of 40.
          KeepFadesInside(prev);
        }
        // The fade-in segment ends at whatever comes first: its full length, the event that cuts
        // in or the first nested event.
        p = std::min({s + f, stop, firstNestedStart});
      }
      // Body, with the nested run inside it.
      int after = i + 1;
      // The nested run moves p itself and returns the index past its events, so this loop does not
      // play them a second time. The body below fills the time that is left.
      if (p < stop && hasNested) after = Track_BuildNestedSegments(e, lane, i + 1, p, OtherLane(lane));
      const int64_t bodyEnd = std::min(fadeOutStart, stop);
      if (p < bodyEnd) {
        Body(e, p, lane, TailAt(p, keep, prev, container, e));
        p = bodyEnd;
      }
      // Fade-out, back to the container; a later event that starts inside
      // takes over at its start instead.
      if (p < end) {
        if (stop != kNoStop) {
          p = std::max(p, stop);
        } else {
          if (PlaybackSegment* segment = Begin(p)) {
            segment->kind = lane + QZSEGMENT_FADE_OUT;
            FillVoice(segment, 0, e, fade.curves[1], gain, 0.0f, end - p);
            if (container) FillVoice(segment, 1, container, fade.curves[3], 0.0f, GainOf(container), end - p);
            segment->tail = TailAt(p, keep, prev, container, e);
          }
          p = end;
        }
      }
      // What the next event finds still running.
      if (next && next->start < end) {
        QZEVENT* older = TailAt(next->start, prev, keep, nullptr, e);
        // With no fade-in and automatic crossfades off, the next event cuts in at once, and this
        // one goes on only as a tail. Otherwise this event becomes prev, the falling side of the
        // crossfade.
        if (Clamp(next->fade.fadeIn, 0, next->length) == 0 && !autoXfade_) {
          keep = e;
          prev = nullptr;
        } else {
          keep = older;
          prev = e;
        }
      } else {
        prev = nullptr;
        keep = TailAt(next ? next->start : end, keep, nullptr, nullptr, nullptr);
      }
      lane = OtherLane(lane);
      if (!container) gapLaneAfter_ = OtherLane(lane);
      // At least one step forward, whatever the nested run returned, so the loop must end.
      i = std::max(after, i + 1);
    }
    return i;
  }

  // The events that play inside the enclosing event, from the index on: the
  // enclosing event plays in the gaps and crossfades with their fades.
  int Track_BuildNestedSegments(QZEVENT* enclosing, int enclosingLane, int first, int64_t& p, int lane) {
    return Run(enclosing, enclosingLane, first, p, lane);
  }

  QZTRACK* track_;
  tQZLIST* events_;
  tQZLIST* list_;
  bool adjust_;
  bool noGroupFades_;
  bool autoXfade_ = true;
  bool edgeOn_ = false;
  int64_t edgeLength_ = 0;
  struct LatestEnds {
    int64_t first = INT64_MIN;
    const QZEVENT* firstEvent = nullptr;
    int64_t second = INT64_MIN;
  };
  std::vector<std::array<LatestEnds, 2>> latestEnds_;
  static constexpr int kCachedVoices = 4;
  struct CachedVoice {
    const QZEVENT* event = nullptr;
    PlaybackVoice voice{};
  };
  CachedVoice voices_[kCachedVoices];
  int nextVoice_ = 0;
  int written_ = 0;
  int gapLaneAfter_ = QZSEGMENT_LANE_A;
  HRESULT error_ = S_OK;
};

}  // namespace

int32_t Event_GetStretchModeValue(const QZEVENT* event) {
  if (!event || event->type != 2) return -1;
  switch ((event->audio.stretch & QZSTRETCH_METHOD_MASK) >> 2) {
    case 0: return event->audio.valueA;
    case 2: return event->audio.valueB;
    default: return -1;
  }
}

int64_t Event_GetMediaStartTime(int voice, const PlaybackSegment* segment, const QZEVENT* event) {
  if (!event || !event->activeTake) return 0;
  int64_t time = event->activeTake->offset;
  const bool audio = event->type == 2;
  const bool method3 = audio && ((event->audio.stretch & QZSTRETCH_METHOD_MASK) >> 2) == 3;
  // With method 3 the offset is used as it stands; otherwise it is scaled by the event's rate.
  if (!method3) time = static_cast<int64_t>(static_cast<double>(time) * event->rate);
  if (audio) {
    const MediaStream* stream = segment ? (voice == 0 ? segment->voiceA.stream : segment->voiceB.stream)
                                        : Take_GetMediaStream(event->activeTake);
    if (stream && stream->sampleRate > 0) {
      const double rate = stream->sampleRate;
      // Audio starts on a whole sample. Times are in units of 100 ns: at 48000 Hz a time of 1000
      // is 4.8 samples, rounded to 5, which gives 1042.
      const double samples = std::llround(static_cast<double>(time) * 1e-7 * rate);
      time = std::llround(samples * 1e7 / rate);
    }
  }
  return time;
}

HRESULT Track_RebuildPlaybackSegments(QZTRACK* track, BOOL adjustFades, BOOL noGroupFades) {
  if (!track || !track->events) return E_POINTER;
  QZPROJECT* project = track->project;
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    // Worked out in 64 bits so that the limit check sees the true value before the cast to int.
    // Three events ask for 17 slots.
    const int64_t capacity = static_cast<int64_t>(track->events->count) * 4 + 5;
    if (capacity > INT32_MAX) return E_OUTOFMEMORY;
    if (!track->playbackSegments) {
      HRESULT hr = QzList_CreateEx(&track->playbackSegments, sizeof(PlaybackSegment), static_cast<int>(capacity), 16,
                                   kSegmentListFlags);
      if (FAILED(hr)) {
        track->playbackSegments = nullptr;
        return hr;
      }
    } else {
      HRESULT hr = QzList_GrowAllocated(track->playbackSegments, static_cast<int>(capacity));
      if (FAILED(hr)) return hr;
    }
    SegmentBuilder builder(track, track->playbackSegments, adjustFades != FALSE, noGroupFades != FALSE);
    int64_t p = 0;
    try {
      p = builder.Build();
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;  // the track stays marked for a rebuild
    }
    // Drops the slots that an earlier, longer build left behind the last segment written.
    QzList_ArrayForceItemCount(track->playbackSegments, builder.Written(), 0);
    int64_t endTime = p < 0 ? 0 : p;
    // An unbounded event would push the track's end to the limit, so the latest end among the
    // other events is used, or 0 if there are none.
    if (p >= QZEVENT_UNBOUNDED) {
      endTime = 0;
      for (int i = 0; i < track->events->count; ++i) {
        const QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, i);
        if (event->length != QZEVENT_UNBOUNDED) endTime = std::max(endTime, EndOf(event));
      }
    }
    track->endTime = endTime;
    for (int i = 0; i < track->events->count; ++i) {
      QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, i);
      // AutoCrossfade has acted on these marks. Left set, they could make it recompute the fade-in
      // at the next rebuild and overwrite a length set since.
      event->fade.flags &= ~(QZFADE_F_START_EDITED | QZFADE_F_END_EDITED | QZFADE_F_CREATED);
      event->callbackRecord.builderWord = 0;
      if (track->type == QZTRACK_VIDEO && event->type == 3 && !event->video.cachedSource)
        VideoEvent_CreateCachedSource(event);  // an offline event simply has none
    }
    if (FAILED(builder.Error())) return builder.Error();
  }
  // Reached only on success: the error returns above leave the mark set.
  track->flags &= ~QZTRACK_F_DIRTY;
  return S_OK;
}

HRESULT Track_UpdatePlaybackSegments(QZTRACK* track, BOOL noGroupFades) {
  return Track_RebuildPlaybackSegments(track, TRUE, noGroupFades);
}

QZEVENT* Track_FindSegmentEventAt(const QZTRACK* track, int64_t time) {
  if (!track || !track->playbackSegments || track->playbackSegments->count == 0) return nullptr;
  const tQZLIST* list = track->playbackSegments;
  PlaybackSegment probe{};
  probe.start = time;
  int index = QzList_FindSortedInsertIndexRange(
      list, &probe, 0, -1, [](void*, const void* a, const void* b) {
        const int64_t x = static_cast<const PlaybackSegment*>(a)->start, y = static_cast<const PlaybackSegment*>(b)->start;
        return x < y ? -1 : x > y ? 1 : 0;
      });
  if (index < 0) return nullptr;
  // The insert position is one past the segment that covers the time: with starts 0, 80 and 100,
  // time 90 gives 2 and so segment 1. A time before the first start yields the first segment.
  index = index == 0 ? 0 : index - 1;
  if (index >= list->count) return nullptr;
  // During a crossfade with the previous event, this is the event that fades in.
  return QzList_Item<PlaybackSegment>(list, index)->eventA;
}
