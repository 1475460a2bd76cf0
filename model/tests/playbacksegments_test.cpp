// Playback segments and automatic crossfades: layouts of overlapping events,
// the voices of a crossfade, fade restores and the list's bookkeeping.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "model/edit/eventedges.h"
#include "model/edit/eventsettings.h"
#include "model/core/playbacksegments.h"
#include "model/core/projectlength.h"
#include "model/tests/model_fixture.h"
#include "model/tests/scopedvideoservice.h"
#include "video/frames/videoenginemodelservice.h"
#include "model/lifecycle/eventfree.h"

namespace {

// Rounds to the nearest tick, so a fraction with no exact binary form does not end up one tick
// low.
int64_t Sec(double s) { return std::llround(s * kSecond); }

class PlaybackSegmentsTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    // The preferences are global and several tests change them, so they are set again before each
    // test, after the base setup so that these values hold.
    g_appPrefs.loopDefault = 0;
    g_appPrefs.autoCrossfade = 1;
    audio = AddTrack(QZTRACK_AUDIO);
  }

  // A track has no list before its first rebuild; that counts as zero segments.
  int SegmentCount(const QZTRACK* track) const {
    return track->playbackSegments ? track->playbackSegments->count : 0;
  }
  // The reference leads into the list's storage, so it has to be fetched again after a rebuild.
  const PlaybackSegment& Seg(const QZTRACK* track, int i) const {
    return *QzList_Item<PlaybackSegment>(track->playbackSegments, i);
  }

  QZTRACK* audio = nullptr;
};

struct EventLayout {
  double start, length;
  double fadeIn = 0, fadeOut = 0;
  bool mute = false;
};

struct SegmentWant {
  double start;
  int a, b, tail;  // event numbers in creation order, -1 none
  // The kind is compared as the plain number stored in the segment.
  int kind;
};

struct LayoutCase {
  const char* name;
  std::vector<EventLayout> events;
  bool autoCrossfade;
  std::vector<SegmentWant> segments;  // without the closing sentinel
  double end;
  std::vector<double> fadeInsAfter;   // per event, empty: unchecked
};

