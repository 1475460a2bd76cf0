/*
 * Checks how event time maps to media time and how splitting and joining events keep that mapping.
 * The fixture tests place events on a video or an audio track, call the edit functions and read
 * starts, lengths, take offsets, fades and flags back from the events. MediaPosition ties the two
 * subjects together: after a split, the right event at time 0 must give the position the left one
 * gave at the cut. The velocity and fade record tests work on plain records and need no project.
 * One kSecond is 10,000,000 units.
 */
#include <functional>
#include <vector>

#include "model/edit/eventsettings.h"
#include "model/tests/model_fixture.h"
#include "model/tests/projectinvariants.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/eventfree.h"
#include "model/edit/takeedit.h"
#include "model/edit/eventsplit.h"

namespace {

class TimeMappingTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    // Looping is off by default because tests such as the clamp to the last frame need an event
    // that stops at its media's end; tests that want a loop set QZEVENT_F_LOOP themselves.
    g_appPrefs.loopDefault = 0;
    video = AddTrack(QZTRACK_VIDEO);
    audio = AddTrack(QZTRACK_AUDIO);
  }
  QZTRACK* video = nullptr;
  QZTRACK* audio = nullptr;
};

// Returns the media time in units, not the frame number that the mapping call itself returns. The
// result stays -1 if the call writes no position.
int64_t MediaPosition(QZPROJECT* project, const QZEVENT* event, int64_t time) {
  int64_t position = -1, loops = 0;
  Event_MapTimeToMedia(project, event, -1, time, nullptr, nullptr, &loops, nullptr, &position);
  return position;
}

