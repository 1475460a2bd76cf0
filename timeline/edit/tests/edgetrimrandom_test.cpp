// Random edge, content and stretch drags by mouse messages to the strip
// window, over events with takes, loops, rates, groups, locks, automatic
// crossfades and the post-edit ripple: after every drag the project is sound,
// the dragged event obeys its drag's rule, and undoing the drag gives back
// the stored form byte for byte (redoing it gives the edited form again).
#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <vector>

#include "media/medialist.h"
#include "model/core/eventgroups.h"
#include "model/core/projectlength.h"
#include "model/core/take.h"
#include "model/edit/eventedit.h"
#include "model/edit/ripple.h"
#include "model/edit/takeedit.h"
#include "model/tests/projectinvariants.h"
#include "timeline/edit/trims/edgetrim.h"
#include "timeline/edit/eventselection.h"
#include "timeline/edit/tests/maintimelinefixture.h"

namespace {

using namespace edit_test;

// A test run drives this table; the long form (bench program timeline_long,
// ctest -C Long -R _long) drives seeds 1 to 100 besides, with longer runs.
#ifdef TAVRO_LONG_SEED_TABLES
constexpr int kDragsPerSeed = 180;
constexpr uint32_t kLongSeedCount = 100;
#else
constexpr int kDragsPerSeed = 54;
constexpr uint32_t kLongSeedCount = 0;
#endif
const uint32_t kSeeds[] = {1, 2, 3, 7, 42, 1234};

constexpr int kTracks = 3;
constexpr int64_t kEdgeTrimRandomMediaLength = 8 * kSecond;

enum class EdgeTrimRandomGrip { Start, End, Body, Roll };

struct DragPlan {
  int track, index;
  EdgeTrimRandomGrip grip;
  bool shift, ctrl, alt;
  int pixels;
  bool cancel;
};

class EdgeTrimRandomTest : public MainTimelineTest {
 protected:
  void SetUp() override {
    MainTimelineTest::SetUp();
    MakeTimeline({QZTRACK_AUDIO, QZTRACK_AUDIO, QZTRACK_AUDIO}, 12 * kSecond);
    ASSERT_EQ(project->mediaList.FindOrCreateByPath(L"C:\\clip\\random.wav", &media_), S_OK);
    media_->AddStream(kMediaStreamAudio, kEdgeTrimRandomMediaLength);
    ASSERT_EQ(project->mediaList.FindOrCreateByPath(L"C:\\clip\\second.wav", &second_), S_OK);
    second_->AddStream(kMediaStreamAudio, kEdgeTrimRandomMediaLength / 2);
  }