// In "three-way overlap" the events are 0..10, 5..15 and 8..20. At 8 s the third event becomes A
// and the second becomes B, while the first stays as the tail; its end at 10 s starts no new
// segment. The fade-ins become 10 - 5 = 5 and 15 - 8 = 7 s.
TEST_F(PlaybackSegmentsTest, LayoutTable) {
  // In "partial overlap crossfades" the events are 0..10 and 8..15. Event 0 plays alone until 8 s;
  // from 8 to 10 s event 1 is A and event 0 is both B and tail; from 10 s event 1 plays alone. The
  // segment at 15 s has no event and runs up to the sentinel. The fade-in of event 1 becomes the
  // overlap, 10 - 8 = 2 s.
  const LayoutCase cases[] = {
      {"no events", {}, true, {}, 0, {}},
      {"one event after a gap", {{2, 3}}, true, {{0, -1, -1, -1, 4}, {2, 0, -1, -1, 8}, {5, -1, -1, -1, 8}}, 5, {0}},
      {"touching events",
       {{0, 10}, {10, 10}},
       true,
       {{0, 0, -1, -1, 8}, {10, 1, -1, -1, 4}, {20, -1, -1, -1, 4}},
       20,
       {0, 0}},
      {"partial overlap crossfades",
       {{0, 10}, {8, 7}},
       true,
       {{0, 0, -1, -1, 8}, {8, 1, 0, 0, 4}, {10, 1, -1, -1, 4}, {15, -1, -1, -1, 4}},
       15,
       {0, 2}},
      {"partial overlap without automatic crossfades",
       {{0, 10}, {8, 7}},
       false,
       {{0, 0, -1, -1, 8}, {8, 1, -1, 0, 4}, {15, -1, -1, -1, 4}},
       15,
       {0, 0}},
      {"partial overlap, own short fade-in without automatic crossfades",
       {{0, 10}, {8, 7, 1}},
       false,
       {{0, 0, -1, -1, 8}, {8, 1, 0, 0, 4}, {9, 1, -1, 0, 4}, {15, -1, -1, -1, 4}},
       15,
       {0, 1}},
      {"one inside another",
       {{0, 20}, {5, 5}},
       true,
       {{0, 0, -1, -1, 8}, {5, 1, -1, 0, 4}, {10, 0, -1, -1, 8}, {20, -1, -1, -1, 8}},
       20,
       {0, 0}},
      {"inside another with its own fades",
       {{0, 20}, {5, 5, 1, 2}},
       true,
       {{0, 0, -1, -1, 8}, {5, 1, 0, 0, 4}, {6, 1, -1, 0, 4}, {8, 1, 0, 0, 6}, {10, 0, -1, -1, 8},
        {20, -1, -1, -1, 8}},
       20,
       {0, 1}},
      {"three-way overlap",
       {{0, 10}, {5, 10}, {8, 12}},
       true,
       {{0, 0, -1, -1, 8}, {5, 1, 0, 0, 4}, {8, 2, 1, 0, 8}, {15, 2, -1, -1, 8}, {20, -1, -1, -1, 8}},
       20,
       {0, 5, 7}},
      {"zero-length event inside another",
       {{0, 10}, {4, 0}},
       true,
       {{0, 0, -1, -1, 8}, {10, -1, -1, -1, 4}},
       10,
       {0, 0}},
      {"only a zero-length event", {{3, 0}}, true, {{0, -1, -1, -1, 4}, {3, -1, -1, -1, 8}}, 3, {0}},
      {"muted events still get segments",
       {{0, 10, 0, 0, true}, {8, 7, 0, 0, true}},
       true,
       {{0, 0, -1, -1, 8}, {8, 1, 0, 0, 4}, {10, 1, -1, -1, 4}, {15, -1, -1, -1, 4}},
       15,
       {0, 2}},
      {"own fades without overlap",
       {{0, 10, 1, 2}},
       true,
       {{0, 0, -1, -1, 8}, {1, 0, -1, -1, 8}, {8, 0, -1, -1, 10}, {10, -1, -1, -1, 8}},
       10,
       {1}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    Track_DeleteAllEvents(project, audio);
    g_appPrefs.autoCrossfade = c.autoCrossfade;
    std::vector<QZEVENT*> events;
    for (const EventLayout& layout : c.events) {
      // The event is created with a length of one tick and the real one is written afterwards,
      // because asking for length 0 when creating would give the default length instead.
      QZEVENT* e = AddEvent(audio, Sec(layout.start), 1);
      e->length = Sec(layout.length);
      e->fade.fadeIn = Sec(layout.fadeIn);
      e->fade.fadeOut = Sec(layout.fadeOut);
      if (layout.mute) e->flags |= QZEVENT_F_MUTE;
      events.push_back(e);
    }
    ASSERT_EQ(Track_RebuildPlaybackSegments(audio, FALSE, FALSE), S_OK);
    // Turns an event pointer back into its creation number. A null pointer is not among the events
    // and so gives -1, the same mark the table uses for no event.
    auto number = [&](const QZEVENT* e) {
      for (size_t k = 0; k < events.size(); ++k)
        if (events[k] == e) return static_cast<int>(k);
      return -1;
    };
    // The sentinel adds one to the count, except for an empty track, whose list has no sentinel
    // either.
    const int expected = c.segments.empty() ? 0 : static_cast<int>(c.segments.size()) + 1;
    ASSERT_EQ(SegmentCount(audio), expected);
    for (size_t k = 0; k < c.segments.size(); ++k) {
      SCOPED_TRACE("segment " + std::to_string(k));
      const PlaybackSegment& s = Seg(audio, static_cast<int>(k));
      EXPECT_EQ(s.start, Sec(c.segments[k].start));
      EXPECT_EQ(number(s.eventA), c.segments[k].a);
      EXPECT_EQ(number(s.eventB), c.segments[k].b);
      EXPECT_EQ(number(s.tail), c.segments[k].tail);
      EXPECT_EQ(s.kind, c.segments[k].kind);
      if (s.eventA) {
        // A muted event keeps its place in the list and is silenced through its voice, so the
        // voice's mute flag has to follow the event's.
        EXPECT_EQ((s.voiceA.flags & QZVOICE_F_MUTE) != 0, (s.eventA->flags & QZEVENT_F_MUTE) != 0);
      }
    }
    if (expected) {
      EXPECT_EQ(Seg(audio, expected - 1).start, QZSEGMENT_SENTINEL_START);
      EXPECT_EQ(Seg(audio, expected - 1).eventA, nullptr);
    }
    EXPECT_EQ(audio->endTime, Sec(c.end));
    for (size_t k = 0; k < c.fadeInsAfter.size(); ++k) EXPECT_EQ(events[k]->fade.fadeIn, Sec(c.fadeInsAfter[k]));
    // A finished rebuild leaves the track marked as up to date.
    EXPECT_EQ(audio->flags & QZTRACK_F_DIRTY, 0u);
  }
}

// Random layouts: the list always describes the track consistently.
TEST_F(PlaybackSegmentsTest, RandomLayoutsKeepTheSegmentInvariants) {
  uint32_t seed = 12345;
  // A fixed seed makes a failing round repeatable. The shift drops the lowest bits, which vary
  // least in a generator of this kind.
  auto next = [&](uint32_t range) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % range;
  };
  // Equal to the half-second grid on which the events and their fades are placed, so edges of
  // fades and events often fall on the same time, where empty or reversed segments would be
  // easiest to produce.
  g_appPrefs.audioQuickFadeLength = kSecond / 2;
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Track_DeleteAllEvents(project, audio);
    g_appPrefs.autoCrossfade = next(4) != 0;
    g_appPrefs.audioQuickFadeOn = next(2);
    const BOOL adjust = next(3) == 0;
    const int count = 1 + static_cast<int>(next(7));
    for (int k = 0; k < count; ++k) {
      QZEVENT* e = AddEvent(audio, next(60) * kSecond / 2, 1);
      // About one event in five has no length; the others last 0.5 to 15 s.
      e->length = next(5) == 0 ? 0 : (1 + next(30)) * kSecond / 2;
      e->fade.fadeIn = next(3) == 0 ? next(6) * kSecond / 2 : 0;
      e->fade.fadeOut = next(3) == 0 ? next(6) * kSecond / 2 : 0;
      // Random fades can be longer than their event, for example 2.5 s at both ends of an event of
      // 0.5 s. They are brought into range first because the check after the build requires that
      // both fades fit within the length.
      FadeRecord_Clamp(&e->fade, e->length);
      if (next(4) == 0) e->flags |= QZEVENT_F_MUTE;
      if (next(4) == 0) e->flags2 |= 0x40;
    }
    // The first build starts from fresh events, the second repeats it with nothing changed, and
    // the third follows a move, so that fades set by the earlier builds may have to be restored.
    for (int build = 0; build < 3; ++build) {
      if (build == 2 && audio->events->count > 0) {
        QZEVENT* moved = EventAt(audio, static_cast<int>(next(audio->events->count)));
        Event_Move(project, moved, next(60) * kSecond / 2, nullptr, FALSE);
      }
      ASSERT_EQ(Track_RebuildPlaybackSegments(audio, adjust, FALSE), S_OK);
      const int n = SegmentCount(audio);
      int64_t lastEnd = 0;
      for (int k = 0; k < audio->events->count; ++k) {
        const QZEVENT* e = EventAt(audio, k);
        ASSERT_GE(e->fade.fadeIn, 0);
        ASSERT_GE(e->fade.fadeOut, 0);
        ASSERT_LE(e->fade.fadeIn + e->fade.fadeOut, e->length);
        lastEnd = std::max(lastEnd, e->start + e->length);
      }
      EXPECT_EQ(audio->endTime, lastEnd);
      if (n == 0) {
        // An empty list is accepted only when nothing reaches past 0, as with a lone zero-length
        // event at the start.
        EXPECT_EQ(lastEnd, 0);
        continue;
      }
      ASSERT_GE(n, 2);
      EXPECT_EQ(Seg(audio, n - 1).start, QZSEGMENT_SENTINEL_START);
      // The segment before the sentinel is the one without an event that begins where the last
      // event ends.
      EXPECT_EQ(Seg(audio, n - 2).start, lastEnd);
      for (int k = 0; k + 1 < n; ++k) {
        const PlaybackSegment& s = Seg(audio, k);
        const int64_t until = Seg(audio, k + 1).start;
        // Starts must strictly increase: a segment of no duration is an error, and so is one out
        // of order.
        ASSERT_LT(s.start, until) << k;
        if (s.eventA) {
          EXPECT_LE(s.eventA->start, s.start) << k;
          // A segment lies entirely within its event A, so an event's end always coincides with or
          // follows the end of the segments it plays.
          EXPECT_LE(until, s.eventA->start + s.eventA->length) << k;
          // These events have no media offset and an unchanged rate, so the position is simply the
          // distance from the event's start.
          EXPECT_EQ(s.voiceA.mediaPosition, s.start - s.eventA->start) << k;
        } else {
          for (int j = 0; j < audio->events->count; ++j) {
            const QZEVENT* e = EventAt(audio, j);
            // A segment without an event is correct only where no event plays. Zero-length events
            // are left out because they take up no time.
            EXPECT_FALSE(e->length > 0 && e->start <= s.start && s.start < e->start + e->length) << k;
          }
        }
        if (s.eventB) {
          EXPECT_NE(s.eventA, nullptr);
          EXPECT_LE(s.eventB->start, s.start) << k;
          EXPECT_LT(s.start, s.eventB->start + s.eventB->length) << k;
        }
        if (s.tail) {
          // A tail must still be running when the segment starts; one that ended exactly there is
          // already wrong.
          EXPECT_LT(s.start, s.tail->start + s.tail->length) << k;
        }
      }
    }
  }
}

