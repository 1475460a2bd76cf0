// The Event Pan/Crop window driven as a user drives it: real mouse and key
// messages to the real workspace window (the null driver runs them without
// a display), then the event's pan/crop keyframes checked, and each gesture
// undone as one step back to the stored form byte for byte.
#include <gtest/gtest.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/vocabulary/commandids.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/takeedit.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/services/eventmotion.h"
#include "model/services/motiondata.h"
#include "model/services/undorecorder.h"
#include "motion/eventmotionmodelservice.h"
#include "motion/pancrop/pancropeval.h"
#include "motion/pancrop/pancropkeyframes.h"
#include "motion/pancrop/pancropmodelservice.h"
#include "motion/pancropwindow/pancropwindow.h"
#include "motion/pancropwindow/workspace.h"
#include "motion/pancropwindow/pancroppane.h"
#include "motion/tests/propertypanedriver.h"
#include "motion/tests/schemecolours.h"
#include "persistence/tests/undo_fixture.h"
#include "motion/tests/undoasframe.h"
#include "persistence/undocommands.h"

namespace {

constexpr int64_t kSecond = 10000000;
constexpr double kPi = 3.14159265358979323846;
constexpr int kW = 720, kH = 576;

LPARAM At(double x, double y) {
  return MAKELPARAM(static_cast<short>(std::lround(x)), static_cast<short>(std::lround(y)));
}

// Holds modifier keys in the thread's key state for the messages that follow.
class Keys {
 public:
  explicit Keys(std::initializer_list<int> held) {
    GetKeyboardState(saved_);
    BYTE state[256];
    std::copy(saved_, saved_ + 256, state);
    for (int vk : {VK_SHIFT, VK_CONTROL, VK_MENU}) state[vk] = 0;
    for (int vk : held) state[vk] = 0x80;
    SetKeyboardState(state);
  }
  ~Keys() { SetKeyboardState(saved_); }

 private:
  BYTE saved_[256];
};

class PanCropWindowTest : public UndoTest {
 protected:
  void SetUp() override {
    UndoTest::SetUp();
    ModelServices_SetMotionData(PanCrop_MotionDataService());
    ModelServices_SetEventMotion(EventMotion_ModelService());
    Keys none({});
    QZMEDIA* media = nullptr;
    ASSERT_EQ(project->mediaList.FindOrCreateByPath(L"C:\\media\\pancrop window.avi", &media), S_OK);
    MediaStream* s = media->AddStream(3, 600 * kSecond);
    s->hasVideoFormat = 1;
    s->width = kW;
    s->height = kH;
    s->SetFrameRate(25.0);
    QZTRACK* track = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_VIDEO, -1, nullptr, FALSE)));
    ASSERT_EQ(Track_AddEvent(&event, project, track, kSecond, 4 * kSecond), S_OK);
    QZTAKE pattern{};
    pattern.length = 4 * kSecond;
    ASSERT_EQ(Event_AddTake(project, event, media, &pattern, TRUE, TRUE), S_OK);
    ASSERT_TRUE(event->video.panCrop.flags & kPanCropInitialised);
    ASSERT_EQ(EventPanCrop_ShowForEvent(event, nullptr), S_OK);
    w = EventPanCrop_GetWindow();
    ASSERT_NE(w, nullptr);
    SetWindowPos(w->main, nullptr, 0, 0, 1000, 760, SWP_NOZORDER | SWP_NOMOVE);
    Pump();
    // Fitted again for the window's new size.
    Data()->zoomFitStamp = -1;
    SendMessageW(w->main, WM_SIZE, 0, 0);
    ASSERT_EQ(w->event, event);
    w->options.optionBits = 0;
    w->options.constraint = kConstraintFree;
    w->options.tool = kToolNormal;
  }
  void TearDown() override {
    Workspace_InstallMenuChooser(nullptr);
    EventPanCrop_Close();
    EXPECT_EQ(EventPanCrop_GetWindow(), nullptr);
    ModelServices_SetEventMotion(nullptr);
    UndoTest::TearDown();
    ModelServices_SetMotionData(nullptr);
  }
  static void Pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  }
  PanCropData* Data() { return &event->video.panCrop; }
  PanCropPositionKeyframe Position() {
    PanCropPositionKeyframe k;
    EXPECT_TRUE(SUCCEEDED(PanCropData_EvaluateAt(Data(), Data()->cursor, nullptr, nullptr, &k)));
    return k;
  }
  void Store(const PanCropPositionKeyframe& k) {
    ASSERT_EQ(PanCropData_StoreKeyframe(Data(), kRowPosition, Data()->cursor, &k, nullptr), S_OK);
    EventPanCropWnd_InvalidateCurrentKeyframes(w);
  }
  // Window pixels of a source point.
  POINT Win(double x, double y) {
    const WorkspaceMap map = Workspace_Map(w);
    return {Workspace_Round(map.ToWindowX(x * map.aspect)), Workspace_Round(map.ToWindowY(y))};
  }
  void Send(UINT message, WPARAM wParam, double x, double y) { SendMessageW(w->workspace, message, wParam, At(x, y)); }
  // The pointer put on the workspace's point `p` as a user moves it there,
  // then the window asked for its cursor as the system asks; false when the
  // pointer could not be put there.
  bool HoverAt(POINT p, HCURSOR* cursor) {
    POINT screen = p;
    ClientToScreen(w->workspace, &screen);
    const bool moved = SetCursorPos(screen.x, screen.y) != FALSE;
    Send(WM_MOUSEMOVE, 0, p.x, p.y);
    SetCursor(nullptr);
    SendMessageW(w->workspace, WM_SETCURSOR, reinterpret_cast<WPARAM>(w->workspace), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    *cursor = GetCursor();
    return moved;
  }
  // A left-button drag in steps.
  void Drag(POINT from, POINT to, int steps = 4) {
    Send(WM_MOUSEMOVE, 0, from.x, from.y);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, from.x, from.y);
    for (int i = 1; i <= steps; ++i)
      Send(WM_MOUSEMOVE, MK_LBUTTON, from.x + (to.x - from.x) * double(i) / steps,
           from.y + (to.y - from.y) * double(i) / steps);
    Send(WM_LBUTTONUP, 0, to.x, to.y);
  }
  void Click(POINT p) {
    Send(WM_MOUSEMOVE, 0, p.x, p.y);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, p.x, p.y);
    Send(WM_LBUTTONUP, 0, p.x, p.y);
  }
  void Key(UINT vk) {
    SendMessageW(w->workspace, WM_KEYDOWN, vk, 1);
    SendMessageW(w->workspace, WM_KEYUP, vk, 0xC0000001);
  }
  // Undo gives `before` back, redo `after`.
  void ExpectOneStep(const std::string& before, const std::string& after) {
    ASSERT_TRUE(before != after) << "the gesture changed nothing";
    ASSERT_TRUE(SUCCEEDED(UndoAsTheFrame(project, kCmdEditUndo)));
    EXPECT_TRUE(Stored() == before) << "one undo takes the whole gesture back";
    ASSERT_TRUE(SUCCEEDED(UndoAsTheFrame(project, kCmdEditRedo)));
    EXPECT_TRUE(Stored() == after) << "redo";
  }
  double Zoom() { return Workspace_Map(w).zoom; }
  Mask* MaskAtCursor(PanCropMaskKeyframe* mk) {
    EXPECT_TRUE(SUCCEEDED(PanCropData_GetMaskAt(Data(), Data()->cursor, nullptr, mk, nullptr, nullptr)));
    return mk->mask;
  }

  QZEVENT* event = nullptr;
  EventPanCropWindow* w = nullptr;
};

TEST_F(PanCropWindowTest, OpensOnTheEventWithItsClassesAndFitsTheFrame) {
  wchar_t name[64];
  GetClassNameW(w->main, name, 64);
  EXPECT_STREQ(name, kPanCropMainClass);
  GetClassNameW(w->workspace, name, 64);
  EXPECT_STREQ(name, kPanCropWorkspaceClass);
  RECT client;
  GetClientRect(w->workspace, &client);
  // The frame fits with a tenth to spare and its centre sits on the window centre.
  const double z = Zoom();
  EXPECT_NEAR(z, std::min(client.right / (1.1 * kW), client.bottom / (1.1 * kH)), 1e-9);
  const POINT c = Win(kW / 2.0, kH / 2.0);
  EXPECT_EQ(c.x, client.right / 2);
  EXPECT_EQ(c.y, client.bottom / 2);
  // Showing again re-targets the one window.
  EXPECT_EQ(EventPanCrop_ShowForEvent(event, nullptr), S_OK);
  EXPECT_EQ(EventPanCrop_GetWindow(), w);
}

