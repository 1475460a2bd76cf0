// Envelope section operations against a table of envelopes (empty, one
// point, stepped, each curve shape, points exactly on the section edges):
// every case names its operation and the exact points it must leave.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "framework/appprefs.h"
#include "model/core/envelope.h"
#include "model/core/envelopeeval.h"
#include "timeline/envelopes/envelopesection.h"

namespace {

// Times are whole ticks, ten million to a second, so 2 * S is two seconds and the expected times
// below compare exactly.
constexpr int64_t S = 10000000;
constexpr int32_t kKey = kEnvVolume;

// The defaults matter on the expected side too: a point written as {time, value} also asserts a
// linear curve and no flags.
struct Pt {
  int64_t time;
  float value;
  int32_t curve = kCurveLinear;
  uint32_t flags = 0;
  // Only the value gets a tolerance, because edge values are interpolated in floating point; time,
  // curve and flags must match exactly.
  bool operator==(const Pt& o) const {
    return time == o.time && std::fabs(value - o.value) <= 1e-6f && curve == o.curve && flags == o.flags;
  }
};
// Lets googletest print the points of a failed comparison readably instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const Pt& p) {
  return out << "{" << p.time << ", " << p.value << ", " << p.curve << ", " << p.flags << "}";
}
using Points = std::vector<Pt>;

// An envelope list with one volume envelope (0..1, default 0), or none for an empty input.
class ListOf {
 public:
  // Only a null pointer gives a list without envelopes; a pointer to an empty vector would still
  // go through EnvelopeList_Add, with a count of 0.
  explicit ListOf(const Points* points, int64_t length = kEnvelopeEndless) {
    EnvelopeList_Init(&list, nullptr);
    list.currentEnvelope = -1;
    list.selectedFirst = -1;
    if (!points) {
      list.start = 0;
      list.length = length;
      return;
    }
    std::vector<tQZENVELOPE_PT> raw;
    for (const Pt& p : *points) {
      tQZENVELOPE_PT q{};
      q.time = p.time;
      q.value = p.value;
      q.curve = p.curve;
      q.flags = p.flags;
      raw.push_back(q);
    }
    // EXPECT rather than ASSERT, since googletest's fatal assertions return from the function and
    // cannot be used in a constructor.
    EXPECT_EQ(EnvelopeList_Add(&list, 0, length, 0.0f, 1.0f, 0.0f, kKey, static_cast<int32_t>(raw.size()),
                               raw.data()),
              S_OK);
  }
  // Runs also when a failed ASSERT leaves the test early, so the envelopes are cleared on each
  // path.
  ~ListOf() { EnvelopeList_Clear(&list); }
  // The points of the key's envelope; null when there is none.
  bool Has() const { return EnvelopeList_Find(&list, kKey) != nullptr; }
  // A missing envelope gives an empty vector, the same as one without points, so a test that must
  // tell them apart asks Has() as well.
  Points Get() const {
    Points out;
    const Envelope* e = EnvelopeList_Find(&list, kKey);
    for (int i = 0; e && i < Envelope_PointCount(e); ++i) {
      const tQZENVELOPE_PT& p = Envelope_Points(e)[i];
      out.push_back({p.time, p.value, p.curve, p.flags});
    }
    return out;
  }
  EnvelopeList list{};
};

// The value at t seconds is t / 40, which gives 0.25 at 10 s and 0.5 at 20 s as the edge values of
// the copied section.
const Points kRamp = {{0, 0.0f}, {40 * S, 1.0f}};                     // linear 0 -> 1 over 40 s
// Each value holds until the next point: 0 before 10 s, 1 from 10 s to 20 s, then 0.5. A copy of 5
// s to 15 s therefore starts at 0 and ends at 1, with nothing interpolated.
const Points kStepped = {{0, 0.0f, kCurveHold}, {10 * S, 1.0f, kCurveHold}, {20 * S, 0.5f, kCurveHold}};
const Points kOne = {{0, 0.5f}};
// Points lie exactly on 10 s and 20 s, the edges most cases use, to pin down that edges count as
// inside. Between 10 s and 15 s the line climbs from 0.2 to 0.6, so a new edge at 12 s gets 0.2 +
// 0.4 * 2 / 5 = 0.36.
const Points kEdges = {{0, 0.0f}, {10 * S, 0.2f}, {15 * S, 0.6f}, {20 * S, 0.4f}, {30 * S, 1.0f}};

// One row of the table. The operation may work on either list, but its result must end up in the
// target, the only list checked; the expected points are compared only when kept is true.
struct SectionCase {
  const char* name;
  const Points* input;  // null: a list without envelopes
  int followType;
  std::function<void(EnvelopeList* target, EnvelopeList* source)> op;
  bool kept;            // the envelope exists afterwards
  Points expected;
};

