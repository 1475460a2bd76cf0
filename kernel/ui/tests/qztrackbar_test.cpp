// The dialog trackbar driven by the common trackbar's messages and by mouse
// and key messages in a real owner window: where it moves and what it tells
// its owner; the mapping between positions and the thumb's centre.
#include "kernel/ui/qztrackbar.h"

#include <gtest/gtest.h>
#include <commctrl.h>

#include <vector>

namespace {

// One notification as the owner received it; code is the low word of WM_HSCROLL's wParam, a TB_
// value.
struct Told {
  int code;
  int32_t position;  // the trackbar's position when it told
};
// The window procedure is a plain function without access to the fixture, so it reaches the
// running test's list through this pointer. While it is null, notifications go to the default
// procedure and are not recorded.
std::vector<Told>* g_told = nullptr;

LRESULT CALLBACK TrackbarOwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The control passes its own window in lParam. Its position is asked for inside the
  // notification, so the record shows whether the control had moved before it told, which a later
  // query could not.
  if (message == WM_HSCROLL && g_told) {
    g_told->push_back(Told{LOWORD(wParam), static_cast<int32_t>(SendMessageW(reinterpret_cast<HWND>(lParam),
                                                                              TBM_GETPOS, 0, 0))});
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

class TrackbarTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 150;
  void SetUp() override {
    ASSERT_EQ(Trackbar_Register(), S_OK);
    WNDCLASSW wc{};
    wc.lpfnWndProc = TrackbarOwnerProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TrackbarTestOwner";
    // The result is not checked: from the second test on the class is already registered in this
    // process, and the window creation below shows whether it can be used.
    RegisterClassW(&wc);
    owner = CreateWindowExW(0, L"TrackbarTestOwner", L"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);
    bar = CreateWindowExW(0, kTrackbarClassName, L"", WS_CHILD | WS_VISIBLE, 10, 10, kWidth, 20, owner, nullptr,
                          GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(bar, nullptr);
    SendMessageW(bar, TBM_SETRANGE, FALSE, MAKELPARAM(0, 200));
    SendMessageW(bar, TBM_SETLINESIZE, 0, 1);
    SendMessageW(bar, TBM_SETPAGESIZE, 0, 25);
    SendMessageW(bar, TBM_SETPOS, TRUE, 100);
    // Set last, so that nothing told during the set-up counts in a test.
    g_told = &told;
  }
  void TearDown() override {
    // Cleared before the windows go, so nothing told while they are destroyed is recorded.
    g_told = nullptr;
    DestroyWindow(owner);
  }
  int32_t Position() { return static_cast<int32_t>(SendMessageW(bar, TBM_GETPOS, 0, 0)); }
  // Uses the range 0 to 200 from SetUp, so it holds just as long as a test leaves the range alone.
  int ThumbX() { return Trackbar_XOfPosition(0, 200, kWidth, Position()); }
  // The y of 10 is the middle of the 20 pixel high control; x is in the control's client
  // coordinates.
  void Mouse(UINT message, int x, WPARAM keys = 0) { SendMessageW(bar, message, keys, MAKELPARAM(x, 10)); }
  std::vector<int> Codes() {
    std::vector<int> codes;
    for (const Told& t : told) codes.push_back(t.code);
    return codes;
  }
  HWND owner = nullptr, bar = nullptr;
  std::vector<Told> told;
};

TEST_F(TrackbarTest, TheCommonMessagesSetAndReadTheRangeAndPositionKeptInRange) {
  EXPECT_EQ(0, SendMessageW(bar, TBM_GETRANGEMIN, 0, 0));
  EXPECT_EQ(200, SendMessageW(bar, TBM_GETRANGEMAX, 0, 0));
  EXPECT_EQ(25, SendMessageW(bar, TBM_GETPAGESIZE, 0, 0));
  SendMessageW(bar, TBM_SETPOS, TRUE, 500);
  EXPECT_EQ(200, Position());
  SendMessageW(bar, TBM_SETRANGEMAX, TRUE, 150);
  EXPECT_EQ(150, Position()) << "a smaller range takes the position in";
  // The minimum now lies above the maximum of 150 set before, and the position is expected to
  // follow the minimum.
  SendMessageW(bar, TBM_SETRANGEMIN, TRUE, 160);
  EXPECT_EQ(160, Position());
  EXPECT_TRUE(told.empty()) << "messages from the owner tell it nothing";
}

TEST_F(TrackbarTest, KeysStepPageAndGoToTheEndsTellingTheOwnerEachTime) {
  // The rows are one running sequence from position 100, not separate cases: each position builds
  // on the row before, so a row put in or moved changes those after it. Page down takes 100 to 125
  // and page up brings it back. The arrows pressed at 200 and at 0 move nothing, yet the owner is
  // still told.
  struct Case {
    WPARAM key;
    int code;
    int32_t position;
  } cases[] = {
      {VK_RIGHT, TB_LINEDOWN, 101}, {VK_DOWN, TB_LINEDOWN, 102}, {VK_LEFT, TB_LINEUP, 101},
      {VK_UP, TB_LINEUP, 100},      {VK_NEXT, TB_PAGEDOWN, 125}, {VK_PRIOR, TB_PAGEUP, 100},
      {VK_END, TB_BOTTOM, 200},     {VK_RIGHT, TB_LINEDOWN, 200}, {VK_HOME, TB_TOP, 0},
      {VK_LEFT, TB_LINEUP, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.key);
    told.clear();
    SendMessageW(bar, WM_KEYDOWN, c.key, 1);
    SendMessageW(bar, WM_KEYUP, c.key, 1);
    EXPECT_EQ(c.position, Position());
    // The key going down gives the move's code and the key coming up gives TB_ENDTRACK, so each
    // pair of messages makes exactly two notifications.
    EXPECT_EQ(Codes(), (std::vector<int>{c.code, TB_ENDTRACK}));
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(c.position, told[0].position) << "moved before it tells";
  }
  EXPECT_EQ(DLGC_WANTARROWS, SendMessageW(bar, WM_GETDLGCODE, 0, 0));
}

TEST_F(TrackbarTest, ADragOfTheThumbTracksAndAPressBesideItPages) {
  // The press is at the thumb's centre, so no offset between mouse and thumb enters the positions
  // compared below.
  const int x = ThumbX();
  Mouse(WM_LBUTTONDOWN, x, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, x + 15, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, x + 30, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, x + 30);
  // The press alone tells nothing; each move gives a TB_THUMBTRACK and the release gives
  // TB_THUMBPOSITION before TB_ENDTRACK.
  EXPECT_EQ(Codes(), (std::vector<int>{TB_THUMBTRACK, TB_THUMBTRACK, TB_THUMBPOSITION, TB_ENDTRACK}));
  EXPECT_EQ(Trackbar_PositionAtX(0, 200, kWidth, x + 30), Position());
  EXPECT_EQ(Trackbar_PositionAtX(0, 200, kWidth, x + 15), told[0].position);
  // Dragged past the right end it stops at the maximum.
  told.clear();
  // The thumb's place is worked out again, since the first drag moved it.
  Mouse(WM_LBUTTONDOWN, ThumbX(), MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, 1000, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, 1000);
  EXPECT_EQ(200, Position());
  // A press left of the thumb pages toward it.
  told.clear();
  // The thumb stands at the right end after the drag, so x 2 is left of it, and one press goes
  // back one page of 25: 200 to 175.
  Mouse(WM_LBUTTONDOWN, 2, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, 2);
  EXPECT_EQ(175, Position());
  EXPECT_EQ(Codes(), (std::vector<int>{TB_PAGEUP, TB_ENDTRACK}));
}

TEST(TrackbarMapping, BothEndsAreExactAndEveryPositionMapsBack) {
  for (int width : {20, 100, 151}) {
    for (int32_t maximum : {1, 10, 100, 1000}) {
      SCOPED_TRACE(testing::Message() << "width " << width << " maximum " << maximum);
      EXPECT_EQ(kTrackbarThumbWidth / 2, Trackbar_XOfPosition(0, maximum, width, 0));
      // The last pixel the centre can reach is one less than the width minus half a thumb, the
      // same pixel at which the loop below ends.
      EXPECT_EQ(width - kTrackbarThumbWidth / 2 - 1, Trackbar_XOfPosition(0, maximum, width, maximum));
      for (int x = kTrackbarThumbWidth / 2; x < width - kTrackbarThumbWidth / 2; ++x) {
        const int32_t p = Trackbar_PositionAtX(0, maximum, width, x);
        // Going from a pixel to a position and back may miss by half the distance between two
        // positions, plus one pixel for rounding. With maximum 1 that is half the thumb's whole
        // travel; with 1000 the division gives 0 and just the one pixel remains.
        ASSERT_LE(std::abs(Trackbar_XOfPosition(0, maximum, width, p) - x),
                  (width - kTrackbarThumbWidth) / (2 * maximum) + 1)
            << "x " << x;
      }
    }
  }
}

}  // namespace
