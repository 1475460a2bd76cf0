// A time selection made while an undo step is open marks that step with a
// time-selection record; only the main timeline's selection does.
#include <gtest/gtest.h>

#include "model/core/event.h"
#include "model/core/track.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "persistence/tests/undo_fixture.h"
#include "persistence/undobuffer.h"
#include "persistence/undocommands.h"
#include "timeline/view/tests/stripfixture.h"
#include "model/lifecycle/tracklifecycle.h"

namespace strip_test {
namespace {

class TimeSelectionUndoTest : public StripTest {
 public:
  using StripTest::ctx;

 protected:
  TimeSelectionUndoTest() : folder_(L"tavro-tsel-") {}
  void SetUp() override {
    StripTest::SetUp();
    ProgramServices_InstallTimelineServices();
    UndoFiles_SetFolder(folder_.Path().c_str());
    Project_Destroy(project, TRUE, TRUE);
    project = Project_Create(TRUE, 0);
    ASSERT_NE(project, nullptr);
    ASSERT_NE(UndoBuffer_Store(project), nullptr);
    ctx->project = project;
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track_, project, QZTRACK_AUDIO, -1, nullptr, FALSE)));
    ASSERT_EQ(Track_AddEvent(&event_, project, track_, 0, kSecond), S_OK);
  }
  void TearDown() override {
    StripTest::TearDown();
    UndoFiles_SetFolder(nullptr);
    ProgramServices_UninstallTimelineServices();
  }
  // Records of the step of an event change during which `during` runs.
  uint32_t RecordsOfStep(void (*during)(TimeSelectionUndoTest*)) {
    EXPECT_EQ(UndoBegin(project, 1, nullptr), S_OK);
    EXPECT_EQ(UndoRecordEvent(project, event_, kUndoKindEvent, 0), S_OK);
    event_->start += kSecond;
    during(this);
    UndoMarkModified(project);
    EXPECT_EQ(UndoEnd(project, FALSE), S_OK);
    UndoStepHeader header{};
    EXPECT_EQ(UndoStepFile_ReadStepHeader(&UndoBuffer_Store(project)->undo, 0, &header), S_OK);
    return header.recordCount;
  }

 public:
  // A drag across the event area, as the selection tool makes it.
  void DragSelection() {
    const int y = AreaTop() + 30;
    Mouse(WM_LBUTTONDOWN, AreaLeft() + 50, y, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, AreaLeft() + 200, y, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, AreaLeft() + 200, y);
  }

 protected:
  ScratchFolder folder_;
  QZTRACK* track_ = nullptr;
  QZEVENT* event_ = nullptr;
};

TEST_F(TimeSelectionUndoTest, SelectingInsideAStepAddsOneRecord) {
  BecomeMainTimeline();
  const uint32_t plain = RecordsOfStep([](TimeSelectionUndoTest*) {});
  const struct {
    const char* what;
    bool main;
    void (*during)(TimeSelectionUndoTest*);
    uint32_t extra;
  } cases[] = {
      {"a selection set on the main timeline", true,
       [](TimeSelectionUndoTest* t) { TrackView_SetCursorAndSelection(t->ctx, 2 * kSecond, kSecond, 0); }, 1},
      // The press moves the cursor, the drag extends it: two changes.
      {"a drag on the main timeline", true, [](TimeSelectionUndoTest* t) { t->DragSelection(); }, 2},
      {"no change of the selection", true, [](TimeSelectionUndoTest*) {}, 0},
      {"a drag on another strip", false, [](TimeSelectionUndoTest* t) { t->DragSelection(); }, 0},
  };
  for (const auto& c : cases) {
    TrackView_Current = c.main ? ctx : nullptr;
    TrackView_SetCursorAndSelection(ctx, 0, 0, kSelectNoHistory);
    const int64_t before = SelLength();
    EXPECT_EQ(RecordsOfStep(c.during), plain + c.extra) << c.what;
    if (c.extra) EXPECT_NE(SelLength(), before) << c.what;
  }
  // The step undoes as a whole; the record restores nothing of its own.
  EXPECT_EQ(event_->start, 5 * kSecond);
  int32_t done = 0;
  ASSERT_EQ(Undo_RunSteps(project, kCmdEditUndo, 1, &done), S_OK);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(event_->start, 4 * kSecond);
}

}  // namespace
}  // namespace strip_test