TEST_F(PanCropWindowTest, DraggingInsideMovesTheCropAsOneUndoStep) {
  const std::string before = Stored();
  const PanCropPositionKeyframe k0 = Position();
  // Inside, away from the centre and the pivot on it.
  const POINT from = Win(k0.centreX + 60, k0.centreY + 50);
  Drag(from, {from.x + 40, from.y + 20}, 5);
  const PanCropPositionKeyframe k = Position();
  EXPECT_NEAR(k.centreX - k0.centreX, 40 / Zoom(), 1e-6);
  EXPECT_NEAR(k.centreY - k0.centreY, 20 / Zoom(), 1e-6);
  EXPECT_NEAR(k.pivotX - k0.pivotX, 40 / Zoom(), 1e-6);
  EXPECT_EQ(k.width, k0.width);
  EXPECT_FALSE(w->undo.open);
  ExpectOneStep(before, Stored());
}

// A step records the parts of the pan/crop its operation touches, once: the
// event itself is not recorded, so what changed outside the pan/crop since
// stays as it is when the step is undone, and the event is not read anew.
TEST_F(PanCropWindowTest, UndoStepsHoldOnlyThePanCropParts) {
  const PanCropPositionKeyframe k0 = Position();
  const PanCropData before = *Data();
  const POINT from = Win(k0.centreX + 60, k0.centreY + 50);
  Drag(from, {from.x + 40, from.y + 20}, 8);
  ASSERT_NE(Position().centreX, k0.centreX);
  tQZLIST* const positionRow = Data()->positionKeyframes;
  // Outside the pan/crop, after the step: undo leaves it.
  event->snapOffset = 12345;
  ASSERT_TRUE(SUCCEEDED(UndoAsTheFrame(project, kCmdEditUndo)));
  EXPECT_EQ(event->snapOffset, 12345) << "the step did not record the event";
  EXPECT_EQ(EventPanCrop_GetWindow()->event, event);
  EventPanCropWnd_InvalidateCurrentKeyframes(w);
  EXPECT_EQ(Position().centreX, k0.centreX) << "the drag's eight moves went back as one";
  EXPECT_NE(Data()->positionKeyframes, positionRow) << "the position row was read back";
  EXPECT_EQ(Data()->zoom, before.zoom);
  // The mask switch records the row settings alone: a position keyframe
  // changed meanwhile stays when the switch is undone.
  SendMessageW(w->main, WM_COMMAND, kCmdMaskEnable, 0);
  ASSERT_TRUE(Data()->flags & kPanCropMaskRowEnabled);
  PanCropPositionKeyframe moved = Position();
  moved.centreX += 7;
  Store(moved);
  ASSERT_TRUE(SUCCEEDED(UndoAsTheFrame(project, kCmdEditUndo)));
  EXPECT_FALSE(Data()->flags & kPanCropMaskRowEnabled);
  EventPanCropWnd_InvalidateCurrentKeyframes(w);
  EXPECT_EQ(Position().centreX, k0.centreX + 7);
}

TEST_F(PanCropWindowTest, MoveConstraintsAndNudgesFollowTheirKeys) {
  Key('X');  // X only
  EXPECT_EQ(w->options.constraint, kConstraintXOnly);
  const PanCropPositionKeyframe k0 = Position();
  const POINT from = Win(k0.centreX + 60, k0.centreY + 50);
  Drag(from, {from.x + 30, from.y + 30});
  PanCropPositionKeyframe k = Position();
  EXPECT_NEAR(k.centreX - k0.centreX, 30 / Zoom(), 1e-6);
  EXPECT_EQ(k.centreY, k0.centreY);
  // Up and down do nothing in X only; right moves one window pixel.
  Key(VK_UP);
  EXPECT_EQ(Position().centreY, k.centreY);
  Key(VK_RIGHT);
  EXPECT_NEAR(Position().centreX - k.centreX, 1 / Zoom(), 1e-9);
  Key('X');
  EXPECT_EQ(w->options.constraint, kConstraintFree);
  Key('Y');
  EXPECT_EQ(w->options.constraint, kConstraintYOnly);
  k = Position();
  Key(VK_LEFT);
  EXPECT_EQ(Position().centreX, k.centreX);
  // The one constraint button shown is the one in force.
  EXPECT_TRUE(IsWindowVisible(w->buttons[11]));
  EXPECT_FALSE(IsWindowVisible(w->buttons[10]));
}

TEST_F(PanCropWindowTest, SnappedNudgesLandOnTheGrid) {
  Data()->gridDivisions = 16;
  const double cell = kW / 16.0;
  const struct {
    double past;  // cells past a grid point
    double moved;
  } cases[] = {{0.3, 0.7}, {0.6, 1.4}};
  for (const auto& c : cases) {
    PanCropPositionKeyframe k = Position();
    k.centreX = k.pivotX = cell * (4 + c.past);
    Store(k);
    Key(VK_F8);  // snap on
    Key(VK_RIGHT);
    Key(VK_F8);
    EXPECT_NEAR(Position().centreX - k.centreX, c.moved * cell, 1e-6) << c.past;
  }
}

TEST_F(PanCropWindowTest, CornerDragsKeepTheCentreAndTheRatioWhenAsked) {
  w->options.optionBits = kOptionLockAspect | kOptionSizeAboutCentre;
  const std::string before = Stored();
  const PanCropPositionKeyframe k0 = Position();
  // Corner 2 (bottom right) pulled right only: with the ratio locked the
  // smaller requested change wins, so nothing grows beyond the height's.
  const POINT corner = Win(k0.centreX + k0.width / 2, k0.centreY + k0.height / 2);
  Drag(corner, {corner.x + 50, corner.y + 10});
  const PanCropPositionKeyframe k = Position();
  EXPECT_NEAR(k.centreX, k0.centreX, 1e-9);
  EXPECT_NEAR(k.centreY, k0.centreY, 1e-9);
  EXPECT_NEAR(k.width / k.height, double(kW) / kH, 1e-9);
  EXPECT_NEAR(k.height - k0.height, 2 * 10 / Zoom(), 0.5);
  ExpectOneStep(before, Stored());
  // Without the options a top-left corner drag moves the centre by half.
  w->options.optionBits = 0;
  const PanCropPositionKeyframe k1 = Position();
  const POINT tl = Win(k1.centreX - k1.width / 2, k1.centreY - k1.height / 2);
  Drag(tl, {tl.x - 20, tl.y - 10});
  const PanCropPositionKeyframe k2 = Position();
  EXPECT_NEAR(k2.width - k1.width, 20 / Zoom(), 1e-6);
  EXPECT_NEAR(k2.height - k1.height, 10 / Zoom(), 1e-6);
  EXPECT_NEAR(k2.centreX - k1.centreX, -10 / Zoom(), 1e-6);
}

TEST_F(PanCropWindowTest, SideDragsChangeOneDimension) {
  const PanCropPositionKeyframe k0 = Position();
  const POINT right = Win(k0.centreX + k0.width / 2, k0.centreY);
  Drag(right, {right.x - 30, right.y + 7});
  const PanCropPositionKeyframe k = Position();
  EXPECT_NEAR(k.width - k0.width, -30 / Zoom(), 1e-6);
  EXPECT_EQ(k.height, k0.height);
}

TEST_F(PanCropWindowTest, AResizeStopsWhereThePivotCircleMeetsTheWorkspaceEdge) {
  // A small crop near the workspace's left edge, its pivot off to the right.
  const double aspect = Data()->sourcePixelAspect >= 0.001 ? Data()->sourcePixelAspect : 1.0;
  const double left = (kW / 2.0 - 4.5 * kW) * aspect;
  PanCropPositionKeyframe k0 = Position();
  k0.width = 200, k0.height = 100, k0.rotation = 0;
  k0.centreX = (left + 150) / aspect, k0.centreY = kH / 2.0;
  k0.pivotX = k0.centreX + 60 / aspect, k0.pivotY = k0.centreY;
  Store(k0);
  // The left side pulled far out: unchecked, the centre would leave the
  // circle about the pivot reaching past the edge.
  const POINT side = Win(k0.centreX - k0.width / 2, k0.centreY);
  Drag(side, {side.x - static_cast<LONG>(400 * Zoom()), side.y}, 8);
  const PanCropPositionKeyframe k = Position();
  EXPECT_GT(k.width, k0.width) << "it still grows";
  EXPECT_LT(k.width, k0.width + 399) << "but not by all of the drag";
  const double cx = k.centreX * aspect, px = k.pivotX * aspect;
  const double r = std::hypot(px - cx, k.pivotY - k.centreY);
  EXPECT_GE(px - r, left - 1e-6) << "the circle about the pivot through the centre stays inside";
  EXPECT_LT(px - r, left + 1.0) << "and ends at the edge";
  // The size follows the centre's move: twice it, the right side in place.
  EXPECT_NEAR((k.width - k0.width) * aspect, 2 * (k0.centreX - k.centreX) * aspect, 1e-6);
  EXPECT_NEAR((k.centreX + k.width / 2), k0.centreX + k0.width / 2, 1e-6);
}

