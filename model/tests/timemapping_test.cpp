#include "model/tests/model_fixture.h"

namespace {

class TimeMappingTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    g_appPrefs.loopDefault = 0;
    video = AddTrack(QZTRACK_VIDEO);
    audio = AddTrack(QZTRACK_AUDIO);
  }
  QZTRACK* video = nullptr;
  QZTRACK* audio = nullptr;
};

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
  EXPECT_EQ(position, 30);
  EXPECT_EQ(rate, 1.0);
  EXPECT_EQ(Event_MapTimelineTimeToMedia(project, event, -1, kSecond, 0, 0, &rate, &fraction), 25);
  event->rate = 2.0;
  EXPECT_EQ(Event_MapTimelineTimeToMedia(project, event, -1, kSecond, 0, 0, &rate, &fraction), 50);
  EXPECT_EQ(rate, 2.0);
  EXPECT_EQ(Event_MapTimelineTimeToMedia(project, event, -1, 29 * kSecond, 0, 0, &rate, &fraction), 749);  // clamped
  event->video.undersample = 0.5;  // holds each frame for two: media frame 7 shows 6
  EXPECT_EQ(Event_MapTimelineTimeToMedia(project, event, -1, kSecond / 25 * 7 / 2, 0, 0, &rate, &fraction), 6);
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
  EXPECT_EQ(loops, 2);
  EXPECT_EQ(position, kSecond + 30);
}

TEST(VelocityIntegral, CurvesIntegrateTheirArea) {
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
  EXPECT_EQ(Velocity_Integral(steps, 2, 10 * kSecond, 8 * kSecond, &index), 14 * kSecond);
  EXPECT_EQ(index, 1);
  EXPECT_DOUBLE_EQ(Velocity_ValueAt(ramp, 2, 5 * kSecond), 2.0);
  EXPECT_DOUBLE_EQ(Velocity_ValueAt(steps, 2, 6 * kSecond), 3.0);
}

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
  EXPECT_EQ(MediaPosition(project, s, 0) - before, 8 * kSecond);
}

TEST_F(TimeMappingTest, SplitLoopingEventWrapsTheRightTake) {
  QZMEDIA* media = Media(L"C:\\m\\three.wav", 2, 3 * kSecond);
  QZEVENT* q = AddEvent(audio, 0, 10 * kSecond, media);
  q->flags |= QZEVENT_F_LOOP;
  QZEVENT* s = nullptr;
  ASSERT_EQ(Event_SplitAt(project, q, 4 * kSecond, 0, TRUE, &s, 0, 1), S_OK);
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
  ASSERT_EQ(Event_SplitAt(project, q, 5 * kSecond, 0, TRUE, &s, 0, 1), S_OK);
  q->callbackRecord.value = 2;
  s->callbackRecord.value = 5;
  ASSERT_EQ(Event_Join(project, q, s), S_OK);
  EXPECT_EQ(q->length, 10 * kSecond);
  EXPECT_EQ(q->activeTake->offset, 3 * kSecond);
  EXPECT_EQ(q->activeTake->length, 10 * kSecond);
  EXPECT_EQ(q->callbackRecord.value, 7);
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
  FadeRecord_Split(&a, &b, 10 * kSecond, 0);
  EXPECT_EQ(a.fadeIn, 0);
  EXPECT_EQ(b.fadeIn, 5 * kSecond);
  a = {};
  a.fadeIn = 8 * kSecond;
  a.fadeOut = 6 * kSecond;
  b = {};
  FadeRecord_Split(&a, &b, 10 * kSecond, 10 * kSecond);
  EXPECT_EQ(a.fadeIn, 8 * kSecond);
  EXPECT_EQ(a.fadeOut, 2 * kSecond);
  EXPECT_EQ(b.fadeIn, 0);
}

}  // namespace
