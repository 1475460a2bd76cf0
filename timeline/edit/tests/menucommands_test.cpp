// The Edit and Insert menu commands that reach the timeline as WM_COMMAND:
// Paste Insert, Paste Repeat (asking how many) and Insert Time (asking how
// long), each one undo step that gives the project back exactly.
#include <gtest/gtest.h>

#include <string>

#include "framework/appprefs.h"
#include "framework/appstate.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/markers.h"
#include "model/services/markerstreams.h"
#include "persistence/markerstreamsmodelservice.h"
#include "timeline/edit/clipboard/eventcopy.h"
#include "timeline/edit/clipboard/pastedialogs.h"
#include "timeline/edit/clipboard/rangeedits.h"
#include "timeline/edit/tests/maintimelinefixture.h"
#include "timeline/rulers/markerbarinput.h"
#include "timeline/view/layout/timerulertext.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewselection.h"
#include "timeline/view/trackviewwindow.h"
#include "ui/tests/dialogdriver.h"

namespace {

using namespace edit_test;

constexpr UINT kCmdCut = CMD_EDIT_CUT;
constexpr UINT kCmdCopy = CMD_EDIT_COPY;
constexpr UINT kCmdPaste = CMD_EDIT_PASTE;
constexpr UINT kCmdDelete = CMD_EDIT_DELETE;
constexpr UINT kCmdSplit = CMD_EDIT_SPLIT_AT_CURSOR;
constexpr UINT kCmdPasteRepeat = CMD_EDIT_PASTE_REPEAT;
constexpr UINT kCmdInsertTime = CMD_INSERT_TIME;
constexpr UINT kCmdPasteInsert = CMD_EDIT_PASTE_INSERT;

int g_errorBoxes = 0;
struct CountErrorBoxFake final : IQzErrorBox {
  int Show(HWND, const wchar_t*, const wchar_t*, UINT) override {
    ++g_errorBoxes;
    return IDOK;
  }
} g_countErrorBox;

class MenuCommandTest : public MainTimelineTest {
 protected:
  // One audio row: a [1 s, 2 s], b [3 s, 4 s]; a selected and copied.
  void SetUp() override {
    MainTimelineTest::SetUp();
    savedRepeat_ = g_pasteRepeatSettings;
    g_pasteRepeatSettings = PasteRepeatSettings{};
    g_errorBoxes = 0;
    QzErrorHandler_InstallBox(&g_countErrorBox);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    MakeTimeline({QZTRACK_AUDIO});
    a = AddEvent(0, 1 * kSecond, kSecond);
    b = AddEvent(0, 3 * kSecond, kSecond);
    MainTimeline_InvalidateEvents(ctx);
    Pump();
    Click(X(a->start + a->length / 2), RowY(0));
    SendMessageW(window, WM_COMMAND, kCmdCopy, 0);
  }
  void TearDown() override {
    EventClipboard_ReleaseAll();
    QzErrorHandler_InstallBox(nullptr);
    g_pasteRepeatSettings = savedRepeat_;
    MainTimelineTest::TearDown();
  }
  std::vector<int64_t> Starts() {
    std::vector<int64_t> starts;
    for (int i = 0; i < EventCount(0); ++i) starts.push_back(EventOf(0, i)->start / kSecond);
    return starts;
  }
  std::wstring TimeText(int64_t time) {
    wchar_t text[64] = {};
    QzNanoTimeToText(&ctx->timeFormat, time, text, 64);
    return text;
  }
  // Runs the command; one undo step, and undo gives the project back.
  void RunAndUndo(UINT id, const std::vector<int64_t>& starts, DialogDriver* driver = nullptr) {
    const std::string before = Stored();
    const int steps = UndoSteps();
    SendMessageW(window, WM_COMMAND, id, 0);
    if (driver) EXPECT_TRUE(driver->finished());
    EXPECT_EQ(Starts(), starts);
    EXPECT_EQ(UndoSteps(), steps + 1);
    EXPECT_EQ(g_errorBoxes, 0);
    Undo();
    EXPECT_TRUE(Stored() == before);
  }

