// Where broadcast-wave files land: by ruler time or relative to the cursor,
// cut or left out before the timeline start, one event per channel of a
// four-channel file, the tracks in time-stamp order, one undo step.
#include <gtest/gtest.h>

#include "interchange/bwf/bwfimport.h"
#include "model/core/event.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "persistence/tests/undo_fixture.h"
#include "persistence/undocommands.h"

namespace {

// One second in the 100 ns units used for all positions and lengths here.
constexpr int64_t kSecond = 10000000;

std::wstring Fixture(const wchar_t* name) {
  wchar_t folder[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableW(L"TAVRO_BWF_FIXTURES", folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return L"";
  return std::wstring(folder) + L"\\" + name;
}

class BwfImportTest : public UndoTest {
 protected:
  // GTEST_SKIP returns from this function, so the project of the base fixture is not set up when
  // there are no files to read.
  void SetUp() override {
    if (Fixture(L"").empty()) GTEST_SKIP() << "TAVRO_BWF_FIXTURES names no folder";
    UndoTest::SetUp();
  }
};

TEST_F(BwfImportTest, FilesLandWhereTheirTimeStampsSay) {
  // The file lasts 2 s and is stamped 10 s. With the cursor at 5 s it starts at 15 s. A ruler
  // offset of -11 s would start it at -1 s, so the first second is cut and the remaining one
  // starts at 0. An offset of -20 s puts it at -10 s to -8 s, wholly before the timeline, so it is
  // left out.
  struct Case {
    BwfPlacement placement;
    int64_t ruler, cursor;
    int64_t start, offset, length;
    bool cut;
    int added;
  } cases[] = {
      {kBwfRulerTime, 0, 0, 10 * kSecond, 0, 2 * kSecond, false, 1},
      {kBwfRelativeToCursor, 0, 5 * kSecond, 15 * kSecond, 0, 2 * kSecond, false, 1},
      {kBwfRulerTime, -11 * kSecond, 0, 0, kSecond, kSecond, true, 1},
      {kBwfRulerTime, -20 * kSecond, 0, 0, 0, 0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ruler);
    BwfImportOptions options;
    options.placement = c.placement;
    options.rulerOffset = c.ruler;
    options.cursor = c.cursor;
    const BwfImportPlan plan = BwfImport_Plan({Fixture(L"ts10.wav")}, options);
    EXPECT_EQ(plan.broadcastWaveFiles, 1);
    EXPECT_EQ(plan.added, c.added);
    EXPECT_EQ(plan.cutOrLeftOut, c.cut);
    // A file left out still counts as a broadcast-wave file, but no empty group may remain for it,
    // since each group would become a track.
    if (!c.added) {
      EXPECT_TRUE(plan.groups.empty());
      continue;
    }
    ASSERT_EQ(plan.groups.size(), 1u);
    const BwfImportItem& item = plan.groups[0].items[0];
    EXPECT_EQ(item.start, c.start);
    EXPECT_EQ(item.offset, c.offset);
    EXPECT_EQ(item.length, c.length);
  }
}

TEST_F(BwfImportTest, NoBextInAnyFileLeavesNothingToImport) {
  const BwfImportPlan plan = BwfImport_Plan({Fixture(L"plain.wav"), Fixture(L"missing.wav")}, BwfImportOptions{});
  EXPECT_EQ(plan.broadcastWaveFiles, 0);
  EXPECT_TRUE(plan.groups.empty());
  const int tracks = project->tracks->count;
  // The result 1 is a success code in HRESULT terms, so a caller testing only SUCCEEDED cannot
  // tell it from a finished import.
  EXPECT_EQ(BwfImport_Apply(project, plan, true, -1, nullptr), 1);
  EXPECT_EQ(project->tracks->count, tracks);
}

TEST_F(BwfImportTest, AcrossTracksInTimeStampOrderWithAFourChannelFileOneEventPerChannel) {
  // The stored form of the project is kept so that the undo at the end can be checked against all
  // of it, not just the track count.
  const std::string before = Stored();
  const int tracksBefore = project->tracks->count;
  // The paths are given out of time order on purpose: the default options sort by time stamp, so
  // quad at 2 s must come before ts3 and ts10.
  const BwfImportPlan plan = BwfImport_Plan({Fixture(L"ts10.wav"), Fixture(L"quad.wav"), Fixture(L"ts3.wav")}, BwfImportOptions{});
  EXPECT_FALSE(plan.datesDiffer);
  // Four channels of quad (2 s), then ts3 (3 s), then ts10 (10 s).
  ASSERT_EQ(plan.groups.size(), 6u);
  ASSERT_EQ(BwfImport_Apply(project, plan, true, -1, nullptr), S_OK);
  ASSERT_EQ(project->tracks->count, tracksBefore + 6);
  const int64_t starts[6] = {2 * kSecond, 2 * kSecond, 2 * kSecond, 2 * kSecond, 3 * kSecond, 10 * kSecond};
  for (int i = 0; i < 6; ++i) {
    QZTRACK* track = TrackAt(tracksBefore + i);
    ASSERT_EQ(track->type, QZTRACK_AUDIO);
    ASSERT_EQ(track->events->count, 1);
    QZEVENT* e = *QzList_Item<QZEVENT*>(track->events, 0);
    EXPECT_EQ(e->start, starts[i]) << i;
    ASSERT_NE(e->activeTake, nullptr);
    // The first four tracks belong to quad, in channel order, so the track index is also the
    // channel its take reads.
    if (i < 4) {
      EXPECT_EQ(e->activeTake->firstChannel, i);
      EXPECT_EQ(e->activeTake->channelCount, 1);
    } else {
      EXPECT_EQ(e->activeTake->channelCount, 2);  // a stereo file is one stereo event
    }
  }
  // A single undo must take away all six tracks and their events together; a second undo step
  // would leave some of them and the comparison would fail.
  ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
  EXPECT_EQ(Stored(), before);
}

TEST_F(BwfImportTest, AcrossTimeTheFilesFollowOnOneTrackAndDifferingDatesAreNoted) {
  BwfImportOptions options;
  options.arrangement = kBwfAcrossTime;
  const BwfImportPlan plan = BwfImport_Plan({Fixture(L"ts10.wav"), Fixture(L"ts3.wav"), Fixture(L"otherday.wav")}, options);
  EXPECT_TRUE(plan.datesDiffer);
  // A stereo file needs one event and so one track, which is why three files across time share a
  // single group here.
  ASSERT_EQ(plan.groups.size(), 1u);
  ASSERT_EQ(plan.groups[0].items.size(), 3u);
  EXPECT_EQ(plan.groups[0].items[0].start, 10 * kSecond);  // selection order kept
  EXPECT_EQ(plan.groups[0].items[1].start, 3 * kSecond);
  // The end is the maximum over the items and not the end of the last one: ts10 runs from 10 s to
  // 12 s although it comes first.
  EXPECT_EQ(plan.end, 12 * kSecond);
}

// The reading asks for a cancel before each file: a cancel at any of them
// leaves an empty plan marked cancelled; the progress it reports climbs
// with the files and stays below 100 until the last is read.
struct PlanSteps {
  int cancelAt = 0;  // the check that cancels (0: none)
  int checks = 0;
  std::vector<int> progress;
};

TEST_F(BwfImportTest, ACancelBeforeAnyFileLeavesAnEmptyCancelledPlan) {
  const std::vector<std::wstring> files = {Fixture(L"ts10.wav"), Fixture(L"ts3.wav"), Fixture(L"quad.wav")};
  // 0 is the run without a cancel, and 1 to 3 stop before the first, second and third file.
  for (const int at : {0, 1, 2, 3}) {
    SCOPED_TRACE(at);
    PlanSteps steps{at};
    BwfPlanControl control;
    control.context = &steps;
    // The callbacks are plain function pointers, so the lambdas capture nothing and reach the
    // counters through the context.
    control.cancelled = [](void* c) {
      auto* s = static_cast<PlanSteps*>(c);
      // The count is raised before the comparison, so the first check is number 1 and a cancelAt
      // of 0 never matches.
      return ++s->checks == s->cancelAt;
    };
    control.progress = [](void* c, int percent) { static_cast<PlanSteps*>(c)->progress.push_back(percent); };
    const BwfImportPlan plan = BwfImport_Plan(files, BwfImportOptions{}, &control);
    EXPECT_EQ(plan.cancelled, at != 0);
    if (at != 0) {
      EXPECT_TRUE(plan.groups.empty());
      EXPECT_EQ(plan.added, 0);
      // No further check may follow the one that cancelled; a higher count would mean the reading
      // went on.
      EXPECT_EQ(steps.checks, at);
    } else {
      EXPECT_EQ(plan.added, 3);
      // Three files give exactly three checks, so there is none after the last file.
      EXPECT_EQ(steps.checks, 3);
    }
    for (size_t i = 1; i < steps.progress.size(); ++i) EXPECT_GT(steps.progress[i], steps.progress[i - 1]);
    for (const int p : steps.progress) EXPECT_LT(p, 100);
  }
}

}  // namespace
