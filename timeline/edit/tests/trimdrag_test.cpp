// Edge, content and copy drags of the normal tool and its double-click
// selection, driven by mouse messages to the strip window: each edit is one
// undo step, and undoing it gives back the project's stored form exactly.
#include <vector>

#include "media/medialist.h"
#include "model/core/eventgroups.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlength.h"
#include "model/core/take.h"
#include "timeline/edit/trims/edgetrim.h"
#include "timeline/edit/eventselection.h"
#include "timeline/edit/tests/maintimelinefixture.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/paint/thumbnailcache.h"
#include "model/edit/takeedit.h"

namespace {

using namespace edit_test;

constexpr int64_t kTakeOffset = 2 * kSecond;
constexpr int64_t kMediaLength = 10 * kSecond;

class EdgeDragTest : public MainTimelineTest {
 protected:
  // Row 0: a [1 s, 2 s] and b [2 s, 3 s] share an edge; row 1: c [5 s, 6 s].
  // Every event plays 10 s of media from 2 s in.
  void SetUp() override {
    MainTimelineTest::SetUp();
    g_appPrefs.editing.enableSnapping = 0;
    MakeTimeline({QZTRACK_AUDIO, QZTRACK_AUDIO});
    ASSERT_EQ(project->mediaList.FindOrCreateByPath(L"C:\\clip\\voice.wav", &media_), S_OK);
    media_->AddStream(kMediaStreamAudio, kMediaLength);
    for (auto [row, start] : {std::pair{0, 1 * kSecond}, {0, 2 * kSecond}, {1, 5 * kSecond}}) {
      QZEVENT* e = AddEvent(row, start, kSecond);
      QZTAKE pattern{};
      pattern.offset = kTakeOffset;
      pattern.length = kSecond;
      ASSERT_EQ(Event_AddTake(project, e, media_, &pattern, TRUE, TRUE), S_OK);
    }
    Project_UpdateLength(project, TRUE, FALSE);
    Refetch();
    MainTimeline_InvalidateEvents(ctx);
    Pump();
  }

  // Selects c alone: the snapshots are taken with the selection a drag makes.
  void SelectC() {
    Click(X(c->start + c->length / 2), RowY(1));
    Refetch();
  }

  void Refetch() {
    TrackView_SyncSelectedEvents(ctx);
    a = EventOf(0, 0);
    b = EventOf(0, 1);
    c = EventOf(1, 0);
  }

  static int64_t Offset(const QZEVENT* e) { return e->activeTake->offset; }
  int64_t Delta(int x0, int x1) { return TrackView_XToTime(ctx, x1) - TrackView_XToTime(ctx, x0); }

  // A left drag with the modifiers held, the key flags given with it.
  void ModifiedDrag(int x0, int y, int x1, bool shift, bool ctrl, bool alt) {
    ScopedModifiers held(shift, ctrl, alt);
    const WPARAM keys = (shift ? MK_SHIFT : 0) | (ctrl ? MK_CONTROL : 0);
    Drag(x0, y, x1, y, keys);
  }

