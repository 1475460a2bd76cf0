// The Edit and Insert menu commands that reach the timeline as WM_COMMAND:
// Paste Insert, Paste Repeat (asking how many) and Insert Time (asking how
// long), each one undo step that gives the project back exactly.
#include <gtest/gtest.h>

#include <string>

#include "kernel/qzerrorhandler.h"
#include "timeline/edit/eventcopy.h"
#include "timeline/edit/pastedialogs.h"
#include "timeline/edit/tests/maintimelinefixture.h"
#include "timeline/rulers/timerulertext.h"
#include "timeline/view/trackviewcursor.h"
#include "ui/tests/dialogdriver.h"

namespace {

using namespace edit_test;

constexpr UINT kCmdCopy = 32163;
constexpr UINT kCmdPasteRepeat = 32172;
constexpr UINT kCmdInsertTime = 32184;
constexpr UINT kCmdPasteInsert = 32195;

int g_errorBoxes = 0;
int CountErrorBox(void*, HWND, const wchar_t*, const wchar_t*, UINT) {
  ++g_errorBoxes;
  return IDOK;
}

class MenuCommandTest : public MainTimelineTest {
 protected:
  // One audio row: a [1 s, 2 s], b [3 s, 4 s]; a selected and copied.
  void SetUp() override {
    MainTimelineTest::SetUp();
    savedRepeat_ = g_pasteRepeatSettings;
    g_pasteRepeatSettings = PasteRepeatSettings{};
    g_errorBoxes = 0;
    QzErrorHandler_SetBoxHook(&CountErrorBox, nullptr);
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
    QzErrorHandler_SetBoxHook(nullptr, nullptr);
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

}  // namespace
