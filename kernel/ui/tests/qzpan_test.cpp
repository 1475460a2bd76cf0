// The surround pan control in a real owner window, driven by mouse and key
// messages: what it reports to its parent, where the puck goes under each
// move mode and shape, and the speakers a click switches.
#include "kernel/ui/qzpan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct Report {
  UINT code;
  int32_t phase;
  QzPanPosition position;
};
std::vector<Report>* g_reports = nullptr;
int g_customDraws = 0;

LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY && g_reports) {
    const auto* n = reinterpret_cast<const QzPanNotify*>(lParam);
    if (n->header.code == kPanNotifyCustomDraw) {
      ++g_customDraws;
      return 1;
    }
    g_reports->push_back(Report{n->header.code, n->phase, n->position});
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

class PanControlTest : public ::testing::Test {
 protected:
  static constexpr int kSide = 200;
  void SetUp() override {
    ASSERT_EQ(Pan_Register(), S_OK);
    WNDCLASSW wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"PanTestOwner";
    RegisterClassW(&wc);
    owner = CreateWindowExW(0, L"PanTestOwner", L"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owner, nullptr) << GetLastError();
    Make(0);
    g_reports = &reports;
  }
  void Make(DWORD style) {
    if (pan) DestroyWindow(pan);
    pan = CreateWindowExW(0, kPanClassName, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, kSide, kSide, owner,
                          reinterpret_cast<HMENU>(2000), GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(pan, nullptr);
    SendMessageW(pan, kPanMsgSetLayout, 0x1 | 0x2 | 0x4 | 0x10 | 0x40, 0);
    SendMessageW(pan, kPanMsgGetArea, 0, reinterpret_cast<LPARAM>(&area));
  }
  void TearDown() override {
    g_reports = nullptr;
    DestroyWindow(owner);
  }
  QzPanPosition Position() {
    QzPanPosition p{};
    SendMessageW(pan, kPanMsgGetPosition, 0, reinterpret_cast<LPARAM>(&p));
    return p;
  }
  POINT PointOf(float x, float y) {
    double px = 0, py = 0;
    Pan_MapToPoint(&area, x, y, &px, &py);
    return POINT{static_cast<LONG>(std::lround(px)), static_cast<LONG>(std::lround(py))};
  }
  void Mouse(UINT message, POINT p) { SendMessageW(pan, message, message == WM_MOUSEMOVE ? MK_LBUTTON : 0,
                                                   MAKELPARAM(p.x, p.y)); }
  void Drag(POINT from, POINT to) {
    Mouse(WM_LBUTTONDOWN, from);
    Mouse(WM_MOUSEMOVE, to);
    Mouse(WM_LBUTTONUP, to);
  }

  HWND owner = nullptr, pan = nullptr;
  RECT area{};
  std::vector<Report> reports;
};

TEST_F(PanControlTest, ADragReportsBeginMovesAndEndWithThePositionUnderThePointer) {
  Drag(PointOf(0.0f, 0.0f), PointOf(0.5f, -0.5f));
  ASSERT_GE(reports.size(), 4u);
  EXPECT_EQ(reports.front().phase, kPanCodeBegin);
  EXPECT_EQ(reports[1].phase, kPanCodeTrack);
  // The release reports the end and then that the drag finished.
  EXPECT_EQ(reports[reports.size() - 2].phase, kPanCodeEnd);
  EXPECT_EQ(reports.back().code, kPanNotifyDragFinished);
  EXPECT_NEAR(Position().x, 0.5f, 0.02f);
  EXPECT_NEAR(Position().y, -0.5f, 0.02f);
  // The control drew through its parent while it painted.
  g_customDraws = 0;
  RedrawWindow(pan, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_GE(g_customDraws, 1);
}

TEST_F(PanControlTest, MoveModesAndTheFilmShapeKeepThePuckWhereTheyAllow) {
  const struct {
    DWORD style;
    int32_t mode;
    float toX, toY;
    float x, y;
  } cases[] = {
      {0, kPanMoveFree, 0.6f, 0.4f, 0.6f, 0.4f},
      {0, kPanMoveX, 0.6f, 0.4f, 0.6f, 0.0f},
      {0, kPanMoveY, 0.6f, 0.4f, 0.0f, 0.4f},
      // The corner lies outside the circle: the puck stays on it.
      {kPanStyleFilm, kPanMoveFree, 1.0f, 1.0f, 0.7071f, 0.7071f},
  };
  for (const auto& c : cases) {
    Make(c.style);
    SendMessageW(pan, kPanMsgSetMoveMode, c.mode, 0);
    reports.clear();
    const POINT centre = PointOf(0, 0);
    Mouse(WM_LBUTTONDOWN, centre);
    Mouse(WM_MOUSEMOVE, PointOf(c.toX, c.toY));
    Mouse(WM_LBUTTONUP, PointOf(c.toX, c.toY));
    EXPECT_NEAR(Position().x, c.x, 0.03f) << c.mode << " " << c.style;
    EXPECT_NEAR(Position().y, c.y, 0.03f) << c.mode << " " << c.style;
  }
}

TEST_F(PanControlTest, ClickingASpeakerSwitchesItAndLeavesThePuck) {
  QzPanPosition start{0.2f, 0.3f, -1, 0x1 | 0x2 | 0x4 | 0x10 | 0x40};
  SendMessageW(pan, kPanMsgSetPosition, 1, reinterpret_cast<LPARAM>(&start));
  const POINT centreSpeaker = Pan_SpeakerPoint(&area, kPanSpeakerFrontCentre, FALSE);
  Mouse(WM_LBUTTONDOWN, centreSpeaker);
  Mouse(WM_LBUTTONUP, centreSpeaker);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].code, kPanNotifySpeakers);
  EXPECT_EQ(reports[0].position.speakers, 0x1u | 0x4 | 0x10 | 0x40);
  EXPECT_FLOAT_EQ(Position().x, 0.2f);
  // A speaker outside the layout is no speaker: the press moves the puck.
  reports.clear();
  const POINT side = Pan_SpeakerPoint(&area, kPanSpeakerSideLeft, FALSE);
  Mouse(WM_LBUTTONDOWN, side);
  Mouse(WM_LBUTTONUP, side);
  EXPECT_EQ(reports.front().phase, kPanCodeBegin);
  EXPECT_NEAR(Position().x, -1.0f, 0.02f);
}

TEST_F(PanControlTest, KeysStepAndPlaceThePuckAndADisabledControlIgnoresTheMouse) {
  SendMessageW(pan, WM_KEYDOWN, VK_NUMPAD7, 0);
  EXPECT_FLOAT_EQ(Position().x, -1.0f);
  EXPECT_FLOAT_EQ(Position().y, 1.0f);
  SendMessageW(pan, WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_NEAR(Position().x, -0.98f, 1e-5);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().phase, kPanCodeSet);
  // A key the control does not take goes to the parent for its bindings.
  reports.clear();
  SendMessageW(pan, WM_KEYDOWN, 'Q', 0);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].code, kPanNotifyKey);
  reports.clear();
  SendMessageW(pan, kPanMsgSetEnabled, FALSE, 0);
  Drag(PointOf(0, 0), PointOf(0.5f, 0.5f));
  EXPECT_TRUE(reports.empty());
  EXPECT_NEAR(Position().x, -0.98f, 1e-5);
}

}  // namespace
