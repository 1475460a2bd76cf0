// The edge-trim session's rules at their edges: refusals that leave no undo
// step open, the stretch's rate bounds and its landing on rate 1.0, the
// inactive takes at the end, and (by mouse messages) the post-edit ripple and
// the automatic crossfades after a trim.
#include <vector>

#include "media/medialist.h"
#include "model/core/eventgroups.h"
#include "model/core/eventmodes.h"
#include "model/core/projectlength.h"
#include "model/core/take.h"
#include "model/edit/edgepreview.h"
#include "model/edit/eventsettings.h"
#include "model/edit/ripple.h"
#include "model/edit/takeedit.h"
#include "persistence/undobuffer.h"
#include "timeline/edit/trims/edgetrim.h"
#include "timeline/edit/eventselection.h"
#include "timeline/edit/tests/maintimelinefixture.h"

namespace {

using namespace edit_test;

constexpr int64_t kEdgeTrimRulesMediaLength = 20 * kSecond;

class EdgeTrimRulesTest : public MainTimelineTest {
 protected:
  void SetUp() override {
    MainTimelineTest::SetUp();
    g_appPrefs.editing.enableSnapping = 0;
    MakeTimeline({QZTRACK_AUDIO, QZTRACK_VIDEO});
    ASSERT_EQ(project->mediaList.FindOrCreateByPath(L"C:\\clip\\rules.wav", &media_), S_OK);
    media_->AddStream(kMediaStreamAudio, kEdgeTrimRulesMediaLength);
  }

  // An event of row 0 playing the media from `offset`, not looping.
  QZEVENT* Add(int64_t start, int64_t length, int64_t offset) {
    QZEVENT* e = AddEvent(0, start, length);
    QZTAKE pattern{};
    pattern.offset = offset;
    pattern.length = length;
    EXPECT_EQ(Event_AddTake(project, e, media_, &pattern, TRUE, TRUE), S_OK);
    e->flags &= ~QZEVENT_F_LOOP;
    Project_UpdateLength(project, TRUE, FALSE);
    return e;
  }

  int Depth() { return project->undoBuffer ? project->undoBuffer->depth : 0; }

  EdgeTrimRecord Record(QZEVENT* e, int64_t press) {
    EdgeTrimRecord r{};
    r.event = e;
    r.pressTime = press;
    r.flags = kEdgeTrimMouseFlags;
    return r;
  }