// The tests overwrite the follow type in the global preferences, so the editing section is saved
// and put back around each of them.
class EnvelopeSectionTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = g_appPrefs.editing; }
  void TearDown() override { g_appPrefs.editing = saved_; }

 private:
  AppEditingPrefs saved_;
};

TEST_F(EnvelopeSectionTest, OperationsLeaveTheExactPoints) {
  // Captures by value, because start and length are gone by the time the table loop runs the
  // returned function.
  auto copySection = [](int64_t start, int64_t length) {
    return [=](EnvelopeList* t, EnvelopeList* s) { EXPECT_EQ(EnvelopeList_CopySection(t, s, nullptr, start, length, -1), S_OK); };
  };
  // Adapts an operation on a single list to the table: it edits the source, then hands the
  // source's envelopes to the target, where they replace the starting points and the common check
  // finds them.
  auto onSource = [](std::function<void(EnvelopeList*)> f) {
    return [=](EnvelopeList* t, EnvelopeList* s) {
      f(s);
      EnvelopeList_TakeEnvelopes(t, s);
    };
  };
  // Follow type 0 writes interpolated points at the section's edges, while type 1 keeps only
  // points that exist there; so the ramp from 10 s to 20 s leaves two points or no envelope at
  // all. Copied times count from the section's start, and a length of -1 runs to the end. Mind the
  // signs: a positive EnvelopeList_ShiftTime moves points earlier, but a positive
  // EnvelopeList_RipplePoints or EnvelopeList_InsertTime moves them later. Removing 8 s at 12 s
  // drops the points at 15 s and 20 s, the latter on the edge, and brings 30 s to 22 s.
  const std::vector<SectionCase> cases = {
      // Copying a section.
      {"copy [10,20] of a ramp, boundaries", &kRamp, 0, copySection(10 * S, 10 * S), true,
       {{0, 0.25f}, {10 * S, 0.5f}}},
      {"copy [10,20] of a ramp, inner points only", &kRamp, 1, copySection(10 * S, 10 * S), false, {}},
      {"copy with points on both edges, boundaries", &kEdges, 0, copySection(10 * S, 10 * S), true,
       {{0, 0.2f}, {5 * S, 0.6f}, {10 * S, 0.4f}}},
      {"copy with points on both edges, inner points", &kEdges, 1, copySection(10 * S, 10 * S), true,
       {{0, 0.2f}, {5 * S, 0.6f}, {10 * S, 0.4f}}},
      {"copy of a stepped envelope holds the step's value", &kStepped, 0, copySection(5 * S, 10 * S), true,
       {{0, 0.0f, kCurveHold}, {5 * S, 1.0f, kCurveHold}, {10 * S, 1.0f, kCurveHold}}},
      {"copy of one point", &kOne, 0, copySection(5 * S, 10 * S), true, {{0, 0.5f}}},
      {"copy to the source's end", &kEdges, 1, copySection(15 * S, -1), true,
       {{0, 0.6f}, {5 * S, 0.4f}, {15 * S, 1.0f}}},
      {"copy from a list without envelopes leaves the target's", nullptr, 0, copySection(0, 10 * S), true,
       {{0, 0.3f}, {S, 0.9f}}},
      // Shifting.
      {"shift later holds the first value", &kEdges, 0,
       onSource([](EnvelopeList* l) { EnvelopeList_ShiftTime(l, -2 * S, -1); }), true,
       {{0, 0.0f}, {2 * S, 0.0f}, {12 * S, 0.2f}, {17 * S, 0.6f}, {22 * S, 0.4f}, {32 * S, 1.0f}}},
      {"shift earlier past every point leaves the last value", &kStepped, 0,
       onSource([](EnvelopeList* l) { EnvelopeList_ShiftTime(l, 27 * S, -1); }), true, {{0, 0.5f, kCurveHold}}},
      {"shift earlier onto a point keeps it as the first", &kEdges, 0,
       onSource([](EnvelopeList* l) { EnvelopeList_ShiftTime(l, 10 * S, -1); }), true,
       {{0, 0.2f}, {5 * S, 0.6f}, {10 * S, 0.4f}, {20 * S, 1.0f}}},
      {"shift of one point does nothing", &kOne, 0,
       onSource([](EnvelopeList* l) { EnvelopeList_ShiftTime(l, 5 * S, -1); }), true, {{0, 0.5f}}},
      // Cutting and deleting.
      {"cut keeps the points of the section", &kEdges, 1,
       onSource([](EnvelopeList* l) { EnvelopeList_CutSection(l, 10 * S, 10 * S, -1); }), true,
       {{0, 0.2f}, {5 * S, 0.6f}, {10 * S, 0.4f}}},
      {"delete inside with boundaries", &kEdges, 0,
       onSource([](EnvelopeList* l) { EnvelopeList_DeletePointsInRange(l, 12 * S, 6 * S, -1); }), true,
       {{0, 0.0f}, {10 * S, 0.2f}, {12 * S, 0.36f}, {20 * S, 0.4f}, {30 * S, 1.0f}}},  // the one inner point becomes the start edge
      {"delete inside without boundaries", &kEdges, 1,
       onSource([](EnvelopeList* l) { EnvelopeList_DeletePointsInRange(l, 12 * S, 6 * S, -1); }), true,
       {{0, 0.0f}, {10 * S, 0.2f}, {20 * S, 0.4f}, {30 * S, 1.0f}}},
      {"delete with points on the edges", &kEdges, 1,
       onSource([](EnvelopeList* l) { EnvelopeList_DeletePointsInRange(l, 10 * S, 10 * S, -1); }), true,
       {{0, 0.0f}, {30 * S, 1.0f}}},
      {"the first point is never deleted", &kEdges, 1,
       onSource([](EnvelopeList* l) { EnvelopeList_DeletePointsInRange(l, 0, -1, -1); }), true, {{0, 0.0f}}},
      // Ripple and inserted time.
      {"ripple later from a point", &kEdges, 0,
       onSource([](EnvelopeList* l) { EnvelopeList_RipplePoints(l, 15 * S, S, -1, FALSE); }), true,
       {{0, 0.0f}, {10 * S, 0.2f}, {16 * S, 0.6f}, {21 * S, 0.4f}, {31 * S, 1.0f}}},
      {"ripple earlier onto a point keeps the moved one", &kEdges, 0,
       onSource([](EnvelopeList* l) { EnvelopeList_RipplePoints(l, 15 * S, -5 * S, -1, FALSE); }), true,
       {{0, 0.0f}, {10 * S, 0.6f}, {15 * S, 0.4f}, {25 * S, 1.0f}}},
      {"insert time", &kEdges, 0, onSource([](EnvelopeList* l) { EnvelopeList_InsertTime(l, 15 * S, 2 * S, -1); }),
       true, {{0, 0.0f}, {10 * S, 0.2f}, {17 * S, 0.6f}, {22 * S, 0.4f}, {32 * S, 1.0f}}},
      {"remove time drops the points inside", &kEdges, 0,
       onSource([](EnvelopeList* l) { EnvelopeList_InsertTime(l, 12 * S, -8 * S, -1); }), true,
       {{0, 0.0f}, {10 * S, 0.2f}, {22 * S, 1.0f}}},
      // Scaling and normalizing.
      {"scale truncates towards zero", &kEdges, 0, onSource([](EnvelopeList* l) { EnvelopeList_ScaleTimes(l, 1.0 / 3.0); }),
       true, {{0, 0.0f}, {33333333, 0.2f}, {50000000, 0.6f}, {66666666, 0.4f}, {100000000, 1.0f}}},
      // Merging keeps the record and takes the points.
      {"merge replaces the points", &kStepped, 0,
       [](EnvelopeList* t, EnvelopeList* s) {
         // Taken before the merge, so the comparison afterwards shows that the same record is
         // still in the list and pointers to it stay valid.
         Envelope* before = EnvelopeList_Find(t, kKey);
         EXPECT_EQ(EnvelopeList_MergeFrom(t, s, nullptr, 0, -1), S_OK);
         EXPECT_EQ(EnvelopeList_Find(t, kKey), before);
       },
       true, kStepped},
      {"copy replaces the record and shifts", &kStepped, 0,
       [](EnvelopeList* t, EnvelopeList* s) { EXPECT_EQ(EnvelopeList_CopyFrom(t, s, nullptr, 5 * S, -1), S_OK); },
       true, {{0, 0.0f, kCurveHold}, {5 * S, 1.0f, kCurveHold}, {15 * S, 0.5f, kCurveHold}}},
  };
  for (const SectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Must be set before the operation runs, as the section operations choose their edge handling
    // by it.
    g_appPrefs.editing.envelopeFollowType = c.followType;
    ListOf source(c.input);
    // The target starts with points of its own, which makes both outcomes visible: they survive a
    // copy from a list without envelopes, and they are gone when a copied section has no points to
    // give.
    const Points targetStart = {{0, 0.3f}, {S, 0.9f}};
    ListOf target(&targetStart);
    c.op(&target.list, &source.list);
    EXPECT_EQ(target.Has(), c.kept);
    if (c.kept) EXPECT_EQ(target.Get(), c.expected);
  }
}