TEST_F(PanCropWindowTest, RingDragsRotateAndSnapToFiveDegrees) {
  const PanCropPositionKeyframe k0 = Position();
  // Outside the quad, inside the ring: right of the right edge's middle.
  const POINT pivot = Win(k0.pivotX, k0.pivotY);
  const double radius = 0.5 * std::hypot(k0.width, k0.height) * Zoom() * 1.05;
  const POINT start{static_cast<LONG>(pivot.x + radius * std::cos(0.1)), static_cast<LONG>(pivot.y + radius * std::sin(0.1))};
  WorkspaceHit hit;
  ASSERT_EQ(Workspace_HitTest(w, start.x, start.y, &hit), kHitRing);
  const double turn = 0.4;
  const POINT end{static_cast<LONG>(pivot.x + radius * std::cos(0.1 + turn)),
                  static_cast<LONG>(pivot.y + radius * std::sin(0.1 + turn))};
  Drag(start, end, 6);
  EXPECT_NEAR(Position().rotation, turn, 0.02);
  // With snap (Shift inverts it during the drag) the angle is a multiple of 5 degrees.
  const PanCropPositionKeyframe k1 = Position();
  {
    Keys shift({VK_SHIFT});
    Drag(end, start, 6);
  }
  const double r = Position().rotation;
  const double fives = r / (5 * kPi / 180);
  EXPECT_NEAR(fives, std::round(fives), 1e-9) << r;
  EXPECT_NE(r, k1.rotation);
}

TEST_F(PanCropWindowTest, PivotDragAndDoubleClicks) {
  const PanCropPositionKeyframe k0 = Position();
  const POINT pivot = Win(k0.pivotX, k0.pivotY);
  // Grab the pivot (it sits on the centre, the pivot wins over the centre).
  Drag(pivot, {pivot.x + 60, pivot.y});
  PanCropPositionKeyframe k = Position();
  EXPECT_NEAR(k.pivotX - k0.pivotX, 60 / Zoom(), 1e-6);
  EXPECT_EQ(k.centreX, k0.centreX);
  // Double click on the pivot returns it onto the centre.
  const POINT p = Win(k.pivotX, k.pivotY);
  Send(WM_LBUTTONDBLCLK, MK_LBUTTON, p.x, p.y);
  Send(WM_LBUTTONUP, 0, p.x, p.y);
  k = Position();
  EXPECT_EQ(k.pivotX, k.centreX);
  // Rotated, a double click on the ring turns it back to 0.
  k.rotation = 0.3;
  Store(k);
  const double radius = 0.5 * std::hypot(k.width, k.height) * Zoom() * 1.05;
  const POINT c = Win(k.pivotX, k.pivotY);
  Send(WM_LBUTTONDBLCLK, MK_LBUTTON, c.x, c.y - radius);
  EXPECT_NEAR(Position().rotation, 0, 1e-12);
}

int g_chosen = 0;
std::vector<std::wstring> g_seen;
int ChooseByCommand(HMENU menu, HWND, POINT) {
  g_seen.clear();
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    wchar_t text[80] = L"";
    GetMenuStringW(menu, static_cast<UINT>(i), text, 80, MF_BYPOSITION);
    g_seen.push_back(text);
  }
  return GetMenuState(menu, static_cast<UINT>(g_chosen), MF_BYCOMMAND) == static_cast<UINT>(-1) ? 0 : g_chosen;
}
QzMenuChooserCall g_chooseByCommand(&ChooseByCommand);

TEST_F(PanCropWindowTest, ContextMenuFlipsRestoresAndMatchesAspect) {
  Workspace_InstallMenuChooser(&g_chooseByCommand);
  PanCropPositionKeyframe k = Position();
  k.rotation = 30 * kPi / 180;
  k.width = 300, k.height = 200;
  Store(k);
  const std::string before = Stored();
  const POINT p = Win(k.centreX, k.centreY);
  auto rightClick = [&](int command) {
    g_chosen = command;
    Send(WM_RBUTTONDOWN, MK_RBUTTON, p.x, p.y);
    Send(WM_RBUTTONUP, 0, p.x, p.y);
  };
  rightClick(1302);  // flip horizontally
  ASSERT_EQ(g_seen.size(), 6u);
  EXPECT_NEAR(Position().rotation, -30 * kPi / 180, 1e-12);
  EXPECT_EQ(Position().width, -300);
  ExpectOneStep(before, Stored());
  rightClick(1302);
  const PanCropPositionKeyframe back = Position();
  EXPECT_EQ(back.width, k.width) << "flipping twice gives the keyframe back";
  EXPECT_EQ(back.centreX, k.centreX);
  EXPECT_NEAR(back.rotation, k.rotation, 1e-12);
  rightClick(1305);  // match source aspect
  EXPECT_NEAR(Position().width / Position().height, double(kW) / kH, 1e-9);
  rightClick(1300);  // restore
  EXPECT_TRUE(PanCropKeyframe_IsDefault(&(k = Position()), kW, kH));
}

// The sizing cursor over a corner or side lies along the line from the
// quad's centre to where that corner or side is on the screen, whatever the
// quad's turn and mirroring: the pointer put there, the window asked for its
// cursor as the system asks.
TEST_F(PanCropWindowTest, SizingCursorsTurnWithTheQuad) {
  // Along 0, 45, 90 and 135 degrees on the screen (y down).
  const HCURSOR kAlong[4] = {LoadCursorW(nullptr, IDC_SIZEWE), LoadCursorW(nullptr, IDC_SIZENWSE),
                             LoadCursorW(nullptr, IDC_SIZENS), LoadCursorW(nullptr, IDC_SIZENESW)};
  struct Case {
    double degrees;
    int widthSign, heightSign;
  } const cases[] = {{0, 1, 1},   {10, 1, 1},  {30, 1, 1},  {60, 1, 1},  {100, 1, 1}, {200, 1, 1},
                     {-50, 1, 1}, {400, 1, 1}, {0, -1, 1},  {30, 1, -1}, {75, -1, -1}, {-120, -1, 1}};
  const double side = 240;
  for (const Case& c : cases) {
    PanCropPositionKeyframe k = Position();
    k.width = c.widthSign * side / Workspace_Map(w).aspect;
    k.height = c.heightSign * side;
    k.rotation = c.degrees * kPi / 180;
    k.pivotX = k.centreX, k.pivotY = k.centreY;
    Store(k);
    double corners[4][2];
    PanCropKeyframe_GetCorners(&k, corners);
    const POINT centre = Win(k.centreX, k.centreY);
    for (int code : {1, 2, 3, 4, 6, 7, 8, 9}) {
      const int i = code <= 4 ? code - 1 : code - 6;
      double x = corners[i][0], y = corners[i][1];
      if (code >= 6) x = (x + corners[(i + 1) % 4][0]) / 2, y = (y + corners[(i + 1) % 4][1]) / 2;
      const POINT p = Win(x, y);
      HCURSOR cursor = nullptr;
      ASSERT_TRUE(HoverAt(p, &cursor));
      ASSERT_EQ(w->hit.code, code) << c.degrees << " degrees";
      const double along = std::atan2(double(p.y - centre.y), double(p.x - centre.x));
      const int step = ((int(std::lround(along / (kPi / 4))) % 4) + 4) % 4;
      EXPECT_EQ(cursor, kAlong[step]) << "code " << code << " at " << c.degrees << " degrees, signs "
                                           << c.widthSign << " " << c.heightSign;
    }
  }
}

TEST_F(PanCropWindowTest, WheelZoomsAndEmptySpaceDragPans) {
  const double z = Zoom();
  SendMessageW(w->workspace, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA * 2), At(10, 10));
  EXPECT_NEAR(Zoom(), z * 1.05 * 1.05, 1e-9);
  SendMessageW(w->workspace, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), At(10, 10));
  EXPECT_NEAR(Zoom(), z * 1.05 * 1.05 * 0.95, 1e-9);
  const double ox = Data()->offsetX;
  // Empty space: beyond the rotation ring about the pivot.
  const PanCropPositionKeyframe k = Position();
  const POINT pivot = Win(k.pivotX, k.pivotY), corner = Win(0, 0);
  const LONG away = static_cast<LONG>(1.3 * std::hypot(corner.x - pivot.x, corner.y - pivot.y));
  Drag({pivot.x - away, pivot.y}, {pivot.x - away + 40, pivot.y});
  EXPECT_NEAR(Data()->offsetX - ox, 40 / Zoom(), 1e-6);
}

