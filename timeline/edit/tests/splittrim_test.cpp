// The split-trim of the normal tool (Ctrl+Shift+Alt on an event), driven by
// mouse messages to the strip window: the split and the trim that follows
// are one undo step that gives back the project's stored form exactly.
#include "media/medialist.h"
#include "model/core/projectlength.h"
#include "model/core/take.h"
#include "timeline/edit/eventselection.h"
#include "timeline/edit/tests/maintimelinefixture.h"
#include "model/edit/takeedit.h"

namespace {

using namespace edit_test;

class SplitTrimTest : public MainTimelineTest {
 protected:
  // Row 0: one event [1 s, 3 s] playing 10 s of media from 2 s in.
  void SetUp() override {
    MainTimelineTest::SetUp();
    g_appPrefs.editing.enableSnapping = 0;
    MakeTimeline({QZTRACK_AUDIO});
    QZMEDIA* media = nullptr;
    ASSERT_EQ(project->mediaList.FindOrCreateByPath(L"C:\\clip\\split.wav", &media), S_OK);
    media->AddStream(kMediaStreamAudio, 10 * kSecond);
    QZEVENT* e = AddEvent(0, kSecond, 2 * kSecond);
    QZTAKE pattern{};
    pattern.offset = 2 * kSecond;
    pattern.length = 2 * kSecond;
    ASSERT_EQ(Event_AddTake(project, e, media, &pattern, TRUE, TRUE), S_OK);
    Project_UpdateLength(project, TRUE, FALSE);
    MainTimeline_InvalidateEvents(ctx);
    Pump();
    // The snapshots are taken with the event selected, as the gesture leaves it.
    Click(X(kSecond + kSecond / 2), RowY(0));
  }

  // Ctrl+Shift+Alt held: a press at x0, moves to x1 (none when equal), a release.
  void SplitTrimGesture(int x0, int x1) {
    ScopedModifiers held(true, true, true);
    const WPARAM keys = MK_SHIFT | MK_CONTROL;
    if (x0 == x1) Click(x0, RowY(0), keys);
    else Drag(x0, RowY(0), x1, RowY(0), keys);
  }

  int64_t T(int x) { return TrackView_XToTime(ctx, x); }
};

TEST_F(SplitTrimTest, SplitsAtThePressAndTrimsTheSideThePointerMovesTo) {
  const int x0 = X(2 * kSecond);
  const struct {
    const char* name;
    int pixels;
    // Expected events after the gesture as times of the press (p) and the release (r).
    int count;
    bool rightPieceTrimmed;  // moved right: the right piece starts at the release
  } cases[] = {
      {"a click only splits", 0, 2, false},
      {"moving right trims the start of the right-hand piece", 40, 2, true},
      {"moving left trims the end of the left-hand piece", -40, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = Stored();
    const int steps = UndoSteps();
    const int64_t p = T(x0), r = T(x0 + c.pixels);
    SplitTrimGesture(x0, x0 + c.pixels);
    ASSERT_EQ(EventCount(0), c.count);
    EXPECT_EQ(UndoSteps(), steps + 1) << "the split and the trim are one step";
    const QZEVENT* left = EventOf(0, 0);
    const QZEVENT* right = EventOf(0, 1);
    EXPECT_EQ(left->start, kSecond);
    EXPECT_EQ(left->start + left->length, c.pixels < 0 ? r : p);
    EXPECT_EQ(right->start, c.rightPieceTrimmed ? r : p);
    EXPECT_EQ(right->start + right->length, 3 * kSecond);
    // The media stays where it was in time.
    EXPECT_EQ(right->activeTake->offset, 2 * kSecond + (right->start - kSecond));
    EXPECT_EQ(left->activeTake->offset, 2 * kSecond);
    Undo();
    EXPECT_TRUE(Stored() == before);
  }
}

TEST_F(SplitTrimTest, APieceTrimmedAwayIsDeletedInTheSameStep) {
  const std::string before = Stored();
  const int steps = UndoSteps();
  // Far past the left piece's start: its end stops one unit after its start.
  SplitTrimGesture(X(2 * kSecond), X(kSecond) - 60);
  ASSERT_EQ(EventCount(0), 1);
  EXPECT_EQ(EventOf(0, 0)->start, T(X(2 * kSecond)));
  EXPECT_EQ(EventOf(0, 0)->start + EventOf(0, 0)->length, 3 * kSecond);
  EXPECT_EQ(UndoSteps(), steps + 1);
  Undo();
  EXPECT_TRUE(Stored() == before);
}

TEST_F(SplitTrimTest, CancellingRollsTheSplitBack) {
  const std::string before = Stored();
  const int steps = UndoSteps();
  const int x0 = X(2 * kSecond);
  {
    ScopedModifiers held(true, true, true);
    Mouse(WM_MOUSEMOVE, x0, RowY(0), MK_SHIFT | MK_CONTROL);
    Mouse(WM_LBUTTONDOWN, x0, RowY(0), MK_SHIFT | MK_CONTROL | MK_LBUTTON);
    for (int x = x0 + 8; x <= x0 + 40; x += 8) Mouse(WM_MOUSEMOVE, x, RowY(0), MK_SHIFT | MK_CONTROL | MK_LBUTTON);
    ASSERT_EQ(EventCount(0), 2) << "split while the drag runs";
    Post(WM_CANCELMODE, 0, 0);
    Mouse(WM_LBUTTONUP, x0 + 40, RowY(0), MK_SHIFT | MK_CONTROL);
  }
  EXPECT_EQ(EventCount(0), 1);
  EXPECT_EQ(UndoSteps(), steps);
  EXPECT_TRUE(Stored() == before);
}

}  // namespace