// The section from 3 s to 6 s lies inside a single segment, so both resulting points are new
// edges. They must take the curve's value at those times and keep its type: a linear segment gives
// 0.3 and 0.6, a held one 0 and 0. Follow type 0 is needed, since no existing point lies in the
// section.
TEST_F(EnvelopeSectionTest, CurveShapesKeepTheirValueAtACutEdge) {
  g_appPrefs.editing.envelopeFollowType = 0;
  for (int32_t curve : {kCurveHold, kCurveLinear, kCurveFast, kCurveSlow, kCurveSmooth, kCurveSharp}) {
    SCOPED_TRACE(curve);
    const Points input = {{0, 0.0f, curve}, {10 * S, 1.0f, curve}};
    ListOf source(&input);
    const float at3 = Envelope_ValueAtTime(EnvelopeList_Find(&source.list, kKey), 3 * S);
    const float at6 = Envelope_ValueAtTime(EnvelopeList_Find(&source.list, kKey), 6 * S);
    // Starts without envelopes, so whatever is found afterwards came from the copy.
    ListOf target(nullptr);
    ASSERT_EQ(EnvelopeList_CopySection(&target.list, &source.list, nullptr, 3 * S, 3 * S, -1), S_OK);
    EXPECT_EQ(target.Get(), (Points{{0, at3, curve}, {3 * S, at6, curve}}));
  }
}