  QZMEDIA* media_ = nullptr;
  QZEVENT *a = nullptr, *b = nullptr, *c = nullptr;
};

enum class Grip { Left, Right, Body };

struct EdgeCase {
  const char* name;
  Grip grip;
  bool shift, ctrl, alt;
  int pixels;
  // Expected start, length and take offset deltas of c in units of the drag delta.
  int startBy, lengthBy, offsetBy;
  bool stretch;
};

// A video event whose thumbnails were painted: while a drag moves one of its
// edges that edge is marked for the thumbnail painter (a single thumbnail
// stays at the moving edge), and the release takes the mark away.
class DraggedEdgeMarksTest : public MainTimelineTest {
 protected:
  void SetUp() override {
    MainTimelineTest::SetUp();
    g_appPrefs.editing.enableSnapping = 0;
    VideoThumbs_ReleaseAll();
    MakeTimeline({QZTRACK_VIDEO});
    QZMEDIA* media = nullptr;
    ASSERT_EQ(project->mediaList.FindOrCreateByPath(L"C:\\clip\\frames.avi", &media), S_OK);
    MediaStream* stream = media->AddStream(kMediaStreamVideo, kMediaLength);
    stream->hasVideoFormat = 1;
    stream->SetFrameRate(25.0);
    event = AddEvent(0, 2 * kSecond, 2 * kSecond);
    event->type = QZTRACK_VIDEO;
    QZTAKE pattern{};
    pattern.offset = kTakeOffset;
    pattern.length = event->length;
    ASSERT_EQ(Event_AddTake(project, event, media, &pattern, TRUE, TRUE), S_OK);
    MainTimeline_InvalidateEvents(ctx);
    Pump();
  }
  void TearDown() override {
    VideoThumbs_ReleaseAll();
    MainTimelineTest::TearDown();
  }
  QZEVENT* event = nullptr;
};

TEST_F(DraggedEdgeMarksTest, TheDraggedEdgeIsMarkedForTheThumbnailsUntilTheRelease) {
  struct Case {
    const char* name;
    int64_t at;  // the pressed time
    int dx;
    bool alt;
    uint32_t mark;
  };
  const Case cases[] = {{"start trim", 2 * kSecond, 30, false, kThumbViewSingleAtStart},
                        {"end trim", 4 * kSecond, -30, false, kThumbViewSingleAtEnd},
                        {"slip", 3 * kSecond, 30, true, kThumbViewSingleAtStart}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    VideoThumbState* state = VideoThumbs_Get(event, true, window, 1, 1);
    ASSERT_NE(state, nullptr);
    const int x = X(k.at) + (k.dx > 0 ? 1 : -1), y = RowY(0);
    const int64_t start = event->start, length = event->length, offset = event->activeTake->offset;
    {
      ScopedModifiers alt(false, false, k.alt);
      const WPARAM keys = 0;
      Mouse(WM_MOUSEMOVE, x, y, keys);
      Mouse(WM_LBUTTONDOWN, x, y, keys | MK_LBUTTON);
      for (int step = 1; step <= 4; ++step) Mouse(WM_MOUSEMOVE, x + k.dx * step / 4, y, keys | MK_LBUTTON);
      EXPECT_EQ(state->flags & (kThumbViewSingleAtStart | kThumbViewSingleAtEnd), k.mark) << "marked while dragged";
      Mouse(WM_LBUTTONUP, x + k.dx, y, keys);
    }
    EXPECT_TRUE(event->start != start || event->length != length || event->activeTake->offset != offset)
        << "the drag changed the event: " << event->start << " " << event->length << " " << event->activeTake->offset
        << " from " << start << " " << length << " " << offset;
    EXPECT_EQ(state->flags & (kThumbViewSingleAtStart | kThumbViewSingleAtEnd), 0u) << "unmarked at the release";
    Undo();
    event = EventOf(0, 0);
  }
}

TEST_F(EdgeDragTest, EdgeAndContentDragsChangeTheEventAsOneUndoStep) {
  const EdgeCase cases[] = {
      {"trim start", Grip::Left, false, false, false, 24, 1, -1, 1, false},
      {"trim start outward", Grip::Left, false, false, false, -24, 1, -1, 1, false},
      {"trim end", Grip::Right, false, false, false, -24, 0, 1, 0, false},
      {"slip", Grip::Body, false, false, true, 16, 0, 0, -1, false},
      {"slip-trim start", Grip::Left, false, false, true, 24, 1, -1, 0, false},
      {"slip-trim end", Grip::Right, false, false, true, -24, 0, 1, -1, false},
      {"shift+alt on the left edge trims the end with the content", Grip::Left, true, false, true, -16, 0, 1, -1,
       false},
      {"slide", Grip::Body, false, true, true, 24, 1, 0, 1, false},
      {"stretch end", Grip::Right, false, true, false, 32, 0, 1, 0, true},
      {"stretch start", Grip::Left, false, true, false, 24, 1, -1, 0, true},
  };
  for (const EdgeCase& k : cases) {
    SCOPED_TRACE(k.name);
    SelectC();
    const std::string before = Stored();
    const int steps = UndoSteps();
    const int64_t start = c->start, length = c->length, offset = Offset(c);
    const int x0 = k.grip == Grip::Left ? X(c->start) + 1 : k.grip == Grip::Right ? X(c->start + c->length) - 1
                                                                                   : X(c->start + c->length / 2);
    const int64_t d = Delta(x0, x0 + k.pixels);
    ModifiedDrag(x0, RowY(1), x0 + k.pixels, k.shift, k.ctrl, k.alt);
    EXPECT_EQ(UndoSteps(), steps + 1);
    EXPECT_EQ(c->start, start + k.startBy * d);
    EXPECT_EQ(c->length, length + k.lengthBy * d);
    if (k.stretch) {
      EXPECT_DOUBLE_EQ(c->rate, static_cast<double>(length) / static_cast<double>(c->length));
    } else {
      EXPECT_EQ(Offset(c), offset + k.offsetBy * d);
      EXPECT_EQ(c->rate, 1.0);
    }
    EXPECT_TRUE(c->flags & kEventSelected);
    Undo();
    EXPECT_TRUE(Stored() == before);
    Refetch();
  }
}

TEST_F(EdgeDragTest, RollMovesTheSharedEdgeOfBothEvents) {
  Click(X(1 * kSecond + kSecond / 2), RowY(0));  // a, whose end is pressed
  Refetch();
  const std::string before = Stored();
  const int x0 = X(2 * kSecond) - 1;  // a's end, b's start
  const int64_t d = Delta(x0, x0 + 20);
  ModifiedDrag(x0, RowY(0), x0 + 20, false, true, true);
  EXPECT_EQ(a->start, 1 * kSecond);
  EXPECT_EQ(a->length, kSecond + d);
  EXPECT_EQ(b->start, 2 * kSecond + d);
  EXPECT_EQ(b->length, kSecond - d);
  EXPECT_EQ(Offset(b), kTakeOffset + d);
  EXPECT_EQ(Offset(a), kTakeOffset);
  Undo();
  EXPECT_TRUE(Stored() == before);
  Refetch();
  // The last event of a track has no next event: Ctrl+Alt on its end trims it.
  const int xe = X(3 * kSecond) - 1;
  const int64_t e = Delta(xe, xe - 16);
  ModifiedDrag(xe, RowY(0), xe - 16, false, true, true);
  EXPECT_EQ(b->length, kSecond + e);
  EXPECT_EQ(a->length, kSecond);
}

TEST_F(EdgeDragTest, LimitsLockedEventsSnappingAndEscape) {
  // The start cannot go before the media's start, nor the end before the start.
  c->flags &= ~QZEVENT_F_LOOP;
  ModifiedDrag(X(c->start) + 1, RowY(1), X(c->start) - 300, false, false, false);
  EXPECT_EQ(c->start, 5 * kSecond - kTakeOffset);
  EXPECT_EQ(Offset(c), 0);
  EXPECT_EQ(c->start + c->length, 6 * kSecond);
  Undo();
  Refetch();
  ModifiedDrag(X(c->start + c->length) - 1, RowY(1), X(c->start) - 100, false, false, false);
  EXPECT_EQ(c->start, 5 * kSecond);
  EXPECT_EQ(c->length, 1);
  Undo();
  Refetch();

  const std::string before = Stored();
  const int steps = UndoSteps();
  c->flags |= QZEVENT_F_LOCKED;
  const std::string lockedBefore = Stored();
  ModifiedDrag(X(c->start) + 1, RowY(1), X(c->start) + 30, false, false, false);
  EXPECT_TRUE(Stored() == lockedBefore);
  EXPECT_EQ(UndoSteps(), steps);
  c->flags &= ~QZEVENT_F_LOCKED;

  // With snapping on, the trimmed start lands on the edit cursor nearby.
  g_appPrefs.editing.enableSnapping = 1;
  TrackView_SetCursorAndSelection(ctx, 5 * kSecond + kSecond / 2, 0, 0);
  ModifiedDrag(X(c->start) + 1, RowY(1), X(5 * kSecond + kSecond / 2) + 3, false, false, false);
  EXPECT_EQ(c->start, 5 * kSecond + kSecond / 2);
  EXPECT_EQ(Offset(c), kTakeOffset + kSecond / 2);
  Undo();
  Refetch();
  g_appPrefs.editing.enableSnapping = 0;

  // Escape in the middle of a trim gives everything back, with no step.
  SelectC();
  const std::string unchanged = Stored();
  const int x0 = X(c->start + c->length) - 1;
  Mouse(WM_MOUSEMOVE, x0, RowY(1));
  Mouse(WM_LBUTTONDOWN, x0, RowY(1), MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, x0 + 20, RowY(1), MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, x0 + 40, RowY(1), MK_LBUTTON);
  EXPECT_GT(c->length, kSecond);
  Key(VK_ESCAPE);
  Mouse(WM_LBUTTONUP, x0 + 40, RowY(1));
  EXPECT_TRUE(Stored() == unchanged);
  EXPECT_EQ(UndoSteps(), steps);
}

// What one step of a drag leaves to repaint: a slip only the slipped event's
// box (its edges and its neighbours stay), a trim the whole event area.
TEST_F(EdgeDragTest, ASlipRepaintsOnlyTheSlippedEvent) {
  struct RepaintCase {
    const char* name;
    Grip grip;
    bool alt;
    bool onlyTheEvent;
  };
  const RepaintCase cases[] = {
      {"slip", Grip::Body, true, true},
      {"trim end", Grip::Right, false, false},
  };
  for (const RepaintCase& k : cases) {
    SCOPED_TRACE(k.name);
    SelectC();
    const int64_t offset = Offset(c), length = c->length;
    const int x0 = k.grip == Grip::Right ? X(c->start + c->length) - 1 : X(c->start + c->length / 2);
    const int y = RowY(1);
    {
      ScopedModifiers held(false, false, k.alt);
      Mouse(WM_MOUSEMOVE, x0, y);
      Mouse(WM_LBUTTONDOWN, x0, y, MK_LBUTTON);
      Mouse(WM_MOUSEMOVE, x0 + 12, y, MK_LBUTTON);
      UpdateWindow(window);
      RECT left{};
      ASSERT_FALSE(GetUpdateRect(window, &left, FALSE));
      // Sent, not posted: the pump would paint what the step left.
      SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x0 + 24, y));
      RECT dirty{};
      ASSERT_TRUE(GetUpdateRect(window, &dirty, FALSE));
      TrackRowLayout row0{}, row1{};
      ASSERT_TRUE(TrackView_LayoutTrackRow(ctx, 0, &row0));
      ASSERT_TRUE(TrackView_LayoutTrackRow(ctx, 1, &row1));
      const RECT& area = ctx->panes[kPaneEventArea]->rect;
      if (k.onlyTheEvent) {
        EXPECT_GE(dirty.left, X(c->start) - 1);
        EXPECT_LE(dirty.right, X(c->start + c->length) + 2);
        EXPECT_GE(dirty.top, row1.row.top);
        EXPECT_LE(dirty.bottom, row1.row.bottom);
        EXPECT_NE(Offset(c), offset);
      } else {
        EXPECT_LE(dirty.left, area.left);
        EXPECT_GE(dirty.right, area.right);
        EXPECT_LE(dirty.top, row0.row.top);
        EXPECT_NE(c->length, length);
      }
      Mouse(WM_LBUTTONUP, x0 + 24, y);
    }
    Undo();
    Refetch();
    EXPECT_EQ(Offset(c), offset);
    Pump();
  }
}