  // Three or four events a track, gaps between them (one pair on the first
  // track shares an edge), takes at random offsets, some looping, some at a
  // rate, some with a second take, a locked one now and then; one group
  // whose members line up in start or end across the tracks.
  void Populate(std::mt19937& rng) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const double rates[] = {1.0, 1.0, 0.5, 2.0};
    for (int t = 0; t < kTracks; ++t) {
      int64_t at = pick(1, 4) * kSecond / 4;
      const int count = pick(3, 4);
      for (int i = 0; i < count; ++i) {
        const int64_t length = pick(3, 8) * kSecond / 4;
        QZEVENT* e = AddEvent(t, at, length);
        ASSERT_NE(e, nullptr);
        QZTAKE pattern{};
        pattern.offset = pick(0, 8) * kSecond / 8;
        pattern.length = length;
        ASSERT_EQ(Event_AddTake(project, e, media_, &pattern, TRUE, TRUE), S_OK);
        if (pick(0, 3) == 0) {
          QZTAKE other{};
          other.offset = pick(0, 4) * kSecond / 8;
          other.length = length / 2;
          ASSERT_EQ(Event_AddTake(project, e, second_, &other, TRUE, FALSE), S_OK);
        }
        if (pick(0, 1)) e->flags &= ~QZEVENT_F_LOOP;
        else e->flags |= QZEVENT_F_LOOP;
        e->rate = rates[pick(0, 3)];
        // Fades long enough that a press at an edge is not one on a fade's edge.
        e->fade.fadeIn = pick(0, 1) * kSecond / 4;
        e->fade.fadeOut = pick(0, 1) * kSecond / 4;
        if (pick(0, 11) == 0) e->flags |= QZEVENT_F_LOCKED;
        if (pick(0, 15) == 0) e->flags |= QZEVENT_F_POSITION_LOCK;
        at += length + (t == 0 && i == 0 ? 0 : pick(2, 6) * kSecond / 8);
      }
    }
    // Group the second event of the first track with an event of each other
    // track made to share its start (even seeds) or its end (odd ones).
    QZEVENTGROUP* group = nullptr;
    int index = -1;
    ASSERT_EQ(Project_CreateEventGroup(project, QZEVENTGROUP_DEFAULT_FLAGS, &group, &index), S_OK);
    QZEVENT* lead = EventOf(0, 1);
    ASSERT_EQ(EventGroup_AddEvent(project, group, lead), S_OK);
    const bool starts = pick(0, 1) == 0;
    for (int t = 1; t < kTracks; ++t) {
      QZEVENT* member = EventOf(t, pick(0, EventCount(t) - 1));
      if (starts && !Overlaps(t, member, lead->start, member->length)) {
        int64_t start = lead->start;
        Event_SetStartAndLength(member, &start, nullptr, 0, nullptr, FALSE, FALSE);
      } else if (!starts && member->start < lead->start + lead->length &&
                 !Overlaps(t, member, member->start, lead->start + lead->length - member->start)) {
        int64_t length = lead->start + lead->length - member->start;
        Event_SetStartAndLength(member, nullptr, &length, 0, nullptr, FALSE, FALSE);
      }
      ASSERT_EQ(EventGroup_AddEvent(project, group, member), S_OK);
    }
    Project_UpdateLength(project, TRUE, FALSE);
    TrackView_SyncSelectedEvents(ctx);
    MainTimeline_InvalidateEvents(ctx);
    Pump();
  }

  // Whether [start, start + length) meets another event of the track.
  bool Overlaps(int t, const QZEVENT* self, int64_t start, int64_t length) {
    for (int i = 0; i < EventCount(t); ++i) {
      const QZEVENT* e = EventOf(t, i);
      if (e != self && e->start < start + length && start < e->start + e->length) return true;
    }
    return false;
  }