TEST_F(PlaybackSegmentsTest, CrossfadeVoicesRampBothEventsOverTheOverlap) {
  QZMEDIA* media = Media(L"C:\\m\\x.wav", 2, 60 * kSecond);
  QZEVENT* first = AddEvent(audio, 0, 10 * kSecond, media, 0);
  QZEVENT* second = AddEvent(audio, 8 * kSecond, 7 * kSecond, media, 3 * kSecond);
  first->fade.gain = 0.5f;
  second->fade.curves[0] = 4;
  second->fade.curves[2] = -4;
  ASSERT_EQ(Track_RebuildPlaybackSegments(audio, FALSE, FALSE), S_OK);
  // The five are the first event alone, the crossfade, the second event alone, the part without an
  // event and the sentinel.
  ASSERT_EQ(SegmentCount(audio), 5);
  // The crossfade runs from 8 to 10 s, hence the ramps of 2 s. The later event is A and rises; the
  // earlier one is B and falls.
  const PlaybackSegment& x = Seg(audio, 1);
  EXPECT_EQ(x.eventA, second);
  EXPECT_EQ(x.voiceA.curve, 4);
  EXPECT_FLOAT_EQ(x.voiceA.startGain, 0.0f);
  EXPECT_FLOAT_EQ(x.voiceA.endGain, 1.0f);
  EXPECT_EQ(x.voiceA.rampLength, 2 * kSecond);
  EXPECT_EQ(x.voiceA.mediaPosition, 3 * kSecond);
  EXPECT_EQ(x.voiceA.identity, second->identity);
  EXPECT_EQ(x.voiceA.stream, Take_GetStream(second->activeTake));
  EXPECT_EQ(x.eventB, first);
  // The curve of the falling voice comes from the later event's curves[2], not from the earlier
  // event, so both curves of a crossfade are kept on the event that starts it.
  EXPECT_EQ(x.voiceB.curve, -4);
  // The ramp down starts at the event's own gain of 0.5, not at full level.
  EXPECT_FLOAT_EQ(x.voiceB.startGain, 0.5f);
  EXPECT_FLOAT_EQ(x.voiceB.endGain, 0.0f);
  EXPECT_EQ(x.voiceB.rampLength, 2 * kSecond);
  // Event B began at 0 with media offset 0 and is 8 s in when the crossfade starts. Event A is at
  // its first sample, so its position above is its offset of 3 s.
  EXPECT_EQ(x.voiceB.mediaPosition, 8 * kSecond);
  EXPECT_EQ(x.voiceB.eventStart, 0);
  // The saved fade-in and the automatic-crossfade mark.
  EXPECT_NE(second->fade.flags & QZFADE_F_AUTO_XFADE, 0u);
  EXPECT_NE(second->fade.flags & QZFADE_F_SAVED_IN, 0u);
  // The event had no fade-in of its own. The flag tells a saved 0 apart from nothing saved.
  EXPECT_EQ(second->fade.savedFadeIn, 0);
  // The builder clears the edit marks it reacted to.
  EXPECT_EQ(second->fade.flags & (QZFADE_F_CREATED | QZFADE_F_START_EDITED | QZFADE_F_END_EDITED), 0u);
  // A voice of the body carries the event's gain, normalized when asked.
  first->flags |= QZEVENT_F_NORMALIZE;
  first->fade.normalizeGain = 2.0f;
  ASSERT_EQ(Track_RebuildPlaybackSegments(audio, FALSE, FALSE), S_OK);
  // The gain of 0.5 times the normalize gain of 2.0 gives 1.0.
  EXPECT_FLOAT_EQ(Seg(audio, 0).voiceA.startGain, 1.0f);
  EXPECT_FLOAT_EQ(Seg(audio, 0).voiceA.endGain, 1.0f);
}

