// Reordering tracks by dragging their headers with the mouse: where a drop
// lands (before or after a track, into or out of a group, on a collapsed
// group's header row), groups and their names afterwards, the compositing
// nesting of moved video tracks, and the one undo step that restores the
// project byte for byte.
#include "timeline/headers/trackreorder.h"

#include "model/core/compositing.h"

#include <string>
#include <vector>

#include "timeline/headers/tests/grouplayout.h"
#include "timeline/headers/trackcommands.h"
#include "timeline/headers/trackgroup.h"
#include "timeline/headers/trackheader.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/layout/trackrowlayout.h"

namespace {

using namespace tracklist_test;

// Where in a row the pointer is released.
enum class At {
  UpperHalf,   // a quarter down the track's own part of the row
  LowerHalf,   // a quarter up from the row's bottom
  BottomEdge,  // two pixels above the row's bottom
  TopEdge,     // a pixel below the row's top
  GroupRow,    // the middle of the group header row
  BelowRows,   // under the last row
};

class TrackReorderTest : public HeaderMenuTest {
 protected:
  // Three audio tracks, then three video tracks.
  std::initializer_list<int> TrackTypes() const override {
    static const std::initializer_list<int> kTypes = {QZTRACK_AUDIO, QZTRACK_AUDIO, QZTRACK_AUDIO,
                                                      QZTRACK_VIDEO, QZTRACK_VIDEO, QZTRACK_VIDEO};
    return kTypes;
  }
  void SetUp() override {
    HeaderMenuTest::SetUp();
    ctx->verticalExtent = 6 * kRowUnits;
    Relayout();
    for (int i = 0; i < project->tracks->count; ++i) ids.push_back(Track(i)->id);
  }
  void Relayout() {
    state->flags |= kListRelayout;
    TrackView_InvalidateAll(ctx, 1);
    Pump();
  }
  // A point of the track's header that is no button, box or slider.
  POINT BodyPoint(int row) {
    const HeaderLayout* h = Header(row);
    for (int y = Mid(h->body.top, h->body.bottom); y < h->body.bottom; ++y)
      for (int x = h->body.left + 2; x < h->body.right; x += 2)
        if (PartAt(POINT{x, y}) == kPartHeader) return POINT{x, y};
    ADD_FAILURE() << "no free point in the header of track " << row;
    return Centre(h->body);
  }
  int DropY(int row, At at) {
    TrackRowLayout r{};
    if (at == At::BelowRows) return state->rows.bottom + 10;
    EXPECT_TRUE(TrackView_LayoutTrackRow(ctx, row, &r));
    const int own = r.row.bottom - r.eventArea.top;
    switch (at) {
      case At::UpperHalf: return r.eventArea.top + own / 4;
      case At::LowerHalf: return r.row.bottom - own / 4;
      case At::BottomEdge: return r.row.bottom - 2;
      case At::TopEdge: return r.row.top + 1;
      case At::GroupRow: return Mid(r.groupHeader.top, r.groupHeader.bottom) + 2;
      default: return r.row.top;
    }
  }
  // The tracks by their first place: the letters of the track ids in order.
  std::vector<int> Order() {
    std::vector<int> order;
    for (int i = 0; i < project->tracks->count; ++i)
      for (size_t k = 0; k < ids.size(); ++k)
        if (Track(i)->id == ids[k]) order.push_back(static_cast<int>(k));
    return order;
  }
  std::string Names() {
    std::string out;
    for (int i = 0; i < project->tracks->count; ++i) {
      const wchar_t* name = Track_GetGroupName(Track(i));
      out += name && name[0] ? static_cast<char>(name[0]) : '-';
    }
    return out;
  }
  std::vector<int32_t> Levels() {
    std::vector<int32_t> levels;
    for (int i = 0; i < project->tracks->count; ++i)
      if (Track(i)->type == QZTRACK_VIDEO) levels.push_back(Track(i)->video.compositingLevel);
    return levels;
  }