  // The drags take the kinds in turn, each with its grip and modifiers: none
  // (trims), Alt (slip and slip-trims), Ctrl (stretches), Ctrl+Alt (slide,
  // and the roll at the edge the first track's first two events share); the
  // event, the distance and a cancel are random (a press with Shift selects
  // a range: the seeds switch snapping instead).
  DragPlan Plan(std::mt19937& rng, int step) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    struct Kind {
      EdgeTrimRandomGrip grip;
      bool ctrl, alt;
    };
    static const Kind kinds[] = {{EdgeTrimRandomGrip::Start, false, false}, {EdgeTrimRandomGrip::End, false, false}, {EdgeTrimRandomGrip::Body, false, true},
                                 {EdgeTrimRandomGrip::Start, false, true},  {EdgeTrimRandomGrip::End, false, true},   {EdgeTrimRandomGrip::Body, true, true},
                                 {EdgeTrimRandomGrip::Start, true, false},  {EdgeTrimRandomGrip::End, true, false},   {EdgeTrimRandomGrip::Roll, true, true}};
    const Kind& k = kinds[step % std::size(kinds)];
    DragPlan p{};
    p.grip = k.grip;
    p.ctrl = k.ctrl;
    p.alt = k.alt;
    p.track = pick(0, kTracks - 1);
    p.index = pick(0, EventCount(p.track) - 1);
    if (p.grip == EdgeTrimRandomGrip::Roll) {
      p.track = 0;
      p.index = 1;
      const QZEVENT* left = EventOf(0, 0);
      if (left->start + left->length != EventOf(0, 1)->start) p.grip = EdgeTrimRandomGrip::Body;  // no shared edge: a slide
    }
    // Far enough for a drag: a shorter one is a click, which selects.
    p.pixels = pick(6, 90) * (pick(0, 1) ? 1 : -1);
    p.cancel = pick(0, 9) == 0;
    return p;
  }

  // The press point of the grip: the edges one pixel inside the event.
  int PressX(const QZEVENT* e, EdgeTrimRandomGrip grip) {
    switch (grip) {
      case EdgeTrimRandomGrip::Start: return X(e->start) + 1;
      case EdgeTrimRandomGrip::End: return X(e->start + e->length) - 1;
      case EdgeTrimRandomGrip::Roll: return X(e->start) - 1;
      default: return X(e->start + e->length / 2);
    }
  }

  // Whether a press at x reaches the grip of the event alone: the event is
  // wide enough for its grips, and no other event of the track (but the
  // roll's partner) lies within a few pixels.
  bool Unambiguous(const DragPlan& p, const QZEVENT* e, int x) {
    if (X(e->start + e->length) - X(e->start) < 24) return false;
    for (int i = 0; i < EventCount(p.track); ++i) {
      const QZEVENT* o = EventOf(p.track, i);
      if (o == e || (p.grip == EdgeTrimRandomGrip::Roll && i == p.index - 1)) continue;
      if (x >= X(o->start) - 8 && x <= X(o->start + o->length) + 8) return false;
    }
    if (p.grip == EdgeTrimRandomGrip::Roll) {
      const QZEVENT* left = EventOf(p.track, p.index - 1);
      if (X(left->start + left->length) - X(left->start) < 24) return false;
    }
    return true;
  }

  // Drives the drag by messages; the strip's drag mode in the drag (0 when none began).
  int Drive(const DragPlan& p, int x0, int y) {
    ScopedModifiers held(p.shift, p.ctrl, p.alt);
    const WPARAM keys = (p.shift ? MK_SHIFT : 0) | (p.ctrl ? MK_CONTROL : 0);
    Mouse(WM_MOUSEMOVE, x0, y, keys);
    Mouse(WM_LBUTTONDOWN, x0, y, keys | MK_LBUTTON);
    const int steps = std::max(std::abs(p.pixels) / 6, 2);
    int mode = 0;
    for (int i = 1; i <= steps; ++i) {
      Mouse(WM_MOUSEMOVE, x0 + p.pixels * i / steps, y, keys | MK_LBUTTON);
      if (!mode) mode = ctx->dragMode;
    }
    if (p.cancel) Key(VK_ESCAPE);
    Mouse(WM_LBUTTONUP, x0 + p.pixels, y, keys);
    return mode;
  }

  struct Seen {
    int64_t start, length;
    double rate;
  };

  // The rule of the drag kind for the dragged event, seen from outside.
  static void CheckRule(int mode, const Seen& b, const QZEVENT* e) {
    const int64_t end = b.start + b.length;
    switch (mode) {
      case kEdgeModeSlip:
        EXPECT_EQ(e->start, b.start);
        EXPECT_EQ(e->length, b.length);
        break;
      case kEdgeModeTrimEnd:
      case kEdgeModeSlipTrimEnd:
        EXPECT_EQ(e->start, b.start);
        break;
      case kEdgeModeTrimStart:
      case kEdgeModeSlipTrimStart:
        EXPECT_EQ(e->start + e->length, end);
        break;
      case kEdgeModeSlide:
        EXPECT_EQ(e->length, b.length);
        break;
      case kEdgeModeStretchStart:
      case kEdgeModeStretchEnd: {
        EXPECT_GE(e->rate, kStretchRateLowest);
        EXPECT_LE(e->rate, kStretchRateHighest);
        // The content stays the same: length x rate, to the rounding of one unit per rate.
        const double before = static_cast<double>(b.length) * b.rate;
        const double after = static_cast<double>(e->length) * e->rate;
        if (e->rate > kStretchRateLowest && e->rate < kStretchRateHighest)
          EXPECT_NEAR(after, before, 2.0 * kStretchRateHighest + before * 2e-6);
        // (The group's start stays: a lone event's own.)
        if (mode == kEdgeModeStretchEnd && e->groupCount == 0) EXPECT_EQ(e->start, b.start);
        break;
      }
      default: break;
    }
  }

  void CheckSound(const char* when) {
    SCOPED_TRACE(when);
    InvariantChecks checks;
    checks.lengthIsLastEnd = false;
    EXPECT_EQ(Project_FindBrokenInvariant(project, checks), "");
    for (int t = 0; t < kTracks; ++t)
      for (int i = 0; i < EventCount(t); ++i) {
        const QZEVENT* e = EventOf(t, i);
        EXPECT_GE(e->start, 0);
        EXPECT_GE(e->length, 1);
        EXPECT_GE(e->rate, kStretchRateLowest);
        EXPECT_LE(e->rate, kStretchRateHighest);
        EXPECT_GE(e->fade.fadeIn, 0);
        EXPECT_LE(e->fade.fadeIn + e->fade.fadeOut, e->length);
        if (e->activeTake) EXPECT_GE(e->activeTake->offset, 0);
        if (i > 0) EXPECT_LE(EventOf(t, i - 1)->start, e->start);
      }
  }

  // The events as text, to tell where two stored forms differ.
  std::string Summary() {
    std::string out;
    for (int t = 0; t < kTracks; ++t)
      for (int i = 0; i < EventCount(t); ++i) {
        const QZEVENT* e = EventOf(t, i);
        char line[320];
        snprintf(line, sizeof line, "%d:%d id %lld [%lld %lld] r %g take %lld/%lld fades %lld %lld f %x %x snap %lld rev %d takes %d\n", t, i,
                 (long long)e->identity, (long long)e->start, (long long)e->length, e->rate,
                 (long long)(e->activeTake ? e->activeTake->offset : -1), (long long)(e->activeTake ? e->activeTake->length : -1),
                 (long long)e->fade.fadeIn, (long long)e->fade.fadeOut, e->flags, e->flags2, (long long)e->snapOffset,
                 e->revision, Event_GetTakeCount(e));
        out += line;
      }
    return out;
  }

  // The lines of two summaries that differ.
  static std::string Differing(const std::string& a, const std::string& b) {
    std::string out;
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
      const size_t ia = a.find('\n', i), jb = b.find('\n', j);
      const std::string la = i < a.size() ? a.substr(i, ia - i) : "", lb = j < b.size() ? b.substr(j, jb - j) : "";
      if (la != lb) out += "was " + la + "\nnow " + lb + "\n";
      i = ia == std::string::npos ? a.size() : ia + 1;
      j = jb == std::string::npos ? b.size() : jb + 1;
    }
    return out;
  }

  QZEVENT* FindByIdentity(int64_t identity) {
    for (int t = 0; t < kTracks; ++t)
      for (int i = 0; i < EventCount(t); ++i)
        if (EventOf(t, i)->identity == identity) return EventOf(t, i);
    return nullptr;
  }

  void RunSeed(uint32_t seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    g_appPrefs.editing.enableSnapping = pick(0, 1);
    g_appPrefs.autoCrossfade = pick(0, 1);
    g_appPrefs.autoPostEditRipple = pick(0, 1);
    g_appPrefs.autoPostEditRippleCommand = pick(0, 1) ? QZCMD_RIPPLE_AFFECTED : QZCMD_RIPPLE_ALL;
    g_appPrefs.editing.slipAllTakes = pick(0, 1);
    g_appPrefs.editing.ignoreEventGrouping = pick(0, 3) == 0;
    SCOPED_TRACE(testing::Message() << "snapping " << g_appPrefs.editing.enableSnapping << " crossfades "
                                    << g_appPrefs.autoCrossfade << " ripple " << g_appPrefs.autoPostEditRipple << " by "
                                    << g_appPrefs.autoPostEditRippleCommand << " slip-all " << g_appPrefs.editing.slipAllTakes
                                    << " no groups " << g_appPrefs.editing.ignoreEventGrouping);
    Populate(rng);
    if (HasFatalFailure()) return;
    CheckSound("populated");
    for (int step = 0; step < kDragsPerSeed; ++step) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " drag " << step);
      const DragPlan p = Plan(rng, step);
      {
        const QZEVENT* target = EventOf(p.track, p.index);
        if (!Unambiguous(p, target, PressX(target, p.grip))) continue;
      }
      // The drag selects the event alone: the snapshot is taken with that selection.
      {
        // (A roll is pressed on the end of the event before the shared edge.)
        const QZEVENT* target = EventOf(p.track, p.grip == EdgeTrimRandomGrip::Roll ? p.index - 1 : p.index);
        Click(X(target->start + target->length / 2), RowY(p.track));
        TrackView_SyncSelectedEvents(ctx);
        // A click that reached another event (one overlapping it) leaves the drag out.
        if (!(target->flags & QZEVENT_F_SELECTED)) continue;
      }
      const QZEVENT* e = EventOf(p.track, p.index);
      const int64_t identity = e->identity;
      const Seen before{e->start, e->length, e->rate};
      // A roll is pressed on the end of the event before the edge: it is
      // refused when that one is locked, and trims its end when the event
      // after the edge is.
      const bool locked = (EventOf(p.track, p.grip == EdgeTrimRandomGrip::Roll ? p.index - 1 : p.index)->flags & QZEVENT_F_LOCKED) != 0;
      const std::string stored = Stored();
      const std::string summary = Summary();
      const int steps = UndoSteps();
      const int x0 = PressX(e, p.grip);
      const int mode = Drive(p, x0, RowY(p.track));
      ++modes_[mode];
      SCOPED_TRACE(testing::Message() << "mode " << mode << " grip " << static_cast<int>(p.grip) << " ctrl "
                                      << p.ctrl << " alt " << p.alt << " shift " << p.shift << " pixels " << p.pixels
                                      << " cancel " << p.cancel << " event " << p.track << ":" << p.index << " ["
                                      << before.start << ", " << before.length << "] x " << x0);
      TrackView_SyncSelectedEvents(ctx);
      CheckSound("after the drag");
      if (p.cancel || locked) {
        EXPECT_EQ(UndoSteps(), steps);
        EXPECT_TRUE(Stored() == stored) << "a cancelled or refused drag changes nothing\n" << Differing(summary, Summary());
        continue;
      }
      ASSERT_LE(UndoSteps(), steps + 1) << "one drag, one undo step";
      const QZEVENT* after = FindByIdentity(identity);
      ASSERT_NE(after, nullptr);
      if (!g_appPrefs.autoPostEditRipple || mode == kEdgeModeSlip || mode == kEdgeModeSlide ||
          mode == kEdgeModeRoll)
        CheckRule(mode, before, after);
      if (UndoSteps() == steps) {
        EXPECT_TRUE(Stored() == stored) << "a drag without an undo step changes nothing\n" << Differing(summary, Summary());
        continue;
      }
      const std::string edited = Stored();
      Undo();
      EXPECT_TRUE(Stored() == stored) << "undo gives back the stored form\n" << Differing(summary, Summary());
      CheckSound("undone");
      if (pick(0, 1)) {
        ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditRedo, 1)));
        EXPECT_TRUE(Stored() == edited) << "redo gives the edited form again";
        CheckSound("redone");
      }
      TrackView_SyncSelectedEvents(ctx);
      if (HasFailure()) return;  // the first failing drag names the seed
    }
  }

  QZMEDIA* media_ = nullptr;
  QZMEDIA* second_ = nullptr;
  std::map<int, int> modes_;
};