TEST_F(PlaybackSegmentsTest, MovingApartRestoresTheSavedFadeIn) {
  QZEVENT* first = AddEvent(audio, 0, 10 * kSecond);
  QZEVENT* second = AddEvent(audio, 8 * kSecond, 7 * kSecond);
  second->fade.fadeIn = kSecond;
  ASSERT_EQ(Track_RebuildPlaybackSegments(audio, FALSE, FALSE), S_OK);
  // The overlap 8..10 s replaces the event's own fade-in of 1 s, which is put aside in
  // savedFadeIn.
  EXPECT_EQ(second->fade.fadeIn, 2 * kSecond);
  EXPECT_EQ(second->fade.savedFadeIn, kSecond);
  // An unchanged rebuild keeps the crossfade.
  ASSERT_EQ(Track_RebuildPlaybackSegments(audio, FALSE, FALSE), S_OK);
  EXPECT_EQ(second->fade.fadeIn, 2 * kSecond);
  ASSERT_EQ(Event_Move(project, second, 12 * kSecond, nullptr, FALSE), S_OK);
  ASSERT_EQ(Track_RebuildPlaybackSegments(audio, FALSE, FALSE), S_OK);
  // At 12 s the event no longer meets the first one, which ends at 10 s, so its own 1 s returns
  // and the crossfade mark goes. The track now ends at 12 + 7 = 19 s.
  EXPECT_EQ(second->fade.fadeIn, kSecond);
  EXPECT_EQ(second->fade.flags & QZFADE_F_AUTO_XFADE, 0u);
  EXPECT_EQ(audio->endTime, 19 * kSecond);
  // Lengthening the first event over the second (its end edited, the
  // second's start not) makes a new crossfade.
  int64_t length = 14 * kSecond;
  ASSERT_EQ(Event_SetStartAndLength(first, nullptr, &length, 0, nullptr, FALSE, FALSE), S_OK);
  ASSERT_EQ(Track_RebuildPlaybackSegments(audio, FALSE, FALSE), S_OK);
  // The first event now ends at 14 s: 14 - 12 = 2 s of overlap.
  EXPECT_EQ(second->fade.fadeIn, 2 * kSecond);
  EXPECT_NE(second->fade.flags & QZFADE_F_AUTO_XFADE, 0u);
  // Both facing edges edited: the crossfade is not re-evaluated.
  first->length = 15 * kSecond;
  // The marks are set by hand because the length was written directly. The overlap is now 15 - 12
  // = 3 s, yet the fade-in keeps its 2 s.
  first->fade.flags |= QZFADE_F_END_EDITED;
  second->fade.flags |= QZFADE_F_START_EDITED;
  ASSERT_EQ(Track_RebuildPlaybackSegments(audio, FALSE, FALSE), S_OK);
  EXPECT_EQ(second->fade.fadeIn, 2 * kSecond);
  // A new event is.
  second->fade.flags |= QZFADE_F_CREATED;
  ASSERT_EQ(Track_RebuildPlaybackSegments(audio, FALSE, FALSE), S_OK);
  // The created mark outweighs the two edit marks, so the fade-in takes the full 3 s. The saved
  // value is still the event's own 1 s and not the 2 s of the previous crossfade.
  EXPECT_EQ(second->fade.fadeIn, 3 * kSecond);
  EXPECT_EQ(second->fade.savedFadeIn, kSecond);
}

