// The prerendered strip of the marker bar: what lies under the mouse, its
// tooltips, its menus as real popups and a double click selecting a segment.
#include <gtest/gtest.h>

#include <string>

#include "model/core/prerendered.h"
#include "model/services/prerenderedfiles.h"
#include "timeline/edit/tests/maintimelinefixture.h"
#include "timeline/rulers/markerbar.h"
#include "timeline/rulers/markerbarinput.h"
#include "timeline/rulers/markerbarmenu.h"
#include "timeline/rulers/markerbarsegments.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/trackviewwindow.h"

namespace {

using edit_test::kSecond;

// Two segments on a 60 s timeline with its first 20 s in view: 41 runs from 2 to 6 s, 42 from 10
// to 12 s. The times in the tests below follow from these numbers and have to change with them.
class MarkerBarSegmentsTest : public edit_test::MainTimelineTest {
 protected:
  void SetUp() override {
    MainTimelineTest::SetUp();
    MakeTimeline({2}, 20 * kSecond);
    AddEvent(0, 0, 30 * kSecond);
    TrackView_SetTimelineLength(ctx, 60 * kSecond);
    TrackView_SetVisibleRange(ctx, 0, 20 * kSecond, kRangeKeepFollowing);
    Add(41, 2 * kSecond, 4 * kSecond, L"C:\\render\\first.avi");
    Add(42, 10 * kSecond, 2 * kSecond, L"C:\\render\\second.avi");
    // Laid out again once the segments exist and painted at once by UpdateWindow, so the tests aim
    // at the final layout.
    TrackView_RelayoutPanes(ctx);
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
  }
  // The end is derived from start and length, so the two can't disagree. A failed ASSERT returns
  // from this helper alone; SetUp goes on.
  void Add(int64_t id, int64_t start, int64_t length, const wchar_t* path) {
    PrerenderedSegmentDesc desc{};
    desc.id = id, desc.start = start, desc.length = length, desc.end = start + length, desc.path = path;
    PrerenderedSegment* segment = nullptr;
    ASSERT_EQ(PrerenderedVideo_AddSegment(project, &desc, &segment), S_OK);
  }
  TrackViewPane* Bar() { return ctx->panes[kPaneMarkerBar]; }
  int Y() { return Bar()->rect.top + 3; }
};

// Segment 41 is 4 s long, so its quarters are 1 s: 2.5 s falls in the first, 5.5 s in the last, 4
// s between them. 8 s lies in the gap from 6 to 10 s.
TEST_F(MarkerBarSegmentsTest, TheStripHitsASegmentsStartBodyAndEndAndNamesThem) {
  ASSERT_TRUE(MarkerBar_ShowsSegments(Bar()));
  struct Row {
    const char* what;
    double at;  // seconds
    uint32_t part;
    std::wstring tip;  // beginning of the tooltip
  };
  const Row rows[] = {
      {"the first quarter", 2.5, kBarPartSegmentStart, L"Prerendered range: "},
      {"the middle", 4, kBarPartSegmentBody, L"first.avi"},
      {"the last quarter", 5.5, kBarPartSegmentEnd, L"Prerendered range: "},
      {"between segments", 8, kBarPartNone, L""},
      {"the second", 11, kBarPartSegmentBody, L"second.avi"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Mouse(WM_MOUSEMOVE, X(int64_t(r.at * kSecond)), Y());
    EXPECT_EQ(ctx->hitCode & 0xFFFF, r.part);
    wchar_t tip[256] = {};
    // In the gap the expected prefix is empty and matches any text, so there the return value
    // carries the check.
    EXPECT_EQ(MarkerBar_TooltipText(ctx, Bar(), r.part, nullptr, tip, 256), !r.tip.empty());
    EXPECT_EQ(std::wstring(tip).substr(0, r.tip.size()), r.tip);
  }
  // Below the strip the flags' row is hit as before.
  Mouse(WM_MOUSEMOVE, X(4 * kSecond), Bar()->rect.top + 14);
  EXPECT_FALSE(MarkerBar_IsSegmentPart(ctx->hitCode & 0xFFFF));
}

TEST_F(MarkerBarSegmentsTest, ItsMenuMovesTheCursorAndADoubleClickSelectsTheSegment) {
  TrackView_SetCursorAndSelection(ctx, 15 * kSecond, 0, 0);
  const int x = X(int64_t(2.5 * kSecond));
  Mouse(WM_MOUSEMOVE, x, Y());
  Mouse(WM_RBUTTONDOWN, x, Y(), MK_RBUTTON);
  // Posted, not sent: the popup runs its own message loop inside the handling of the release, and
  // the letter has to be waiting in the queue for that loop to read.
  PostMessageW(window, WM_RBUTTONUP, 0, MAKELPARAM(x, Y()));
  PostMessageW(window, WM_CHAR, L'e', 0);  // "Go To &End"
  // A timer without a window still fires in the menu's loop. If the letter picks nothing, EndMenu
  // closes the popup after 10 s and the test fails instead of hanging.
  const UINT_PTR watchdog = SetTimer(nullptr, 0, 10000, [](HWND, UINT, UINT_PTR, DWORD) { EndMenu(); });
  Pump();
  KillTimer(nullptr, watchdog);
  // The end of segment 41, 2 + 4 s; the cursor came from 15 s, so it must have moved.
  EXPECT_EQ(ctx->cursor, 6 * kSecond);

  HMENU menu = MarkerBar_BuildSegmentMenu(ctx, kBarPartSegmentStart);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(GetMenuItemID(menu, 0), UINT(kCmdSegmentGoToStart));
  // No renderer is installed in this test, so Delete is grayed.
  EXPECT_TRUE(GetMenuState(menu, kCmdSegmentDelete, MF_BYCOMMAND) & MF_GRAYED);
  DestroyMenu(menu);

  const int body = X(11 * kSecond);
  Mouse(WM_MOUSEMOVE, body, Y());
  // The order in which Windows reports a double click: down, up, double click, up.
  Mouse(WM_LBUTTONDOWN, body, Y(), MK_LBUTTON);
  Mouse(WM_LBUTTONUP, body, Y());
  Mouse(WM_LBUTTONDBLCLK, body, Y(), MK_LBUTTON);
  Mouse(WM_LBUTTONUP, body, Y());
  int64_t start = 0, length = 0;
  TrackView_GetSelection(ctx, &start, &length);
  EXPECT_EQ(start, 10 * kSecond);
  EXPECT_EQ(length, 2 * kSecond);
  EXPECT_EQ(GetCapture(), nullptr);
}

// With a renderer installed the menu's Delete is offered and hands the
// hovered segment to it.
TEST_F(MarkerBarSegmentsTest, ItsDeleteHandsTheHoveredSegmentToTheRenderer) {
  // Notes the segment and deletes nothing, so the pointer can still be compared after the menu has
  // closed.
  struct DeletingRenderer final : IModelPrerenderedFiles {
    void Invalidate(QZPROJECT*, QZTRACK*, DWORD) override {}
    void RecheckFiles(QZPROJECT*) override {}
    HRESULT DeleteSegment(QZPROJECT* p, const PrerenderedSegment* s) override {
      asked = s;
      return p ? S_OK : E_INVALIDARG;
    }
    const PrerenderedSegment* asked = nullptr;
  } renderer;
  ModelServices_SetPrerenderedFiles(&renderer);
  const int x = X(11 * kSecond);
  Mouse(WM_MOUSEMOVE, x, Y());
  const PrerenderedSegment* hovered = MarkerBar_HoveredSegment(ctx);
  ASSERT_NE(hovered, nullptr);
  HMENU menu = MarkerBar_BuildSegmentMenu(ctx, kBarPartSegmentBody);
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(GetMenuState(menu, kCmdSegmentDelete, MF_BYCOMMAND) & MF_GRAYED);
  DestroyMenu(menu);
  Mouse(WM_RBUTTONDOWN, x, Y(), MK_RBUTTON);
  PostMessageW(window, WM_RBUTTONUP, 0, MAKELPARAM(x, Y()));
  PostMessageW(window, WM_CHAR, L'd', 0);  // "&Delete"
  const UINT_PTR watchdog = SetTimer(nullptr, 0, 10000, [](HWND, UINT, UINT_PTR, DWORD) { EndMenu(); });
  Pump();
  KillTimer(nullptr, watchdog);
  ModelServices_SetPrerenderedFiles(nullptr);
  EXPECT_EQ(renderer.asked, hovered);
}

}  // namespace