  QZEVENT *a = nullptr, *b = nullptr;

 private:
  PasteRepeatSettings savedRepeat_;
};

TEST_F(MenuCommandTest, PasteInsertMakesRoomAtTheCursor) {
  TrackView_MoveCursor(ctx, 3 * kSecond, 0);
  RunAndUndo(kCmdPasteInsert, {1, 3, 4});
}

TEST_F(MenuCommandTest, PasteRepeatAsksHowManyCopies) {
  TrackView_MoveCursor(ctx, 5 * kSecond, 0);
  using D = DialogDriver;
  DialogDriver driver({[](HWND d) { D::Type(d, kPasteRepeatCountEdit, L"3"); }, [](HWND d) { D::Click(d, IDOK); }});
  RunAndUndo(kCmdPasteRepeat, {1, 3, 5, 6, 7}, &driver);

  // Cancelled: nothing pasted, no step, no error box.
  const int steps = UndoSteps();
  DialogDriver cancel({[](HWND d) { D::Click(d, IDCANCEL); }});
  SendMessageW(window, WM_COMMAND, kCmdPasteRepeat, 0);
  EXPECT_TRUE(cancel.finished());
  EXPECT_EQ(Starts(), (std::vector<int64_t>{1, 3}));
  EXPECT_EQ(UndoSteps(), steps);
  EXPECT_EQ(g_errorBoxes, 0);
}

TEST_F(MenuCommandTest, InsertTimeAsksHowLong) {
  Click(X(7 * kSecond), RowY(0));  // empty space: nothing selected, every track takes the time
  ASSERT_FALSE(a->flags & QZEVENT_F_SELECTED);
  TrackView_MoveCursor(ctx, 2 * kSecond, 0);
  using D = DialogDriver;
  const std::wstring twoSeconds = TimeText(2 * kSecond);
  DialogDriver driver({[twoSeconds](HWND d) { D::Type(d, kInsertTimeLengthEdit, twoSeconds); },
                       [](HWND d) { D::Click(d, IDOK); }});
  RunAndUndo(kCmdInsertTime, {1, 5}, &driver);
}

// Insert Time over every track and Paste Insert move the markers after the
// insertion point when "Ripple Markers" is on, in the same undo step; with
// it off the markers stay.
TEST_F(MenuCommandTest, InsertedTimeMovesTheMarkersWhenAsked) {
  ModelServices_SetMarkerStreams(MarkerStreams_ModelService());
  const int saved = g_appPrefs.editing.rippleMarkers;
  const struct {
    const char* name;
    int rippleMarkers;
    bool pasteInsert;
    std::vector<int64_t> markers;
  } cases[] = {{"insert time", 1, false, {1, 6}},
               {"insert time, markers not rippled", 0, false, {1, 5}},
               {"paste insert", 1, true, {1, 6}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_appPrefs.editing.rippleMarkers = c.rippleMarkers;
    _qzmarker::MarkerListDeleteAll(project->markers);
    for (int64_t at : {1, 5}) {
      _qzmarker* m = nullptr;
      ASSERT_EQ(Marker_Create(&m, at * kSecond, 0, 0, L"n", nullptr), S_OK);
      ASSERT_EQ(QzList_InsertList(project->markers, project->markers->count, &m, 1), S_OK);
    }
    const std::string before = Stored();
    const int steps = UndoSteps();
    TrackView_MoveCursor(ctx, 3 * kSecond, 0);
    if (c.pasteInsert) {
      SendMessageW(window, WM_COMMAND, kCmdPasteInsert, 0);  // the copied second
    } else {
      TrackView_SetCursorAndSelection(ctx, 3 * kSecond, 0, 0);
      TrackView_ClearSelectedEvents(ctx);
      EXPECT_EQ(TrackView_InsertTimeCommand(ctx, 3 * kSecond, kSecond, 1), 0);
    }
    std::vector<int64_t> markers;
    for (int i = 0; i < project->markers->count; ++i)
      markers.push_back((*QzList_Item<_qzmarker*>(project->markers, i))->position / kSecond);
    EXPECT_EQ(markers, c.markers);
    EXPECT_EQ(UndoSteps(), steps + 1);
    EXPECT_EQ(g_errorBoxes, 0);
    Undo();
    EXPECT_TRUE(Stored() == before);
    ASSERT_EQ(project->markers->count, 2);
    EXPECT_EQ((*QzList_Item<_qzmarker*>(project->markers, 1))->position, 5 * kSecond) << "undo put the marker back";
  }
  g_appPrefs.editing.rippleMarkers = saved;
  ModelServices_SetMarkerStreams(nullptr);
}

// Inserted time moves the markers after it as the stored marker shift mode
// says: inserting time (0) or stretching (2) lengthens a region over the
// insertion point, shifting with collapse (1) leaves it as it was; a region
// after the point moves whole in every mode.
TEST_F(MenuCommandTest, InsertedTimeMovesRegionsAsTheShiftModeSays) {
  ModelServices_SetMarkerStreams(MarkerStreams_ModelService());
  const AppEditingPrefs saved = g_appPrefs.editing;
  g_appPrefs.editing.rippleMarkers = 1;
  struct Region {
    int64_t start, length;  // seconds
    bool operator==(const Region& o) const { return start == o.start && length == o.length; }
  };
  const struct {
    const char* name;
    int32_t mode;
    std::vector<Region> regions;
  } cases[] = {{"insert and remove", 0, {{2, 3}, {5, 1}}},
               {"shift and collapse", 1, {{2, 2}, {5, 1}}},
               {"shift and stretch", 2, {{2, 3}, {5, 1}}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_appPrefs.editing.markerShiftMode = c.mode;
    _qzmarker::MarkerListDeleteAll(project->markers);
    for (const Region& r : {Region{2, 2}, Region{4, 1}}) {
      _qzmarker* m = nullptr;
      ASSERT_EQ(Marker_Create(&m, r.start * kSecond, r.length * kSecond, QZMARKER_F_REGION, L"r", nullptr), S_OK);
      ASSERT_EQ(QzList_InsertList(project->markers, project->markers->count, &m, 1), S_OK);
    }
    TrackView_SetCursorAndSelection(ctx, 3 * kSecond, 0, 0);
    TrackView_ClearSelectedEvents(ctx);
    EXPECT_EQ(TrackView_InsertTimeCommand(ctx, 3 * kSecond, kSecond, 1), 0);
    std::vector<Region> regions;
    for (int i = 0; i < project->markers->count; ++i) {
      const _qzmarker* m = *QzList_Item<_qzmarker*>(project->markers, i);
      regions.push_back({m->position / kSecond, m->length / kSecond});
    }
    ASSERT_EQ(regions.size(), c.regions.size());
    for (size_t i = 0; i < regions.size(); ++i)
      EXPECT_TRUE(regions[i] == c.regions[i]) << "region " << i << ": " << regions[i].start << "+" << regions[i].length;
    Undo();
  }
  g_appPrefs.editing = saved;
  ModelServices_SetMarkerStreams(nullptr);
}

// Edit > Delete takes what holds the key focus: in the track list the
// focused track, in the marker bar the focused marker; the selected event
// stays. Each is one undo step that undo gives back exactly.
TEST_F(MenuCommandTest, DeleteTakesWhatHoldsTheKeyFocus) {
  ModelServices_SetMarkerStreams(MarkerStreams_ModelService());
  _qzmarker* m = nullptr;
  ASSERT_EQ(Marker_Create(&m, 5 * kSecond, 0, 0, L"n", nullptr), S_OK);
  ASSERT_EQ(QzList_InsertList(project->markers, project->markers->count, &m, 1), S_OK);
  ASSERT_TRUE(a->flags & QZEVENT_F_SELECTED);
  const struct {
    const char* name;
    int pane;
    int tracks, markers;
  } cases[] = {{"track list", kPaneTrackList, 0, 1}, {"marker bar", kPaneMarkerBar, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TrackView_SetFocusPane(ctx, c.pane);
    ctx->focusTrack = 0;
    if (c.pane == kPaneMarkerBar) MarkerBar_FocusMarker(ctx, ctx->panes[kPaneMarkerBar], 0, 0);
    for (int i = 0; i < project->tracks->count; ++i) Track(i)->flags &= ~QZTRACK_F_SELECTED;
    const std::string before = Stored();
    const int steps = UndoSteps();
    SendMessageW(window, WM_COMMAND, kCmdDelete, 0);
    EXPECT_EQ(project->tracks->count, c.tracks);
    EXPECT_EQ(project->markers->count, c.markers);
    if (c.tracks) EXPECT_EQ(Starts(), (std::vector<int64_t>{1, 3}));
    EXPECT_EQ(UndoSteps(), steps + 1);
    EXPECT_EQ(g_errorBoxes, 0);
    Undo();
    // Selection is no part of an undo step: the selection of before.
    a = EventOf(0, 0);
    a->flags |= QZEVENT_F_SELECTED;
    for (int i = 0; i < project->tracks->count; ++i) Track(i)->flags &= ~QZTRACK_F_SELECTED;
    EXPECT_TRUE(Stored() == before);
  }
  TrackView_SetFocusPane(ctx, kPaneEventArea);
  ModelServices_SetMarkerStreams(nullptr);
}

// While the takes of a recording that ended are added to the project, the
// event area's edits wait: its menu commands, the edit messages and the
// Delete key change nothing and show no box, and a click on an event does
// not hit it. Once the takes are in, the same command and click act.
TEST_F(MenuCommandTest, EventAreaEditsWaitWhileRecordedTakesAreAdded) {
  struct Restore {
    ~Restore() { App_SetAddingRecordedTakes(FALSE); }
  } restore;
  TrackView_MoveCursor(ctx, 3 * kSecond + kSecond / 2, 0);  // inside b
  App_SetAddingRecordedTakes(TRUE);
  const std::string before = Stored();
  const int steps = UndoSteps();
  for (UINT id : {kCmdCut, kCmdDelete, kCmdPaste, kCmdPasteInsert, kCmdSplit}) {
    SendMessageW(window, WM_COMMAND, id, 0);
    EXPECT_EQ(Starts(), (std::vector<int64_t>{1, 3})) << id;
  }
  for (UINT message : {WM_CUT, WM_PASTE, WM_CLEAR}) EXPECT_EQ(SendMessageW(window, message, 0, 0), 1) << message;
  Key(VK_DELETE);
  Pump();
  EXPECT_EQ(Starts(), (std::vector<int64_t>{1, 3}));
  EXPECT_EQ(UndoSteps(), steps);
  EXPECT_TRUE(Stored() == before);
  EXPECT_EQ(g_errorBoxes, 0) << "refused quietly";
  Click(X(b->start + b->length / 2), RowY(0));
  EXPECT_FALSE(b->flags & QZEVENT_F_SELECTED) << "no event is hit";

  App_SetAddingRecordedTakes(FALSE);
  Click(X(b->start + b->length / 2), RowY(0));
  EXPECT_TRUE(b->flags & QZEVENT_F_SELECTED);
  SendMessageW(window, WM_COMMAND, kCmdDelete, 0);
  EXPECT_EQ(Starts(), (std::vector<int64_t>{1}));
  EXPECT_EQ(UndoSteps(), steps + 1);
}

}  // namespace