// The system hands the wheel to the window with the keyboard: the pane, a
// button or the workspace hand it to the part under the pointer, so that the
// workspace zooms under the pointer whichever part had the keyboard, and a
// wheel over the pane is not taken by the workspace.
TEST_F(PanCropWindowTest, TheWheelGoesToThePartUnderThePointer) {
  const auto middleOf = [](HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  };
  const LPARAM overWorkspace = middleOf(w->workspace), overPane = middleOf(w->pane);
  ASSERT_EQ(WindowFromPoint(POINT{GET_X_LPARAM(overWorkspace), GET_Y_LPARAM(overWorkspace)}), w->workspace);
  const double z = Zoom();
  SendMessageW(w->pane, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), overWorkspace);
  EXPECT_NEAR(Zoom(), z * 1.05, 1e-9) << "from the pane";
  SendMessageW(w->buttons[0], WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), overWorkspace);
  EXPECT_NEAR(Zoom(), z * 1.05 * 1.05, 1e-9) << "from a tool button, through the window";
  SendMessageW(w->workspace, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), overPane);
  EXPECT_NEAR(Zoom(), z * 1.05 * 1.05, 1e-9) << "the workspace took a wheel over the pane";
}

class PanCropMaskTest : public PanCropWindowTest {
 protected:
  void SetUp() override {
    PanCropWindowTest::SetUp();
    SendMessageW(w->main, WM_COMMAND, kCmdRowMask, 0);
    ASSERT_EQ(Data()->currentRow, kRowMask);
  }
  // Draws a closed path through the points with the anchor creation tool.
  void DrawPath(const std::vector<POINT>& points) {
    SendMessageW(w->main, WM_COMMAND, kCmdToolAddAnchor, 0);
    ASSERT_EQ(w->options.tool, kToolAddAnchor);
    for (POINT p : points) Click(p);
    Click(points.front());
    SendMessageW(w->main, WM_COMMAND, kCmdToolNormal, 0);
  }
  std::vector<POINT> Square() { return {Win(100, 100), Win(400, 100), Win(400, 400), Win(100, 400)}; }
};

TEST_F(PanCropMaskTest, TheCreationToolDrawsAndClosesAPath) {
  const std::string before = Stored();
  DrawPath(Square());
  PanCropMaskKeyframe mk;
  Mask* mask = MaskAtCursor(&mk);
  ASSERT_NE(mask, nullptr);
  ASSERT_EQ(mask->PathCount(), 1);
  const Path& path = *mask->PathAt(0);
  EXPECT_EQ(path.AnchorCount(), 4);
  EXPECT_TRUE(path.IsClosed());
  EXPECT_TRUE(Data()->flags & kPanCropMaskRowEnabled) << "closing a path enables the mask";
  EXPECT_NEAR(path.AnchorAt(1)->point.x, 400, 1 / Zoom() + 1e-9);
  EXPECT_NEAR(path.AnchorAt(2)->point.y, 400, 1 / Zoom() + 1e-9);
  delete mk.mask;
  // Five clicks, five steps: undone five times the mask row is as it was.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(SUCCEEDED(UndoAsTheFrame(project, kCmdEditUndo)));
  EXPECT_TRUE(Stored() == before);
}

// The mask row's cursor says what a click there does: over an open path of
// three anchors (its last one selected), the pointer put on an anchor, a
// segment or empty space with a tool and modifier keys, the window asked for
// its cursor as the system asks. A click where the cursor says "close" closes
// the path.
TEST_F(PanCropMaskTest, TheCursorSaysWhatAClickDoes) {
  SendMessageW(w->main, WM_COMMAND, kCmdToolAddAnchor, 0);
  for (POINT p : {Win(100, 100), Win(300, 100), Win(300, 300)}) Click(p);
  const HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
  struct Case {
    const char* what;
    UINT tool;
    std::initializer_list<int> keys;
    double x, y;
    int pen;  // -1: the system's hand
  } const cases[] = {
      {"empty space, creation tool: extend the path", kCmdToolAddAnchor, {}, 500, 450, kPenCursorAdd},
      {"empty space, Ctrl: extend the path", kCmdToolNormal, {VK_CONTROL}, 500, 450, kPenCursorAdd},
      {"empty space: deselect and pan", kCmdToolNormal, {}, 500, 450, -1},
      {"an anchor: select it", kCmdToolNormal, {}, 300, 100, kPenCursorPlain},
      {"an anchor, Ctrl: its tangents", kCmdToolNormal, {VK_CONTROL}, 300, 100, kPenCursorTangent},
      {"a segment: select its ends", kCmdToolNormal, {}, 200, 100, kPenCursorPlain},
      {"a segment, Ctrl: insert an anchor", kCmdToolNormal, {VK_CONTROL}, 200, 100, kPenCursorAddOnSegment},
      {"a segment, creation tool: insert an anchor", kCmdToolAddAnchor, {}, 200, 100, kPenCursorAddOnSegment},
      {"the deletion tool anywhere", kCmdToolDeleteAnchor, {}, 300, 100, kPenCursorDelete},
      {"the first anchor, creation tool: close the path", kCmdToolAddAnchor, {}, 100, 100, kPenCursorClose},
  };
  auto hover = [&](double x, double y) {
    HCURSOR cursor = nullptr;
    EXPECT_TRUE(HoverAt(Win(x, y), &cursor));
    return cursor;
  };
  for (const Case& c : cases) {
    SendMessageW(w->main, WM_COMMAND, c.tool, 0);
    Keys held(c.keys);
    hover(0, 0);  // elsewhere first, so that the hover is tested again
    const HCURSOR got = hover(c.x, c.y);
    const HCURSOR want = c.pen < 0 ? hand : WorkspaceCursors_Get(&w->penCursors, c.pen);
    ASSERT_NE(want, nullptr);
    EXPECT_EQ(got, want) << c.what;
  }
  // The zoom tool's magnifier; held right, the one that zooms out; let go,
  // the view zooms out and the magnifier is the zooming-in one again.
  SendMessageW(w->main, WM_COMMAND, kCmdToolZoom, 0);
  EXPECT_EQ(hover(500, 450), WorkspaceCursors_Get(&w->penCursors, kZoomCursorIn));
  const double zoom = Zoom();
  const POINT at = Win(500, 450);
  Send(WM_RBUTTONDOWN, MK_RBUTTON, at.x, at.y);
  EXPECT_EQ(GetCursor(), WorkspaceCursors_Get(&w->penCursors, kZoomCursorOut));
  Send(WM_RBUTTONUP, 0, at.x, at.y);
  EXPECT_EQ(GetCursor(), WorkspaceCursors_Get(&w->penCursors, kZoomCursorIn));
  EXPECT_NEAR(Zoom(), zoom * 0.5, 1e-9);
  SendMessageW(w->main, WM_COMMAND, kCmdToolAddAnchor, 0);
  // Where the cursor said so, the click closes the path.
  Click(Win(100, 100));
  PanCropMaskKeyframe mk;
  Mask* mask = MaskAtCursor(&mk);
  ASSERT_NE(mask, nullptr);
  EXPECT_TRUE(mask->PathAt(0)->IsClosed());
  delete mk.mask;
}

// Each cursor is inked at its hot spot (a pen's tip, the magnifier's sign),
// and each tells its click apart from the others by its mark.
TEST(PanCropPenCursors, APenWithItsOwnMark) {
  char pictures[kPenCursorCount][32][33];
  for (int kind = 0; kind < kPenCursorCount; ++kind) {
    ASSERT_TRUE(WorkspaceCursors_Picture(kind, pictures[kind]));
    EXPECT_EQ(pictures[kind][31][0], ' ') << kind << ": the screen shows round the pen";
    for (int other = 0; other < kind; ++other)
      EXPECT_NE(std::memcmp(pictures[kind], pictures[other], sizeof(pictures[kind])), 0) << kind << " and " << other;
  }
  EXPECT_FALSE(WorkspaceCursors_Picture(kPenCursorCount, pictures[0]));
  WorkspacePenCursors set;
  for (int kind = 0; kind < kPenCursorCount; ++kind) {
    HCURSOR c = WorkspaceCursors_Get(&set, kind);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(WorkspaceCursors_Get(&set, kind), c) << "made once";
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(c, &info));
    ASSERT_LT(info.xHotspot, 32u);
    ASSERT_LT(info.yHotspot, 32u);
    EXPECT_EQ(pictures[kind][info.yHotspot][info.xHotspot], '#') << kind << ": inked at the hot spot";
    EXPECT_EQ(info.xHotspot == 1u, kind < kZoomCursorIn) << kind << ": a pen's tip is its top-left corner";
    if (info.hbmMask) DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
  }
  WorkspaceCursors_Free(&set);
  EXPECT_EQ(set.cursors[0], nullptr);
}