TEST_F(PlaybackSegmentsTest, LockedOrExemptEventsTakeNoCrossfade) {
  // Either condition on the later event is enough. The overlap stays, but the fade-in of 0 is left
  // alone.
  for (int variant = 0; variant < 2; ++variant) {
    Track_DeleteAllEvents(project, audio);
    AddEvent(audio, 0, 10 * kSecond);
    QZEVENT* second = AddEvent(audio, 8 * kSecond, 7 * kSecond);
    if (variant == 0) second->flags |= QZEVENT_F_LOCKED;
    if (variant == 1) second->fade.flags |= QZFADE_F_NO_XFADE;
    ASSERT_EQ(Track_RebuildPlaybackSegments(audio, FALSE, FALSE), S_OK);
    EXPECT_EQ(second->fade.fadeIn, 0) << variant;
  }
}

TEST_F(PlaybackSegmentsTest, AdjustedFadesGiveThePreviousEventTheOverlapAsFadeOut) {
  QZEVENT* first = AddEvent(audio, 0, 10 * kSecond);
  QZEVENT* second = AddEvent(audio, 7 * kSecond, 7 * kSecond);
  second->fade.curves[2] = -2;
  // This entry point writes the crossfade into both events as ordinary fades. The overlap 7..10 s
  // becomes a fade-out of 3 s on the first event and a fade-in of 3 s on the second, and the first
  // takes its fade-out curve from the second's curves[2].
  ASSERT_EQ(Track_UpdatePlaybackSegments(audio, FALSE), S_OK);
  EXPECT_EQ(first->fade.fadeOut, 3 * kSecond);
  EXPECT_EQ(first->fade.curves[1], -2);
  // With neither mark left, a later build has nothing to restore: the fades now belong to the
  // events.
  EXPECT_EQ(second->fade.flags & (QZFADE_F_AUTO_XFADE | QZFADE_F_SAVED_IN), 0u);
  EXPECT_EQ(second->fade.fadeIn, 3 * kSecond);
}

TEST_F(PlaybackSegmentsTest, EventsOfDifferentGroupsKeepQuickFadesForLater) {
  g_appPrefs.audioQuickFadeOn = 1;
  g_appPrefs.audioQuickFadeLength = kSecond / 2;
  QZMEDIA* media = Media(L"C:\\m\\g.wav", 2, 60 * kSecond);
  for (BOOL noGroupFades : {FALSE, TRUE}) {
    SCOPED_TRACE(noGroupFades ? "without group fades" : "with group fades");
    Track_DeleteAllEvents(project, audio);
    QZEVENT* first = AddEvent(audio, 0, 10 * kSecond, media, 0);
    QZEVENT* second = AddEvent(audio, 8 * kSecond, 7 * kSecond, media, 3 * kSecond);
    // Only the second event has this bit, which puts the two events in different groups.
    second->flags2 |= 0x40;
    second->fade.fadeIn = kSecond / 4;
    ASSERT_EQ(Track_UpdatePlaybackSegments(audio, noGroupFades), S_OK);
    EXPECT_EQ(second->fade.fadeIn, 2 * kSecond);  // the crossfade plays
    EXPECT_EQ(second->fade.flags & (QZFADE_F_AUTO_XFADE | QZFADE_F_SAVED_IN | QZFADE_F_GROUP_XFADE),
              QZFADE_F_AUTO_XFADE | QZFADE_F_SAVED_IN | QZFADE_F_GROUP_XFADE);
    // With group fades, the quick fade of 0.5 s is stored in place of the event's own 0.25 s,
    // ready for when the events part, and the first event gets a matching fade-out. Without them,
    // the event's own value is saved and the first event is left alone.
    EXPECT_EQ(second->fade.savedFadeIn, noGroupFades ? kSecond / 4 : kSecond / 2);
    EXPECT_EQ(first->fade.fadeOut, noGroupFades ? 0 : kSecond / 2);
    // Apart again, the saved fade comes back.
    ASSERT_EQ(Event_Move(project, second, 12 * kSecond, nullptr, FALSE), S_OK);
    ASSERT_EQ(Track_RebuildPlaybackSegments(audio, FALSE, FALSE), S_OK);
    EXPECT_EQ(second->fade.fadeIn, noGroupFades ? kSecond / 4 : kSecond / 2);
    EXPECT_EQ(second->fade.flags & (QZFADE_F_AUTO_XFADE | QZFADE_F_GROUP_XFADE), 0u);
  }
}