  std::vector<int32_t> ids;
};

TEST_F(TrackReorderTest, DraggingHeadersMovesTheSelectionWhereTheDropLineShowsInOneUndoStep) {
  struct Case {
    const char* name;
    const char* groups;   // before the drag
    const char* names;    // group names before ('-' none)
    std::vector<int32_t> levels;  // of the video tracks 3, 4 and 5
    std::vector<int> selected;    // besides the dragged track
    int dragged;
    int row;
    At at;
    std::vector<int> order;       // afterwards, by first place
    const char* groupsAfter;
    const char* namesAfter;
    std::vector<int32_t> levelsAfter;
  };
  const Case cases[] = {
      {"below the last track appends", "......", "------", {0, 0, 0}, {}, 1, 5, At::BelowRows,
       {0, 2, 3, 4, 5, 1}, "......", "------", {0, 0, 0}},
      {"the upper half of a member joins its group", "...HMM", "---V--", {0, 0, 0}, {}, 0, 4, At::UpperHalf,
       {1, 2, 3, 0, 4, 5}, "..HMMM", "--V---", {0, 0, 0}},
      {"the lower half of a member joins its group", "...HMM", "---V--", {0, 0, 0}, {}, 0, 4, At::LowerHalf,
       {1, 2, 3, 4, 0, 5}, "..HMMM", "--V---", {0, 0, 0}},
      {"the header row of a collapsed group takes the track in", ".hm...", "-D----", {0, 0, 0}, {}, 5, 1,
       At::GroupRow, {0, 5, 1, 2, 3, 4}, ".HMM..", "-D----", {0, 0, 0}},
      {"the last pixels of a group drop outside it", "HMM...", "D-----", {0, 0, 0}, {}, 1, 2, At::BottomEdge,
       {0, 2, 1, 3, 4, 5}, "HM....", "D-----", {0, 0, 0}},
      {"the first pixels of a group's first row drop before the group", "...HMM", "---V--", {0, 0, 0}, {}, 0, 3,
       At::TopEdge, {1, 2, 0, 3, 4, 5}, "...HMM", "---V--", {0, 0, 0}},
      {"a whole group moved keeps its name", "HM....", "D-----", {0, 0, 0}, {0}, 1, 3, At::LowerHalf,
       {2, 3, 0, 1, 4, 5}, "..HM..", "--D---", {0, 0, 0}},
      {"the header dragged out leaves the group to the next track", "HMM...", "D-----", {0, 0, 0}, {}, 0, 5,
       At::BelowRows, {1, 2, 3, 4, 5, 0}, "HM....", "D-----", {0, 0, 0}},
      {"a family moved keeps its nesting", "......", "------", {0, 1, 0}, {3}, 4, 5, At::BelowRows,
       {0, 1, 2, 5, 3, 4}, "......", "------", {0, 0, 1}},
      {"dropped before a child it becomes a child", "......", "------", {0, 1, 0}, {}, 5, 4, At::UpperHalf,
       {0, 1, 2, 3, 5, 4}, "......", "------", {0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ApplyGroups(project, c.groups);
    for (int i = 0; i < project->tracks->count; ++i)
      Track_SetGroupName(project, Track(i), c.names[i] == '-' ? nullptr : std::wstring(1, c.names[i]).c_str());
    for (int i = 0; i < 3; ++i) Track(3 + i)->video.compositingLevel = c.levels[static_cast<size_t>(i)];
    Project_UpdateCompositingHierarchy(project);
    Select({});
    Relayout();
    const std::string before = StoredPlain();
    const std::string eventGroups = StoredEventGroups(project);
    const int steps = UndoSteps();
    for (int r : c.selected) Track(r)->flags |= QZTRACK_F_SELECTED;
    Track(c.dragged)->flags |= QZTRACK_F_SELECTED;
    const POINT from = BodyPoint(c.dragged);
    Drag(from.x, from.y, from.x, DropY(c.row, c.at));
    EXPECT_EQ(Order(), c.order);
    EXPECT_EQ(DescribeGroups(project), c.groupsAfter);
    EXPECT_EQ(Names(), c.namesAfter);
    EXPECT_EQ(Levels(), c.levelsAfter);
    EXPECT_EQ(UndoSteps(), steps + 1);
    EXPECT_EQ(state->dropIndex, -1);
    Undo();
    EXPECT_EQ(StoredDifference(StoredPlain(), before), "");
    EXPECT_EQ(StoredDifference(StoredEventGroups(project), eventGroups), "");
    // The next case starts from the first order.
    std::vector<int> first(ids.size());
    for (size_t k = 0; k < ids.size(); ++k) first[k] = static_cast<int>(k);
    ASSERT_EQ(Order(), first);
  }
}

TEST_F(TrackReorderTest, ADropWhereTheTracksAlreadyAreMakesNoStep) {
  Select({2});
  Relayout();
  const int steps = UndoSteps();
  const POINT from = BodyPoint(2);
  Drag(from.x, from.y, from.x, DropY(2, At::UpperHalf));
  EXPECT_EQ(UndoSteps(), steps);
  std::vector<int> first(ids.size());
  for (size_t k = 0; k < ids.size(); ++k) first[k] = static_cast<int>(k);
  EXPECT_EQ(Order(), first);
}

// Writes the track list's pixels during the drag to a bitmap file when
// TAVRO_DROP_LINE_SHOT names one.
TEST_F(TrackReorderTest, TheDropLineFollowsThePointerAndGoesFarFromTheRows) {
  ApplyGroups(project, "...HMM");
  Track_SetGroupName(project, Track(3), L"Video");
  Select({0});
  Relayout();
  const POINT from = BodyPoint(0);
  Mouse(WM_MOUSEMOVE, from.x, from.y);
  Mouse(WM_LBUTTONDOWN, from.x, from.y, MK_LBUTTON);
  // Over the upper half of track 4: the line at its top, joining the group,
  // with the bracket down the group column from the group's first row.
  const int over = DropY(4, At::UpperHalf);
  for (int y = from.y; y <= over; y += 8) Mouse(WM_MOUSEMOVE, from.x, y, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, from.x, over, MK_LBUTTON);
  EXPECT_EQ(state->dropIndex, 4);
  RECT line{}, bracket{};
  TrackList_DropLineRect(ctx, 4, kDropJoinGroupAt, &line, &bracket);
  TrackRowLayout group{}, target{};
  ASSERT_TRUE(TrackView_LayoutTrackRow(ctx, 3, &group));
  ASSERT_TRUE(TrackView_LayoutTrackRow(ctx, 4, &target));
  EXPECT_LE(line.top, target.eventArea.top);
  EXPECT_GE(line.bottom, target.eventArea.top);
  EXPECT_EQ(bracket.top, group.row.top);
  EXPECT_GE(bracket.bottom, line.top);
  const TrackViewPane& pane = *ctx->panes[kPaneTrackList];
  const POINT onLine = {Mid(line.left, line.right), Mid(line.top, line.bottom)};
  const POINT onBracket = {bracket.left + 1, Mid(bracket.top, bracket.bottom)};
  const Picture dragging = PaintList("TAVRO_DROP_LINE_SHOT");
  // Far below the rows no line shows; a release there drops at the last row.
  Mouse(WM_MOUSEMOVE, from.x, state->rows.bottom + 40, MK_LBUTTON);
  EXPECT_EQ(state->dropIndex, -1);
  const Picture away = PaintList(nullptr);
  EXPECT_NE(dragging.At(pane, onLine), away.At(pane, onLine));
  EXPECT_NE(dragging.At(pane, onBracket), away.At(pane, onBracket));
  Mouse(WM_LBUTTONUP, from.x, state->rows.bottom + 40);
  EXPECT_EQ(Order(), (std::vector<int>{1, 2, 3, 4, 5, 0}));
  EXPECT_EQ(DescribeGroups(project), "..HMM.");
}

TEST_F(TrackReorderTest, TheDropTargetNamesTheKindOfEveryPartOfARow) {
  ApplyGroups(project, ".hm.HM");
  Relayout();
  struct Case {
    const char* name;
    int row;
    At at;
    int index;
    int kind;
  };
  const Case cases[] = {
      {"a plain track's upper half", 0, At::UpperHalf, 0, kDropOutsideGroups},
      {"above a group: before its header (nothing above to join)", 0, At::LowerHalf, 1, kDropJoinGroupAbove},
      {"a collapsed group's top edge", 1, At::TopEdge, 1, kDropOutsideGroups},
      {"a collapsed group's header row", 1, At::GroupRow, 1, kDropCollapsedGroup},
      {"an open group's header row", 4, At::GroupRow, 4, kDropJoinGroupAt},
      {"an open group's first track, lower half", 4, At::LowerHalf, 5, kDropJoinGroupAbove},
      {"the last member's upper half", 5, At::UpperHalf, 5, kDropJoinGroupAt},
      {"the last member's lower half", 5, At::LowerHalf, kDropAtEnd, kDropJoinGroupAbove},
      {"the last member's last pixels", 5, At::BottomEdge, kDropAtEnd, kDropOutsideGroups},
  };
  for (const Case& c : cases) {
    int kind = 0;
    EXPECT_EQ(TrackList_DropTarget(ctx, DropY(c.row, c.at), &kind), c.index) << c.name;
    EXPECT_EQ(kind, c.kind) << c.name;
  }
}

}  // namespace
