// Fade curves at their fixed points, and the segment lookup of a track with
// one event, a crossfade and the closing entry.
#include "video/compositing/tracksegments.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "model/core/envelope.h"
#include "model/core/event.h"
#include "model/core/playbacksegments.h"
#include "model/core/track.h"

namespace {

// Checks the timing arithmetic of a track: a fade curve turns elapsed time into a gain, the
// segment lookup finds what plays at a time and gives both events' opacities, and the progress
// function tells how far a crossfade has gone. The lookup works on a hand-built segment list. The
// progress test fills its TrackSegmentAt itself, so it does not depend on the lookup.
struct CurveCase {
  int32_t type;
  int64_t elapsed;
  float expected;  // from 0 to 1 over a length of 1000
};

class FadeCurves : public ::testing::TestWithParam<CurveCase> {};

TEST_P(FadeCurves, TakeTheirValueAtTheFraction) {
  const CurveCase& c = GetParam();
  EXPECT_NEAR(FadeCurve_Evaluate(c.elapsed, 1000, c.type, 0.0f, 1.0f), c.expected, 1e-6)
      << "type " << c.type << " at " << c.elapsed;
  // Reversed fades run the same curve downwards.
  EXPECT_NEAR(FadeCurve_Evaluate(c.elapsed, 1000, c.type, 1.0f, 0.0f), 1.0f - c.expected, 1e-6);
}

// Type 2 rises fast, 1 - (1 - 0.5)^2 = 0.75 at the middle, and -2 slowly, 0.5^2 = 0.25. Type 4 is
// an S: 3 x 0.25^2 - 2 x 0.25^3 = 0.15625 at a quarter, below the straight line, where -4 lies
// above it at 0.4375. Types 3 and 0 have reached the end value by 100 already.
INSTANTIATE_TEST_SUITE_P(Table, FadeCurves,
                         ::testing::Values(CurveCase{1, 0, 0.0f}, CurveCase{1, 500, 0.5f}, CurveCase{1, 1000, 1.0f},
                                           CurveCase{1, 5000, 1.0f},  // held at the end
                                           CurveCase{2, 0, 0.0f}, CurveCase{2, 500, 0.75f},
                                           CurveCase{-2, 500, 0.25f}, CurveCase{2, 1000, 1.0f},
                                           CurveCase{4, 250, 0.15625f}, CurveCase{4, 500, 0.5f},
                                           CurveCase{-4, 250, 0.4375f}, CurveCase{-4, 1000, 1.0f},
                                           CurveCase{3, 100, 1.0f}, CurveCase{0, 100, 1.0f}));

class SegmentLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    track = static_cast<QZTRACK*>(std::calloc(1, sizeof(QZTRACK)));
    first = static_cast<QZEVENT*>(std::calloc(1, sizeof(QZEVENT)));
    second = static_cast<QZEVENT*>(std::calloc(1, sizeof(QZEVENT)));
    first->start = 0;
    first->length = 2000;
    second->start = 1000;
    second->length = 1500;
    ASSERT_EQ(QzList_CreateEx(&track->playbackSegments, sizeof(PlaybackSegment), 0, 4, 0), S_OK);
    PlaybackSegment alone{};
    alone.eventA = first;
    alone.start = 0;
    alone.voiceA = Voice(1, 1.0f, 1.0f);
    PlaybackSegment cross{};
    cross.eventA = first;
    cross.eventB = second;
    cross.start = 1000;
    cross.voiceA = Voice(1, 1.0f, 0.0f);
    cross.voiceB = Voice(1, 0.0f, 1.0f);
    PlaybackSegment closing{};
    closing.start = 2000;
    // The entries go in by start time, and the closing one has no events: its start of 2000 serves
    // as the end of the crossfade.
    for (const PlaybackSegment& s : {alone, cross, closing}) QzList_InsertList(track->playbackSegments, track->playbackSegments->count, &s, 1);
  }
  void TearDown() override {
    // The list has to go before the track that holds its pointer.
    QzList_Destroy(track->playbackSegments);
    std::free(track);
    std::free(first);
    std::free(second);
  }
  static PlaybackVoice Voice(int32_t curve, float from, float to) {
    PlaybackVoice v{};
    v.curve = curve;
    v.startGain = from;
    v.endGain = to;
    return v;
  }
  QZTRACK* track = nullptr;
  QZEVENT* first = nullptr;
  QZEVENT* second = nullptr;
};

