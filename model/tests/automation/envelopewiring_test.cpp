// Envelope lists and the tempo map inside projects, tracks and events.
#include "model/core/envelopeeval.h"
#include "model/core/tempomap.h"
#include "model/tests/model_fixture.h"
#include <vector>

#include "framework/appprefs.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/eventfree.h"
#include "model/edit/trackcopy.h"
#include "model/edit/eventsplit.h"

namespace {

// Gives each test a project with one video and one audio track. The live count is taken before the
// base class sets up the project, so envelopes made during that setup would be part of the balance
// too.
class EnvelopeWiringTest : public ModelTest {
 protected:
  void SetUp() override {
    liveBefore = Envelope_LiveCount();
    ModelTest::SetUp();
    g_appPrefs.loopDefault = 0;
    video = AddTrack(QZTRACK_VIDEO);
    audio = AddTrack(QZTRACK_AUDIO);
  }

  // A two-point envelope of the key on the list, ramping from `from` at 0 to `to` at `end`.
  static Envelope* AddRamp(EnvelopeList* list, int32_t key, int64_t end, float from, float to,
                           int32_t curve = kCurveLinear) {
    // Both points get the same curve, but it matters only for the first, which shapes the segment
    // between them. The list covers 0 to end, with values from 0 to 4 and a default of 1.
    const tQZENVELOPE_PT points[] = {{0, from, curve, {}, 0}, {end, to, curve, {}, 0}};
    // EXPECT is used because ASSERT needs a function returning void. The returned envelope stays
    // owned by the list.
    EXPECT_EQ(EnvelopeList_Add(list, 0, end, 0.0f, 4.0f, 1.0f, key, 2, points), S_OK);
    return EnvelopeList_Find(list, key);
  }