TEST_F(PanCropMaskTest, ThePaneMovesTheSelectedAnchorsAndEditsTheirPath) {
  DrawPath(Square());
  Click(Win(600, 500));  // empty space: nothing selected
  PropertyPaneDriver pane(w->paneCtl);
  CPanCropPropertyCtrl* grid = w->paneCtl;
  auto disabled = [&](int id) { return (grid->FindItem(nullptr, id, 0)->flags & QZPROPITEM_DISABLED) != 0; };
  EXPECT_TRUE(disabled(kPcItemMaskX)) << "no anchor selected";
  EXPECT_TRUE(disabled(kPcItemOpacity)) << "no path selected";
  // Anchors 0 and 1 selected: their centre is at x 250; typed 300 moves both by 50.
  Click(Win(100, 100));
  {
    Keys shift({VK_SHIFT});
    Click(Win(400, 100));
  }
  EXPECT_FALSE(disabled(kPcItemMaskX));
  EXPECT_NEAR(pane.Number(kPcItemMaskX)->Value(), 250, 1.0) << "the centre of the two";
  const std::string before = Stored();
  PanCropMaskKeyframe mk;
  Mask* mask = MaskAtCursor(&mk);
  ASSERT_NE(mask, nullptr);
  double x0[3];
  for (int i = 0; i < 3; ++i) x0[i] = mask->PathAt(0)->AnchorAt(i)->point.x;
  delete mk.mask;
  const double centre = pane.Number(kPcItemMaskX)->Value();
  pane.Type(kPcItemMaskX, std::to_wstring(centre + 50));
  mask = MaskAtCursor(&mk);
  EXPECT_NEAR(mask->PathAt(0)->AnchorAt(0)->point.x, x0[0] + 50, 1e-6);
  EXPECT_NEAR(mask->PathAt(0)->AnchorAt(1)->point.x, x0[1] + 50, 1e-6);
  EXPECT_EQ(mask->PathAt(0)->AnchorAt(2)->point.x, x0[2]) << "an anchor not selected stays";
  delete mk.mask;
  ExpectOneStep(before, Stored());
  // The one selected path's opacity and mode; a disabled path greys its
  // attributes. The Path section opens with a click on its expander (an
  // earlier window of the run may have left it open).
  if (!(grid->FindItem(nullptr, kPcSectionPath, 0)->flags & QZPROPITEM_EXPANDED)) {
    const RECT expander = grid->FindItem(nullptr, kPcSectionPath, 0)->rcExpander;
    pane.app.Play({[&] {
      PostClick(grid->Window(), (expander.left + expander.right) / 2,
                (expander.top + expander.bottom) / 2 - grid->ScrollY());
    }});
  }
  ASSERT_TRUE(grid->FindItem(nullptr, kPcSectionPath, 0)->flags & QZPROPITEM_EXPANDED);
  pane.Type(kPcItemOpacity, L"40");
  mask = MaskAtCursor(&mk);
  EXPECT_NEAR(mask->PathAt(0)->opacity, 0.4, 1e-12);
  delete mk.mask;
  auto* mode = dynamic_cast<CQzPCCH_List*>(grid->FindItemHandler(nullptr, kPcItemMode, 0));
  ASSERT_NE(mode, nullptr);
  mode->SetSelection(2, TRUE);
  grid->NotifyItemChanged(grid->FindItem(nullptr, kPcItemMode, 0), QZPROPCHANGE_FINAL);
  mask = MaskAtCursor(&mk);
  EXPECT_EQ(mask->PathAt(0)->mode, kPathDisabled);
  delete mk.mask;
  EXPECT_TRUE(disabled(kPcItemOpacity));
  EXPECT_FALSE(disabled(kPcItemMode));
  // The open sections of one layout survive a visit to the other.
  SendMessageW(w->main, WM_COMMAND, kCmdRowPosition, 0);
  EXPECT_TRUE(w->options.sectionBits & (1 << PanCropPane_SectionBit(kPcSectionPath)));
  SendMessageW(w->main, WM_COMMAND, kCmdRowMask, 0);
  EXPECT_TRUE(grid->FindItem(nullptr, kPcSectionPath, 0)->flags & QZPROPITEM_EXPANDED);
}

TEST_F(PanCropMaskTest, AnchorDragsSnapAndSegmentDragsBend) {
  DrawPath(Square());
  // Select anchor 0 and drag it with snap on.
  Data()->gridDivisions = 16;
  w->options.optionBits = kOptionSnap;
  const POINT a0 = Win(100, 100);
  Click(Win(600, 500));  // empty space: nothing selected
  const std::string before = Stored();
  PanCropMaskKeyframe first;
  const double anchor1X = MaskAtCursor(&first)->PathAt(0)->AnchorAt(1)->point.x;
  EXPECT_EQ(first.mask->PathAt(0)->SelectedAnchorCount(), 0);
  delete first.mask;
  Drag(a0, {a0.x + 13, a0.y + 9}, 3);
  PanCropMaskKeyframe mk;
  Mask* mask = MaskAtCursor(&mk);
  ASSERT_NE(mask, nullptr);
  const Anchor* moved = mask->PathAt(0)->AnchorAt(0);
  const double cellX = kW / 16.0, cellY = kH / 16.0;
  EXPECT_NEAR(std::fmod(moved->point.x + 1e-9, cellX), 0, 1e-6) << moved->point.x;
  EXPECT_NEAR(std::fmod(moved->point.y + 1e-9, cellY), 0, 1e-6) << moved->point.y;
  EXPECT_EQ(mask->PathAt(0)->AnchorAt(1)->point.x, anchor1X) << "only the selected anchor moves";
  delete mk.mask;
  ExpectOneStep(before, Stored());
  // The middle of the segment from anchor 1 to anchor 2 follows the pointer.
  w->options.optionBits = 0;
  const POINT mid = Win(400, 250);
  WorkspaceHit hit;
  ASSERT_EQ(Workspace_HitTest(w, mid.x, mid.y, &hit), kHitSegment);
  Drag(mid, {mid.x + 30, mid.y}, 3);
  mask = MaskAtCursor(&mk);
  MaskPoint seg[4];
  Path_Segment(*mask->PathAt(0), 1, seg);
  const MaskPoint on = Bezier_PointAt(seg, hit.t);
  EXPECT_NEAR(on.x, anchor1X + 30 / Zoom(), 1.0);
  EXPECT_NE(mask->PathAt(0)->AnchorAt(1)->tangentType, kTangentNone);
  delete mk.mask;
}

TEST_F(PanCropMaskTest, DeleteKeyAndDeletionTool) {
  DrawPath(Square());
  // All anchors selected (closing selects the path): Delete removes the path.
  Key(VK_DELETE);
  PanCropMaskKeyframe mk;
  EXPECT_EQ(MaskAtCursor(&mk), nullptr);
  DrawPath(Square());
  SendMessageW(w->main, WM_COMMAND, kCmdToolDeleteAnchor, 0);
  {
    Keys alt({VK_MENU});
    Click(Win(400, 100));  // Alt: only that anchor
  }
  Mask* mask = MaskAtCursor(&mk);
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->PathAt(0)->AnchorCount(), 3);
  delete mk.mask;
  Click(Win(100, 100));  // plain: the whole path
  EXPECT_EQ(MaskAtCursor(&mk), nullptr);
}

TEST_F(PanCropMaskTest, ContextMenuClosesPathsAndInitialisesTangents) {
  Workspace_InstallMenuChooser(&g_chooseByCommand);
  SendMessageW(w->main, WM_COMMAND, kCmdToolAddAnchor, 0);
  for (POINT p : {Win(100, 100), Win(300, 100), Win(300, 300)}) Click(p);
  SendMessageW(w->main, WM_COMMAND, kCmdToolNormal, 0);
  const POINT p = Win(300, 300);
  g_chosen = 1370;  // close path
  Send(WM_RBUTTONDOWN, MK_RBUTTON, p.x, p.y);
  Send(WM_RBUTTONUP, 0, p.x, p.y);
  PanCropMaskKeyframe mk;
  Mask* mask = MaskAtCursor(&mk);
  ASSERT_NE(mask, nullptr);
  EXPECT_TRUE(mask->PathAt(0)->IsClosed());
  delete mk.mask;
  g_chosen = 1345;  // initialise tangents of every anchor
  Send(WM_RBUTTONDOWN, MK_RBUTTON, p.x, p.y);
  Send(WM_RBUTTONUP, 0, p.x, p.y);
  mask = MaskAtCursor(&mk);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(mask->PathAt(0)->AnchorAt(i)->tangentType, kTangentSymmetric);
  delete mk.mask;
}

// Whether each command of the menu's submenus was greyed, read while the menu is up.
std::vector<std::pair<UINT, bool>> g_greyed;
int RecordGreyed(HMENU menu, HWND, POINT) {
  g_greyed.clear();
  for (int i = 0; i < GetMenuItemCount(menu); ++i)
    if (HMENU sub = GetSubMenu(menu, i))
      for (int j = 0; j < GetMenuItemCount(sub); ++j) {
        const UINT id = GetMenuItemID(sub, j);
        g_greyed.emplace_back(id, (GetMenuState(sub, id, MF_BYCOMMAND) & MF_GRAYED) != 0);
      }
  return 0;
}
QzMenuChooserCall g_recordGreyed(&RecordGreyed);

bool Greyed(UINT id) {
  for (const auto& [item, greyed] : g_greyed)
    if (item == id) return greyed;
  ADD_FAILURE() << "no item " << id;
  return false;
}