  QZMEDIA* media_ = nullptr;
};

TEST_F(EdgeTrimRulesTest, RefusalsChangeNothingAndLeaveNoUndoStepOpen) {
  QZEVENT* unit = Add(1 * kSecond, 1, 0);  // one unit long, its take at the media's start
  QZEVENT* other = Add(4 * kSecond, kSecond, kSecond);
  other->flags |= QZEVENT_F_POSITION_LOCK;
  const struct {
    const char* name;
    QZEVENT* event;
    int mode;
  } cases[] = {
      {"a start trim with no room either way", unit, kEdgeModeTrimStart},
      {"a roll with no event before", unit, kEdgeModeRoll},
      {"a slip of a position-locked event", other, kEdgeModeSlip},
      {"a stretch of a position-locked event", other, kEdgeModeStretchEnd},
      {"a slip-trim of a position-locked event", other, kEdgeModeSlipTrimStart},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string before = Stored();
    const int steps = UndoSteps();
    EdgeTrimRecord r = Record(k.event, k.event->start);
    EXPECT_EQ(EdgeTrim_Begin(project, &r, k.mode, TRUE), 0);
    EXPECT_EQ(Depth(), 0) << "no undo step left open";
    EXPECT_EQ(r.session, nullptr);
    EXPECT_EQ(UndoSteps(), steps);
    EXPECT_TRUE(Stored() == before);
  }
  // The position lock still lets the edges be trimmed.
  EdgeTrimRecord r = Record(other, other->start + other->length);
  ASSERT_EQ(EdgeTrim_Begin(project, &r, kEdgeModeTrimEnd, TRUE), 1);
  EXPECT_EQ(EdgeTrim_Step(project, &r, kEdgeModeTrimEnd, -kSecond / 2, 0, 0), -kSecond / 2);
  EdgeTrim_End(project, &r, kEdgeModeTrimEnd, FALSE);
  EXPECT_EQ(other->length, kSecond / 2);
  EXPECT_EQ(Depth(), 0);
}

TEST_F(EdgeTrimRulesTest, ARepeatedDeltaChangesNothingAndStartTrimsKeepAUnitAtTheSavedEnd) {
  QZEVENT* e = Add(2 * kSecond, kSecond, 3 * kSecond);
  EdgeTrimRecord r = Record(e, e->start);
  ASSERT_EQ(EdgeTrim_Begin(project, &r, kEdgeModeTrimStart, FALSE), 1);
  EXPECT_EQ(r.highestDelta, kSecond - 1) << "the start stops one unit before the end";
  EXPECT_EQ(r.lowestDelta, -2 * kSecond) << "the start stops at time 0 before the media's start";
  EXPECT_EQ(EdgeTrim_Step(project, &r, kEdgeModeTrimStart, 5 * kSecond, 0, 0), kSecond - 1);
  EXPECT_EQ(e->length, 1);
  EXPECT_EQ(e->start, 3 * kSecond - 1);
  EXPECT_EQ(e->activeTake->offset, 4 * kSecond - 1) << "the content stays where it was";
  const int revision = e->revision;
  EXPECT_EQ(EdgeTrim_Step(project, &r, kEdgeModeTrimStart, 6 * kSecond, 0, 0), kSecond - 1);
  EXPECT_EQ(e->revision, revision) << "the same clamped delta touches nothing";
  EdgeTrim_End(project, &r, kEdgeModeTrimStart, TRUE);
  EXPECT_EQ(e->start, 2 * kSecond);
  EXPECT_EQ(e->length, kSecond);
  EXPECT_EQ(Depth(), 0);
}

TEST_F(EdgeTrimRulesTest, StretchesKeepRatesInRangeScaleFadesAndLandOnRateOne) {
  QZEVENT* e = Add(1 * kSecond, 2 * kSecond, kSecond);
  e->fade.fadeIn = kSecond / 4;
  e->fade.fadeOut = kSecond / 8;
  const std::string before = Stored();
  EdgeTrimRecord r = Record(e, e->start + e->length);
  r.snapTolerance = kSecond / 100;
  ASSERT_EQ(EdgeTrim_Begin(project, &r, kEdgeModeStretchEnd, FALSE), 1);
  // Twice the length: half the rate, the take offset and the fades twice as long.
  EdgeTrim_Step(project, &r, kEdgeModeStretchEnd, 2 * kSecond, 0, 0);
  EXPECT_EQ(e->length, 4 * kSecond);
  EXPECT_DOUBLE_EQ(e->rate, 0.5);
  EXPECT_EQ(e->activeTake->offset, 2 * kSecond);
  EXPECT_EQ(e->fade.fadeIn, kSecond / 2);
  EXPECT_EQ(e->fade.fadeOut, kSecond / 4);
  // Past four times the length the rate stays at its floor.
  EdgeTrim_Step(project, &r, kEdgeModeStretchEnd, 20 * kSecond, 0, 0);
  EXPECT_DOUBLE_EQ(e->rate, kStretchRateLowest);
  EXPECT_EQ(e->length, 8 * kSecond);
  // Back within the tolerance of the natural end: exactly rate 1.0.
  EdgeTrim_Step(project, &r, kEdgeModeStretchEnd, kSecond / 200, 0, 0);
  EXPECT_EQ(e->rate, 1.0);
  EXPECT_EQ(e->length, 2 * kSecond);
  EXPECT_EQ(e->activeTake->offset, kSecond);
  EdgeTrim_End(project, &r, kEdgeModeStretchEnd, TRUE);
  EXPECT_TRUE(Stored() == before);

  // A group of rates 1 and 2 stretched from the start, the group from 1 s to
  // 3 s: the factor stays within what both rates and time 0 allow.
  QZEVENT* f = Add(1 * kSecond, kSecond, 0);
  f->rate = 2.0;
  QZEVENTGROUP* group = nullptr;
  int index = -1;
  ASSERT_EQ(Project_CreateEventGroup(project, QZEVENTGROUP_DEFAULT_FLAGS, &group, &index), S_OK);
  ASSERT_EQ(EventGroup_AddEvent(project, group, e), S_OK);
  ASSERT_EQ(EventGroup_AddEvent(project, group, f), S_OK);
  EdgeTrimRecord s = Record(e, e->start);
  ASSERT_EQ(EdgeTrim_Begin(project, &s, kEdgeModeStretchStart, TRUE), 1);
  EdgeTrim_Step(project, &s, kEdgeModeStretchStart, -10 * kSecond, 0, 0);
  EXPECT_GE(e->start, 0);
  EXPECT_GE(f->start, 0);
  EXPECT_EQ(e->start + e->length, 3 * kSecond) << "the group's end stays";
  EXPECT_NEAR(e->rate, 1.0 / 1.5, 1e-9) << "the factor stops at 1.5: the group would start before 0";
  EXPECT_NEAR(f->rate, 2.0 / 1.5, 1e-9);
  EdgeTrim_Step(project, &s, kEdgeModeStretchStart, 2 * kSecond - 1, 0, 0);
  EXPECT_GE(e->rate, kStretchRateLowest);
  EXPECT_LE(f->rate, kStretchRateHighest);
  EdgeTrim_End(project, &s, kEdgeModeStretchStart, TRUE);
}

// A stretch keeps the event's own pitch shift while the new rate allows it
// and holds it at the edge of what the rate allows beyond; an event whose
// pitch follows its rate keeps no shift of its own.
TEST_F(EdgeTrimRulesTest, StretchesKeepThePitchShiftWithinTheRatesRange) {
  QZEVENT* e = Add(1 * kSecond, 2 * kSecond, 0);
  e->audio.stretch &= ~QZSTRETCH_F_PITCH_TIED;
  e->audio.pitch = 18.0;
  EdgeTrimRecord r = Record(e, e->start + e->length);
  ASSERT_EQ(EdgeTrim_Begin(project, &r, kEdgeModeStretchEnd, FALSE), 1);
  // Rate 1/1.5: the shift may reach 12 * log2(4 / 1.5), about 17 semitones.
  EdgeTrim_Step(project, &r, kEdgeModeStretchEnd, kSecond, 0, 0);
  ASSERT_NEAR(e->rate, 1.0 / 1.5, 1e-9);
  double lowest = 0.0, highest = 0.0;
  Event_GetPitchRange(e, &lowest, &highest);
  EXPECT_LT(highest, 18.0);
  EXPECT_DOUBLE_EQ(e->audio.pitch, highest);
  // Back to the natural length: the saved shift again.
  EdgeTrim_Step(project, &r, kEdgeModeStretchEnd, 0, 0, 0);
  EXPECT_EQ(e->rate, 1.0);
  EXPECT_DOUBLE_EQ(e->audio.pitch, 18.0);
  EdgeTrim_End(project, &r, kEdgeModeStretchEnd, TRUE);
  // A rate-tied pitch is left as it stands.
  e->audio.stretch |= QZSTRETCH_F_PITCH_TIED;
  e->audio.pitch = 5.0;
  EdgeTrimRecord t = Record(e, e->start + e->length);
  ASSERT_EQ(EdgeTrim_Begin(project, &t, kEdgeModeStretchEnd, FALSE), 1);
  EdgeTrim_Step(project, &t, kEdgeModeStretchEnd, kSecond, 0, 0);
  EXPECT_EQ(e->audio.pitch, 5.0);
  EdgeTrim_End(project, &t, kEdgeModeStretchEnd, TRUE);
}

TEST_F(EdgeTrimRulesTest, InactiveTakesFollowACommittedDragOnly) {
  QZEVENT* e = Add(2 * kSecond, 2 * kSecond, 3 * kSecond);
  QZTAKE other{};
  other.offset = 5 * kSecond;
  other.length = 2 * kSecond;
  ASSERT_EQ(Event_AddTake(project, e, media_, &other, TRUE, FALSE), S_OK);
  QZTAKE* inactive = Event_GetTake(e, 1);
  ASSERT_NE(inactive, e->activeTake);
  const struct {
    const char* name;
    int mode;
    int slipAll;
    BOOL cancel;
    int64_t delta, offsetBy, lengthBy;
  } cases[] = {
      {"a committed start trim moves the offset by the start's shift", kEdgeModeTrimStart, 0, FALSE, kSecond / 2,
       kSecond / 2, -kSecond / 2},
      {"a cancelled one leaves it", kEdgeModeTrimStart, 0, TRUE, kSecond / 2, 0, 0},
      {"an end trim changes the length only", kEdgeModeTrimEnd, 0, FALSE, -kSecond / 4, 0, -kSecond / 4},
      {"a slip leaves it without slip-all-takes", kEdgeModeSlip, 0, FALSE, kSecond, 0, 0},
      {"a slip moves it with slip-all-takes", kEdgeModeSlip, 1, FALSE, kSecond, -kSecond, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    g_appPrefs.editing.slipAllTakes = k.slipAll;
    const std::string before = Stored();
    const int64_t offset = inactive->offset, length = inactive->length;
    EdgeTrimRecord r = Record(e, k.mode == kEdgeModeTrimEnd ? e->start + e->length : e->start);
    ASSERT_EQ(EdgeTrim_Begin(project, &r, k.mode, FALSE), 1);
    EdgeTrim_Step(project, &r, k.mode, k.delta, 0, 0);
    EdgeTrim_End(project, &r, k.mode, k.cancel);
    inactive = Event_GetTake(EventOf(0, 0), 1);
    EXPECT_EQ(inactive->offset, offset + k.offsetBy);
    EXPECT_EQ(inactive->length, length + k.lengthBy);
    if (!k.cancel) Undo();
    EXPECT_TRUE(Stored() == before);
    e = EventOf(0, 0);
    inactive = Event_GetTake(e, 1);
  }
}

TEST_F(EdgeTrimRulesTest, VideoEdgesShowInThePreviewWhileDragged) {
  QZEVENT* v = AddEvent(1, 2 * kSecond, kSecond);
  EdgeTrimRecord r = Record(v, v->start);
  ASSERT_EQ(EdgeTrim_Begin(project, &r, kEdgeModeTrimStart, FALSE), 1);
  EdgePreviewPair pair{};
  ASSERT_EQ(Project_GetEdgePreview(project, &pair), S_OK);
  EXPECT_EQ(pair.firstEvent, v->identity);
  EXPECT_EQ(pair.firstEdge, kEdgePreviewStart);
  EXPECT_EQ(pair.secondEvent, kEdgePreviewNone);
  EdgeTrim_End(project, &r, kEdgeModeTrimStart, TRUE);
  EXPECT_EQ(Project_GetEdgePreview(project, &pair), S_FALSE) << "the mouse's drag clears it at the end";
}

// By mouse: with the post-edit ripple on, the later events of the track move
// by the trim's change; with automatic crossfades on, a trim into the next
// event makes its crossfade in the same undo step.
TEST_F(EdgeTrimRulesTest, TrimsRippleLaterEventsAndRefreshCrossfades) {
  QZEVENT* a = Add(1 * kSecond, kSecond, 0);
  Add(3 * kSecond, kSecond, 0);
  Add(5 * kSecond, kSecond, 0);
  TrackView_SyncSelectedEvents(ctx);
  MainTimeline_InvalidateEvents(ctx);
  Pump();
  g_appPrefs.autoPostEditRipple = 1;
  g_appPrefs.autoPostEditRippleCommand = QZCMD_RIPPLE_AFFECTED;
  Click(X(a->start + a->length / 2), RowY(0));
  const std::string before = Stored();
  const int steps = UndoSteps();
  const int x0 = X(a->start + a->length) - 1;
  Drag(x0, RowY(0), x0 + 30, RowY(0));
  const int64_t change = EventOf(0, 0)->length - kSecond;
  ASSERT_GT(change, 0);
  EXPECT_EQ(EventOf(0, 1)->start, 3 * kSecond + change);
  EXPECT_EQ(EventOf(0, 2)->start, 5 * kSecond + change);
  EXPECT_EQ(UndoSteps(), steps + 1) << "the trim and its ripple are one step";
  Undo();
  EXPECT_TRUE(Stored() == before);

  g_appPrefs.autoPostEditRipple = 0;
  g_appPrefs.autoCrossfade = 1;
  a = EventOf(0, 0);
  Click(X(a->start + a->length / 2), RowY(0));
  const std::string plain = Stored();
  const int x1 = X(a->start + a->length) - 1;
  Drag(x1, RowY(0), X(3 * kSecond + kSecond / 4), RowY(0));
  QZEVENT* b = EventOf(0, 1);
  const int64_t overlap = EventOf(0, 0)->start + EventOf(0, 0)->length - b->start;
  ASSERT_GT(overlap, 0);
  EXPECT_EQ(b->fade.fadeIn, overlap) << "the later event fades in over the overlap";
  Undo();
  EXPECT_TRUE(Stored() == plain);
}

// A move into the event before makes its crossfade inside the move's step.
TEST_F(EdgeTrimRulesTest, MovesRefreshCrossfades) {
  g_appPrefs.autoCrossfade = 1;
  Add(1 * kSecond, kSecond, 0);
  QZEVENT* b = Add(3 * kSecond, kSecond, 0);
  TrackView_SyncSelectedEvents(ctx);
  MainTimeline_InvalidateEvents(ctx);
  Pump();
  Click(X(b->start + b->length / 2), RowY(0));
  const std::string before = Stored();
  const int steps = UndoSteps();
  Drag(X(b->start + b->length / 2), RowY(0), X(b->start + b->length / 2 - kSecond - kSecond / 4), RowY(0));
  ASSERT_EQ(UndoSteps(), steps + 1);
  const QZEVENT* a = EventOf(0, 0);
  b = EventOf(0, 1);
  const int64_t overlap = a->start + a->length - b->start;
  ASSERT_GT(overlap, 0);
  EXPECT_EQ(b->fade.fadeIn, overlap);
  Undo();
  EXPECT_TRUE(Stored() == before);
}

// A move with the post-edit ripple on: the later events of the track follow
// by the move's change in the move's undo step.
TEST_F(EdgeTrimRulesTest, MovesRippleTheLaterEvents) {
  QZEVENT* a = Add(1 * kSecond, kSecond, 0);
  Add(4 * kSecond, kSecond, 0);
  Add(6 * kSecond, kSecond, 0);
  TrackView_SyncSelectedEvents(ctx);
  MainTimeline_InvalidateEvents(ctx);
  Pump();
  g_appPrefs.autoPostEditRipple = 1;
  g_appPrefs.autoPostEditRippleCommand = QZCMD_RIPPLE_AFFECTED;
  Click(X(a->start + a->length / 2), RowY(0));
  const std::string before = Stored();
  const int steps = UndoSteps();
  const int x0 = X(a->start + a->length / 2);
  Drag(x0, RowY(0), x0 + 40, RowY(0));
  const int64_t change = EventOf(0, 0)->start - 1 * kSecond;
  ASSERT_GT(change, 0);
  EXPECT_EQ(EventOf(0, 1)->start, 4 * kSecond + change);
  EXPECT_EQ(EventOf(0, 2)->start, 6 * kSecond + change);
  EXPECT_EQ(UndoSteps(), steps + 1) << "the move and its ripple are one step";
  Undo();
  EXPECT_TRUE(Stored() == before);
  g_appPrefs.autoPostEditRipple = 0;
}

}  // namespace