class EdgeTrimRandomSeedTest : public EdgeTrimRandomTest, public testing::WithParamInterface<uint32_t> {};

TEST_P(EdgeTrimRandomSeedTest, RandomDragsKeepTheProjectSoundAndUndoExactly) {
  const uint32_t seed = GetParam();
  RunSeed(seed);
  std::string ran;
  for (auto [mode, count] : modes_) ran += " " + std::to_string(mode) + "x" + std::to_string(count);
  SCOPED_TRACE("kinds that ran:" + ran);
  // The seed reached most drag kinds (a seed's locks, and events that grow
  // into each other, keep some from a few of its drags).
  int kinds = 0;
  for (int mode : {kEdgeModeSlip, kEdgeModeTrimStart, kEdgeModeTrimEnd, kEdgeModeStretchStart, kEdgeModeStretchEnd,
                   kEdgeModeSlipTrimStart, kEdgeModeSlipTrimEnd, kEdgeModeSlide, kEdgeModeRoll})
    kinds += modes_[mode] > 0 ? 1 : 0;
  EXPECT_GE(kinds, 6) << "seed " << seed;
}

std::vector<uint32_t> SeedTable() {
  std::vector<uint32_t> seeds(std::begin(kSeeds), std::end(kSeeds));
  for (uint32_t seed = 1; seed <= kLongSeedCount; ++seed)
    if (std::find(seeds.begin(), seeds.end(), seed) == seeds.end()) seeds.push_back(seed);
  return seeds;
}

INSTANTIATE_TEST_SUITE_P(Seeds, EdgeTrimRandomSeedTest, testing::ValuesIn(SeedTable()),
                         [](const testing::TestParamInfo<uint32_t>& info) {
                           return "seed" + std::to_string(info.param);
                         });

}  // namespace