TEST_F(EdgeDragTest, CtrlDragCopiesAndLeavesTheOriginal) {
  SelectC();
  const std::string before = Stored();
  const int steps = UndoSteps();
  const int x0 = X(c->start + c->length / 2);
  const int64_t d = Delta(x0, x0 + 40);
  {
    ScopedModifiers ctrl(false, true);
    Drag(x0, RowY(1), x0 + 40, RowY(0), MK_CONTROL);
  }
  EXPECT_EQ(UndoSteps(), steps + 1);
  EXPECT_EQ(c->start, 5 * kSecond);
  EXPECT_EQ(c->track, Track(1));
  ASSERT_EQ(EventCount(0), 3);
  const QZEVENT* copy = EventOf(0, 2);
  EXPECT_EQ(copy->start, 5 * kSecond + d);
  EXPECT_EQ(copy->length, kSecond);
  EXPECT_EQ(Offset(copy), kTakeOffset);
  EXPECT_TRUE(copy->flags & kEventSelected);
  EXPECT_FALSE(c->flags & kEventSelected);
  Undo();
  EXPECT_TRUE(Stored() == before);
  Refetch();
  // A copy dropped on its own row leaves the original where it was too.
  {
    ScopedModifiers ctrl(false, true);
    Drag(x0, RowY(1), x0 + 120, RowY(1), MK_CONTROL);
  }
  ASSERT_EQ(EventCount(1), 2);
  EXPECT_EQ(EventOf(1, 0)->start, 5 * kSecond);
}