// The select and deselect items of a segment and a path are greyed by what
// of it is selected already.
TEST_F(PanCropMaskTest, TheMenusSegmentAndPathItemsAreGreyedByTheirSelection) {
  Workspace_InstallMenuChooser(&g_recordGreyed);
  DrawPath(Square());  // closing selects every anchor
  const POINT onSegment = Win(250, 100), onPath = Win(400, 250);
  auto menuAt = [&](POINT p) {
    Send(WM_MOUSEMOVE, 0, p.x, p.y);
    Send(WM_RBUTTONDOWN, MK_RBUTTON, p.x, p.y);
    Send(WM_RBUTTONUP, 0, p.x, p.y);
  };
  struct Case {
    const char* selection;
    std::function<void()> select;
    bool selectSegment, deselectSegment, selectPath, deselectPath;
  } cases[] = {
      {"every anchor", [] {}, true, false, true, false},
      {"none", [&] { Click(Win(600, 500)); }, false, true, false, true},
      {"one end of the segment", [&] { Click(Win(100, 100)); }, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selection);
    c.select();
    menuAt(onSegment);
    EXPECT_EQ(Greyed(1311), c.selectSegment) << "select segment";
    EXPECT_EQ(Greyed(1321), c.deselectSegment) << "deselect segment";
    menuAt(onPath);
    EXPECT_EQ(Greyed(1313), c.selectPath) << "select path";
    EXPECT_EQ(Greyed(1323), c.deselectPath) << "deselect path";
  }
}

// An arrow key moves the selected anchors at most to the workspace's edge.
TEST_F(PanCropMaskTest, ArrowNudgesStopTheSelectionAtTheWorkspacesEdge) {
  DrawPath(Square());
  w->options.optionBits = 0;
  const double step = 1 / Zoom();
  auto anchorsX = [&] {
    PanCropMaskKeyframe mk;
    std::vector<double> x;
    if (Mask* mask = MaskAtCursor(&mk))
      for (int i = 0; i < mask->PathAt(0)->AnchorCount(); ++i) x.push_back(mask->PathAt(0)->AnchorAt(i)->point.x);
    delete mk.mask;
    return x;
  };
  const std::vector<double> x0 = anchorsX();
  ASSERT_EQ(x0.size(), 4u);
  w->extent.right = *std::max_element(x0.begin(), x0.end()) + step / 2;
  Key(VK_RIGHT);
  std::vector<double> x = anchorsX();
  ASSERT_EQ(x.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(x[i], x0[i] + step / 2, 1e-9) << "half a step, to the edge: anchor " << i;
  const std::string atEdge = Stored();
  Key(VK_RIGHT);
  EXPECT_TRUE(Stored() == atEdge) << "at the edge Right stores nothing";
  Key(VK_LEFT);
  const std::vector<double> back = anchorsX();
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(back[i], x[i] - step, 1e-9) << "away from the edge a whole step: anchor " << i;
}

TEST_F(PanCropWindowTest, ThePaneTakesTypedValuesAsOneStep) {
  PropertyPaneDriver pane(w->paneCtl);
  const std::string before = Stored();
  pane.Type(kPcItemWidth, L"360");
  EXPECT_FALSE(pane.app.stuck);
  EXPECT_EQ(Position().width, 360);
  ExpectOneStep(before, Stored());
  // With the ratio locked the height follows; an angle turns about the pivot.
  w->options.optionBits = kOptionLockAspect;
  pane.Type(kPcItemWidth, L"180");
  EXPECT_NEAR(Position().height, kH / 2.0, 1e-9);
  pane.Type(kPcItemAngle, L"90");
  EXPECT_NEAR(Position().rotation, kPi / 2, 1e-12);
  // A pivot typed within 0.1 of the centre goes onto it; one far out stops
  // where the circle about it through the centre meets the workspace edge.
  const PanCropPositionKeyframe k = Position();
  pane.Type(kPcItemPivotX, std::to_wstring(k.centreX + 0.05));
  const double right = kW / 2.0 + 4.5 * kW;
  EXPECT_EQ(Position().pivotX, k.centreX);
  pane.Type(kPcItemPivotX, std::to_wstring(right));
  const PanCropPositionKeyframe outward = Position();
  EXPECT_NEAR(outward.pivotX + (outward.pivotX - outward.centreX), right, 1e-6);
  // The zoom is no part of the undo; the grid spacing is, and becomes the
  // default. The Workspace section opens with a click on its expander (an
  // earlier window of the run may have left it open).
  if (!(w->paneCtl->FindItem(nullptr, kPcSectionWorkspace, 0)->flags & QZPROPITEM_EXPANDED)) {
    const RECT expander = w->paneCtl->FindItem(nullptr, kPcSectionWorkspace, 0)->rcExpander;
    pane.app.Play({[&] {
      PostClick(w->paneCtl->Window(), (expander.left + expander.right) / 2,
                (expander.top + expander.bottom) / 2 - w->paneCtl->ScrollY());
    }});
  }
  ASSERT_TRUE(w->paneCtl->FindItem(nullptr, kPcSectionWorkspace, 0)->flags & QZPROPITEM_EXPANDED);
  const int steps = Undo_GetStepCount(project, kCmdEditUndo);
  pane.Type(kPcItemZoom, L"50");
  EXPECT_NEAR(Data()->zoom, 0.5, 1e-12);
  EXPECT_EQ(Undo_GetStepCount(project, kCmdEditUndo), steps);
  // A spacing other than the one an earlier window of the run may have made the default.
  const int grid = Data()->gridDivisions == 24 ? 25 : 24;
  pane.Type(kPcItemGrid, std::to_wstring(grid).c_str());
  EXPECT_EQ(Data()->gridDivisions, grid);
  EXPECT_EQ(w->options.gridDivisions, grid);
  EXPECT_EQ(Undo_GetStepCount(project, kCmdEditUndo), steps + 1);
  // Stretch to fill: a choice, its own step.
  auto* stretch = dynamic_cast<CQzPCCH_List*>(w->paneCtl->FindItemHandler(nullptr, kPcItemStretch, 0));
  ASSERT_NE(stretch, nullptr);
  const bool was = Data()->flags & kPanCropStretchToFill;
  stretch->SetSelection(was ? 1 : 0, TRUE);
  w->paneCtl->NotifyItemChanged(w->paneCtl->FindItem(nullptr, kPcItemStretch, 0), QZPROPCHANGE_FINAL);
  EXPECT_NE(static_cast<bool>(Data()->flags & kPanCropStretchToFill), was);
  EXPECT_EQ(Undo_GetStepCount(project, kCmdEditUndo), steps + 2);
}

TEST_F(PanCropWindowTest, SpinningAValueIsOneStepAndEscapeWithdrawsIt) {
  PropertyPaneDriver pane(w->paneCtl);
  const std::string before = Stored();
  const double h0 = Position().height;
  double during = 0;
  pane.Spin(kPcItemHeight, -3, false, &during);
  EXPECT_LT(Position().height, h0);
  EXPECT_EQ(Position().height, during);
  ExpectOneStep(before, Stored());
  const std::string spun = Stored();
  pane.Spin(kPcItemCentreY, 4, true, &during);
  EXPECT_TRUE(Stored() == spun) << "the withdrawn spin left nothing";
  EXPECT_EQ(Position().centreY, kH / 2.0);
}

// A close that comes while a value is still being typed in the pane (the
// editor's own loop running) ends the typing first: the typed value is kept
// as its one step and the window then closes.
TEST_F(PanCropWindowTest, ClosingWhileAValueIsTypedKeepsTheValueThenCloses) {
  PropertyPaneDriver pane(w->paneCtl);
  const std::string before = Stored();
  HWND main = w->main;
  pane.app.Play({
      [&] {
        const POINT p = pane.ValueOf(kPcItemWidth);
        PostClick(pane.grid->Window(), p.x, p.y);
      },
      [&] {
        ASSERT_NE(pane.Number(kPcItemWidth)->Popup(), nullptr);
        HWND edit = pane.Number(kPcItemWidth)->Popup()->Edit();
        PostKey(edit, VK_DELETE);
        PostText(edit, L"360");
      },
      [&] { PostMessageW(main, WM_CLOSE, 0, 0); },
  });
  Pump();
  EXPECT_FALSE(pane.app.stuck) << "the editor was still open after the close";
  EXPECT_FALSE(IsWindow(main)) << "the window did not close";
  EXPECT_EQ(EventPanCrop_GetWindow(), nullptr);
  EXPECT_EQ(Position().width, 360) << "the typed width was lost";
  ExpectOneStep(before, Stored());
}

// A close while the editor cannot end (a box over it runs its own loop) is
// given up after one request to the editor, not asked again and again; the
// user ends the typing and closes again, and nothing typed is lost.
TEST_F(PanCropWindowTest, ACloseTheEditorCannotTakeNowIsGivenUpNotRepeated) {
  constexpr int kMostCloses = 50;
  PropertyPaneDriver pane(w->paneCtl);
  HWND main = w->main;
  HWND edit = nullptr;
  int closes = 0;
  pane.app.Play({
      [&] {
        const POINT p = pane.ValueOf(kPcItemWidth);
        PostClick(pane.grid->Window(), p.x, p.y);
      },
      [&] {
        ASSERT_NE(pane.Number(kPcItemWidth)->Popup(), nullptr);
        edit = pane.Number(kPcItemWidth)->Popup()->Edit();
        PostKey(edit, VK_DELETE);
        PostText(edit, L"360");
      },
      [&] { closes = PropertyPaneDriver::CloseUnderABox(main, kMostCloses); },
      [&] {
        ASSERT_TRUE(IsWindow(main)) << "the window closed under the open editor";
        ASSERT_NE(pane.Number(kPcItemWidth)->Popup(), nullptr) << "the editor went without its value";
        PostKey(edit, VK_RETURN);
      },
      [&] { PostMessageW(main, WM_CLOSE, 0, 0); },
  });
  Pump();
  EXPECT_LT(closes, kMostCloses) << "the close came again and again";
  EXPECT_FALSE(pane.app.stuck);
  EXPECT_FALSE(IsWindow(main)) << "the second close did not close the window";
  EXPECT_EQ(Position().width, 360) << "the typed width was lost";
}

TEST_F(PanCropWindowTest, ReleasingTheEventAndAttachingAgain) {
  EventPanCrop_ReleaseTarget(event);
  EXPECT_EQ(w->event, nullptr);
  EXPECT_TRUE(w->state & kPanCropWndReleased);
  // A paint re-attaches to the event found again by its id.
  EXPECT_EQ(EventPanCropWnd_Reattach(w), 0);
  EXPECT_EQ(w->event, event);
  // Keys and clicks without an event change nothing.
  EventPanCrop_ReleaseTarget(event);
  const std::string before = Stored();
  Drag({100, 100}, {200, 200});
  Key(VK_RIGHT);
  EXPECT_TRUE(Stored() == before);
}

// Edit > Undo lets go of the event and queues its job: a refresh pass while
// the job is still to come (its worker may yet change or free the event) does
// not attach the window again; the refresh after the job does.
TEST_F(PanCropWindowTest, AnUndoStillToComeLeavesTheEventReleasedUntilItsRunEnds) {
  const uint32_t refresh[4] = {};
  EventPanCrop_ReleaseTarget(event);
  ASSERT_TRUE(w->state & kPanCropWndReleased);
  Undo_BeginRun();
  EventPanCrop_OnRefreshFlags(refresh);
  Pump();
  EXPECT_EQ(w->event, nullptr) << "attached again while the undo was still to run";
  EXPECT_TRUE(w->state & kPanCropWndReleased);
  Undo_FinishRun();
  EventPanCrop_OnRefreshFlags(refresh);
  Pump();
  EXPECT_EQ(w->event, event) << "the refresh after the run did not attach the window again";
}

// The geometry the editor stands on.
TEST(PanCropWorkspaceGeometry, ZoomLimitsHitToleranceAndRoots) {
  const struct {
    int w, h;
    double lo, hi;
  } limits[] = {{1920, 1080, 0.125, 8}, {4000, 3000, 0.0625, 4}, {720, 576, 0.125, 8}};
  for (const auto& c : limits) {
    double lo, hi;
    Workspace_ZoomLimits(c.w, c.h, &lo, &hi);
    EXPECT_EQ(lo, c.lo) << c.w;
    EXPECT_EQ(hi, c.hi) << c.w;
  }
  Path path;
  path.AddAnchorAtPoint(0, {100, 100});
  WorkspaceMap map{1.0, 1.0, 0, 0, 720, 576};
  MaskHit hit;
  EXPECT_EQ(MaskHit_AnchorOrHandle(&hit, path, 0, map, 107.0, 100.0), kMaskHitAnchor);
  EXPECT_EQ(MaskHit_AnchorOrHandle(&hit, path, 0, map, 107.1, 100.0), kMaskHitNone);
  // A straight segment: the nearest point of (150, 104) is at t = 0.5.
  path.AddAnchorAtPoint(1, {200, 100});
  ASSERT_EQ(MaskHit_Segment(&hit, path, 0, map, 150, 104), kMaskHitSegment);
  EXPECT_NEAR(hit.t, 0.5, 0.01);
  EXPECT_EQ(MaskHit_Segment(&hit, path, 0, map, 150, 108), kMaskHitNone);
  // Near the segment's start (t = 0) there is no segment hit.
  EXPECT_EQ(MaskHit_Segment(&hit, path, 0, map, 97, 100), kMaskHitNone);
  EXPECT_EQ(Workspace_Round(2.5), 3);
  EXPECT_EQ(Workspace_Round(-2.5), -2);
  EXPECT_EQ(Workspace_Snap(0.5, 1.0), 1.0);
}

TEST(PanCropWorkspaceGeometry, MovesStayInsideTheBounds) {
  const WorkspaceBounds b{0, 0, 100, 100};
  const double c[2] = {50, 50};
  const struct {
    double px, py, dx, dy, wantX, wantY;
    int limited;
  } cases[] = {{50, 50, 10, 0, 10, 0, 0}, {50, 50, 80, 0, 50, 0, 1}, {60, 50, 50, 0, 30, 0, 1}, {50, 50, 0, -60, 0, -50, 1}};
  for (const auto& k : cases) {
    const double p[2] = {k.px, k.py};
    double dx = k.dx, dy = k.dy;
    EXPECT_EQ(Workspace_ClampMove(c, b, p, &dx, &dy), k.limited) << k.px << " " << k.dx;
    EXPECT_NEAR(dx, k.wantX, 1e-9);
    EXPECT_NEAR(dy, k.wantY, 1e-9);
  }
}

}  // namespace