// Walks the lookup over the borders of the segments. A start belongs to its own segment, since 970
// + 30 = 1000 is already the crossfade, and an end does not, since 1970 + 30 = 2000 finds nothing.
// A null track gives false instead of a crash.
TEST_F(SegmentLookup, FindsTheSegmentThirtyUnitsAheadWithBothOpacities) {
  TrackSegmentAt at;
  ASSERT_TRUE(TrackSegments_Find(track, 500, &at));
  EXPECT_EQ(at.first, first);
  EXPECT_EQ(at.second, nullptr);
  EXPECT_FLOAT_EQ(at.opacity[0][0], 1.0f);
  ASSERT_TRUE(TrackSegments_Find(track, 970, &at)) << "970 + 30 is inside the crossfade";
  EXPECT_EQ(at.second, second);
  EXPECT_EQ(at.start, 1000);
  EXPECT_EQ(at.end, 2000);
  ASSERT_TRUE(TrackSegments_Find(track, 1470, &at));
  // 1470 + 30 = 1500 is half of the crossfade, so the falling and the rising voice meet at 0.5.
  // The second opacity of both events stays at 1: the fade goes into the first one alone.
  EXPECT_NEAR(at.opacity[0][0], 0.5f, 1e-6);
  EXPECT_NEAR(at.opacity[1][0], 0.5f, 1e-6);
  EXPECT_FLOAT_EQ(at.opacity[0][1], 1.0f);
  EXPECT_FLOAT_EQ(at.opacity[1][1], 1.0f);
  EXPECT_FALSE(TrackSegments_Find(track, 1970, &at)) << "at the closing entry there is no segment";
  EXPECT_FALSE(TrackSegments_Find(nullptr, 0, &at));
}

// The transition progress of a crossfade: the share of the segment gone by
// without a progress envelope, whatever the direction; the envelope's value
// with one (its own list for each direction), mirrored when the segment runs
// the other way.
struct ProgressCase {
  const char* name;
  int32_t direction;
  bool envelope;
  float held;      // the envelope's value, held over the segment
  int64_t time;    // in a segment from 1000 to 2000
  double expected;
};

class TransitionProgress : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(TransitionProgress, FollowsTheProgressEnvelope) {
  const ProgressCase& c = GetParam();
  QZEVENT* first = static_cast<QZEVENT*>(std::calloc(1, sizeof(QZEVENT)));
  ASSERT_NE(first, nullptr);
  if (c.envelope) {
    // Both points hold the same value, so the expected result does not hang on where in the
    // envelope the segment's times fall.
    const tQZENVELOPE_PT points[2] = {{0, c.held, kCurveLinear, {}, 0}, {1000000, c.held, kCurveLinear, {}, 0}};
    ASSERT_EQ(EnvelopeList_Add(&first->video.transitionEnvelopes[c.direction], 0, 1000000, 0.0f, 1.0f, 0.5f,
                               kEnvTransition, 2, points),
              S_OK);
  }
  TrackSegmentAt at{};
  at.first = first;
  at.start = 1000;
  at.end = 2000;
  at.direction = c.direction;
  EXPECT_NEAR(TrackSegments_TransitionProgress(at, c.time), c.expected, 1e-6) << c.name;
  // Both directions' lists are cleared, also when the case added nothing, because freeing the
  // event would not release what they hold.
  for (EnvelopeList& list : first->video.transitionEnvelopes) EnvelopeList_Remove(&list, nullptr, kEnvTransition);
  std::free(first);
}

// Without an envelope 1250 gives (1250 - 1000) / 1000 = 0.25 exactly, so the lookup's 30 units are
// not added here. With one, the share gone by no longer counts: at 1100 the answer is 0.3 and not
// 0.1. Direction 1 reads its own list and turns 0.3 into 1 - 0.3 = 0.7.
INSTANTIATE_TEST_SUITE_P(Table, TransitionProgress,
                         ::testing::Values(ProgressCase{"plain, at the middle", 0, false, 0, 1500, 0.5},
                                           ProgressCase{"plain, the other way", 1, false, 0, 1500, 0.5},
                                           ProgressCase{"plain, a quarter in", 0, false, 0, 1250, 0.25},
                                           ProgressCase{"envelope at 0.3", 0, true, 0.3f, 1500, 0.3},
                                           ProgressCase{"envelope at 0.3, mirrored", 1, true, 0.3f, 1500, 0.7},
                                           ProgressCase{"envelope held from the start", 0, true, 0.3f, 1100, 0.3}));

}  // namespace