// A right-button drag ends in the drop menu; the keys choose its item.
TEST_F(EdgeDragTest, RightDragEndsThroughTheDropMenu) {
  struct MenuCase {
    const char* name;
    std::vector<UINT> keys;
    int rowEvents0;   // events on row 0 afterwards
    bool originalMoved;
  };
  const MenuCase cases[] = {
      {"move here", {VK_DOWN, VK_RETURN}, 3, true},
      {"copy here", {VK_DOWN, VK_DOWN, VK_RETURN}, 3, false},
      {"dismissed", {VK_ESCAPE}, 2, false},
  };
  for (const MenuCase& k : cases) {
    SCOPED_TRACE(k.name);
    SelectC();
    const std::string before = Stored();
    const int steps = UndoSteps();
    const int x0 = X(c->start + c->length / 2);
    Mouse(WM_MOUSEMOVE, x0, RowY(1));
    Mouse(WM_RBUTTONDOWN, x0, RowY(1), MK_RBUTTON);
    for (int i = 1; i <= 6; ++i) Mouse(WM_MOUSEMOVE, x0 + 8 * i, RowY(1) - (RowY(1) - RowY(0)) * i / 6, MK_RBUTTON);
    // The menu's loop takes the keys queued behind the release.
    PostMessageW(window, WM_RBUTTONUP, 0, MAKELPARAM(x0 + 48, RowY(0)));
    for (UINT key : k.keys) {
      PostMessageW(window, WM_KEYDOWN, key, 1);
      PostMessageW(window, WM_KEYUP, key, 0xC0000001);
    }
    Pump();
    EXPECT_EQ(EventCount(0), k.rowEvents0);
    EXPECT_EQ(EventCount(1), k.originalMoved ? 0 : 1);
    EXPECT_EQ(UndoSteps(), steps + (k.rowEvents0 != 2 ? 1 : 0));
    if (UndoSteps() != steps) Undo();
    EXPECT_TRUE(Stored() == before);
    Refetch();
  }
}