TEST_F(PlaybackSegmentsTest, NoGroupQuickFadesWhereAnEventOfTheSameGroupStillPlays) {
  g_appPrefs.audioQuickFadeOn = 1;
  g_appPrefs.audioQuickFadeLength = kSecond / 2;
  QZMEDIA* media = Media(L"C:\\m\\q.wav", 2, 60 * kSecond);
  for (bool enclosed : {false, true}) {
    SCOPED_TRACE(enclosed ? "inside an event of the same group" : "alone");
    Track_DeleteAllEvents(project, audio);
    // This event has the same group bit as c and lasts until 20 s, so it still plays beneath the
    // point where b hands over to c.
    if (enclosed) AddEvent(audio, 0, 20 * kSecond, media, 0)->flags2 |= 0x40;
    QZEVENT* b = AddEvent(audio, 5 * kSecond, 7 * kSecond, media, kSecond);
    QZEVENT* c = AddEvent(audio, 10 * kSecond, 8 * kSecond, media, 2 * kSecond);
    c->flags2 |= 0x40;
    ASSERT_EQ(Track_UpdatePlaybackSegments(audio, FALSE), S_OK);
    EXPECT_EQ(c->fade.fadeIn, 2 * kSecond);
    // Both variants crossfade over 10..12 s and differ only in what is kept for later: with an
    // event of c's group still playing there, neither c nor b receives a quick fade.
    EXPECT_EQ(c->fade.savedFadeIn, enclosed ? 0 : kSecond / 2);
    EXPECT_EQ(b->fade.fadeOut, enclosed ? 0 : kSecond / 2);
  }
}

TEST_F(PlaybackSegmentsTest, NestedEventsGetEdgeFadesThatTheNextBuildRestores) {
  g_appPrefs.audioQuickFadeOn = 1;
  g_appPrefs.audioQuickFadeLength = kSecond / 10;
  QZEVENT* outer = AddEvent(audio, 0, 20 * kSecond);
  QZEVENT* inner = AddEvent(audio, 5 * kSecond, 5 * kSecond);
  // Repeating the build shows that the edge fades do not add up: each build puts the inner event's
  // own fades back before it sets them again.
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(Track_RebuildPlaybackSegments(audio, FALSE, FALSE), S_OK);
    EXPECT_EQ(inner->fade.fadeIn, kSecond / 10);
    EXPECT_EQ(inner->fade.fadeOut, kSecond / 10);
    EXPECT_NE(inner->fade.flags & QZFADE_F_RESTORE_PENDING, 0u);
    // With fades of 0.1 s the segments start at 0, 5, 5.1, 9.9, 10 and 20 s, followed by the
    // sentinel, which makes seven.
    ASSERT_EQ(SegmentCount(audio), 7);
    EXPECT_EQ(Seg(audio, 1).eventA, inner);
    EXPECT_EQ(Seg(audio, 1).eventB, outer);  // the outer event fades out under the inner fade-in
    EXPECT_EQ(Seg(audio, 2).tail, outer);
    EXPECT_EQ(Seg(audio, 3).eventB, outer);  // and back in under its fade-out
    // Here B rises instead of falling: the outer event returns from silence so that it is at full
    // level when it takes over at 10 s.
    EXPECT_FLOAT_EQ(Seg(audio, 3).voiceB.startGain, 0.0f);
    EXPECT_EQ(Seg(audio, 4).eventA, outer);
    EXPECT_EQ(Seg(audio, 4).start, 10 * kSecond);
  }
  // Once the inner event leaves, its own (zero) fades come back.
  ASSERT_EQ(Event_Move(project, inner, 30 * kSecond, nullptr, FALSE), S_OK);
  ASSERT_EQ(Track_RebuildPlaybackSegments(audio, FALSE, FALSE), S_OK);
  EXPECT_EQ(inner->fade.fadeIn, 0);
  EXPECT_EQ(inner->fade.fadeOut, 0);
}

TEST_F(PlaybackSegmentsTest, UnboundedEventEndsTheTrackAtTheLargestBoundedEnd) {
  QZEVENT* endless = AddEvent(audio, 0, 1);
  endless->length = QZEVENT_UNBOUNDED;
  AddEvent(audio, 20 * kSecond, 10 * kSecond);
  ASSERT_EQ(Track_RebuildPlaybackSegments(audio, FALSE, FALSE), S_OK);
  // The endless event is left out of the end time, which is therefore 20 + 10 = 30 s.
  EXPECT_EQ(audio->endTime, 30 * kSecond);
  // Where both play, the event that started later is the one found. Once it ends at 30 s the
  // endless one is found again, even beyond the track's end time.
  EXPECT_EQ(Track_FindSegmentEventAt(audio, 25 * kSecond), EventAt(audio, 1));
  EXPECT_EQ(Track_FindSegmentEventAt(audio, 40 * kSecond), endless);
}

TEST_F(PlaybackSegmentsTest, FindSegmentEventAt) {
  EXPECT_EQ(Track_FindSegmentEventAt(audio, 0), nullptr);  // no list yet
  QZEVENT* a = AddEvent(audio, 2 * kSecond, 3 * kSecond);
  QZEVENT* b = AddEvent(audio, 4 * kSecond, 4 * kSecond);
  ASSERT_EQ(Track_RebuildPlaybackSegments(audio, FALSE, FALSE), S_OK);
  EXPECT_EQ(Track_FindSegmentEventAt(audio, -kSecond), nullptr);  // the first segment: the gap
  // A segment includes its start and excludes its end: 2 s already finds the first event, while 8
  // s, where the second one ends, finds none.
  EXPECT_EQ(Track_FindSegmentEventAt(audio, 2 * kSecond), a);
  EXPECT_EQ(Track_FindSegmentEventAt(audio, 4 * kSecond), b);  // the crossfade plays b
  EXPECT_EQ(Track_FindSegmentEventAt(audio, 7 * kSecond), b);
  EXPECT_EQ(Track_FindSegmentEventAt(audio, 8 * kSecond), nullptr);
  EXPECT_EQ(Track_FindSegmentEventAt(nullptr, 0), nullptr);
}

