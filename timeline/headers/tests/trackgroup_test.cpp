// Track groups through the track list: the group operations on the flag
// bits, and grouping, collapsing, renaming, duplicating and deleting as a
// user does it with the mouse, the popup menus and the keys; each edit is one
// undo step that restores the project byte for byte.
#include "timeline/headers/trackgroup.h"

#include <string>

#include "kernel/ui/qzerrorbox.h"
#include "model/core/projectlock.h"
#include "timeline/headers/tests/grouplayout.h"
#include "timeline/headers/tests/tracklistfixture.h"
#include "timeline/headers/trackcommands.h"
#include "timeline/headers/trackheight.h"
#include "timeline/headers/trackmenus.h"
#include "timeline/view/layout/trackrowlayout.h"

namespace {

using namespace tracklist_test;

// Globals, because the installed handler calls the fake through a plain pointer. SetUp zeroes the
// count but leaves the text, so the text belongs to a test only once the count shows that a box
// came up in it.
int g_errorBoxes = 0;
std::wstring g_errorText;
// Stands in for the message box and answers IDOK at once, so a failing command doesn't stop the
// run with a modal window. Null text is stored as an empty string, since a std::wstring can't be
// assigned from a null pointer.
struct CountBoxFake final : IQzErrorBox {
  int Show(HWND, const wchar_t*, const wchar_t* text, UINT) override {
    ++g_errorBoxes;
    g_errorText = text ? text : L"";
    return IDOK;
  }
} g_countBox;

// Six tracks whose grouping is written as one letter per track: '.' is plain, 'H' a group's
// header, 'M' a member, and lower case means collapsed. ".HMM.." is thus one open group of tracks
// 1 to 3 with a plain track before it and two after it. Apply writes such a string to the project
// and Describe reads it back; the group's name is looked up on its header track.
class TrackGroupTest : public HeaderMenuTest {
 protected:
  // The list is static because an initializer_list doesn't own its elements; returning a braced
  // list directly would leave the caller with a dangling array.
  std::initializer_list<int> TrackTypes() const override {
    static const std::initializer_list<int> kTypes = {QZTRACK_AUDIO, QZTRACK_AUDIO, QZTRACK_VIDEO,
                                                      QZTRACK_AUDIO, QZTRACK_VIDEO, QZTRACK_AUDIO};
    return kTypes;
  }
  void SetUp() override {
    HeaderMenuTest::SetUp();
    g_errorBoxes = 0;
    QzErrorHandler_InstallBox(&g_countBox);
  }
  // Undoes SetUp in reverse order: the fake box goes first, then the base fixture.
  void TearDown() override {
    QzErrorHandler_InstallBox(nullptr);
    HeaderMenuTest::TearDown();
  }