TEST_F(EdgeDragTest, DoubleClicksSelectTimeBetweenEventEdges) {
  const UINT savedTime = GetDoubleClickTime();
  SetDoubleClickTime(60000);  // a third click must follow in time; the test must not race it
  auto doubleClick = [&](int x, int y) {
    Click(x, y);
    Mouse(WM_LBUTTONDBLCLK, x, y, MK_LBUTTON);
  };
  struct Case {
    const char* name;
    int64_t at;
    int row;
    int64_t dragTo;  // -1: no drag
    int64_t start, end;
  };
  // d [5.5 s, 6.5 s] overlaps c on row 1, as a crossfade does.
  AddEvent(1, 5 * kSecond + kSecond / 2, kSecond);
  Project_UpdateLength(project, FALSE, FALSE);
  const int64_t length = Project_GetLength(project);
  const Case cases[] = {
      {"on an event: the event", 1 * kSecond + kSecond / 2, 0, -1, 1 * kSecond, 2 * kSecond},
      {"where two events overlap: the overlap", 5 * kSecond + 3 * kSecond / 4, 1, -1, 5 * kSecond + kSecond / 2,
       6 * kSecond},
      {"on an event past the overlap: the event", 6 * kSecond + kSecond / 4, 1, -1, 5 * kSecond + kSecond / 2,
       6 * kSecond + kSecond / 2},
      {"after the last event: to the project's end", 4 * kSecond, 0, -1, 3 * kSecond, length},
      {"before the first event: from zero", kSecond / 2, 1, -1, 0, 5 * kSecond},
      {"dragged into the next event: to its end", 1 * kSecond + kSecond / 2, 0, 2 * kSecond + kSecond / 2,
       1 * kSecond, 3 * kSecond},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const int steps = UndoSteps();
    doubleClick(X(k.at), RowY(k.row));
    if (k.dragTo >= 0) {
      for (int x = X(k.at); x <= X(k.dragTo); x += 8) Mouse(WM_MOUSEMOVE, x, RowY(k.row), MK_LBUTTON);
      Mouse(WM_MOUSEMOVE, X(k.dragTo), RowY(k.row), MK_LBUTTON);
    }
    Mouse(WM_LBUTTONUP, X(k.dragTo >= 0 ? k.dragTo : k.at), RowY(k.row));
    EXPECT_EQ(ctx->cursor, k.start);
    EXPECT_EQ(ctx->selectionLength, k.end - k.start);
    EXPECT_EQ(UndoSteps(), steps);  // selecting time edits nothing
  }
  // A third click selects the whole project.
  doubleClick(X(4 * kSecond), RowY(1));
  Mouse(WM_LBUTTONUP, X(4 * kSecond), RowY(1));
  Click(X(4 * kSecond), RowY(1));
  EXPECT_EQ(ctx->cursor, 0);
  EXPECT_EQ(ctx->selectionLength, length);
  SetDoubleClickTime(savedTime);
}

