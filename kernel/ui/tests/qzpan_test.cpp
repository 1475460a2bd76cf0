// The surround pan control driven by mouse and key messages, in both forms:
// as a window, what it reports to its parent, where the puck goes under each
// move mode and shape, and the speakers a click switches; windowless in a
// real owner window, a drag reports begin, moves and end with the position
// under the pointer, the film style keeps the position inside the circle,
// the keypad places the puck, a double click is left to the owner, and the
// message forms of the owners (the 24-byte record, the thumb description,
// values in lParam) are read as they are sent.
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
std::vector<Report>* g_qzPanReports = nullptr;
int g_customDraws = 0;

LRESULT CALLBACK QzPanOwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY && g_qzPanReports) {
    const auto* n = reinterpret_cast<const QzPanNotify*>(lParam);
    if (n->header.code == kPanNotifyCustomDraw) {
      ++g_customDraws;
      return 1;
    }
    g_qzPanReports->push_back(Report{n->header.code, n->phase, n->position});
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
    wc.lpfnWndProc = QzPanOwnerProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"PanTestOwner";
    RegisterClassW(&wc);
    owner = CreateWindowExW(0, L"PanTestOwner", L"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owner, nullptr) << GetLastError();
    Make(0);
    g_qzPanReports = &reports;
  }
  void Make(DWORD style) {
    if (pan) DestroyWindow(pan);
    pan = CreateWindowExW(0, kPanClassName, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, kSide, kSide, owner,
                          reinterpret_cast<HMENU>(2000), GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(pan, nullptr);
    SendMessageW(pan, kPanMsgSetLayout, 0, 0x1 | 0x2 | 0x4 | 0x10 | 0x40);
    SendMessageW(pan, kPanMsgGetArea, 0, reinterpret_cast<LPARAM>(&area));
  }
  void TearDown() override {
    g_qzPanReports = nullptr;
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
  SendMessageW(pan, kPanMsgSetPosition, 0, reinterpret_cast<LPARAM>(&start));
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
  SendMessageW(pan, kPanMsgSetEnabled, 0, FALSE);
  Drag(PointOf(0, 0), PointOf(0.5f, 0.5f));
  EXPECT_TRUE(reports.empty());
  EXPECT_NEAR(Position().x, -0.98f, 1e-5);
}

// ---- the windowless form ----

struct Heard {
  std::vector<int> codes;
  std::vector<QzPanPosition> positions;
};

int Record(QzPan* pan, int32_t, void* data, int code, int32_t) {
  auto* heard = static_cast<Heard*>(data);
  heard->codes.push_back(code);
  QzPanPosition at{};
  PanInst_Message(pan, kPanMsgGetPosition, 0, reinterpret_cast<LPARAM>(&at));
  heard->positions.push_back(at);
  return 0;
}

class PanInstanceTest : public ::testing::Test {
 protected:
  void Make(uint32_t style) {
    owner = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owner, nullptr) << GetLastError();
    block.assign(PanInst_GetSize(), 0);
    pan = reinterpret_cast<QzPan*>(block.data());
    ASSERT_EQ(PanInst_Init(pan, style, &rect, owner, 7, Record, &heard), S_OK);
    area = Pan_AreaOf(&rect);
  }
  void TearDown() override {
    if (pan) PanInst_Deinit(pan);
    if (owner) DestroyWindow(owner);
  }
  LRESULT Mouse(UINT message, POINT p) { return PanInst_Message(pan, message, 0, MAKELPARAM(p.x, p.y)); }
  POINT PointOf(double x, double y) {
    double px = 0, py = 0;
    Pan_MapToPoint(&area, static_cast<float>(x), static_cast<float>(y), &px, &py);
    return POINT{static_cast<LONG>(std::lround(px)), static_cast<LONG>(std::lround(py))};
  }
  QzPanPosition Position() {
    QzPanPosition at{};
    PanInst_Message(pan, kPanMsgGetPosition, 0, reinterpret_cast<LPARAM>(&at));
    return at;
  }
  const RECT rect = {20, 20, 80, 80};
  RECT area{};
  HWND owner = nullptr;
  std::vector<unsigned char> block;
  QzPan* pan = nullptr;
  Heard heard;
};

TEST_F(PanInstanceTest, ADragReportsTheFollowedPositionAndEndsOnTheRelease) {
  Make(0);
  const POINT front = PointOf(0.0, 0.5);
  const POINT backRight = PointOf(1.0, -1.0);
  ASSERT_LT(front.y, backRight.y) << "the front is up";
  EXPECT_EQ(Mouse(WM_LBUTTONDOWN, front), 1);
  EXPECT_EQ(Mouse(WM_MOUSEMOVE, backRight), 1);
  // Far outside the square the position stays at its edge.
  EXPECT_EQ(Mouse(WM_MOUSEMOVE, POINT{190, 190}), 1);
  EXPECT_EQ(Mouse(WM_LBUTTONUP, POINT{190, 190}), 1);
  ASSERT_EQ(heard.codes, (std::vector<int>{kPanCodeBegin, kPanCodeTrack, kPanCodeTrack, kPanCodeTrack, kPanCodeEnd}));
  EXPECT_NEAR(heard.positions[1].x, 0.0, 0.05);
  EXPECT_NEAR(heard.positions[1].y, 0.5, 0.05);
  EXPECT_NEAR(heard.positions[2].x, 1.0, 1e-6);
  EXPECT_NEAR(heard.positions[2].y, -1.0, 1e-6);
  EXPECT_EQ(Position().x, 1.0);
  EXPECT_EQ(Position().y, -1.0);
  EXPECT_EQ(Position().speakers, uint32_t(kPanSpeakersDefault));
  // A press on the puck and a move to the same point leave it where it was.
  const QzPanPosition off = {0.3, -0.2, -1, kPanSpeakersDefault};
  PanInst_Message(pan, kPanMsgSetPosition, 0, reinterpret_cast<LPARAM>(&off));
  heard.codes.clear();
  EXPECT_EQ(Mouse(WM_LBUTTONDOWN, PointOf(0.3, -0.2)), 1);
  EXPECT_EQ(Mouse(WM_MOUSEMOVE, PointOf(0.3, -0.2)), 1);
  EXPECT_EQ(Mouse(WM_LBUTTONUP, PointOf(0.3, -0.2)), 1);
  EXPECT_EQ(heard.codes, (std::vector<int>{kPanCodeBegin, kPanCodeTrack, kPanCodeEnd}));
  EXPECT_NEAR(Position().x, 0.3, 1e-6);
  EXPECT_NEAR(Position().y, -0.2, 1e-6);
  // Moves without a press, presses outside and double clicks are the owner's.
  heard.codes.clear();
  EXPECT_EQ(Mouse(WM_MOUSEMOVE, front), 0);
  EXPECT_EQ(Mouse(WM_LBUTTONDOWN, POINT{5, 5}), 0);
  EXPECT_EQ(Mouse(WM_LBUTTONDBLCLK, front), 0);
  EXPECT_TRUE(heard.codes.empty());
  // Disabled (either message), a press is not taken either.
  PanInst_Message(pan, kPanMsgSetEnabled, 0, FALSE);
  EXPECT_EQ(Mouse(WM_LBUTTONDOWN, front), 0);
  PanInst_Message(pan, kPanMsgSetEnabled, 0, TRUE);
  PanInst_Message(pan, kPanMsgEnable, FALSE, 0);
  EXPECT_EQ(Mouse(WM_LBUTTONDOWN, front), 0);
  EXPECT_TRUE(heard.codes.empty());
}

TEST_F(PanInstanceTest, TheFilmStyleKeepsThePositionInsideTheCircleAndTheKeypadPlacesIt) {
  Make(kPanStyleFilm);
  EXPECT_EQ(Mouse(WM_LBUTTONDOWN, PointOf(0.9, 0.9)), 1);
  Mouse(WM_MOUSEMOVE, PointOf(1.0, 1.0));
  Mouse(WM_LBUTTONUP, PointOf(1.0, 1.0));
  const QzPanPosition corner = Position();
  EXPECT_LE(std::hypot(corner.x, corner.y), 1.0 + 1e-6);
  EXPECT_GT(corner.x, 0.5);
  EXPECT_GT(corner.y, 0.5);
  // A record written in is kept inside the circle too; the film message
  // (value in lParam) lets the square's corners back.
  const QzPanPosition outside = {1.0, -1.0, -1, kPanSpeakersDefault};
  PanInst_Message(pan, kPanMsgSetPosition, 0, reinterpret_cast<LPARAM>(&outside));
  EXPECT_NEAR(Position().x, 0.7071, 1e-3);
  PanInst_Message(pan, kPanMsgSetFilm, 0, 0);
  PanInst_Message(pan, kPanMsgSetPosition, 0, reinterpret_cast<LPARAM>(&outside));
  EXPECT_EQ(Position().x, 1.0);
  // The keypad: 7 the front left, 5 the centre, 3 the back right; each one final position.
  struct Case {
    WPARAM key;
    double x, y;
  };
  for (const Case& c : {Case{VK_NUMPAD7, -1.0, 1.0}, Case{VK_NUMPAD5, 0.0, 0.0}, Case{VK_NUMPAD3, 1.0, -1.0}}) {
    heard.codes.clear();
    EXPECT_EQ(PanInst_Message(pan, WM_KEYDOWN, c.key, 0), 1);
    EXPECT_EQ(heard.codes, (std::vector<int>{kPanCodeSet})) << c.key;
    EXPECT_EQ(Position().x, c.x) << c.key;
    EXPECT_EQ(Position().y, c.y) << c.key;
  }
  // A key the control does not take goes to the owner, which did not take it either.
  heard.codes.clear();
  EXPECT_EQ(PanInst_Message(pan, WM_KEYDOWN, VK_NUMPAD0, 0), 0);
  EXPECT_EQ(heard.codes, (std::vector<int>{kPanCodeKey}));
}

// Draws the control into a 100 x 100 bitmap and gives the pixel at a point.
class Canvas {
 public:
  Canvas() {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 100, -100, 1, 32, BI_RGB};
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
    previous_ = SelectObject(dc_, bitmap_);
  }
  ~Canvas() {
    SelectObject(dc_, previous_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  bool Ready() const { return bitmap_ != nullptr; }
  HDC dc() const { return dc_; }
  COLORREF At(POINT p) const {
    GdiFlush();
    const uint32_t v = static_cast<const uint32_t*>(bits_)[p.y * 100 + p.x];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  void* bits_ = nullptr;
};

TEST_F(PanInstanceTest, TheOwnersMessageFormsAreReadAsSentAndTheThumbIsDrawnThere) {
  Make(0);
  // The layout in lParam: a speaker outside it is no speaker, one inside toggles.
  PanInst_Message(pan, kPanMsgSetLayout, 0, kPanSpeakerFrontLeft | kPanSpeakerFrontRight);
  const POINT centreSpeaker = Pan_SpeakerPoint(&area, kPanSpeakerFrontCentre, FALSE);
  EXPECT_EQ(Mouse(WM_LBUTTONDOWN, centreSpeaker), 1);
  Mouse(WM_LBUTTONUP, centreSpeaker);
  EXPECT_EQ(heard.codes.front(), kPanCodeBegin) << "front centre is not in the layout";
  heard.codes.clear();
  const QzPanPosition set = {-0.5, 0.5, 42, kPanSpeakerFrontLeft | kPanSpeakerFrontRight};
  PanInst_Message(pan, kPanMsgSetPosition, 0, reinterpret_cast<LPARAM>(&set));
  const POINT left = Pan_SpeakerPoint(&area, kPanSpeakerFrontLeft, FALSE);
  EXPECT_EQ(Mouse(WM_LBUTTONDOWN, left), 1);
  EXPECT_EQ(heard.codes, (std::vector<int>{kPanCodeSpeakers}));
  EXPECT_EQ(Position().speakers, uint32_t(kPanSpeakerFrontRight));
  // The record's word is the control's and -1 keeps it.
  EXPECT_EQ(Position().word, 42);
  const QzPanPosition keep = {-0.5, 0.5, -1, kPanSpeakerFrontRight};
  PanInst_Message(pan, kPanMsgSetPosition, 0, reinterpret_cast<LPARAM>(&keep));
  EXPECT_EQ(Position().word, 42);
  EXPECT_EQ(Position().x, -0.5);
  EXPECT_EQ(Position().y, 0.5);

  Canvas canvas;
  ASSERT_TRUE(canvas.Ready());
  const COLORREF background = RGB(10, 200, 30);
  PanInst_Message(pan, kPanMsgSetBackground, 0, background);
  PanInst_Draw(pan, canvas.dc());
  const POINT thumb = PointOf(-0.5, 0.5), away = PointOf(0.5, -0.5);
  EXPECT_EQ(canvas.At(thumb), GetSysColor(COLOR_HIGHLIGHT)) << "the thumb";
  EXPECT_EQ(canvas.At(POINT{rect.left + 2, rect.bottom - 3}), background);
  EXPECT_NE(canvas.At(away), canvas.At(thumb));
  // The thumb description: a larger size widens the disc, a list with the image draws it.
  const POINT beside = {thumb.x + 6, thumb.y};
  EXPECT_NE(canvas.At(beside), GetSysColor(COLOR_HIGHLIGHT));
  QzPanThumb description{};
  description.size = 16;
  EXPECT_EQ(PanInst_Message(pan, kPanMsgSetThumb, 0, reinterpret_cast<LPARAM>(&description)), 1);
  PanInst_Draw(pan, canvas.dc());
  EXPECT_EQ(canvas.At(beside), GetSysColor(COLOR_HIGHLIGHT));
  HIMAGELIST images = ImageList_Create(8, 8, ILC_COLOR32, 1, 0);
  ASSERT_NE(images, nullptr);
  HDC imageDc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 8, -8, 1, 32, BI_RGB};
  void* imageBits = nullptr;
  HBITMAP image = CreateDIBSection(imageDc, &info, DIB_RGB_COLORS, &imageBits, nullptr, 0);
  for (int i = 0; i < 64; ++i) static_cast<uint32_t*>(imageBits)[i] = 0xFFC81E64;  // opaque RGB(200, 30, 100)
  ImageList_Add(images, image, nullptr);
  description.pressed = images;  // the track headers give only the one list
  description.image = 0;
  PanInst_Message(pan, kPanMsgSetThumb, 0, reinterpret_cast<LPARAM>(&description));
  PanInst_Draw(pan, canvas.dc());
  EXPECT_EQ(canvas.At(thumb), RGB(200, 30, 100));
  // An image the list does not hold leaves the disc.
  description.image = 10;
  PanInst_Message(pan, kPanMsgSetThumb, 0, reinterpret_cast<LPARAM>(&description));
  PanInst_Draw(pan, canvas.dc());
  EXPECT_EQ(canvas.At(thumb), GetSysColor(COLOR_HIGHLIGHT));
  ImageList_Destroy(images);
  DeleteObject(image);
  DeleteDC(imageDc);
}

}  // namespace