  int32_t liveBefore = 0;
  QZTRACK* video = nullptr;
  QZTRACK* audio = nullptr;
};

TEST_F(EnvelopeWiringTest, OwnersInitialiseTheirListsAndFreeThem) {
  EXPECT_EQ(project->envelopes.kind, kEnvelopeListKind);
  // The project's list points to a tag field inside the project, whereas the lists of tracks and
  // events point to the track or event itself.
  EXPECT_EQ(project->envelopes.ownerRecord, &project->envelopeOwnerTag);
  EXPECT_EQ(project->envelopeOwnerTag, 73);
  EXPECT_EQ(audio->envelopes.kind, kEnvelopeListKind);
  EXPECT_EQ(audio->envelopes.ownerRecord, audio);
  QZEVENT* clip = AddEvent(video, 0, 4 * kSecond);
  EXPECT_EQ(clip->envelopes.kind, kEnvelopeListKind);
  EXPECT_EQ(clip->envelopes.ownerRecord, clip);
  for (const EnvelopeList& list : clip->video.transitionEnvelopes) {
    EXPECT_EQ(list.kind, kEnvelopeListKind);
    EXPECT_EQ(list.ownerRecord, clip);
  }

  AddRamp(&project->envelopes, kEnvVolume, kEnvelopeEndless, 0.5f, 1.0f);
  AddRamp(&audio->envelopes, kEnvPan, kEnvelopeEndless, 0.0f, 1.0f);
  AddRamp(&clip->envelopes, kEnvVelocity, clip->length, 1.0f, 2.0f);
  AddRamp(&clip->video.transitionEnvelopes[0], kEnvTransition, kSecond / 10, 0.0f, 1.0f);
  AddRamp(&clip->video.transitionEnvelopes[1], kEnvTransition, kSecond / 10, 1.0f, 0.0f);
  QZEVENT* sound = AddEvent(audio, 0, 4 * kSecond);
  AddRamp(&sound->envelopes, kEnvVolume, sound->length, 1.0f, 0.0f);
  // The six are one on the project, one on the audio track, three on the clip and one on the
  // sound.
  EXPECT_EQ(Envelope_LiveCount(), liveBefore + 6);

  // Splits, duplicates and deletions make and free copies.
  QZEVENT* right = nullptr;
  // The right part gets its own copies of the clip's three envelopes, which raises the count from
  // 6 to 9.
  ASSERT_EQ(Event_SplitAt(project, clip, kSecond, 0, FALSE, &right, 0, 1), S_OK);
  EXPECT_EQ(Envelope_LiveCount(), liveBefore + 9);
  QZTRACK* copy = nullptr;
  // The video track now holds both parts of the clip with three envelopes each, so its duplicate
  // adds six.
  ASSERT_EQ(Project_DuplicateTrack(project, video, &copy, -1), S_OK);
  EXPECT_EQ(EnvelopeList_Count(&EventAt(copy, 1)->envelopes), 1);
  EXPECT_EQ(EnvelopeList_Count(&EventAt(copy, 1)->video.transitionEnvelopes[1]), 1);
  EXPECT_EQ(Envelope_LiveCount(), liveBefore + 15);
  // The sound carried one envelope, which goes with it.
  ASSERT_EQ(Track_DeleteEvent(project, sound, 0), S_OK);
  EXPECT_EQ(Envelope_LiveCount(), liveBefore + 14);

  Project_Destroy(project, TRUE, TRUE);
  // The project no longer exists, so the fixture must not keep a pointer to it.
  project = nullptr;
  // The count is read after the flush, so that releases put off until then are included.
  Envelope_FlushDeferred();
  EXPECT_EQ(Envelope_LiveCount(), liveBefore);
}

TEST_F(EnvelopeWiringTest, TempoMapStartsFromTheProjectTempoAndMeter) {
  // As a reference into the project, map also shows the values after the reset below.
  const QZTEMPOMAP& map = project->tempoMap;
  EXPECT_EQ(map.division, kTempoMapDivision);
  EXPECT_EQ(map.initialTempo, static_cast<uint32_t>(project->tempoMicrosecondsPerQuarter));
  // The division is the number of ticks in a quarter note. The tempo is in microseconds and times
  // are in 100-nanosecond units, hence the factor 10.
  EXPECT_EQ(TempoMap_TicksToTime(&map, kTempoMapDivision), 10LL * project->tempoMicrosecondsPerQuarter);

  project->time.tempo = 90.0;
  g_appPrefs.defaultTime.tempo = 90.0;
  g_appPrefs.defaultTime.beatsPerMeasure = 3;
  g_appPrefs.defaultTime.beatNoteValue = 8;
  ASSERT_EQ(Project_ResetDefaults(project, FALSE), S_OK);
  // 60000000 / 90 is 666666.67, rounded to whole microseconds. Two quarters therefore last 2 *
  // 6666670 units, and the checks below use this rounded tempo.
  EXPECT_EQ(map.initialTempo, 666667u);
  EXPECT_EQ(map.initialMeter, Meter_Make(3, 8));
  EXPECT_EQ(TempoMap_GetMeterAtTick(&map, 0, nullptr), Meter_Make(3, 8));

  // The two conversions below take no project and work on this global, so it is saved here and put
  // back at the end for the tests that follow.
  QZPROJECT* saved = App_CurrentProject;
  App_CurrentProject = project;
  EXPECT_EQ(Project_TicksToTime(2 * kTempoMapDivision), 2 * 6666670);
  EXPECT_EQ(Project_TimeToTicks(2 * 6666670), 2 * kTempoMapDivision);
  App_CurrentProject = nullptr;
  // Without a current project a fixed tempo applies: at 120 beats a quarter lasts half a second,
  // 5000000 units.
  EXPECT_EQ(Project_TicksToTime(kTempoMapDivision), 5000000);  // 120 beats per minute
  App_CurrentProject = saved;
}

// Maps a time counted from the start of the event to a position in its media. The start value of
// -1 shows up if the mapping writes nothing.
int64_t MediaPosition(QZPROJECT* project, const QZEVENT* event, int64_t time) {
  int64_t position = -1;
  Event_MapTimeToMedia(project, event, -1, time, nullptr, nullptr, nullptr, nullptr, &position);
  return position;
}

TEST_F(EnvelopeWiringTest, VelocityEnvelopeDrivesTheMediaTime) {
  QZMEDIA* media = Media(L"C:\\m\\speed.avi", 3, 60 * kSecond);
  QZEVENT* plain = AddEvent(video, 0, 10 * kSecond, media);
  QZEVENT* fast = AddEvent(video, 20 * kSecond, 10 * kSecond, media);
  const VelocityPoint* points = nullptr;
  int count = -1;
  // Without a velocity envelope the call returns false and still sets the count, here from -1 to
  // 0.
  EXPECT_FALSE(Event_GetVelocityPoints(fast, &points, &count));
  EXPECT_EQ(count, 0);

  // A single point is enough to set the speed for the whole event.
  const tQZENVELOPE_PT twice[] = {{0, 2.0f, kCurveHold, {}, 0}};
  ASSERT_EQ(EnvelopeList_Add(&fast->envelopes, fast->start, fast->length, -4.0f, 4.0f, 1.0f,
                             kEnvVelocity, 1, twice),
            S_OK);
  ASSERT_TRUE(Event_GetVelocityPoints(fast, &points, &count));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(points[0].value, 2.0f);
  // The 3-microsecond bias is added before the mapping, so it doubles too.
  for (int64_t t : {int64_t{0}, kSecond, 3 * kSecond + 1234}) {
    EXPECT_EQ(MediaPosition(project, plain, t), t + 30) << t;
    EXPECT_EQ(MediaPosition(project, fast, t), 2 * (t + 30)) << t;
  }

  // A ramp from 1 to 3 over 10 s covers 20 s of media; halfway it covers 7.5 s.
  Envelope* velocity = EnvelopeList_Find(&fast->envelopes, kEnvVelocity);
  // The point was a hold; left so, the speed would stay at 1 up to the second point instead of
  // ramping.
  ASSERT_EQ(Envelope_SetPointValueAndCurve(velocity, 0, 1.0f, kCurveLinear), S_OK);
  ASSERT_GE(Envelope_InsertPoint(&fast->envelopes, velocity, 10 * kSecond, 3.0f, FALSE), 0);
  double speed = 0;
  // Over the first 5 s the speed rises from 1 to 2, an average of 1.5, so 7.5 s of media or
  // 75000000 units have passed.
  EXPECT_EQ(Event_VelocityIntegral(fast, 5 * kSecond, &speed, nullptr), 75000000);
  EXPECT_DOUBLE_EQ(speed, 2.0);
  EXPECT_EQ(Event_VelocityIntegral(fast, 10 * kSecond, nullptr, nullptr), 20 * kSecond);

  // Splitting at 5 s starts the right-hand event 7.5 s into the media.
  QZEVENT* right = nullptr;
  // The split time counts on the project's timeline: 25 s is 5 s into an event that starts at 20
  // s.
  ASSERT_EQ(Event_SplitAt(project, fast, 25 * kSecond, 0, FALSE, &right, 0, 1), S_OK);
  // The offset follows the velocity integral; the plain 5 s would make the picture jump at the
  // cut.
  EXPECT_EQ(right->activeTake->offset, 75000000);
  EXPECT_TRUE(Envelope_HasPointAtTime(velocity, 5 * kSecond));
  EXPECT_EQ(Envelope_PointCount(velocity), 2);  // trimmed at the split
  // The points are fetched again for the right part. Their times count from its own start, so the
  // ramp now goes from 2 at 0 to 3 at 5 s.
  ASSERT_TRUE(Event_GetVelocityPoints(right, &points, &count));
  ASSERT_EQ(count, 2);
  EXPECT_EQ(points[0].time, 0);
  EXPECT_FLOAT_EQ(points[0].value, 2.0f);
  EXPECT_EQ(points[1].time, 5 * kSecond);
  EXPECT_FLOAT_EQ(points[1].value, 3.0f);
}

TEST_F(EnvelopeWiringTest, SplitCopiesAndTrimsTheEnvelopes) {
  // A split between points creates a point at the cut on both sides, so the four points become
  // six, such as 2 + 4. A split on a point shares that point, which gives 2 + 3 = 5.
  struct Case {
    const char* label;
    int64_t d;           // split offset in the event
    bool pointAtD;       // the envelope has a point exactly there
    int leftPoints;
    int rightPoints;
  } cases[] = {
      {"inside the first segment", 2 * kSecond, false, 2, 4},
      {"on a point", 4 * kSecond, true, 2, 3},
      {"inside the last segment", 7 * kSecond, false, 4, 2},
      {"one unit before the end", 10 * kSecond - 1, false, 4, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    QZEVENT* event = AddEvent(audio, 30 * kSecond, 10 * kSecond);
    // 0 at 0, 1 at 4 s, 0.5 at 6 s, 1 at 10 s, all linear.
    const tQZENVELOPE_PT points[] = {{0, 0.0f, kCurveLinear, {}, 0},
                                     {4 * kSecond, 1.0f, kCurveLinear, {}, 0},
                                     {6 * kSecond, 0.5f, kCurveLinear, {}, 0},
                                     {10 * kSecond, 1.0f, kCurveLinear, {}, 0}};
    ASSERT_EQ(EnvelopeList_Add(&event->envelopes, event->start, event->length, 0.0f, 4.0f, 1.0f,
                               kEnvVolume, 4, points),
              S_OK);
    Envelope* left = EnvelopeList_Find(&event->envelopes, kEnvVolume);
    // The value at the cut and the samples below must be read before the split, because the split
    // trims this same envelope to the left part.
    const float atD = Envelope_ValueAtTime(left, c.d);
    EXPECT_EQ(Envelope_HasPointAtTime(left, c.d) != FALSE, c.pointAtD);
    std::vector<float> before;
    for (int64_t t = 0; t <= 10 * kSecond; t += kSecond / 2) before.push_back(Envelope_ValueAtTime(left, t));

    QZEVENT* s = nullptr;
    ASSERT_EQ(Event_SplitAt(project, event, event->start + c.d, 0, FALSE, &s, 0, 1), S_OK);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(event->envelopes.start, event->start);
    EXPECT_EQ(event->envelopes.length, c.d);
    EXPECT_EQ(s->envelopes.start, event->start + c.d);
    EXPECT_EQ(s->envelopes.length, 10 * kSecond - c.d);

    ASSERT_EQ(Envelope_PointCount(left), c.leftPoints);
    const tQZENVELOPE_PT* lp = Envelope_Points(left);
    // The left part ends, and the right part begins, with a point at the cut that has the old
    // curve's value. For the cut at 2 s that is 0.5.
    EXPECT_EQ(lp[c.leftPoints - 1].time, c.d);
    EXPECT_FLOAT_EQ(lp[c.leftPoints - 1].value, atD);

    Envelope* right = EnvelopeList_Find(&s->envelopes, kEnvVolume);
    ASSERT_NE(right, nullptr);
    EXPECT_NE(right, left);
    // The copy has to name its new list as owner, not the list it was copied from.
    EXPECT_EQ(right->owner, &s->envelopes);
    ASSERT_EQ(Envelope_PointCount(right), c.rightPoints);
    EXPECT_EQ(Envelope_Points(right)[0].time, 0);
    EXPECT_FLOAT_EQ(Envelope_Points(right)[0].value, atD);
    EXPECT_EQ(Envelope_Points(right)[c.rightPoints - 1].time, 10 * kSecond - c.d);

    // Both halves together still give the curve of before.
    size_t k = 0;
    for (int64_t t = 0; t <= 10 * kSecond; t += kSecond / 2, ++k) {
      // The time of the cut itself is read from the left part. Later times are shifted by d: with
      // the cut at 2 s, t = 5 s is read at 3 s in the right part.
      float now = t <= c.d ? Envelope_ValueAtTime(left, t) : Envelope_ValueAtTime(right, t - c.d);
      EXPECT_NEAR(now, before[k], 1e-5) << t;
    }
    // Both parts are removed so that the next case starts without events from this one at the same
    // place.
    Track_DeleteEvent(project, s, 0);
    Track_DeleteEvent(project, event, 0);
  }
}

TEST_F(EnvelopeWiringTest, JoinContinuesTheEnvelopesOfTheRightPart) {
  QZEVENT* a = AddEvent(audio, 0, 10 * kSecond);
  Envelope* volume = AddRamp(&a->envelopes, kEnvVolume, 10 * kSecond, 0.0f, 1.0f);
  QZEVENT* b = nullptr;
  ASSERT_EQ(Event_SplitAt(project, a, 3 * kSecond, 0, FALSE, &b, 0, 1), S_OK);
  // The right part gets a dip and a pan envelope of its own.
  Envelope* dip = EnvelopeList_Find(&b->envelopes, kEnvVolume);
  // Times in the right part count from the cut, so this dip at 2 s lies at 5 s in the joined
  // event.
  ASSERT_GE(Envelope_InsertPoint(&b->envelopes, dip, 2 * kSecond, 0.0f, FALSE), 0);
  AddRamp(&b->envelopes, kEnvPan, 7 * kSecond, 0.0f, 1.0f);
  // The dip is sampled before the join, because the right event and its envelopes are not used
  // after it.
  std::vector<float> right;
  for (int64_t t = 0; t <= 7 * kSecond; t += kSecond / 2) right.push_back(Envelope_ValueAtTime(dip, t));

  ASSERT_EQ(Event_Join(project, a, b), S_OK);
  ASSERT_EQ(EnvelopeList_Find(&a->envelopes, kEnvVolume), EnvelopeList_At(&a->envelopes, 0));
  // The envelope is looked up again, since the join might have replaced the one known before.
  volume = EnvelopeList_Find(&a->envelopes, kEnvVolume);
  // The left part brings two points and the right part three; the one at the cut is shared, which
  // leaves four.
  ASSERT_EQ(Envelope_PointCount(volume), 4);  // 0, 3 s, 5 s, 10 s
  EXPECT_EQ(volume->owner, &a->envelopes);
  EXPECT_FLOAT_EQ(Envelope_ValueAtTime(volume, 1500000 * 10), 0.15f);
  size_t k = 0;
  for (int64_t t = 0; t <= 7 * kSecond; t += kSecond / 2, ++k)
    EXPECT_NEAR(Envelope_ValueAtTime(volume, 3 * kSecond + t), right[k], 1e-5) << t;
  Envelope* pan = EnvelopeList_Find(&a->envelopes, kEnvPan);
  ASSERT_NE(pan, nullptr);
  // The left part had no pan envelope, so the time before the join is filled with the default 1.
  // At the join the value drops to the right part's 0.
  EXPECT_FLOAT_EQ(Envelope_ValueAtTime(pan, kSecond), 1.0f);  // its default before the join point
  EXPECT_FLOAT_EQ(Envelope_ValueAtTime(pan, 3 * kSecond), 0.0f);
  EXPECT_FLOAT_EQ(Envelope_ValueAtTime(pan, 10 * kSecond), 1.0f);
}

TEST_F(EnvelopeWiringTest, MovesAndLengthChangesCarryTheOwnerRange) {
  QZEVENT* event = AddEvent(audio, kSecond, 4 * kSecond);
  // The list keeps its own copy of the event's start and length. Each operation that changes the
  // event must update it, or the list range would no longer match.
  ASSERT_EQ(Event_Move(project, event, 3 * kSecond, nullptr, FALSE), S_OK);
  EXPECT_EQ(event->envelopes.start, 3 * kSecond);
  int64_t length = 6 * kSecond;
  // A null start leaves the start alone; only the length changes.
  Event_SetStartAndLength(event, nullptr, &length, 0, nullptr, TRUE, FALSE);
  EXPECT_EQ(event->envelopes.length, 6 * kSecond);
}

TEST_F(EnvelopeWiringTest, SplitAndJoinCarryTheTransitionEnvelopes) {
  QZMEDIA* media = Media(L"C:\\m\\fade.avi", 3, 60 * kSecond);
  QZEVENT* a = AddEvent(video, 0, 10 * kSecond, media);
  AddRamp(&a->video.transitionEnvelopes[0], kEnvTransition, kSecond / 10, 0.0f, 1.0f);
  AddRamp(&a->video.transitionEnvelopes[1], kEnvTransition, kSecond / 10, 1.0f, 0.0f);
  QZEVENT* b = nullptr;
  ASSERT_EQ(Event_SplitAt(project, a, 4 * kSecond, 0, FALSE, &b, 0, 1), S_OK);
  // Transition envelopes are copied whole, not cut at the split. Each copy keeps both points and
  // its length of a tenth of a second, though the event was split at 4 s.
  for (int i = 0; i < 2; ++i) {
    Envelope* copy = EnvelopeList_Find(&b->video.transitionEnvelopes[i], kEnvTransition);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, EnvelopeList_Find(&a->video.transitionEnvelopes[i], kEnvTransition));
    EXPECT_EQ(Envelope_PointCount(copy), 2);
    EXPECT_EQ(b->video.transitionEnvelopes[i].length, kSecond / 10);
  }

  // A new fade-out on the right part comes back to the joined event.
  Envelope* fadeOut = EnvelopeList_Find(&b->video.transitionEnvelopes[1], kEnvTransition);
  // This changes the right part's copy alone; the left part's envelope still begins at 1.0. The
  // 0.75 found after the join can thus have come only from the right part.
  ASSERT_EQ(Envelope_SetPointValue(fadeOut, 0, 0.75f), S_OK);
  ASSERT_EQ(Event_Join(project, a, b), S_OK);
  EXPECT_EQ(a->length, 10 * kSecond);
  EXPECT_EQ(a->envelopes.start, a->start);
  EXPECT_EQ(a->envelopes.length, 10 * kSecond);
  Envelope* joined = EnvelopeList_Find(&a->video.transitionEnvelopes[1], kEnvTransition);
  ASSERT_NE(joined, nullptr);
  EXPECT_FLOAT_EQ(Envelope_Points(joined)[0].value, 0.75f);
  // The right part's envelope replaces the old one; a count of 2 would mean it had been added
  // beside it.
  EXPECT_EQ(EnvelopeList_Count(&a->video.transitionEnvelopes[1]), 1);
}

}  // namespace