// Members follow the dragged edge where their own edge lies at it: d on row 0
// ends where c ends, a (also in the group) ends elsewhere and keeps its end.
TEST_F(EdgeDragTest, GroupMembersTakeTheSameTrimUnlessGroupingIsIgnoredOrTheyAreLocked) {
  QZEVENT* d = AddEvent(0, 5 * kSecond, kSecond);
  QZTAKE pattern{};
  pattern.offset = kTakeOffset;
  pattern.length = kSecond;
  ASSERT_EQ(Event_AddTake(project, d, media_, &pattern, TRUE, TRUE), S_OK);
  Project_UpdateLength(project, TRUE, FALSE);
  QZEVENTGROUP* group = nullptr;
  int index = -1;
  ASSERT_EQ(Project_CreateEventGroup(project, QZEVENTGROUP_DEFAULT_FLAGS, &group, &index), S_OK);
  ASSERT_EQ(EventGroup_AddEvent(project, group, c), S_OK);
  ASSERT_EQ(EventGroup_AddEvent(project, group, a), S_OK);
  ASSERT_EQ(EventGroup_AddEvent(project, group, d), S_OK);
  const struct {
    const char* name;
    int ignoreGrouping;
    bool memberLocked;
    bool memberFollows;
  } cases[] = {
      {"the member's end moves with c's", 0, false, true},
      {"grouping ignored: c alone", 1, false, false},
      {"a locked member stays put", 0, true, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    g_appPrefs.editing.ignoreEventGrouping = k.ignoreGrouping;
    if (k.memberLocked) d->flags |= QZEVENT_F_LOCKED;
    SelectC();
    d = EventOf(0, 2);
    const std::string before = Stored();
    const int steps = UndoSteps();
    const int x0 = X(c->start + c->length) - 1;
    const int64_t delta = Delta(x0, x0 - 24);
    Drag(x0, RowY(1), x0 - 24, RowY(1));
    EXPECT_EQ(UndoSteps(), steps + 1);
    EXPECT_EQ(c->length, kSecond + delta);
    EXPECT_EQ(d->start, 5 * kSecond);
    EXPECT_EQ(d->length, k.memberFollows ? kSecond + delta : kSecond);
    EXPECT_EQ(a->start, 1 * kSecond);
    EXPECT_EQ(a->length, kSecond) << "a's end lies away from the dragged edge";
    EXPECT_EQ(b->length, kSecond) << "b is in no group";
    Undo();
    EXPECT_TRUE(Stored() == before);
    Refetch();
    d = EventOf(0, 2);
    d->flags &= ~QZEVENT_F_LOCKED;
  }
}

}  // namespace