TEST_F(PlaybackSegmentsTest, VoiceFlagsAndAudioSettings) {
  QZMEDIA* media = Media(L"C:\\m\\v.wav", 2, 60 * kSecond);
  QZEVENT* e = AddEvent(audio, 0, 10 * kSecond, media, 0);
  e->flags |= QZEVENT_F_LOOP | QZEVENT_F_MUTE;
  e->flags2 |= 0x8;
  e->audio.stretch = QZSTRETCH_F_PHASE_INVERT | 0x8 | QZSTRETCH_F_PITCH_TIED | QZSTRETCH_F_PITCH_OPTION;
  e->audio.valueB = 7;
  e->audio.second = 12.0;
  ASSERT_EQ(Track_RebuildPlaybackSegments(audio, FALSE, FALSE), S_OK);
  const PlaybackVoice& v = Seg(audio, 0).voiceA;
  // The whole flag word is compared, so a flag set without a cause fails as well as a missing one.
  EXPECT_EQ(v.flags, QZVOICE_F_LOOP | QZVOICE_F_MUTE | QZVOICE_F_SECOND8 | 0x20u | QZVOICE_F_PHASE_INVERT |
                         QZVOICE_F_PITCH_TIED | QZVOICE_F_PITCH_OPTION);
  // The stretch method selects the value: with 0x8 set, method 2, it is valueB. MediaStartTime has
  // the counterpart, where method 0 uses value A.
  EXPECT_EQ(v.stretchModeValue, 7);
  // Twelve semitones are one octave, so the ratio is 2.
  EXPECT_NEAR(v.pitchRatio, 2.0, 1e-9);
  // The track's phase invert cancels the event's; offline media cannot be played.
  audio->audio.monitorPhase |= 1;
  media->flags |= QZMEDIA_F_OFFLINE;
  ASSERT_EQ(Track_RebuildPlaybackSegments(audio, FALSE, FALSE), S_OK);
  EXPECT_EQ(Seg(audio, 0).voiceA.flags & QZVOICE_F_PHASE_INVERT, 0u);
  EXPECT_NE(Seg(audio, 0).voiceA.flags & QZVOICE_F_UNPLAYABLE, 0u);
  // Gaps carry empty voices.
  EXPECT_EQ(Seg(audio, 1).voiceA.channelMode, QZCHANNELS_BOTH);
}

TEST_F(PlaybackSegmentsTest, MediaStartTime) {
  QZMEDIA* media = Media(L"C:\\m\\r.wav", 2, 60 * kSecond);
  media->streams[0].sampleRate = 3;  // a coarse grid shows the rounding
  // One second is 10,000,000 ticks, so the offset is 2.1 s.
  QZEVENT* e = AddEvent(audio, 0, 10 * kSecond, media, 2 * kSecond + 1000000);
  e->rate = 2.0;
  // 4.2 s at rate 2, then onto the grid of 1/3 s: 13 samples = 4.333... s.
  EXPECT_EQ(Event_GetMediaStartTime(0, nullptr, e), 43333333);
  e->audio.stretch = 0xC;  // method 3 keeps the offset unscaled: 2.1 s -> 6 samples
  // Here 2.1 s is 6.3 samples, which rounds down to 6, exactly 2 s. The two cases together show
  // rounding to the nearest sample and not in one fixed direction.
  EXPECT_EQ(Event_GetMediaStartTime(0, nullptr, e), 20000000);
  QZEVENT* bare = AddEvent(audio, 20 * kSecond, kSecond);
  EXPECT_EQ(Event_GetMediaStartTime(0, nullptr, bare), 0);
  EXPECT_EQ(Event_GetStretchModeValue(bare), 0);  // method 0: value A
}

TEST_F(PlaybackSegmentsTest, EngineStateSurvivesRebuilds) {
  AddEvent(audio, 0, 10 * kSecond);
  ASSERT_EQ(Track_RebuildPlaybackSegments(audio, FALSE, FALSE), S_OK);
  int marker = 0;
  // Any address will do, since the test only compares the pointer. It stands for what an engine
  // attaches to a segment, which a rebuild has to carry over to the matching new segment.
  QzList_Item<PlaybackSegment>(audio->playbackSegments, 0)->engineState = &marker;
  ASSERT_EQ(Track_RebuildPlaybackSegments(audio, FALSE, FALSE), S_OK);
  EXPECT_EQ(Seg(audio, 0).engineState, &marker);
  EXPECT_EQ(Seg(audio, 0).start, 0);
}

TEST_F(PlaybackSegmentsTest, DeletingRebuildsTheSegments) {
  QZEVENT* only = AddEvent(audio, 0, 10 * kSecond);
  ASSERT_EQ(Track_RebuildPlaybackSegments(audio, FALSE, FALSE), S_OK);
  ASSERT_EQ(SegmentCount(audio), 3);
  // No rebuild is called between the deletion and the checks, so the deletion has to bring the
  // segments and the end time up to date itself.
  ASSERT_EQ(Track_DeleteEvent(project, only, 0), S_OK);
  EXPECT_EQ(SegmentCount(audio), 0);
  EXPECT_EQ(audio->endTime, 0);
  AddEvent(audio, 0, 4 * kSecond);
  AddEvent(audio, 5 * kSecond, 4 * kSecond);
  ASSERT_EQ(Track_DeleteAllEvents(project, audio), S_OK);
  EXPECT_EQ(SegmentCount(audio), 0);
  EXPECT_EQ(audio->endTime, 0);
}

