// Random overwrite placements, ripples and shuffles: after each one the
// project length is the end of the last event without any further update,
// every track is in order, and a placed event plays alone over its span.
#include <algorithm>

#include "model/edit/overwrite.h"
#include "model/core/projectlength.h"
#include "model/edit/ripple.h"
#include "model/tests/model_fixture.h"
#include "model/tests/randomedits.h"
#include "model/video/videocontext.h"
#include "framework/appprefs.h"
#include "timeline/timelineservices.h"

namespace {

// Rounds per seed: long enough for the tracks to crowd.
constexpr int kRounds = 3000;

int g_editLength_FuzzViewTag;

class EditLengthFuzzBase : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    savedProject_ = App_CurrentProject;
    savedView_ = TrackView_Current;
    App_CurrentProject = project;
    TrackView_Current = &g_editLength_FuzzViewTag;
    Project_GetVideoContext(project, Project_GetActiveVideoContext(project, FALSE))->settings.format.frameRate = 25.0;
  }
  void TearDown() override {
    TrackView_Current = savedView_;
    App_CurrentProject = savedProject_;
    ModelTest::TearDown();
  }
  int64_t LastEventEnd() {
    int64_t end = 0;
    for (int t = 0; t < project->tracks->count; ++t) {
      QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
      for (int i = 0; i < track->events->count; ++i) end = std::max(end, EventAt(track, i)->start + EventAt(track, i)->length);
    }
    return end;
  }

 private:
  QZPROJECT* savedProject_ = nullptr;
  void* savedView_ = nullptr;
};

class EditLengthFuzzTest : public EditLengthFuzzBase {
 protected:
  void RunSeed(uint32_t seed, int rounds);
};

void EditLengthFuzzTest::RunSeed(uint32_t seed, int rounds) {
  auto next = [&seed](uint32_t range) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % range;
  };
  const int64_t unit = kSecond / 5;  // five frames at 25 fps: positions stay on frames
  QZTRACK* tracks[3] = {AddTrack(QZTRACK_AUDIO), AddTrack(QZTRACK_VIDEO), AddTrack(QZTRACK_AUDIO)};
  for (QZTRACK* track : tracks)
    for (int i = 0; i < 8; ++i) AddEvent(track, next(300) * unit, (1 + next(40)) * unit);
  for (QZTRACK* track : tracks) Track_SortEvents(track);
  ASSERT_TRUE(SUCCEEDED(Project_UpdateLength(project, TRUE, FALSE)));
  const uint32_t modes[] = {QZRIPPLE_MODE_TRACK, QZRIPPLE_MODE_ALL, QZRIPPLE_MODE_AFFECTED, QZRIPPLE_MODE_SELECTED,
                            QZRIPPLE_MODE_AFFECTED_ALL};
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(round);
    QZTRACK* track = tracks[next(3)];
    const uint32_t op = next(3);
    SCOPED_TRACE(testing::Message() << "op " << op);
    switch (op) {
      case 0: {  // overwrite: place a new event and clear what lies under it
        const int64_t start = next(400) * unit, length = (1 + next(30)) * unit;
        QZEVENT* placed = AddEvent(track, start, length);
        Track_SortEvents(track);
        // The insertion itself is the caller's edit, which brings the length up to date.
        ASSERT_TRUE(SUCCEEDED(Project_UpdateLength(project, FALSE, FALSE)));
        ASSERT_EQ(Track_ClearUnderEvent(track, placed), S_OK);
        for (int i = 0; i < track->events->count; ++i) {
          const QZEVENT* e = EventAt(track, i);
          if (e != placed) {
            EXPECT_TRUE(e->start + e->length <= start || e->start >= start + length);
          }
        }
        break;
      }
      case 1: {  // a recorded edit and its ripple
        if (next(2)) track->flags ^= QZTRACK_F_SELECTED;
        const int64_t x = next(400) * unit;
        const int64_t d = (static_cast<int64_t>(next(60)) - 30) * unit;
        ASSERT_EQ(Project_RecordRippleEdit(project, track, x, x, d, FALSE, 0, next(2)), S_OK);
        const uint32_t flags = modes[next(5)] | QZRIPPLE_FINISH | (next(2) ? QZRIPPLE_EVENTS_ONLY : 0u);
        RippleRunArgs args{project, tracks[next(3)]->id, flags, next(3) ? -1 : next(500) * unit, 0};
        ASSERT_TRUE(SUCCEEDED(Project_RunRipple(&args)));
        break;
      }
      default: {  // shuffle an event into the place of another
        if (track->events->count == 0) break;
        QZEVENT* event = EventAt(track, static_cast<int>(next(static_cast<uint32_t>(track->events->count))));
        const int count = track->events->count;
        ASSERT_TRUE(SUCCEEDED(Project_ShuffleEvent(project, event, next(400) * unit, next(2))));
        ASSERT_EQ(track->events->count, count) << "a shuffle lost events";
        break;
      }
    }
    for (QZTRACK* t : tracks) {
      EXPECT_TRUE(InOrder(t));
      for (int i = 0; i < t->events->count; ++i) EXPECT_GE(EventAt(t, i)->start, 0);
    }
    ASSERT_EQ(project->length, LastEventEnd());
  }
}

// A table of seeds, the first the one this test ran alone; a failure names its
// seed and round. The runs are long enough for the tracks to crowd: 1052 once
// shuffled an event over the events under it, which went before 0 and were lost.
TEST_F(EditLengthFuzzTest, LengthFollowsEveryEdit) {
  for (uint32_t seed : RandomSeedTable({2718u, 1u, 2u, 3u, 42u, 65537u, 1052u})) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    RunSeed(seed, kRounds);
    if (HasFatalFailure()) return;
    TearDown();
    SetUp();
  }
}

}  // namespace
