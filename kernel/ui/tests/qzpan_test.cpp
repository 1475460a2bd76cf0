// The windowless surround pan control in a real owner window: a drag reports
// begin, moves and end with the position under the pointer, the film style
// keeps the position inside the circle, the keypad jumps to the square's
// spots, and a double click is left to the owner.
#include "kernel/ui/qzpan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct Heard {
  std::vector<int> codes;
  std::vector<QzPanPosition> positions;
};

void Record(QzPan* pan, int32_t, void* data, int code) {
  auto* heard = static_cast<Heard*>(data);
  heard->codes.push_back(code);
  QzPanPosition at{};
  PanInst_Message(pan, kPanMsgGetPosition, 0, reinterpret_cast<LPARAM>(&at));
  heard->positions.push_back(at);
}

class PanTest : public ::testing::Test {
 protected:
  void Make(uint32_t style) {
    owner = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);
    block.assign(static_cast<size_t>(PanInst_GetSize()), 0);
    pan = reinterpret_cast<QzPan*>(block.data());
    ASSERT_EQ(PanInst_Init(pan, style, &rect, owner, 7, Record, &heard), S_OK);
  }
  void TearDown() override {
    if (pan) PanInst_Deinit(pan);
    if (owner) DestroyWindow(owner);
  }
  LRESULT Mouse(UINT message, POINT p) { return PanInst_Message(pan, message, 0, MAKELPARAM(p.x, p.y)); }
  QzPanPosition Position() {
    QzPanPosition at{};
    PanInst_Message(pan, kPanMsgGetPosition, 0, reinterpret_cast<LPARAM>(&at));
    return at;
  }
  const RECT rect = {20, 20, 80, 80};
  HWND owner = nullptr;
  std::vector<unsigned char> block;
  QzPan* pan = nullptr;
  Heard heard;
};

TEST_F(PanTest, ADragReportsTheFollowedPositionAndEndsOnTheRelease) {
  Make(0);
  const POINT front = PanInst_PointOfPosition(&rect, 0.0, 1.0);
  const POINT rearRight = PanInst_PointOfPosition(&rect, 1.0, -1.0);
  ASSERT_LT(front.y, rearRight.y) << "the front is up";
  EXPECT_EQ(Mouse(WM_LBUTTONDOWN, front), 1);
  EXPECT_EQ(Mouse(WM_MOUSEMOVE, rearRight), 1);
  // Far outside the square the position stays at its edge.
  EXPECT_EQ(Mouse(WM_MOUSEMOVE, POINT{190, 190}), 1);
  EXPECT_EQ(Mouse(WM_LBUTTONUP, POINT{190, 190}), 1);
  ASSERT_EQ(heard.codes, (std::vector<int>{kPanCodeBegin, kPanCodeMoved, kPanCodeMoved, kPanCodeMoved, kPanCodeEnd}));
  EXPECT_NEAR(heard.positions[1].x, 0.0, 0.05);
  EXPECT_NEAR(heard.positions[1].y, 1.0, 1e-9);
  EXPECT_NEAR(heard.positions[2].x, 1.0, 1e-9);
  EXPECT_NEAR(heard.positions[2].y, -1.0, 1e-9);
  EXPECT_EQ(Position().x, 1.0);
  EXPECT_EQ(Position().y, -1.0);
  EXPECT_EQ(Position().speakers, kPanSpeakersDefault);
  // Moves without a press, presses outside and double clicks are the owner's.
  heard.codes.clear();
  EXPECT_EQ(Mouse(WM_MOUSEMOVE, front), 0);
  EXPECT_EQ(Mouse(WM_LBUTTONDOWN, POINT{5, 5}), 0);
  EXPECT_EQ(Mouse(WM_LBUTTONDBLCLK, front), 0);
  EXPECT_TRUE(heard.codes.empty());
  // Disabled, a press is not taken either.
  PanInst_Message(pan, kPanMsgEnable, FALSE, 0);
  EXPECT_EQ(Mouse(WM_LBUTTONDOWN, front), 0);
}

TEST_F(PanTest, TheFilmStyleKeepsThePositionInsideTheCircleAndTheKeypadJumps) {
  Make(kPanStyleFilm);
  EXPECT_EQ(Mouse(WM_LBUTTONDOWN, PanInst_PointOfPosition(&rect, 1.0, 1.0)), 1);
  Mouse(WM_LBUTTONUP, PanInst_PointOfPosition(&rect, 1.0, 1.0));
  const QzPanPosition corner = Position();
  EXPECT_LE(std::hypot(corner.x, corner.y), 1.0 + 1e-9);
  EXPECT_GT(corner.x, 0.5);
  EXPECT_GT(corner.y, 0.5);
  // The keypad: 7 the front left, 5 the centre; each one begin, move and end.
  PanInst_Message(pan, kPanMsgSetFilm, 0, 0);
  struct Case {
    WPARAM key;
    double x, y;
  };
  for (const Case& c : {Case{VK_NUMPAD7, -1.0, 1.0}, Case{VK_NUMPAD5, 0.0, 0.0}, Case{VK_NUMPAD3, 1.0, -1.0}}) {
    heard.codes.clear();
    EXPECT_EQ(PanInst_Message(pan, WM_KEYDOWN, c.key, 0), 1);
    EXPECT_EQ(heard.codes, (std::vector<int>{kPanCodeBegin, kPanCodeMoved, kPanCodeEnd})) << c.key;
    EXPECT_EQ(Position().x, c.x) << c.key;
    EXPECT_EQ(Position().y, c.y) << c.key;
  }
  EXPECT_EQ(PanInst_Message(pan, WM_KEYDOWN, VK_NUMPAD0, 0), 0);
  // A position written in is read back, and the thumb is drawn there.
  const QzPanPosition set = {-0.5, 0.5, -1, kPanSpeakersDefault};
  PanInst_Message(pan, kPanMsgSetPosition, 0, reinterpret_cast<LPARAM>(&set));
  EXPECT_EQ(Position().x, -0.5);
  EXPECT_EQ(Position().y, 0.5);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 100, -100, 1, 32, BI_RGB};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  PanInst_Draw(pan, dc);
  GdiFlush();
  const auto* pixels = static_cast<const uint32_t*>(bits);
  const POINT thumb = PanInst_PointOfPosition(&rect, -0.5, 0.5);
  const POINT away = PanInst_PointOfPosition(&rect, 0.5, -0.5);
  EXPECT_EQ(pixels[thumb.y * 100 + thumb.x] & 0xFFFFFF, 0x286EDCu) << "the thumb's colour";
  EXPECT_NE(pixels[thumb.y * 100 + thumb.x] & 0xFFFFFF, pixels[away.y * 100 + away.x] & 0xFFFFFF);
  SelectObject(dc, previous);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

}  // namespace