  // Marks the list for a new layout but doesn't run one. A test that goes on to click or measure
  // headers has to call Pump first; those that just compare flags and names can do without.
  void Apply(const char* layout) {
    ApplyGroups(project, layout);
    state->flags |= kListRelayout;
  }
  std::string Describe() { return DescribeGroups(project); }
  std::wstring GroupName(int i) { return Track_GetGroupName(Track(i)); }
  void Name(int i, const wchar_t* name) { Track_SetGroupName(project, Track(i), name); }
  // Clears both bits, because "selected" and "selected as a whole group" are kept separately on
  // each track and one left behind would carry over into the next case.
  void ClearSelection() {
    for (int i = 0; i < project->tracks->count; ++i)
      Track(i)->flags &= ~(QZTRACK_F_SELECTED | kTrackFlagGroupSelected);
  }
  // Hands the command straight to the track list's handler, past the menu and its greyed items. A
  // negative row passes no track. The tests read a negative result as failure, 0 as done and 1 as
  // nothing to do.
  LRESULT Command(UINT command, int row) {
    return TrackView_OnTrackCommand(ctx, ctx->panes[kPaneTrackList], command, 0, row >= 0 ? Track(row) : nullptr);
  }
};

TEST_F(TrackGroupTest, GroupingTheSelectionKeepsTheGroupsAroundItConsistent) {
  struct Case {
    const char* name;
    const char* before;
    std::vector<int> selected;
    HRESULT result;
    const char* after;
    // The old name stays with what is left of the old group if that still is a group, and
    // otherwise moves to the new one.
    int nameAt;  // where the old group's name "G" ends up, -1 nowhere
  };
  // A group needs two tracks, so a remainder of one turns plain. In "HMMMM." with 2 and 3 chosen,
  // tracks 0 and 1 stay a group, 2 and 3 form the new one and 4 is left alone, which gives
  // "HMHM..". With 1 and 2 chosen, track 0 is the one left alone, 3 and 4 form the remaining
  // group, and the name moves to its new header, 3. A single chosen track gets the same result
  // code as a gap.
  const Case cases[] = {
      {"two plain tracks", "......", {1, 2}, S_OK, ".HM...", -1},
      {"one track alone", "......", {2}, kGroupNotContiguous, "......", -1},
      {"a gap between", "......", {1, 3}, kGroupNotContiguous, "......", -1},
      {"two out of the middle, two remain before", "HMMMM.", {2, 3}, S_OK, "HMHM..", 0},
      {"two after the header, two remain after", "HMMMM.", {1, 2}, S_OK, ".HMHM.", 3},
      {"the middle of three takes the name", "HMM...", {1, 2}, S_OK, ".HM...", 1},
      {"two groups joined", "HMHM..", {1, 2}, S_OK, ".HM...", 1},
      {"a plain track and a group", ".HM...", {0, 1, 2}, S_OK, "HMM...", 0},
  };
  for (const Case& c : cases) {
    Apply(c.before);
    // The cases share one project, so names left by the case before are wiped before the header
    // gets its own.
    for (int i = 0; i < project->tracks->count; ++i) Name(i, nullptr);
    // The layouts in the table have their first header at track 0 or 1, so these two tests find
    // it.
    if (c.before[0] == 'H') Name(0, L"G");
    if (c.before[1] == 'H') Name(1, L"G");
    ClearSelection();
    for (int r : c.selected) Track(r)->flags |= QZTRACK_F_SELECTED;
    QZTRACK* header = nullptr;
    EXPECT_EQ(TrackGroup_GroupSelected(project, ctx, false, &header), c.result) << c.name;
    EXPECT_EQ(Describe(), c.after) << c.name;
    for (int i = 0; i < project->tracks->count; ++i)
      EXPECT_EQ(GroupName(i), i == c.nameAt ? L"G" : L"") << c.name << " track " << i;
    if (c.result == S_OK) {
      // The new header is the topmost chosen track; front() gives it because the table lists rows
      // in ascending order.
      EXPECT_EQ(header, Track(c.selected.front())) << c.name;
      // The new group is selected as a whole.
      for (int r : c.selected) EXPECT_TRUE(Track_IsGroupSelected(Track(r))) << c.name;
    }
  }
}

TEST_F(TrackGroupTest, TracksLeaveTheirGroupAndTheRestStaysAGroupOrBecomesPlain) {
  struct Case {
    const char* name;
    const char* before;
    int leaving;
    const char* after;
    int nameAt;
  };
  // Tracks on either side of the leaving one can't stay in one group, so they are judged
  // separately. "HMMMM." without track 2 splits into 0-1, which keeps the name, and 3-4, a new
  // group without one. "HMMM.." without track 1 leaves track 0 alone and plain, and its name is
  // dropped instead of passing to 2-3. The name moves on only when the header itself leaves.
  const Case cases[] = {
      {"header of two", "HM....", 0, "......", -1},
      {"header of three passes the name on", "HMM...", 0, ".HM...", 1},
      {"last of two", "HM....", 1, "......", -1},
      {"middle of five", "HMMMM.", 2, "HM.HM.", 0},
      {"second of four", "HMMM..", 1, "..HM..", -1},
      {"a plain track", "HM....", 3, "HM....", 0},
  };
  for (const Case& c : cases) {
    Apply(c.before);
    for (int i = 0; i < project->tracks->count; ++i) Name(i, nullptr);
    // Each layout in the table starts with its header at track 0.
    Name(0, L"G");
    TrackGroup_RemoveTrack(project, ctx, c.leaving);
    EXPECT_EQ(Describe(), c.after) << c.name;
    for (int i = 0; i < project->tracks->count; ++i)
      EXPECT_EQ(GroupName(i), i == c.nameAt ? L"G" : L"") << c.name << " track " << i;
  }
}

TEST_F(TrackGroupTest, GroupMenuGroupsTheTracksChosenWithTheMouseInOneUndoStep) {
  const std::string before = StoredPlain();
  const int steps = UndoSteps();
  ClickAt(HeaderPoint(1));
  {
    ScopedModifiers shift(true, false);
    ClickAt(HeaderPoint(3), MK_SHIFT);
  }
  ASSERT_EQ(SelectedRows(), (std::vector<int>{1, 2, 3}));
  // The header menu's group sub-menu, then the group menu itself.
  HMENU menu = TrackMenus_Build(ctx, kTrackMenuGroup, Track(1));
  ASSERT_NE(menu, nullptr);
  // GetMenuState returns -1, all bits set, for an item the menu doesn't have, so a clear MF_GRAYED
  // bit also shows that the item exists.
  EXPECT_FALSE(GetMenuState(menu, kCmdGroupSelected, MF_BYCOMMAND) & MF_GRAYED);
  // None of the chosen tracks is in a group yet, so there is nothing to ungroup or collapse.
  EXPECT_TRUE(GetMenuState(menu, kCmdUngroupSelected, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_TRUE(GetMenuState(menu, kCmdGroupCollapse, MF_BYCOMMAND) & MF_GRAYED);
  TrackMenus_Destroy(menu);
  {
    // A right click on a selected header keeps the selection and opens the
    // track menu; "Track Group" and then "Group Selected Tracks".
    MenuChooser choose(L"gg");
    RightClick(HeaderPoint(1));
    EXPECT_TRUE(choose.Chose());
  }
  EXPECT_EQ(Describe(), ".HMM..");
  EXPECT_EQ(UndoSteps(), steps + 1);
  // The group's header row now stands above its first track.
  Pump();
  // Fetched after Pump, since the group row has a place only once the list has been laid out with
  // the new group.
  const HeaderLayout* header = Header(1);
  ASSERT_NE(header, nullptr);
  EXPECT_LT(header->groupRow.top, header->groupRow.bottom);
  // The group row sits directly on the header's body, without a gap or overlap.
  EXPECT_EQ(header->groupRow.bottom, header->body.top);
  EXPECT_LT(Header(2)->groupColumn.left, Header(2)->groupColumn.right);
  EXPECT_EQ(PartAt(Centre(header->groupExpand)), kPartGroupExpand);
  Undo();
  EXPECT_EQ(Describe(), "......");
  EXPECT_EQ(StoredPlain(), before);
}

TEST_F(TrackGroupTest, NonContiguousGroupingShowsTheErrorBoxAndChangesNothing) {
  const std::string before = StoredPlain();
  const int steps = UndoSteps();
  ClickAt(HeaderPoint(0));
  {
    ScopedModifiers ctrl(false, true);
    ClickAt(HeaderPoint(2), MK_CONTROL);
  }
  ASSERT_EQ(SelectedRows(), (std::vector<int>{0, 2}));
  HMENU menu = TrackMenus_Build(ctx, kTrackMenuGroup, Track(0));
  EXPECT_TRUE(GetMenuState(menu, kCmdGroupSelected, MF_BYCOMMAND) & MF_GRAYED);
  TrackMenus_Destroy(menu);
  // Sent past the greyed menu item, so this tests the handler's own refusal and not just the menu
  // state.
  EXPECT_LT(Command(kCmdGroupSelected, 0), 0);
  EXPECT_EQ(g_errorBoxes, 1);
  EXPECT_NE(g_errorText.find(L"contiguous"), std::wstring::npos);
  // A refused grouping must not leave an empty undo step behind.
  EXPECT_EQ(UndoSteps(), steps);
  EXPECT_EQ(StoredPlain(), before);
}

TEST_F(TrackGroupTest, CollapsingHidesTheMembersAndTheExpandButtonBringsThemBack) {
  Apply(".HMM..");
  Name(1, L"Drums");
  Pump();
  TrackRowLayout row4{};
  ASSERT_TRUE(TrackView_LayoutTrackRow(ctx, 4, &row4));
  // Where track 4 stands while the group is open; it must move up on collapse and come back to
  // exactly this place.
  const int top4 = row4.row.top;
  ClickAt(Centre(Header(1)->groupExpand));
  EXPECT_EQ(Describe(), ".hmm..");
  // The members have no rows; the header keeps only its group header row.
  for (int i : {2, 3}) {
    TrackRowLayout r{};
    ASSERT_TRUE(TrackView_LayoutTrackRow(ctx, i, &r));
    // Laying out a hidden member still succeeds; it gets a row of zero height, so callers have to
    // expect empty rows.
    EXPECT_EQ(r.row.top, r.row.bottom) << i;
  }
  TrackRowLayout header{};
  ASSERT_TRUE(TrackView_LayoutTrackRow(ctx, 1, &header));
  EXPECT_EQ(header.eventArea.top, header.eventArea.bottom);
  ASSERT_TRUE(TrackView_LayoutTrackRow(ctx, 4, &row4));
  EXPECT_LT(row4.row.top, top4);
  // Keys pass over the hidden members.
  ClickAt(HeaderPoint(0));
  KeyToList(VK_DOWN);
  // The collapsed header can still take the focus; the next step down goes from 1 to 4.
  EXPECT_EQ(ctx->focusTrack, 1);
  KeyToList(VK_DOWN);
  EXPECT_EQ(ctx->focusTrack, 4);
  // The header's group row stays and expands the group again.
  Pump();
  ClickAt(Centre(Header(1)->groupExpand));
  EXPECT_EQ(Describe(), ".HMM..");
  ASSERT_TRUE(TrackView_LayoutTrackRow(ctx, 4, &row4));
  EXPECT_EQ(row4.row.top, top4);
}

// A thread that holds the project's read lock, as a player does, until let go.
class ProjectReader {
 public:
  // Returns only when the thread has the lock, so the test can rely on the project being held from
  // the next line on. The thread starts last because Run uses project_ and both events.
  explicit ProjectReader(QZPROJECT* project) : project_(project) {
    held_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    release_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, &ProjectReader::Run, this, 0, nullptr);
    WaitForSingleObject(held_, INFINITE);
  }
  // Lets the thread go and waits for it to end before closing the handles Run still uses. By then
  // Run's guard has been destroyed, so the read lock is free once the reader goes out of scope.
  ~ProjectReader() {
    SetEvent(release_);
    WaitForSingleObject(thread_, INFINITE);
    for (HANDLE h : {thread_, held_, release_}) CloseHandle(h);
  }

 private:
  // Takes the lock on this thread, so the test's own thread meets it as a foreign reader. held_ is
  // signalled after the lock is taken; the other way round the constructor could return too early.
  static DWORD WINAPI Run(void* self) {
    auto* reader = static_cast<ProjectReader*>(self);
    ProjectLockGuard lock(reader->project_, QZLOCK_READ);
    SetEvent(reader->held_);
    WaitForSingleObject(reader->release_, INFINITE);
    return 0;
  }
  QZPROJECT* project_;
  HANDLE held_, release_, thread_;
};

TEST_F(TrackGroupTest, CollapsingWaitsForTheProjectsReadersAndShowsTheBoxChangingNothingWhenTheyHoldOn) {
  Apply(".HMM..");
  Pump();
  const int32_t savedTries = project->lock.retryCount;
  {
    ProjectReader reader(project);
    // Without retries the refusal comes at once instead of after the usual waiting.
    project->lock.retryCount = 0;  // the change gives up at once while the reader holds on
    EXPECT_LT(Command(kCmdGroupCollapse, 1), 0);
    EXPECT_EQ(Describe(), ".HMM..") << "the menu's collapse went ahead under a reader";
    EXPECT_EQ(g_errorBoxes, 1) << "the menu's collapse failed without a box";
    // The expand button is tried as well as the menu command, since both have to respect the
    // reader and report the failure.
    ClickAt(Centre(Header(1)->groupExpand));
    EXPECT_EQ(Describe(), ".HMM..") << "the expand button collapsed the group under a reader";
    EXPECT_EQ(g_errorBoxes, 2) << "the expand button failed without a box";
    EXPECT_FALSE(Project_IsLocked(project, QZLOCK_MODIFY)) << "a failed change keeps the lock";
    // Put back before the reader goes, so the commands below run with the project's usual number
    // of tries.
    project->lock.retryCount = savedTries;
  }
  EXPECT_EQ(Command(kCmdGroupCollapse, 1), 0);
  EXPECT_EQ(Describe(), ".hmm..");
  EXPECT_FALSE(Project_IsLocked(project, QZLOCK_MODIFY));
  EXPECT_EQ(Command(kCmdGroupExpand, 1), 0);
  EXPECT_EQ(Describe(), ".HMM..");
  // Still the two boxes from the refused attempts.
  EXPECT_EQ(g_errorBoxes, 2) << "a change the readers let through showed a box";
}

TEST_F(TrackGroupTest, ClickingTheGroupRowSelectsTheGroupAndDeselectingOneTrackEndsIt) {
  Apply("HMM...");
  Pump();
  ClickAt(Centre(Header(0)->groupRow));
  EXPECT_EQ(SelectedRows(), (std::vector<int>{0, 1, 2}));
  for (int i : {0, 1, 2}) EXPECT_TRUE(Track_IsGroupSelected(Track(i))) << i;
  {
    ScopedModifiers ctrl(false, true);
    ClickAt(HeaderPoint(1), MK_CONTROL);
  }
  EXPECT_EQ(SelectedRows(), (std::vector<int>{0, 2}));
  // The whole-group bit sits on each of the three tracks, so taking one out of the selection has
  // to clear it on 0 and 2 as well, though they stay selected.
  for (int i : {0, 1, 2}) EXPECT_FALSE(Track_IsGroupSelected(Track(i))) << i;
}

TEST_F(TrackGroupTest, DuplicateAndDeleteKeepGroupsAndUndoRestoresThem) {
  struct Case {
    const char* name;
    const char* before;
    // An empty list leaves the command to work on the track of `row` alone.
    std::vector<int> selected;
    int row;
    UINT command;
    const char* after;
    int nameAt;
  };
  // Copies made from inside a group join it as members, even a copy of the header: "HM...."
  // becomes "HMM....", not a second group. With 1 and 2 of "HMM..." duplicated, six tracks become
  // eight, "HMMMM...". Deleting follows the rule for leaving a group: the next member takes over
  // header and name, and a single remaining track turns plain and loses the name.
  const Case cases[] = {
      {"duplicate the last tracks of a group", "HMM...", {1, 2}, 1, kCmdDuplicateTracks, "HMMMM...", 0},
      {"duplicate one member", "HMM...", {}, 1, kCmdDuplicateTracks, "HMMM...", 0},
      {"duplicate a header alone", "HM....", {}, 0, kCmdDuplicateTracks, "HMM....", 0},
      {"delete the header of three", "HMM...", {}, 0, kCmdDeleteTrack, "HM...", 0},
      {"delete the header of two", "HM....", {}, 0, kCmdDeleteTrack, ".....", -1},
      {"delete two members", ".HMMM.", {2, 3}, 2, kCmdDeleteTracks, ".HM.", 1},
      {"delete a whole group", ".HM...", {1, 2}, 1, kCmdDeleteTracks, "....", -1},
  };
  for (const Case& c : cases) {
    Apply(c.before);
    for (int i = 0; i < project->tracks->count; ++i) Name(i, nullptr);
    // Each layout in the table has a header, so find succeeds.
    const int headerAt = static_cast<int>(std::string(c.before).find('H'));
    Name(headerAt, L"G");
    const std::string before = StoredPlain();
    const int steps = UndoSteps();
    for (int r : c.selected) Track(r)->flags |= QZTRACK_F_SELECTED;
    EXPECT_GE(Command(c.command, c.row), 0) << c.name;
    EXPECT_EQ(Describe(), c.after) << c.name;
    for (int i = 0; i < project->tracks->count; ++i)
      EXPECT_EQ(GroupName(i), i == c.nameAt ? L"G" : L"") << c.name << " track " << i;
    EXPECT_EQ(UndoSteps(), steps + 1) << c.name;
    // Also brings the project back to six tracks, which the next case's layout string counts on.
    Undo();
    EXPECT_EQ(Describe(), std::string(c.before)) << c.name;
    EXPECT_EQ(StoredPlain(), before) << c.name;
  }
}

TEST_F(TrackGroupTest, UngroupAndRenameAreOneUndoStepEach) {
  Apply(".HMM..");
  Name(1, L"Strings");
  const std::string before = StoredPlain();
  // Rename the group, then ungroup its header.
  EXPECT_EQ(TrackGroup_Rename(project, Track(2), L"Strings"), S_FALSE);
  const int steps = UndoSteps();
  EXPECT_EQ(TrackGroup_Rename(project, Track(2), L"Brass"), S_OK);
  // The rename was given member 2, but the name is kept on the group's header, track 1.
  EXPECT_EQ(GroupName(1), L"Brass");
  EXPECT_EQ(UndoSteps(), steps + 1);
  ClearSelection();
  Track(1)->flags |= QZTRACK_F_SELECTED;
  EXPECT_EQ(Command(kCmdUngroupSelected, 1), 0);
  // Just the header was selected, so it leaves alone and track 2 becomes header and takes the
  // name.
  EXPECT_EQ(Describe(), "..HM..");
  EXPECT_EQ(GroupName(2), L"Brass");
  EXPECT_EQ(UndoSteps(), steps + 2);
  // Last step first: the ungrouping, then the rename.
  Undo();
  Undo();
  EXPECT_EQ(Describe(), ".HMM..");
  EXPECT_EQ(StoredPlain(), before);
  // Ungrouping tracks of no group opens no step.
  ClearSelection();
  Track(5)->flags |= QZTRACK_F_SELECTED;
  // 1 means there was nothing to ungroup. The count is back at its starting value because both
  // earlier steps were undone.
  EXPECT_EQ(Command(kCmdUngroupSelected, 5), 1);
  EXPECT_EQ(UndoSteps(), steps);
}

// One open group (tracks 1 to 3) and one collapsed group (4 and 5) in the same picture, with track
// 2 minimised and track 0 given a height of its own, so the different kinds of row are compared
// side by side.
TEST_F(TrackGroupTest, PaintsGroupRowsBracketsAndRowsOfTheirOwnHeights) {
  Apply(".HMMhm");
  Name(1, L"Drums");
  Name(4, L"Strings");
  Track_SetName(project, Track(0), L"Dialogue");
  Track_SetName(project, Track(2), L"Kick");
  Track_SetName(project, Track(3), L"Snare");
  Track(2)->flags |= kTrackFlagMinimized;
  TrackView_SetTrackRowHeight(ctx, Track(0), 0, 100, FALSE);
  Pump();
  const TrackViewPane& pane = *ctx->panes[kPaneTrackList];
  const Picture picture = PaintList("TAVRO_GROUP_SHOT");
  const HeaderLayout* drums = Header(1);
  const HeaderLayout* strings = Header(4);
  ASSERT_LT(drums->groupRow.top, drums->groupRow.bottom);
  ASSERT_LT(strings->groupRow.top, strings->groupRow.bottom);
  // The collapsed group shows only its group row; its members have no header.
  EXPECT_EQ(strings->body.top, strings->body.bottom);
  EXPECT_EQ(Header(5)->body.top, Header(5)->body.bottom);
  // The group row, the bracket column and the header body differ in colour.
  const POINT groupRow = {drums->groupRow.right - 6, Mid(drums->groupRow.top, drums->groupRow.bottom)};
  const POINT column = {Header(2)->groupColumn.left + 2, Mid(Header(2)->body.top, Header(2)->body.bottom)};
  const POINT body = {Header(0)->body.right - 10, Header(0)->body.bottom - 6};
  // Colours are compared with each other and not with fixed values, so the test holds whatever the
  // actual colours are.
  EXPECT_NE(picture.At(pane, groupRow), picture.At(pane, body));
  EXPECT_NE(picture.At(pane, column), picture.At(pane, body));
  // The minimised track's header is lower than its neighbour's.
  EXPECT_LT(Header(2)->body.bottom - Header(2)->body.top, Header(3)->body.bottom - Header(3)->body.top);
  // Track 3 keeps its default height and serves as the measure for both the minimised and the
  // enlarged track.
  EXPECT_GT(Header(0)->body.bottom - Header(0)->body.top, Header(3)->body.bottom - Header(3)->body.top);
}

TEST_F(TrackGroupTest, TheHeaderMenuDuplicatesAndDeletesInsideAGroup) {
  Apply(".HM...");
  Name(1, L"Vox");
  Pump();
  const std::string before = StoredPlain();
  {
    // A right click on the group's last track, then "Duplicate Track".
    MenuChooser choose(L"d");
    RightClick(HeaderPoint(2));
    EXPECT_TRUE(choose.Chose());
  }
  EXPECT_EQ(Describe(), ".HMM...");
  EXPECT_EQ(GroupName(1), L"Vox");
  Undo();
  EXPECT_EQ(StoredPlain(), before);
  // Lays the list out again after the undo, because the next right click needs the current header
  // positions.
  Pump();
  {
    // The group's first track deleted with "Delete Track": two tracks are left plain.
    MenuChooser choose(L"e");
    RightClick(HeaderPoint(1));
    EXPECT_TRUE(choose.Chose());
  }
  EXPECT_EQ(Describe(), ".....");
  Undo();
  EXPECT_EQ(Describe(), ".HM...");
  EXPECT_EQ(StoredPlain(), before);
}

// Undo gives back every track's flag word as it was, the group-selected bit
// too: grouping marks the new group selected as a whole, and ungrouping a
// group that was selected whole clears the bit.
TEST_F(TrackGroupTest, UndoOfGroupingAndUngroupingRestoresEveryFlagOfEveryTrack) {
  struct Case {
    const char* name;
    const char* before;
    const wchar_t* keys;  // in the header menu: "Track Group", then the item
    const char* after;
  };
  // In each keys string the first letter opens the sub-menu and the second picks the item.
  const Case cases[] = {
      {"group three tracks chosen with the mouse", "......", L"gg", ".HMM.."},
      {"ungroup a group clicked whole", ".HMM..", L"gu", "......"},
  };
  for (const Case& c : cases) {
    Apply(c.before);
    ClearSelection();
    Pump();
    // A layout with a group is selected by one click on its group row, which sets the whole-group
    // bit; the plain layout gets a range with Shift, which has to be released before the right
    // click below.
    if (c.before[1] == 'H') {
      ClickAt(Centre(Header(1)->groupRow));
      ASSERT_TRUE(Track_IsGroupSelected(Track(2))) << c.name;
    } else {
      ClickAt(HeaderPoint(1));
      ScopedModifiers shift(true, false);
      ClickAt(HeaderPoint(3), MK_SHIFT);
    }
    ASSERT_EQ(SelectedRows(), (std::vector<int>{1, 2, 3})) << c.name;
    std::vector<uint32_t> flags;
    // The dirty bit is masked here and in the comparison after the undo, so the test makes no
    // demand on it.
    for (int i = 0; i < project->tracks->count; ++i) flags.push_back(Track(i)->flags & ~QZTRACK_F_DIRTY);
    const std::string before = Stored();
    const int steps = UndoSteps();
    {
      MenuChooser choose(c.keys);
      RightClick(HeaderPoint(2));
      EXPECT_TRUE(choose.Chose()) << c.name;
    }
    EXPECT_EQ(Describe(), c.after) << c.name;
    EXPECT_EQ(UndoSteps(), steps + 1) << c.name;
    Undo();
    for (int i = 0; i < project->tracks->count; ++i)
      EXPECT_EQ(Track(i)->flags & ~QZTRACK_F_DIRTY, flags[static_cast<size_t>(i)]) << c.name << " track " << i;
    // StoredDifference gives an empty string for equal states and otherwise puts the difference
    // into the failure message.
    EXPECT_EQ(StoredDifference(Stored(), before), "") << c.name;
  }
  // A step recorded while a group was selected whole and undone after the
  // selection moved on leaves the group unselected.
  Apply(".HMM..");
  ClearSelection();
  Pump();
  ClickAt(Centre(Header(1)->groupRow));
  ASSERT_TRUE(Track_IsGroupSelected(Track(2)));
  // The colour command is just a step that touches the group's tracks while their whole-group bit
  // is set, so a flag word saved with it would contain that bit.
  EXPECT_EQ(Command(kCmdTrackColourFirst + 4, 2), 0);
  Pump();
  ClickAt(HeaderPoint(0));
  ASSERT_EQ(SelectedRows(), (std::vector<int>{0}));
  Undo();
  for (int i : {1, 2, 3}) {
    // Bringing the bit back here would mark a group as selected while track 0 alone is the
    // selection. The colour check next to it looks at what the undo was meant to take back.
    EXPECT_FALSE(Track_IsGroupSelected(Track(i))) << i;
    EXPECT_NE(Track(i)->colorIndex, 4) << i;
  }
}

}  // namespace