TEST_F(TimeMappingTest, MapsThroughOffsetRateAndBias) {
  QZMEDIA* clip = Media(L"C:\\m\\clip.avi", 3, 30 * kSecond);
  QZEVENT* event = AddEvent(video, 0, 10 * kSecond, clip);
  double rate = 0, fraction = 0;
  int64_t position = 0;
  EXPECT_EQ(Event_MapTimeToMedia(project, event, -1, 0, &rate, &fraction, nullptr, nullptr, &position), 0);
  // Even at offset 0 the position is 30 units into the media. A frame is 400,000 units, so the
  // returned frame number is still 0.
  EXPECT_EQ(position, 30);
  EXPECT_EQ(rate, 1.0);
  EXPECT_EQ(Event_MapTimelineTimeToMedia(project, event, -1, kSecond, 0, 0, &rate, &fraction), 25);
  event->rate = 2.0;
  EXPECT_EQ(Event_MapTimelineTimeToMedia(project, event, -1, kSecond, 0, 0, &rate, &fraction), 50);
  EXPECT_EQ(rate, 2.0);
  // 29 s at rate 2 asks for 58 s of a 30 s clip. Its 30 * 25 = 750 frames count from 0, so the
  // last one is 749.
  EXPECT_EQ(Event_MapTimelineTimeToMedia(project, event, -1, 29 * kSecond, 0, 0, &rate, &fraction), 749);  // clamped
  event->video.undersample = 0.5;  // holds each frame for two: media frame 7 shows 6
  // The rate is still 2.0 here, so 3.5 timeline frames (1,400,000 units) reach media frame 7,
  // which the hold then rounds down to 6.
  EXPECT_EQ(Event_MapTimelineTimeToMedia(project, event, -1, kSecond / 25 * 7 / 2, 0, 0, &rate, &fraction), 6);
  // An event without length cannot be mapped and gives -1, whereas an event that has a length but
  // no media gives 0.
  event->length = 0;
  EXPECT_EQ(Event_MapTimeToMedia(project, event, -1, 0, nullptr, nullptr, nullptr, nullptr, nullptr), -1);
  QZEVENT* bare = AddEvent(video, 0, kSecond);
  EXPECT_EQ(Event_MapTimeToMedia(project, bare, -1, 0, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
}

TEST_F(TimeMappingTest, LoopingWrapsAndCountsLoops) {
  QZMEDIA* clip = Media(L"C:\\m\\short.avi", 3, 3 * kSecond);
  QZEVENT* event = AddEvent(video, 0, 10 * kSecond, clip);
  event->flags |= QZEVENT_F_LOOP;
  int64_t position = 0, loops = 0;
  Event_MapTimeToMedia(project, event, -1, 7 * kSecond, nullptr, nullptr, &loops, nullptr, &position);
  // 7 s into a 3 s clip is two whole loops and 1 s; the bias of 30 units comes on top of the
  // wrapped time.
  EXPECT_EQ(loops, 2);
  EXPECT_EQ(position, kSecond + 30);
}

TEST(VelocityIntegral, CurvesIntegrateTheirArea) {
  // The third field of a point shapes the way to the next one: 0 holds the value, 1 runs straight
  // to the next value. After the last point the value holds in both cases, so twoHold and
  // twoLinear give the same area.
  const VelocityPoint twoHold[] = {{0, 2.0f, 0}};
  const VelocityPoint twoLinear[] = {{0, 2.0f, 1}};
  const VelocityPoint ramp[] = {{0, 1.0f, 1}, {10 * kSecond, 3.0f, 1}};
  const VelocityPoint steps[] = {{0, 1.0f, 0}, {5 * kSecond, 3.0f, 0}};
  int index = -1;
  EXPECT_EQ(Velocity_Integral(twoHold, 1, 10 * kSecond, 4 * kSecond, &index), 8 * kSecond);
  EXPECT_EQ(Velocity_Integral(twoLinear, 1, 10 * kSecond, 4 * kSecond, &index), 8 * kSecond);
  EXPECT_EQ(Velocity_Integral(ramp, 2, 20 * kSecond, 10 * kSecond, &index), 20 * kSecond);
  EXPECT_EQ(Velocity_Integral(ramp, 2, 20 * kSecond, 5 * kSecond, &index), 7500000 * 10);  // (1 + 2) / 2 * 5 s
  EXPECT_EQ(index, 0);
  // 5 s at 1 plus 3 s at 3 make 14 s. The index reports the point in force at the asked time, here
  // the second one.
  EXPECT_EQ(Velocity_Integral(steps, 2, 10 * kSecond, 8 * kSecond, &index), 14 * kSecond);
  EXPECT_EQ(index, 1);
  EXPECT_DOUBLE_EQ(Velocity_ValueAt(ramp, 2, 5 * kSecond), 2.0);
  EXPECT_DOUBLE_EQ(Velocity_ValueAt(steps, 2, 6 * kSecond), 3.0);
}

// Splits an event d after its start, once per row. S_FALSE also passes SUCCEEDED, so the exact
// result is compared: a cut on either edge splits nothing and leaves the right event null.
TEST_F(TimeMappingTest, SplitTableKeepsTakesAndMediaExact) {
  const int64_t frame = kSecond / 25;
  struct Case {
    const wchar_t* label;
    double rate;
    bool reversed;
    int64_t d;
    HRESULT result;
  } cases[] = {
      {L"at start", 1.0, false, 0, S_FALSE},
      {L"at end", 1.0, false, 10 * kSecond, S_FALSE},
      {L"inside", 1.0, false, 4 * kSecond, S_OK},
      {L"frame boundary", 1.0, false, 101 * frame, S_OK},
      {L"half rate", 0.5, false, 4 * kSecond, S_OK},
      {L"double rate", 2.0, false, 4 * kSecond, S_OK},
      {L"reversed take", 1.0, true, 3 * kSecond + 7, S_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<const void*>(c.label));
    QZMEDIA* clip = Media(L"C:\\m\\long.avi", 3, 60 * kSecond);
    QZEVENT* q = AddEvent(video, 20 * kSecond, 10 * kSecond, clip, 2 * kSecond);
    q->rate = c.rate;
    if (c.reversed) {
      ASSERT_EQ(Event_Reverse(project, q), S_OK);
    }
    int takes = Event_GetTakeCount(q), active = Event_GetActiveTakeIndex(q);
    // There is room for two takes, so no row may give its event more. The values are saved now
    // because the split shortens the takes of q in place.
    int64_t offsets[2], lengths[2];
    for (int i = 0; i < takes; ++i) {
      offsets[i] = Event_GetTake(q, i)->offset;
      lengths[i] = Event_GetTake(q, i)->length;
    }
    int64_t positionAtSplit = MediaPosition(project, q, c.d);
    int count = video->events->count;
    QZEVENT* s = nullptr;
    ASSERT_EQ(Event_SplitAt(project, q, q->start + c.d, 0, TRUE, &s, 0, 1), c.result);
    if (c.result != S_OK) {
      EXPECT_EQ(s, nullptr);
      EXPECT_EQ(q->length, 10 * kSecond);
      EXPECT_EQ(video->events->count, count);
      continue;
    }
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(q->length, c.d);
    EXPECT_EQ(s->start, q->start + c.d);
    EXPECT_EQ(s->length, 10 * kSecond - c.d);
    EXPECT_EQ(s->rate, q->rate);
    ASSERT_EQ(Event_GetTakeCount(s), takes);
    EXPECT_EQ(Event_GetActiveTakeIndex(s), active);
    for (int i = 0; i < takes; ++i) {
      // Take offsets are in timeline time and grow by d whatever the rate. With offset 2 s and a
      // cut at 4 s the right take starts at 6 s; at rate 2 the mapping makes 12 s of media out of
      // that.
      EXPECT_EQ(Event_GetTake(s, i)->offset, offsets[i] + c.d);
      EXPECT_EQ(Event_GetTake(s, i)->length, lengths[i] - c.d);
      EXPECT_EQ(Event_GetTake(q, i)->length, c.d < lengths[i] ? c.d : lengths[i]);
    }
    EXPECT_EQ(MediaPosition(project, s, 0), positionAtSplit);
    EXPECT_EQ(q->callbackRecord.splitTag, 0);
    EXPECT_EQ(s->callbackRecord.splitTag, 1);
    EXPECT_TRUE(InOrder(video));
  }
}

TEST_F(TimeMappingTest, SplitAtDoubleRateGoesTwiceAsFarIntoTheMedia) {
  QZMEDIA* clip = Media(L"C:\\m\\rate.avi", 3, 60 * kSecond);
  QZEVENT* q = AddEvent(video, 0, 10 * kSecond, clip);
  q->rate = 2.0;
  int64_t before = MediaPosition(project, q, 0);
  QZEVENT* s = nullptr;
  ASSERT_EQ(Event_SplitAt(project, q, 4 * kSecond, 0, TRUE, &s, 0, 1), S_OK);
  // The difference cancels the fixed bias of 30 units that both positions contain.
  EXPECT_EQ(MediaPosition(project, s, 0) - before, 8 * kSecond);
}

TEST_F(TimeMappingTest, SplitLoopingEventWrapsTheRightTake) {
  QZMEDIA* media = Media(L"C:\\m\\three.wav", 2, 3 * kSecond);
  QZEVENT* q = AddEvent(audio, 0, 10 * kSecond, media);
  q->flags |= QZEVENT_F_LOOP;
  QZEVENT* s = nullptr;
  ASSERT_EQ(Event_SplitAt(project, q, 4 * kSecond, 0, TRUE, &s, 0, 1), S_OK);
  // The cut lies 1 s into the second pass over the 3 s media. The right take therefore starts at 4
  // - 3 = 1 s and keeps the remaining 2 s, instead of starting at 4 s, past the media's end.
  EXPECT_EQ(s->activeTake->offset, kSecond);
  EXPECT_EQ(s->activeTake->length, 2 * kSecond);
}

TEST_F(TimeMappingTest, SplitCarriesFadesSnapAndFlags) {
  QZMEDIA* media = Media(L"C:\\m\\fade.wav", 2, 30 * kSecond);
  QZEVENT* q = AddEvent(audio, 0, 10 * kSecond, media);
  q->fade.fadeIn = 5 * kSecond;
  q->fade.fadeOut = 2 * kSecond;
  q->snapOffset = 4 * kSecond;
  q->flags |= QZEVENT_F_MUTE | QZEVENT_F_SWITCH20;
  q->audio.pitch = 3.0;
  QZEVENT* s = nullptr;
  ASSERT_EQ(Event_SplitAt(project, q, 4 * kSecond, 0, TRUE, &s, 1, 2), S_OK);
  // The left event is now 4 s long, so its 5 s fade-in is cut to fit and the lost second is not
  // handed to the right event. The fade-out belongs to the old end and moves over whole.
  EXPECT_EQ(q->fade.fadeIn, 4 * kSecond);
  EXPECT_EQ(q->fade.fadeOut, 0);
  EXPECT_EQ(s->fade.fadeIn, 0);
  EXPECT_EQ(s->fade.fadeOut, 2 * kSecond);
  EXPECT_NE(q->fade.flags & QZFADE_F_END_EDITED, 0u);
  EXPECT_NE(s->fade.flags & QZFADE_F_START_EDITED, 0u);
  EXPECT_EQ(q->snapOffset, 4 * kSecond);  // exactly at the split: stays left
  EXPECT_EQ(s->snapOffset, 0);
  EXPECT_EQ(s->flags, q->flags);
  EXPECT_EQ(s->audio.pitch, 3.0);
}

TEST_F(TimeMappingTest, SplitWithShiftMovesLaterEvents) {
  QZMEDIA* media = Media(L"C:\\m\\shift.wav", 2, 30 * kSecond);
  QZEVENT* q = AddEvent(audio, 0, 10 * kSecond, media);
  QZEVENT* later = AddEvent(audio, 12 * kSecond, kSecond, media);
  QZEVENT* s = nullptr;
  // The shift of 1 s opens a gap at the cut: the right part starts at 4 + 1 = 5 s, and the event
  // at 12 s moves by the same second.
  ASSERT_EQ(Event_SplitAt(project, q, 4 * kSecond, kSecond, TRUE, &s, 0, 1), S_OK);
  EXPECT_EQ(s->start, 5 * kSecond);
  EXPECT_EQ(later->start, 13 * kSecond);
  EXPECT_TRUE(InOrder(audio));
  QZEVENT* t = nullptr;
  ASSERT_EQ(Event_SplitAt(project, q, 2 * kSecond, kSecond, FALSE, &t, 0, 1), S_OK);
  EXPECT_EQ(t->start, 3 * kSecond);
  EXPECT_TRUE(InOrder(audio));
}

TEST_F(TimeMappingTest, BadSplitInputChangesNothing) {
  QZEVENT* q = AddEvent(audio, 0, 10 * kSecond);
  QZEVENT* s = nullptr;
  EXPECT_EQ(Event_SplitAt(nullptr, q, kSecond, 0, TRUE, &s, 0, 1), E_POINTER);
  EXPECT_EQ(Event_SplitAt(project, nullptr, kSecond, 0, TRUE, &s, 0, 1), E_POINTER);
  // A time outside the event is no error but a split with nothing to do, like a cut on an edge.
  // Null arguments and an event of another project give real error codes.
  EXPECT_EQ(Event_SplitAt(project, q, -kSecond, 0, TRUE, &s, 0, 1), S_FALSE);
  EXPECT_EQ(Event_SplitAt(project, q, 11 * kSecond, 0, TRUE, &s, 0, 1), S_FALSE);
  QZPROJECT* other = Project_Create(FALSE, 1);
  EXPECT_EQ(Event_SplitAt(other, q, kSecond, 0, TRUE, &s, 0, 1), E_INVALIDARG);
  Project_Destroy(other, TRUE, FALSE);
  EXPECT_EQ(audio->events->count, 1);
  EXPECT_EQ(q->length, 10 * kSecond);
}

TEST_F(TimeMappingTest, JoinRestoresASplitEvent) {
  QZMEDIA* media = Media(L"C:\\m\\join.wav", 2, 30 * kSecond);
  QZEVENT* q = AddEvent(audio, kSecond, 10 * kSecond, media, 3 * kSecond);
  QZEVENT* s = nullptr;
  // The time is on the timeline. The event starts at 1 s, so a cut at 5 s leaves 4 s on the left
  // and 6 s on the right.
  ASSERT_EQ(Event_SplitAt(project, q, 5 * kSecond, 0, TRUE, &s, 0, 1), S_OK);
  q->callbackRecord.value = 2;
  s->callbackRecord.value = 5;
  ASSERT_EQ(Event_Join(project, q, s), S_OK);
  EXPECT_EQ(q->length, 10 * kSecond);
  EXPECT_EQ(q->activeTake->offset, 3 * kSecond);
  EXPECT_EQ(q->activeTake->length, 10 * kSecond);
  EXPECT_EQ(q->callbackRecord.value, 7);
  // The join extends q but leaves s on the track, so the caller has to delete s afterwards.
  ASSERT_EQ(Track_DeleteEvent(project, s, 0), S_OK);
  EXPECT_EQ(audio->events->count, 1);
}

TEST_F(TimeMappingTest, JoinRefusesUnlikeOrDistantEvents) {
  QZEVENT* a = AddEvent(audio, 0, kSecond, Media(L"C:\\m\\a.wav", 2, 30 * kSecond));
  QZEVENT* b = AddEvent(audio, kSecond, kSecond, Media(L"C:\\m\\b.wav", 2, 30 * kSecond));
  QZEVENT* distant = AddEvent(audio, 5 * kSecond, kSecond, Media(L"C:\\m\\a.wav", 2, 30 * kSecond));
  EXPECT_EQ(Event_Join(project, a, b), E_FAIL);
  EXPECT_EQ(Event_Join(project, a, distant), E_FAIL);
  EXPECT_EQ(Event_Join(project, a, nullptr), E_POINTER);
  QZTRACK* second = AddTrack(QZTRACK_AUDIO);
  QZEVENT* elsewhere = AddEvent(second, kSecond, kSecond, Media(L"C:\\m\\a.wav", 2, 30 * kSecond));
  EXPECT_EQ(Event_Join(project, a, elsewhere), E_FAIL);  // events of two tracks do not join
  EXPECT_EQ(a->length, kSecond);
}

TEST(FadeRecordSplit, Cases) {
  QZFADERECORD a{}, b{};
  a.fadeIn = 5 * kSecond;
  a.fadeOut = 2 * kSecond;
  // A cut at 0 leaves no time on the left, so the whole fade-in passes to the right record.
  FadeRecord_Split(&a, &b, 10 * kSecond, 0);
  EXPECT_EQ(a.fadeIn, 0);
  EXPECT_EQ(b.fadeIn, 5 * kSecond);
  a = {};
  a.fadeIn = 8 * kSecond;
  a.fadeOut = 6 * kSecond;
  b = {};
  // A cut at the very end keeps both fades on the left, where 8 s and 6 s do not fit into 10 s.
  // The fade-in keeps its 8 s and the fade-out gets the remaining 2 s.
  FadeRecord_Split(&a, &b, 10 * kSecond, 10 * kSecond);
  EXPECT_EQ(a.fadeIn, 8 * kSecond);
  EXPECT_EQ(a.fadeOut, 2 * kSecond);
  EXPECT_EQ(b.fadeIn, 0);
}

}  // namespace

namespace {

constexpr int64_t S = kSecond;

// Two neighbours on one track; the join either continues the left event's
// media through the right one's or refuses and changes nothing.
TEST_F(TimeMappingTest, JoinJoinsOnlyContentThatContinues) {
  struct Pair {
    QZEVENT* left;
    QZEVENT* right;
  };
  struct Case {
    const char* name;
    std::function<Pair(QZTRACK*)> make;
    HRESULT expected;
    int64_t length, takeOffset, takeLength;  // of the joined event's active take
  };
  QZMEDIA* file = Media(L"C:\\m\\neighbours.wav", 2, 30 * S);
  QZMEDIA* shortLoop = Media(L"C:\\m\\loop.wav", 2, 3 * S);
  // Here at is a timeline time, not a distance from start. EXPECT is used because ASSERT returns
  // without a value, which does not compile in a function that returns a Pair; the loop below
  // catches a missing right event.
  auto split = [&](QZTRACK* track, int64_t start, int64_t length, QZMEDIA* media, int64_t offset, int64_t at) {
    QZEVENT* left = AddEvent(track, start, length, media, offset);
    QZEVENT* right = nullptr;
    EXPECT_EQ(Event_SplitAt(project, left, at, 0, TRUE, &right, 0, 1), S_OK);
    return Pair{left, right};
  };
  // Without looping, the right offset must match the left offset plus the distance between the
  // starts, within a small tolerance. In both tolerated gap rows the right event starts 5 units
  // late. Its media ends at 12 s + 5 in the first and at 12 s in the second, so less the left
  // offset of 2 s the joined takes last 10 s + 5 and 10 s. The gap of 11 units is refused.
  const Case cases[] = {
      {"split parts", [&](QZTRACK* t) { return split(t, S, 10 * S, file, 3 * S, 5 * S); }, S_OK, 10 * S, 3 * S,
       10 * S},
      {"a gap within the tolerance, media continued across it",
       [&](QZTRACK* t) { return Pair{AddEvent(t, 0, 4 * S, file, 2 * S), AddEvent(t, 4 * S + 5, 6 * S, file, 6 * S + 5)}; },
       S_OK, 10 * S + 5, 2 * S, 10 * S + 5},
      {"a gap within the tolerance, media continued at the left end",
       [&](QZTRACK* t) { return Pair{AddEvent(t, 0, 4 * S, file, 2 * S), AddEvent(t, 4 * S + 5, 6 * S, file, 6 * S)}; },
       S_OK, 10 * S + 5, 2 * S, 10 * S},
      {"a gap beyond the tolerance",
       [&](QZTRACK* t) { return Pair{AddEvent(t, 0, 4 * S, file), AddEvent(t, 4 * S + 11, 4 * S, file, 4 * S + 11)}; },
       E_FAIL, 0, 0, 0},
      {"overlapping, continuing",
       [&](QZTRACK* t) { return Pair{AddEvent(t, 0, 6 * S, file), AddEvent(t, 4 * S, 6 * S, file, 4 * S)}; }, S_OK,
       10 * S, 0, 10 * S},
      {"overlapping, the right one inside the left",
       [&](QZTRACK* t) { return Pair{AddEvent(t, 0, 10 * S, file), AddEvent(t, 2 * S, 3 * S, file, 2 * S)}; }, S_OK,
       10 * S, 0, 10 * S},
      {"overlapping, the same file at an earlier offset",
       [&](QZTRACK* t) { return Pair{AddEvent(t, 0, 6 * S, file, 3 * S), AddEvent(t, 2 * S, 2 * S, file, 0)}; }, E_FAIL,
       0, 0, 0},
      {"touching, the same file at another offset",
       [&](QZTRACK* t) { return Pair{AddEvent(t, 0, 4 * S, file), AddEvent(t, 4 * S, 4 * S, file, 10 * S)}; }, E_FAIL,
       0, 0, 0},
      {"looped split parts",
       [&](QZTRACK* t) {
         // The split leaves the right take 2 s long at offset 1 s. The join does not add take
         // lengths for a loop: the left event keeps the full 3 s take and only the event grows.
         QZEVENT* left = AddEvent(t, 0, 10 * S, shortLoop);
         Event_ChangeFlags(left, QZEVENT_F_LOOP, QZEVENT_F_LOOP);
         QZEVENT* right = nullptr;
         EXPECT_EQ(Event_SplitAt(project, left, 4 * S, 0, TRUE, &right, 0, 1), S_OK);
         return Pair{left, right};
       },
       S_OK, 10 * S, 0, 3 * S},
      {"looped neighbours whose loops do not continue",
       [&](QZTRACK* t) {
         // To continue the left loop, the right event would have to begin 4 - 3 = 1 s into the
         // media. It begins at 0, so sharing the media and the loop flag is not enough.
         Pair pair{AddEvent(t, 0, 4 * S, shortLoop), AddEvent(t, 4 * S, 4 * S, shortLoop)};
         Event_ChangeFlags(pair.left, QZEVENT_F_LOOP, QZEVENT_F_LOOP);
         Event_ChangeFlags(pair.right, QZEVENT_F_LOOP, QZEVENT_F_LOOP);
         return pair;
       },
       E_FAIL, 0, 0, 0},
      {"a looped event next to one that does not loop",
       [&](QZTRACK* t) {
         // Untouched split parts would join, as in the first row, so the flag on one side is the
         // only cause of the refusal. The rows for rate and velocity are built the same way.
         Pair pair = split(t, 0, 10 * S, file, 0, 4 * S);
         Event_ChangeFlags(pair.left, QZEVENT_F_LOOP, QZEVENT_F_LOOP);
         return pair;
       },
       E_FAIL, 0, 0, 0},
      {"reversed split parts",
       [&](QZTRACK* t) {
         // The event plays the first 10 s of the file. In the reversed 30 s copy these are the
         // last 10 s, hence the expected offset of 20 s.
         QZEVENT* left = AddEvent(t, 0, 10 * S, file);
         EXPECT_EQ(Event_Reverse(project, left), S_OK);
         QZEVENT* right = nullptr;
         EXPECT_EQ(Event_SplitAt(project, left, 4 * S, 0, TRUE, &right, 0, 1), S_OK);
         return Pair{left, right};
       },
       S_OK, 10 * S, 20 * S, 10 * S},
      {"forward next to the reversed copy of its file",
       [&](QZTRACK* t) {
         // A helper event is reversed only to obtain the reversed media, whose pointer is read
         // before the event goes. Deleting it leaves just the pair on the track, as the count of 2
         // after a refusal requires.
         QZEVENT* source = AddEvent(t, 40 * S, S, file);
         EXPECT_EQ(Event_Reverse(project, source), S_OK);
         QZMEDIA* reversed = source->activeTake->media;
         Track_DeleteEvent(project, source, 0);
         return Pair{AddEvent(t, 0, 4 * S, file), AddEvent(t, 4 * S, 4 * S, reversed, 4 * S)};
       },
       E_FAIL, 0, 0, 0},
      {"different rates",
       [&](QZTRACK* t) {
         Pair pair = split(t, 0, 10 * S, file, 0, 4 * S);
         pair.right->rate = 2.0;
         return pair;
       },
       E_FAIL, 0, 0, 0},
      {"a velocity on the left only",
       [&](QZTRACK* t) {
         Pair pair = split(t, 0, 10 * S, file, 0, 4 * S);
         EXPECT_EQ(Event_AddEnvelope(project, pair.left, kEnvVelocity), S_OK);
         return pair;
       },
       E_FAIL, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QZTRACK* track = AddTrack(QZTRACK_AUDIO);
    const Pair pair = c.make(track);
    ASSERT_NE(pair.left, nullptr);
    ASSERT_NE(pair.right, nullptr);
    std::vector<std::pair<int64_t, int64_t>> takesBefore;
    for (int k = 0; k < Event_GetTakeCount(pair.left); ++k)
      takesBefore.emplace_back(Event_GetTake(pair.left, k)->offset, Event_GetTake(pair.left, k)->length);
    const int64_t lengthBefore = pair.left->length;
    ASSERT_EQ(Event_Join(project, pair.left, pair.right), c.expected);
    if (c.expected == S_OK) {
      EXPECT_EQ(pair.left->length, c.length);
      EXPECT_EQ(pair.left->activeTake->offset, c.takeOffset);
      EXPECT_EQ(pair.left->activeTake->length, c.takeLength);
      // The right event still lies on the track beneath the lengthened left one, so it is removed
      // as a caller would do. An empty string means that no broken invariant was found.
      ASSERT_EQ(Track_DeleteEvent(project, pair.right, 0), S_OK);
      EXPECT_EQ(Project_FindBrokenInvariant(project, InvariantChecks{}), "");
    } else {
      EXPECT_EQ(pair.left->length, lengthBefore);
      for (int k = 0; k < Event_GetTakeCount(pair.left); ++k) {
        EXPECT_EQ(Event_GetTake(pair.left, k)->offset, takesBefore[static_cast<size_t>(k)].first);
        EXPECT_EQ(Event_GetTake(pair.left, k)->length, takesBefore[static_cast<size_t>(k)].second);
      }
      EXPECT_EQ(track->events->count, 2);
    }
    Track_DeleteAllEvents(project, track);
  }
}

}  // namespace
