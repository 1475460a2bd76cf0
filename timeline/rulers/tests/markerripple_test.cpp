// Markers following inserted and removed time, with their undo steps, and
// the navigation between snap points and CD items.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlength.h"
#include "model/services/markerstreams.h"
#include "persistence/markerstreamsmodelservice.h"
#include "timeline/edit/tests/maintimelinefixture.h"
#include "timeline/rulers/markerbar.h"
#include "timeline/rulers/markerbarcommands.h"
#include "timeline/rulers/markerripple.h"

namespace {

using edit_test::kSecond;

// A marker list written as text: "m2" a marker at 2 s, "r1+3" a region from 1 s
// lasting 3 s, "r1+3*" one with a second text; times in tenths of a second.
struct Item {
  // Times are held in kSecond units; the text counts tenths, so "m20" is a marker at 2 s and
  // "r10+5" a region from 1 s lasting half a second.
  bool region;
  int64_t start, length;
  bool texted;
  // Compares times to the unit, where Describe drops what is below a tenth of a second; the undo
  // checks use this one to see an exact restore.
  bool operator==(const Item&) const = default;
};

// Gives lists as text so that a failed row prints readably. Each item ends in a space, the last
// one too, which is why expected lists go through Parse and Describe as well before they are
// compared.
std::string Describe(const std::vector<Item>& items) {
  std::string out;
  for (const Item& i : items)
    out += (i.region ? "r" : "m") + std::to_string(i.start / (kSecond / 10)) +
           (i.region ? "+" + std::to_string(i.length / (kSecond / 10)) : "") + (i.texted ? "*" : "") + " ";
  return out;
}

// Reads the notation from left to right. For "r10+5*", strtoll takes 10 and leaves p on '+', the
// length 5 is read from behind it and p stops on '*', which sets the second text: 1 s, 0.5 s,
// texted.
std::vector<Item> Parse(const char* text) {
  std::vector<Item> items;
  const char* p = text;
  while (*p) {
    while (*p == ' ') ++p;
    // Spaces at the end of the text must not start another item.
    if (!*p) break;
    Item item{*p == 'r', 0, 0, false};
    ++p;
    item.start = std::strtoll(p, const_cast<char**>(&p), 10) * (kSecond / 10);
    if (*p == '+') item.length = std::strtoll(p + 1, const_cast<char**>(&p), 10) * (kSecond / 10);
    if (*p == '*') item.texted = true, ++p;
    items.push_back(item);
  }
  return items;
}

// Keeps the program-wide bar and editing settings aside, because tests here change them and later
// tests in the same process would see the changes.
class MarkerRippleTest : public edit_test::MainTimelineTest {
 protected:
  void SetUp() override {
    MainTimelineTest::SetUp();
    savedBars_ = g_markerBarSettings;
    savedEditing_ = g_appPrefs.editing;
    ModelServices_SetMarkerStreams(MarkerStreams_ModelService());
    MakeTimeline({2});
  }
  void TearDown() override {
    // The timeline is torn down first, while the marker service it was made with is still
    // installed; the settings come back last.
    MainTimelineTest::TearDown();
    ModelServices_SetMarkerStreams(nullptr);
    g_markerBarSettings = savedBars_;
    g_appPrefs.editing = savedEditing_;
  }
  // Replaces the list's contents, appending in the order of the text without sorting. Some rows
  // rely on that to start from an unsorted list.
  void Fill(tQZLIST* list, const char* text) {
    _qzmarker::MarkerListDeleteAll(list);
    for (const Item& i : Parse(text)) {
      _qzmarker* m = nullptr;
      ASSERT_EQ(Marker_Create(&m, i.start, i.length, i.region ? QZMARKER_F_REGION : 0, L"n",
                              i.texted ? L"second" : nullptr), S_OK);
      // The list stores pointers, so the address of the pointer is passed, with a count of one.
      ASSERT_EQ(QzList_InsertList(list, list->count, &m, 1), S_OK);
    }
    // The items went straight into the list and not through a bar command, so the snap list is
    // brought up to date by hand.
    MarkerBar_RebuildSnapList(ctx);
  }
  static std::vector<Item> Items(tQZLIST* list) {
    std::vector<Item> items;
    for (int i = 0; i < list->count; ++i) {
      const _qzmarker* m = *QzList_Item<_qzmarker*>(list, i);
      items.push_back({(m->flags & QZMARKER_F_REGION) != 0, m->position, m->length, m->comment && m->comment[0]});
    }
    return items;
  }