// The bound solvers against a plain search: each limited move is the
// largest part of the wanted one (by a factor t in [0, 1]) whose circle still
// lies inside the bounds, found here by bisection.
namespace bounds_reference {

bool Inside(double cx, double cy, double r, const WorkspaceBounds& b) {
  constexpr double kSlack = 1e-7;
  return cx - r >= b.left - kSlack && cx + r <= b.right + kSlack && cy - r >= b.top - kSlack &&
         cy + r <= b.bottom + kSlack;
}

// The largest t at which fits(t) still holds (fits(0) assumed).
template <typename Fits>
double LargestFit(Fits fits) {
  if (fits(1.0)) return 1.0;
  double lo = 0, hi = 1;
  for (int i = 0; i < 80; ++i) {
    const double mid = (lo + hi) / 2;
    (fits(mid) ? lo : hi) = mid;
  }
  return lo;
}

}  // namespace bounds_reference

TEST(PanCropWorkspaceGeometry, BoundSolversGiveTheLargestMoveThatFits) {
  using bounds_reference::Inside;
  using bounds_reference::LargestFit;
  const WorkspaceBounds b{0, 0, 100, 100};
  // The moving point P circles the fixed reference C.
  const struct {
    double cx, cy, px, py, dx, dy;
  } resizes[] = {{50, 50, 50, 50, 80, 0}, {50, 50, 50, 50, -70, 0}, {40, 50, 60, 50, 30, 0}, {50, 40, 50, 60, 0, 45},
                 {50, 50, 55, 45, 10, 0}, {50, 50, 50, 50, 30, 30}, {50, 50, 40, 60, -25, 20}};
  for (const auto& k : resizes) {
    const double c[2] = {k.cx, k.cy}, p[2] = {k.px, k.py};
    const double t = LargestFit([&](double s) {
      const double x = k.px + s * k.dx, y = k.py + s * k.dy;
      return Inside(x, y, std::hypot(x - k.cx, y - k.cy), b);
    });
    double d[2] = {k.dx, k.dy};
    const int limited = Workspace_ClampResize(b, d, c, p);
    EXPECT_EQ(limited, t < 1 ? 1 : 0) << k.px << "," << k.py << " by " << k.dx << "," << k.dy;
    EXPECT_NEAR(d[0], t * k.dx, 1e-6) << k.px << "," << k.py << " by " << k.dx << "," << k.dy;
    EXPECT_NEAR(d[1], t * k.dy, 1e-6) << k.px << "," << k.py << " by " << k.dx << "," << k.dy;
    if (k.dy == 0) EXPECT_NEAR(Workspace_ClampResizeX(c, k.dx, b, p), t * k.dx, 1e-6) << k.px << " by " << k.dx;
    if (k.dx == 0) EXPECT_NEAR(Workspace_ClampResizeY(c, k.dy, b, p), t * k.dy, 1e-6) << k.py << " by " << k.dy;
  }
  // P moves about a fixed C: the circle about C through P.
  const struct {
    double cx, cy, px, py, dx, dy;
  } along[] = {{50, 50, 60, 50, 30, 0}, {50, 50, 60, 50, 50, 0}, {50, 30, 50, 40, 0, 40}, {30, 50, 35, 50, 10, 0}};
  for (const auto& k : along) {
    const double c[2] = {k.cx, k.cy}, p[2] = {k.px, k.py};
    const double t = LargestFit([&](double s) {
      const double x = k.px + s * k.dx, y = k.py + s * k.dy;
      return Inside(k.cx, k.cy, std::hypot(x - k.cx, y - k.cy), b);
    });
    double d[2] = {k.dx, k.dy};
    EXPECT_EQ(Workspace_ClampAlongDirection(c, d, p, b), t < 1 ? 1 : 0) << k.px << " by " << k.dx;
    EXPECT_NEAR(d[0], t * k.dx, 1e-6) << k.px << " by " << k.dx;
    EXPECT_NEAR(d[1], t * k.dy, 1e-6) << k.py << " by " << k.dy;
  }
  // P and C move together: the circle about P keeps its radius.
  const struct {
    double px, py, cx, cy, dx, dy;
  } together[] = {{50, 50, 60, 50, -50, 0}, {50, 50, 60, 50, -20, 0}, {50, 50, 50, 70, 10, 60}, {20, 20, 20, 25, -30, -30}};
  for (const auto& k : together) {
    const double p[2] = {k.px, k.py}, c[2] = {k.cx, k.cy};
    const double r = std::hypot(k.px - k.cx, k.py - k.cy);
    const double t = LargestFit([&](double s) { return Inside(k.px + s * k.dx, k.py + s * k.dy, r, b); });
    double move[2] = {k.dx, k.dy};
    EXPECT_EQ(Workspace_ScaleMoveToBounds(b, move, p, c), t < 1 ? 1 : 0) << k.px << " by " << k.dx;
    EXPECT_NEAR(move[0], t * k.dx, 1e-6) << k.px << " by " << k.dx;
    EXPECT_NEAR(move[1], t * k.dy, 1e-6) << k.py << " by " << k.dy;
  }
  // A and B both move: the circle about B through A.
  const struct {
    double ax, ay, bx, by, pax, pay, pbx, pby;
  } pairs[] = {{50, 50, 60, 50, 0, 0, 30, 0}, {50, 50, 60, 50, -30, 0, -40, 0}, {50, 50, 50, 60, 10, 5, 10, 30},
               {40, 40, 50, 50, -20, -20, -10, -45}};
  for (const auto& k : pairs) {
    const double a[2] = {k.ax, k.ay}, bp[2] = {k.bx, k.by};
    const double t = LargestFit([&](double s) {
      const double x = k.bx + s * k.pbx, y = k.by + s * k.pby;
      return Inside(x, y, std::hypot(x - k.ax - s * k.pax, y - k.ay - s * k.pay), b);
    });
    double pa[2] = {k.pax, k.pay}, pb[2] = {k.pbx, k.pby};
    EXPECT_EQ(Workspace_ClampPairMove(pa, pb, b, a, bp), t < 1 ? 1 : 0) << k.pbx << "," << k.pby;
    EXPECT_NEAR(pa[0], t * k.pax, 1e-6) << k.pbx << "," << k.pby;
    EXPECT_NEAR(pb[1], t * k.pby, 1e-6) << k.pbx << "," << k.pby;
  }
  // A move whose circle already touches the right bound keeps its free part.
  const double c[2] = {80, 50}, p[2] = {90, 50};
  double dx = 5, dy = 7;
  EXPECT_EQ(Workspace_ClampMove(c, b, p, &dx, &dy), 1);
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dy, 7);
  double only = 5;
  EXPECT_EQ(Workspace_ClampMoveX(c, b, p, &only), 1);
  EXPECT_EQ(only, 0);
  only = 7;
  EXPECT_EQ(Workspace_ClampMoveY(c, b, p, &only), 0);
  EXPECT_EQ(only, 7);
}

