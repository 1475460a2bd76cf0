// The dialog fader driven by mouse and key messages in a real owner window:
// what it reports to its owner and where the owner's default scroll handling
// leaves the thumb.
#include "kernel/ui/qzfader.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Report {
  int code;
  int32_t position;  // the fader's position after the owner's handling
};
std::vector<Report>* g_reports = nullptr;

LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_VSCROLL && g_reports) {
    const int32_t p = Fader_DefScrollProc(message, wParam, lParam, 1, 10);
    g_reports->push_back(Report{LOWORD(wParam), p});
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

class FaderTest : public ::testing::Test {
 protected:
  static constexpr int kHeight = 130;
  void SetUp() override {
    ASSERT_EQ(Fader_Register(), S_OK);
    WNDCLASSW wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"FaderTestOwner";
    RegisterClassW(&wc);
    owner = CreateWindowExW(0, L"FaderTestOwner", L"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 200, nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);
    fader = CreateWindowExW(0, kFaderClassName, L"", WS_CHILD | WS_VISIBLE, 10, 10, 20, kHeight, owner, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(fader, nullptr);
    SendMessageW(fader, kFaderSetMinimum, 0, -600);
    SendMessageW(fader, kFaderSetMaximum, 0, 120);
    SendMessageW(fader, kFaderSetDefault, 0, 0);
    SendMessageW(fader, kFaderSetPosition, 1, -100);
    g_reports = &reports;
  }
  void TearDown() override {
    g_reports = nullptr;
    DestroyWindow(owner);
  }
  int32_t Position() { return static_cast<int32_t>(SendMessageW(fader, kFaderGetPosition, 0, 0)); }
  int ThumbY() { return Fader_YOfPosition(-600, 120, kHeight, Position()); }
  void Mouse(UINT message, int y, WPARAM keys = 0) { SendMessageW(fader, message, keys, MAKELPARAM(10, y)); }
  std::vector<int> Codes() {
    std::vector<int> codes;
    for (const Report& r : reports) codes.push_back(r.code);
    return codes;
  }
  HWND owner = nullptr, fader = nullptr;
  std::vector<Report> reports;
};

TEST_F(FaderTest, ADragOfTheThumbBeginsTracksAndEnds) {
  const int y = ThumbY();
  Mouse(WM_LBUTTONDOWN, y, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, y - 20, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, y - 40, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, y - 40);
  EXPECT_EQ(Codes(), (std::vector<int>{kFaderBegin, kFaderThumbTrack, kFaderThumbTrack, kFaderEnd}));
  EXPECT_EQ(Position(), Fader_PositionAtY(-600, 120, kHeight, y - 40));
  EXPECT_GT(Position(), -100);
  EXPECT_EQ(reports[1].position, Fader_PositionAtY(-600, 120, kHeight, y - 20));
  // Past the top the thumb stops at the maximum.
  reports.clear();
  Mouse(WM_LBUTTONDOWN, ThumbY(), MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, -500, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, -500);
  EXPECT_EQ(Position(), 120);
}

TEST_F(FaderTest, PressesBesideTheThumbKeysAndDoubleClicksStepAsTheOwnerSays) {
  struct Case {
    const char* name;
    UINT message;
    WPARAM key;   // for WM_KEYDOWN
    int dy;       // for presses: the offset from the thumb
    int code;
    int32_t expected;
  } const cases[] = {
      {"press below", WM_LBUTTONDOWN, 0, 30, kFaderPageDown, -110},
      {"press above", WM_LBUTTONDOWN, 0, -30, kFaderPageUp, -90},
      {"up arrow", WM_KEYDOWN, VK_UP, 0, kFaderLineUp, -99},
      {"down arrow", WM_KEYDOWN, VK_DOWN, 0, kFaderLineDown, -101},
      {"page down", WM_KEYDOWN, VK_NEXT, 0, kFaderPageDown, -110},
      {"home", WM_KEYDOWN, VK_HOME, 0, kFaderToMaximum, 120},
      {"end", WM_KEYDOWN, VK_END, 0, kFaderToMinimum, -600},
      {"double click", WM_LBUTTONDBLCLK, 0, 0, kFaderThumbSet, 0},
  };
  for (const Case& c : cases) {
    SendMessageW(fader, kFaderSetPosition, 1, -100);
    reports.clear();
    if (c.message == WM_KEYDOWN) SendMessageW(fader, WM_KEYDOWN, c.key, 0);
    else Mouse(c.message, ThumbY() + c.dy, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, ThumbY());
    ASSERT_EQ(reports.size(), 1u) << c.name;
    EXPECT_EQ(reports[0].code, c.code) << c.name;
    EXPECT_EQ(Position(), c.expected) << c.name;
  }
  // A disabled fader reports nothing.
  SendMessageW(fader, kFaderEnable, 0, 0);
  reports.clear();
  SendMessageW(fader, WM_KEYDOWN, VK_UP, 0);
  Mouse(WM_LBUTTONDOWN, ThumbY(), MK_LBUTTON);
  EXPECT_TRUE(reports.empty());
}

TEST(FaderGeometry, TheEndsMapExactlyAndPositionsRoundTrip) {
  for (int height : {40, 130, 177}) {
    EXPECT_EQ(Fader_PositionAtY(-600, 120, height, 0), 120) << height;
    EXPECT_EQ(Fader_PositionAtY(-600, 120, height, height), -600) << height;
    for (int y = kFaderThumbHeight / 2; y < height - kFaderThumbHeight / 2; ++y)
      EXPECT_EQ(Fader_YOfPosition(-600, 120, height, Fader_PositionAtY(-600, 120, height, y)), y) << height << " " << y;
  }
}

}  // namespace