 private:
  MarkerBarSettings savedBars_;
  AppEditingPrefs savedEditing_;
};

// Insertion treats the edit point differently for markers and regions: with 1 s put in at 2 s,
// "r20+5" starts there and grows to "r20+15", while a marker there would stay. "r10+10" ends there
// and keeps its length; "r5+16" reaches past it and becomes "r5+26". The lists are expected back
// in order of time, even where the row gives them unsorted.
TEST_F(MarkerRippleTest, InsertedAndRemovedTimeMovesCutsAndDeletesItems) {
  struct Row {
    const char* what;
    int kind;
    bool inserting;
    double at, amount;
    const char* before;
    const char* after;
  };
  const Row rows[] = {
      {"a marker at the edit point stays, one later moves", kBarMarkers, true, 2, 2, "m20 m21", "m20 m41"},
      {"regions over the edit point grow, later ones move", kBarMarkers, true, 2, 1, "r10+10 r20+5 r30+5 r5+16",
       "r5+26 r10+10 r20+15 r40+5"},
      {"an empty region at the point grows", kBarMarkers, true, 2, 1, "r20+0 r10+5", "r10+5 r20+10"},
      {"removing a whole region deletes it", kBarMarkers, false, 2, 3, "r25+3 m60", "m30"},
      {"removing a region's first half keeps the rest at the point", kBarMarkers, false, 2, 2, "r20+30", "r20+10"},
      {"a region reaching into the removed time is cut", kBarMarkers, false, 2, 2, "r10+20", "r10+10"},
      {"a region over the removed time shrinks", kBarMarkers, false, 2, 1, "r10+30", "r10+20"},
      {"markers inside go, those with a second text stay", kBarMarkers, false, 1, 2, "m15 m16* m40", "m16* m20"},
      {"command markers inside go even with a second text", kBarCommands, false, 1, 2, "m15* m40", "m20"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The row's kind picks the list and is also passed on, as the rules differ by kind: a second
    // text saves a marker inside the removed time, but not a command marker.
    tQZLIST* list = row.kind == kBarCommands ? project->commandMarkers
                    : row.kind == kBarCd    ? project->cdTracks
                                            : project->markers;
    Fill(list, row.before);
    const bool changed =
        MarkerBar_InsertOrRemoveTime(project, list, row.kind, row.inserting, static_cast<int64_t>(row.at * kSecond),
                                     static_cast<int64_t>(row.amount * kSecond));
    EXPECT_EQ(Describe(Items(list)), Describe(Parse(row.after)));
    // The return value has to say whether the list differs from what it was.
    EXPECT_EQ(changed, Describe(Parse(row.before)) != Describe(Parse(row.after)));
  }
}

// The amount is signed here. A marker exactly at the given time moves, unlike one at the point of
// an insertion. With stretching, "r10+30" shifted from 1 s by -2 s would run from -1 to 2 s and is
// cut to "r0+20"; "r10+20" shifted from 2 s by -5 s would get a length of -3 s and ends at 0.
TEST_F(MarkerRippleTest, ShiftingCollapsesSqueezedItemsOrStretchesRegions) {
  struct Row {
    const char* what;
    bool stretch;
    double at, amount;
    const char* before;
    const char* after;
  };
  const Row rows[] = {
      {"two markers pushed past 0 keep one at 0", false, 0, -3, "m10 m20", "m0"},
      {"a marker with a second text stays where it was pushed", false, 0, -3, "m10 m20*", "m0 m0*"},
      {"items before the time stay", false, 2, 1, "m10 m20 r30+5", "m10 m30 r40+5"},
      {"a region over the time stretches", true, 2, 1, "r10+20 m30", "r10+30 m40"},
      {"a region pushed before 0 keeps its end", true, 1, -2, "r10+30", "r0+20"},
      {"a region over the time shrinks, never below 0", true, 2, -5, "r10+20", "r10+0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Fill(project->markers, row.before);
    MarkerBar_ShiftFrom(project, project->markers, kBarMarkers, static_cast<int64_t>(row.at * kSecond),
                        static_cast<int64_t>(row.amount * kSecond), row.stretch);
    EXPECT_EQ(Describe(Items(project->markers)), Describe(Parse(row.after)));
  }
}

// Plain arithmetic, so no timeline is made. A CD second has 75 frames; 1.5 frames round up to 2
// when inserted and down to 1 when removed.
TEST(MarkerRippleCdTest, CdShiftsAreWholeFrames) {
  struct Row {
    bool inserting;
    int64_t amount;
    int64_t frames;
  };
  const int64_t oneAndAHalf = kSecond * 3 / 150;  // 1.5 CD frames exactly
  const Row rows[] = {{true, oneAndAHalf, 2}, {false, oneAndAHalf, 1}, {false, kSecond / 150, 0},
                      {true, kSecond / 150, 0}, {true, kSecond, 75}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.amount << (row.inserting ? " inserted" : " removed"));
    // Frames turned back into time units, with the fraction dropped. The small addend keeps a
    // quotient that comes out just under a whole number from losing a unit.
    EXPECT_EQ(MarkerBar_CdFrameAmount(row.amount, row.inserting),
              static_cast<int64_t>(std::floor(row.frames * kSecond / 75.0 + 0.00001)));
  }
}

// One second goes in at 2 s. The first track ends exactly there and stays as it is; the second
// moves from 5 to 6 s.
TEST_F(MarkerRippleTest, ACdListRipplesInOneUndoStep) {
  Fill(project->cdTracks, "r10+10 r50+10");
  const std::vector<Item> before = Items(project->cdTracks);
  const int steps = UndoSteps();
  EXPECT_TRUE(MarkerBar_RippleBar(ctx->panes[kPaneCdBar], ctx, 2 * kSecond, kSecond, true, false,
                                  kMarkerShiftInsertRemove));
  EXPECT_EQ(Describe(Items(project->cdTracks)), Describe(Parse("r10+10 r60+10")));
  EXPECT_EQ(UndoSteps(), steps + 1);
  Undo();
  EXPECT_EQ(Items(project->cdTracks), before);
}

// Two seconds go from 3 to 5 s: the region from 2 to 5 s keeps its first second, "m60" becomes
// "m40" and "m55" becomes "m35". The command bar is switched on so that its list takes part.
TEST_F(MarkerRippleTest, ARippleIsOneUndoStepThatRestoresEveryList) {
  g_appPrefs.editing.commandBarShown = 1;
  Fill(project->markers, "m10 r20+30 m60");
  Fill(project->commandMarkers, "m15 m55");
  const std::vector<Item> markers = Items(project->markers), commands = Items(project->commandMarkers);
  const int steps = UndoSteps();
  ASSERT_EQ(MarkerBar_RippleMarkers(ctx, 3 * kSecond, 2 * kSecond, false, false, kMarkerShiftInsertRemove), 1);
  EXPECT_EQ(Describe(Items(project->markers)), Describe(Parse("m10 r20+10 m40")));
  EXPECT_EQ(Describe(Items(project->commandMarkers)), Describe(Parse("m15 m35")));
  EXPECT_EQ(UndoSteps(), steps + 2) << "one step per bar";
  // Two undos, as each bar's list made its own step.
  Undo();
  Undo();
  EXPECT_EQ(Items(project->markers), markers);
  EXPECT_EQ(Items(project->commandMarkers), commands);
  // Another strip's markers never ripple.
  EXPECT_EQ(MarkerBar_RippleMarkers(nullptr, 0, kSecond, true, false, 0), 0);
}

// In the rows, want -1 stands for the end of the project. A step beyond the first or last marker
// lands on the start or the end with index -1, since neither is a marker. From 2.5 s, two steps
// back pass 2 s and reach 1 s.
TEST_F(MarkerRippleTest, SnapPointNavigationSkipsTheStartingPoint) {
  Fill(project->markers, "m10 m20 m30");
  struct Row {
    double from;
    int count;
    double want;
    int index;
  };
  const Row rows[] = {{2, 1, 3, 2},  {2, -1, 1, 0}, {0, 2, 2, 1},   {2, 0, 2, -1},
                      {3, 1, -1, -1}, {1, -1, 0, -1}, {2.5, -2, 1, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.from << " by " << row.count);
    // No row expects 5, so a call that leaves the index unset is noticed.
    int index = 5;
    const int64_t t = MarkerBar_FindSnapPoint(ctx, static_cast<int64_t>(row.from * kSecond), row.count, &index);
    // No event is added here, so the project's length may fall short of the last marker; the end
    // is then that marker, at 3 s.
    const int64_t end = std::max<int64_t>(Project_GetLength(project), 3 * kSecond);
    EXPECT_EQ(t, row.want < 0 ? end : static_cast<int64_t>(row.want * kSecond));
    EXPECT_EQ(index, row.index);
  }
}

// Two tracks, 0 to 5 s and 5 to 10 s, with an index at 3 s that counts when the last argument is
// true. Behind the second track's start the next boundary is the project's end at 20 s, not the
// track's own end at 10 s.
TEST_F(MarkerRippleTest, CdBoundariesSkipIndicesUnlessAsked) {
  AddEvent(0, 0, 20 * kSecond);
  Project_UpdateLength(project, TRUE, FALSE);
  Fill(project->cdTracks, "r0+50 m30 r50+50");
  EXPECT_EQ(CDLayout_FindBoundary(ctx, 1 * kSecond, 1, false), 5 * kSecond);
  EXPECT_EQ(CDLayout_FindBoundary(ctx, 1 * kSecond, 1, true), 3 * kSecond);
  EXPECT_EQ(CDLayout_FindBoundary(ctx, 6 * kSecond, 1, true), 20 * kSecond);
  EXPECT_EQ(CDLayout_FindBoundary(ctx, 4 * kSecond, -1, false), 0);
  EXPECT_EQ(CDLayout_FindBoundary(ctx, 0, -1, true), 0);
}

}  // namespace