TEST_F(PlaybackSegmentsTest, VideoEventsGetTheirCachedSource) {
  ScopedVideoService<IModelVideoEngine> engine(ModelServices_SetVideoEngine, VideoEngine_ModelService());
  QZTRACK* video = AddTrack(QZTRACK_VIDEO);
  QZMEDIA* media = Media(L"C:\\m\\v.avi", 3, 60 * kSecond);
  QZEVENT* e = AddEvent(video, 0, 10 * kSecond, media, 0);
  QZEVENT* bare = AddEvent(video, 20 * kSecond, kSecond);
  ASSERT_EQ(Track_RebuildPlaybackSegments(video, FALSE, FALSE), S_OK);
  EXPECT_NE(e->video.cachedSource, nullptr);
  // A missing take must not stop the rebuild: the call above succeeds and the event is simply left
  // without a source.
  EXPECT_EQ(bare->video.cachedSource, nullptr);  // no take: no source, no failure
  // Segment 1 is the gap from 10 to 20 s; on video tracks too it carries an empty voice with the
  // default channel mode.
  EXPECT_EQ(Seg(video, 1).voiceA.channelMode, QZCHANNELS_BOTH);
}

// Engine threads read the list under the read lock while edits rebuild it.
TEST_F(PlaybackSegmentsTest, EngineReadersNeverSeeAHalfBuiltList) {
  project->lock.sleepInterval = 2;
  // Events of 3 s every 2 s, so each overlaps its neighbour by 1 s and the list contains
  // crossfades from the start.
  for (int i = 0; i < 40; ++i) AddEvent(audio, i * 2 * kSecond, 3 * kSecond);
  // The list must exist before the threads start, because the readers count one with fewer than
  // two segments as a violation.
  ASSERT_EQ(Project_UpdateLength(project, TRUE, FALSE), S_OK);
  // Atomic because three readers and the editing thread use them at the same time.
  std::atomic<int> stop{0}, violations{0}, reads{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r)
    readers.emplace_back([&] {
      while (!stop) {
        if (Project_Lock(project, QZLOCK_READ) == S_OK) {
          const tQZLIST* list = audio->playbackSegments;
          const int n = list ? list->count : 0;
          // The sentinel closes a finished list, so a last entry with another start means that the
          // reader caught it during construction.
          if (n < 2 || QzList_Item<PlaybackSegment>(list, n - 1)->start != QZSEGMENT_SENTINEL_START) ++violations;
          for (int k = 0; k + 1 < n; ++k) {
            const PlaybackSegment* s = QzList_Item<PlaybackSegment>(list, k);
            if (s->start >= QzList_Item<PlaybackSegment>(list, k + 1)->start) ++violations;
            // The tag and the track link show whether the event a segment points to is still a
            // live event of this track.
            if (s->eventA && (s->eventA->tag != QZEVENT_TAG || s->eventA->track != audio)) ++violations;
          }
          const QZEVENT* e = Track_FindSegmentEventAt(audio, (reads % 80) * kSecond);
          if (e && e->tag != QZEVENT_TAG) ++violations;
          ++reads;
        }
        Project_Unlock(project, QZLOCK_READ);
      }
    });
  uint32_t seed = 7;
  for (int round = 0; round < 200; ++round) {
    seed = seed * 1664525u + 1013904223u;
    QZEVENT* e = EventAt(audio, static_cast<int>((seed >> 8) % audio->events->count));
    Event_Move(project, e, ((seed >> 4) % 80) * kSecond, nullptr, FALSE);
    ASSERT_TRUE(SUCCEEDED(Project_UpdateLength(project, FALSE, FALSE)));
    // Gives the readers time between edits, so that they meet many different states of the list.
    if (round % 8 == 0) Sleep(1);
  }
  // On a loaded machine the readers may not have been scheduled yet: let them read once.
  for (int wait = 0; wait < 1000 && reads == 0; ++wait) Sleep(10);
  // Has to come before the joins, as the readers loop until they see it. The counters are final
  // once all threads have been joined.
  stop = 1;
  for (auto& t : readers) t.join();
  EXPECT_EQ(violations, 0);
  EXPECT_GT(reads, 0);
}

TEST_F(PlaybackSegmentsTest, BadInput) {
  EXPECT_EQ(Track_RebuildPlaybackSegments(nullptr, FALSE, FALSE), E_POINTER);
  EXPECT_EQ(Track_UpdatePlaybackSegments(nullptr, FALSE), E_POINTER);
  // The two getters return a value and no error code, so null has to show in the value itself: a
  // start time of 0, or a mode value of -1, which differs from the 0 that an ordinary event can
  // give.
  EXPECT_EQ(Event_GetMediaStartTime(0, nullptr, nullptr), 0);
  EXPECT_EQ(Event_GetStretchModeValue(nullptr), -1);
}

}  // namespace