// Pasted times are relative to the paste position: 0 s and 1 s pasted at 2 s land on 2 s and 3 s.
// The old point at 2.5 s falls in that range and is dropped, while those at 0 s and 4 s stay.
TEST_F(EnvelopeSectionTest, PastedPointsOverwriteTheRangeTheyCover) {
  const Points base = {{0, 0.1f}, {25000000, 0.2f}, {40000000, 0.3f}};
  ListOf list(&base);
  Envelope* e = EnvelopeList_Find(&list.list, kKey);
  tQZENVELOPE_PT pasted[2] = {};
  pasted[0].time = 0;
  pasted[0].value = 0.7f;
  pasted[0].curve = kCurveLinear;
  pasted[1].time = S;
  pasted[1].value = 0.8f;
  pasted[1].curve = kCurveLinear;
  // The final TRUE marks the pasted points with flag 0x4, which the ripple below relies on.
  EXPECT_EQ(Envelope_PastePoints(e, 2 * S, pasted, 2, TRUE), 1);
  EXPECT_EQ(list.Get(), (Points{{0, 0.1f}, {2 * S, 0.7f, kCurveLinear, 0x4}, {3 * S, 0.8f, kCurveLinear, 0x4},
                                {4 * S, 0.3f}}));
  // Marked points stay in place during a ripple with the keep-marked flag.
  EXPECT_EQ(EnvelopeList_RipplePoints(&list.list, S, S, -1, TRUE), S_OK);
  // The ripple starts at 1 s and adds 1 s, yet only the unmarked point moves, from 4 s to 5 s.
  EXPECT_EQ(list.Get(), (Points{{0, 0.1f}, {2 * S, 0.7f, kCurveLinear, 0x4}, {3 * S, 0.8f, kCurveLinear, 0x4},
                                {5 * S, 0.3f}}));
  // Integer parameters get whole values.
  e->paramType = 0;
  // Widens the range from 0..1 so that 6.6 and its rounded value 7 both fit in it.
  e->maximum = 10.0f;
  pasted[0].value = 6.6f;
  // A count of 1 pastes just the first entry, and FALSE leaves it unmarked, so it equals a point
  // with default flags.
  EXPECT_EQ(Envelope_PastePoints(e, 8 * S, pasted, 1, FALSE), 1);
  EXPECT_EQ(list.Get().back(), (Pt{8 * S, 7.0f}));
  // An empty paste with a null array still reports success.
  EXPECT_EQ(Envelope_PastePoints(e, 0, nullptr, 0, FALSE), 1);
}

TEST_F(EnvelopeSectionTest, NormalizeMovesTheEarliestPointToZero) {
  const Points input = {{5 * S, 0.1f}, {9 * S, 0.2f}};
  ListOf list(&input);
  // The origin starts at 100 rather than 0 to show that the shift is added to it, not stored over
  // it.
  int64_t origin = 100, span = 0;
  EXPECT_EQ(EnvelopeList_NormalizeTimes(&list.list, &origin, &span, -1), 1);
  EXPECT_EQ(origin, 100 + 5 * S);
  // The span is the distance from first to last point plus one tick, so the last point lies inside
  // it: 9 s - 5 s gives 40000001.
  EXPECT_EQ(span, 4 * S + 1);
  EXPECT_EQ(list.Get(), (Points{{0, 0.1f}, {4 * S, 0.2f}}));
  ListOf empty(nullptr);
  // With no points to move the result is 0 instead of 1.
  EXPECT_EQ(EnvelopeList_NormalizeTimes(&empty.list, &origin, &span, -1), 0);
}

}  // namespace