TEST(PanCropWorkspaceGeometry, TheCentreAndPivotOfAResizeStayInside) {
  const WorkspaceBounds b{0, 0, 100, 100};
  const struct {
    double cx, cy, px, py, mcx, mcy, mpx, mpy;
    bool limited;
  } cases[] = {
      {50, 50, 60, 50, 0, 0, 60, 0, false},      // only the pivot moves: limited, yet not reported
      {50, 50, 50, 50, -70, 0, -70, 0, true},    // together, the centre stops at the bound
      {50, 50, 60, 50, -45, 0, 0, 0, true},      // only the centre moves, about the pivot
      {50, 50, 60, 50, -55, 0, -58, 0, true},    // both, drawing together
      {50, 50, 60, 50, 10, 0, 30, 0, true},      // both, drifting apart
      {50, 50, 60, 50, 5, 0, 5, 0, false},       // a small move fits
  };
  for (const auto& k : cases) {
    const double c[2] = {k.cx, k.cy}, p[2] = {k.px, k.py};
    double mc[2] = {k.mcx, k.mcy}, mp[2] = {k.mpx, k.mpy};
    EXPECT_EQ(Workspace_LimitCentreAndPivot(b, c, p, mc, mp), k.limited) << k.mcx << " " << k.mpx;
    const double px = p[0] + mp[0], py = p[1] + mp[1];
    const double r = std::hypot(px - c[0] - mc[0], py - c[1] - mc[1]);
    EXPECT_TRUE(bounds_reference::Inside(px, py, r, b)) << k.mcx << " " << k.mpx;
    // Every limited move keeps its direction and goes no further than asked.
    EXPECT_LE(std::hypot(mc[0], mc[1]), std::hypot(k.mcx, k.mcy) + 1e-9);
    EXPECT_GE(mc[0] * k.mcx + mc[1] * k.mcy, 0);
    EXPECT_GE(mp[0] * k.mpx + mp[1] * k.mpy, 0);
  }
}

namespace {

// The workspace as printed: its client area as top-down 0x00RRGGBB rows.
std::vector<uint32_t> PrintWorkspace(HWND workspace, int* width) {
  RECT client;
  GetClientRect(workspace, &client);
  *width = client.right;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = client.right;
  info.bmiHeader.biHeight = -client.bottom;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!dib) {
    DeleteDC(dc);
    return {};
  }
  HGDIOBJ old = SelectObject(dc, dib);
  SendMessageW(workspace, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  GdiFlush();
  const auto* first = static_cast<const uint32_t*>(bits);
  std::vector<uint32_t> out(first, first + static_cast<size_t>(client.right) * client.bottom);
  SelectObject(dc, old);
  DeleteObject(dib);
  DeleteDC(dc);
  return out;
}

// The workspace draws in the colour scheme's pan/crop workspace colours: a
// skins file's background and picture outline, and the system's colours once
// the scheme is off. The media here has no reader, so the picture is the
// video error colour of the preferences.
TEST_F(PanCropWindowTest, TheWorkspaceDrawsInTheColourSchemesWorkspaceColours) {
  struct Reset {
    ~Reset() { SkinColors_Reset(); }
  } reset;
  ASSERT_EQ(schemecolours::ApplySkinsFile(L"EvtPanCropWorkspaceBk=#102030\r\nEvtPanCropWorkspaceVidOutline=#A01010\r\n"),
            S_OK);
  int width = 0;
  std::vector<uint32_t> shot = PrintWorkspace(w->workspace, &width);
  ASSERT_FALSE(shot.empty());
  const POINT topLeft = Win(0, 0), bottomRight = Win(kW, kH);
  const int quarterY = (3 * topLeft.y + bottomRight.y) / 4;
  auto at = [&](int x, int y) { return schemecolours::ToColorref(shot[static_cast<size_t>(y) * width + x]); };
  ASSERT_GT(topLeft.x, 4) << "a margin of workspace beside the picture";
  EXPECT_EQ(at(topLeft.x / 2, quarterY), RGB(0x10, 0x20, 0x30)) << "the workspace beside the picture";
  EXPECT_EQ(at(topLeft.x - 1, quarterY), RGB(0xA0, 0x10, 0x10)) << "the picture's outline";
  const float* c = g_appPrefs.video.errorColour;  // red, green, blue
  auto byte = [](float v) { return static_cast<BYTE>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  const COLORREF errorColour = RGB(byte(c[0]), byte(c[1]), byte(c[2]));
  int error = 0, inside = 0;
  for (int y = quarterY; y < quarterY + 8; ++y)
    for (int x = topLeft.x + 20; x < topLeft.x + 28; ++x, ++inside)
      error += schemecolours::ToColorref(shot[static_cast<size_t>(y) * width + x]) == errorColour;
  EXPECT_EQ(error, inside) << "the frame that cannot be read is shown in the video error colour";

  ASSERT_EQ(schemecolours::SchemeOff(), S_OK);
  shot = PrintWorkspace(w->workspace, &width);
  EXPECT_EQ(at(topLeft.x / 2, quarterY), GetSysColor(COLOR_APPWORKSPACE));
  EXPECT_EQ(at(topLeft.x - 1, quarterY), GetSysColor(COLOR_WINDOWFRAME));
}

}  // namespace
