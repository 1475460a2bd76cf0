// The Track Motion window and its model views driven by real mouse and key
// messages (the views draw with GDI, so the null driver runs them), then the
// track's motion set checked; every gesture is one undo step that gives the
// stored form back byte for byte.
#include <gtest/gtest.h>

#include <uxtheme.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "kernel/vocabulary/commandids.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/services/trackmotion.h"
#include "framework/appprefs.h"
#include "motion/modelview/modelview.h"
#include "motion/common/motioncolours.h"
#include "motion/modelview/modelviewborder.h"
#include "motion/trackmotion/trackmotiondata.h"
#include "motion/trackmotion/trackmotioneval.h"
#include "motion/trackmotionmodelservice.h"
#include "motion/trackmotionwindow/trackmotionpane.h"
#include "motion/trackmotionwindow/trackmotionwindow.h"
#include "model/video/videocontext.h"
#include "ui/propgrid/propgridnumbereditor.h"
#include "ui/tests/propgridtestkit.h"
#include "motion/tests/propertypanedriver.h"
#include "persistence/tests/undo_fixture.h"
#include "persistence/undocommands.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

LPARAM At(double x, double y) {
  return MAKELPARAM(static_cast<short>(std::lround(x)), static_cast<short>(std::lround(y)));
}

class TrackMotionWindowTest : public UndoTest {
 protected:
  void SetUp() override {
    UndoTest::SetUp();
    // The window keeps its workspace in the preference block: each case starts at the defaults.
    keptPrefs = g_appPrefs;
    g_appPrefs = AppPrefs{};
    // The window's layouts go to a store of the test's own.
    QzMetric_DeleteUserMetrics(kProduct, kVersion);
    ASSERT_EQ(QzMetric_Open(kProduct, kVersion, L"Application", &settings), S_OK);
    TrackMotionWindow_SetSettings(settings);
    ModelServices_SetTrackMotion(TrackMotion_ModelService());
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_VIDEO, -1, nullptr, FALSE)));
    ASSERT_EQ(TrackMotionWindow_Open(track, FALSE, 0), S_OK);
    w = TrackMotionWindow_Get();
    ASSERT_NE(w, nullptr);
    SetWindowPos(w->window, nullptr, 0, 0, 1100, 800, SWP_NOZORDER | SWP_NOMOVE);
    view = w->views[0];
    ASSERT_TRUE(IsWindowVisible(view));
  }
  void TearDown() override {
    TrackMotionWindow_InstallMenuChooser(nullptr);
    TrackMotionWindow_Close();
    EXPECT_EQ(TrackMotionWindow_Get(), nullptr);
    UndoTest::TearDown();
    ModelServices_SetTrackMotion(nullptr);
    TrackMotionWindow_SetSettings(nullptr);
    QzMetric_Close(settings);
    QzMetric_DeleteUserMetrics(kProduct, kVersion);
    g_appPrefs = keptPrefs;
  }
  TrackMotionData* Set() { return static_cast<TrackMotionData*>(track->video.blocks[0].motion); }
  tBOUNDINGEDITBOX Box() {
    tBOUNDINGEDITBOX b;
    TrackMotion_GetBoxAt(&b, project, Set(), FALSE, kTrackMotionRowPosition, 0, FALSE, 0.0);
    return b;
  }
  POINT Frame(double x, double y) {
    double px, py;
    EXPECT_TRUE(ModelView_ProjectFramePoint(view, x, y, 0, &px, &py));
    return {static_cast<LONG>(std::lround(px)), static_cast<LONG>(std::lround(py))};
  }
  // Frame units per window pixel along x and y.
  void Scale(double* ux, double* uy) {
    double x0, y0, x1, y1;
    ModelView_ProjectFramePoint(view, 0, 0, 0, &x0, &y0);
    ModelView_ProjectFramePoint(view, 1, 1, 0, &x1, &y1);
    *ux = 1 / (x1 - x0), *uy = 1 / (y1 - y0);
  }
  void Send(UINT m, WPARAM wp, double x, double y) { SendMessageW(view, m, wp, At(x, y)); }
  void Drag(POINT a, POINT b, int steps = 4) {
    Send(WM_MOUSEMOVE, 0, a.x, a.y);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, a.x, a.y);
    for (int i = 1; i <= steps; ++i)
      Send(WM_MOUSEMOVE, MK_LBUTTON, a.x + (b.x - a.x) * double(i) / steps, a.y + (b.y - a.y) * double(i) / steps);
    Send(WM_LBUTTONUP, 0, b.x, b.y);
  }
  void ExpectOneStep(const std::string& before, const std::string& after) {
    ASSERT_TRUE(before != after) << "the gesture changed nothing";
    ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
    EXPECT_TRUE(Stored() == before) << "one undo takes the whole gesture back";
    ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditRedo, 1)));
    EXPECT_TRUE(Stored() == after) << "redo";
  }
  static constexpr wchar_t kProduct[] = L"Tavro Motion Window Test";
  static constexpr DWORD kVersion = 0x0A000000;
  HQZMETRIC settings = nullptr;
  AppPrefs keptPrefs;
  QZTRACK* track = nullptr;
  TrackMotionWindow* w = nullptr;
  HWND view = nullptr;
};

TEST_F(TrackMotionWindowTest, OpensOnATwoDimensionalTrackWithOneFrontView) {
  EXPECT_EQ(ModelView_GetViewType(view), kViewFront);
  for (int i = 1; i < 4; ++i) EXPECT_FALSE(IsWindowVisible(w->views[i])) << i;
  EXPECT_TRUE(w->state & kTmNoRotateXY) << "2-D tracks turn about Z only";
  // The Z buttons are hidden in 2-D.
  EXPECT_FALSE(IsWindowVisible(w->buttons[5]));
  wchar_t name[40];
  GetClassNameW(view, name, 40);
  EXPECT_STREQ(name, kModelViewClass);
  EXPECT_TRUE(Box().IsIdentity() || Box().size.x > 0);
}

// The view as the window prints it (non-client area and client), read back
// from a DIB: with the visual styles on, a 1-pixel frame all round in the
// frame colour and the client inset by that pixel; with them off the
// system's 2-pixel sunken edge.
TEST_F(TrackMotionWindowTest, TheViewsHaveAOnePixelFrameWhileTheVisualStylesAreOn) {
  RECT outer{}, client{};
  GetWindowRect(view, &outer);
  GetClientRect(view, &client);
  const int width = outer.right - outer.left, height = outer.bottom - outer.top;
  const bool themed = IsThemeActive() && IsAppThemed();
  std::printf("visual styles %s\n", themed ? "on" : "off");
  EXPECT_EQ(ModelViewBorder_IsFlat(view), themed);
  const int edge = themed ? 1 : GetSystemMetrics(SM_CXEDGE);
  EXPECT_EQ(width - client.right, 2 * edge);
  EXPECT_EQ(height - client.bottom, 2 * edge);
  if (!themed) return;
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(dib, nullptr);
  HGDIOBJ old = SelectObject(dc, dib);
  const auto* px = static_cast<const DWORD*>(bits);
  std::fill(static_cast<DWORD*>(bits), static_cast<DWORD*>(bits) + width * height, 0x00123456u);
  SendMessageW(view, WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_NONCLIENT | PRF_CLIENT);
  GdiFlush();
  const COLORREF c = ModelViewBorder_Colour(view);
  const DWORD frame = (DWORD(GetRValue(c)) << 16) | (DWORD(GetGValue(c)) << 8) | GetBValue(c);
  const POINT onFrame[] = {{0, 0}, {width / 2, 0}, {width - 1, height / 2}, {width / 2, height - 1}, {0, height / 2}};
  for (POINT p : onFrame) EXPECT_EQ(px[p.y * width + p.x] & 0xFFFFFFu, frame) << p.x << ", " << p.y;
  const ModelViewColours colours = MotionColours_ModelView();
  const DWORD background = (DWORD(GetRValue(colours.background)) << 16) | (DWORD(GetGValue(colours.background)) << 8) |
                           GetBValue(colours.background);
  EXPECT_EQ(px[1 * width + 1] & 0xFFFFFFu, background) << "the client starts one pixel in";
  SelectObject(dc, old);
  DeleteObject(dib);
  DeleteDC(dc);
}

TEST_F(TrackMotionWindowTest, DraggingTheBoxMovesItAsOneUndoStep) {
  const std::string before = Stored();
  const tBOUNDINGEDITBOX b0 = Box();
  double ux, uy;
  Scale(&ux, &uy);
  const POINT from = Frame(0.8, 0.7);  // inside the box, away from the ring and the pivot
  Send(WM_MOUSEMOVE, 0, from.x, from.y);
  EXPECT_EQ(ModelView_GetHoverCode(view), static_cast<uint32_t>(kMvHitBox));
  InterlockedAnd(&RefreshFlags[REFRESH_WORD_PROJECT], 0);
  InterlockedAnd(&RefreshFlags[REFRESH_WORD_UI], 0);
  Drag(from, {from.x + 60, from.y + 30}, 5);
  // The video preview shows the frame again on the picture bit of the
  // project word; the user-interface word's 0x40000 would rebuild the
  // timeline's track list instead.
  EXPECT_TRUE(RefreshFlags[REFRESH_WORD_PROJECT] & QZCHANGE_VIDEO_FORMAT);
  EXPECT_FALSE(RefreshFlags[REFRESH_WORD_UI] & 0x40000);
  const tBOUNDINGEDITBOX b = Box();
  EXPECT_NEAR(b.position.x - b0.position.x, 60 * ux, 1e-9);
  EXPECT_NEAR(b.position.y - b0.position.y, 30 * uy, 1e-9);
  EXPECT_EQ(b.size.x, b0.size.x);
  ExpectOneStep(before, Stored());
}

TEST_F(TrackMotionWindowTest, ConstraintsSnapsAndNudges) {
  // X locked: a diagonal drag moves in y only.
  SendMessageW(w->buttons[3], BM_CLICK, 0, 0);
  ASSERT_TRUE(w->state & kTmNoMoveX);
  const tBOUNDINGEDITBOX b0 = Box();
  const POINT from = Frame(0.8, 0.7);
  Drag(from, {from.x + 40, from.y + 40});
  EXPECT_EQ(Box().position.x, b0.position.x);
  EXPECT_NE(Box().position.y, b0.position.y);
  SendMessageW(w->buttons[3], BM_CLICK, 0, 0);
  // With snap an arrow moves the box by one grid step of 2a/n.
  SendMessageW(w->buttons[1], BM_CLICK, 0, 0);
  ASSERT_TRUE(w->state & kTmSnap);
  tBOUNDINGEDITBOX b = Box();
  b.position.x = b.position.y = 0;
  ASSERT_EQ(TrackMotionWindow_RunCommand(w, kTmCmdRestoreBox, 0), S_OK);
  const std::string before = Stored();
  SendMessageW(view, WM_KEYDOWN, VK_RIGHT, 1);
  const double a = TrackMotion_ProjectAspect(project);
  EXPECT_NEAR(Box().position.x, 2 * a / w->grid, 1e-12);
  EXPECT_NEAR(Box().position.y, 0, 1e-12);
  ExpectOneStep(before, Stored());
  SendMessageW(view, WM_KEYDOWN, VK_UP, 1);
  EXPECT_NEAR(Box().position.y, 2.0 / w->grid, 1e-12) << "up is +y in frame units";
}

TEST_F(TrackMotionWindowTest, CornerDragsResizeAndKeepTheFarSide) {
  SendMessageW(w->buttons[6], BM_CLICK, 0, 0);  // aspect lock off
  SendMessageW(w->buttons[7], BM_CLICK, 0, 0);  // scale about centre off
  ASSERT_FALSE(w->state & (kTmLockAspect | kTmScaleCentre));
  const tBOUNDINGEDITBOX b0 = Box();
  double px, py;
  ASSERT_TRUE(ModelView_ProjectBoxPoint(view, 1, 1, -1, &px, &py));  // corner 1
  double lx, ly;
  ASSERT_TRUE(ModelView_ProjectBoxPoint(view, -1, -1, -1, &lx, &ly));  // the far corner
  Drag({static_cast<LONG>(px), static_cast<LONG>(py)}, {static_cast<LONG>(px) + 50, static_cast<LONG>(py) - 20});
  const tBOUNDINGEDITBOX b = Box();
  EXPECT_GT(b.size.x, b0.size.x);
  EXPECT_GT(b.size.y, b0.size.y);
  double nx, ny;
  ASSERT_TRUE(ModelView_ProjectBoxPoint(view, -1, -1, -1, &nx, &ny));
  EXPECT_NEAR(nx, lx, 1e-6);
  EXPECT_NEAR(ny, ly, 1e-6);
}

TEST_F(TrackMotionWindowTest, RingDragsTurnAboutZWithSnap) {
  const POINT on = Frame(0.5, 0);  // the Z ring, radius 0.5 about the pivot
  Send(WM_MOUSEMOVE, 0, on.x, on.y);
  ASSERT_EQ(ModelView_GetHoverCode(view), static_cast<uint32_t>(kMvHitRing | kMvRingZ));
  const POINT to = Frame(0.5 * std::cos(0.6), 0.5 * std::sin(0.6));
  Drag(on, to, 6);
  // In object space the turn goes into the orientation.
  double ax, ay, az;
  Box().orientation.GetEulerAngles(&ax, &ay, &az);
  EXPECT_NEAR(std::fabs(az), 0.6, 0.03);
  EXPECT_EQ(Box().rotation.z, 0);
  // Out of object space it goes into the Z rotation, snapped to whole steps.
  SendMessageW(w->buttons[2], BM_CLICK, 0, 0);
  SendMessageW(w->buttons[1], BM_CLICK, 0, 0);  // snap
  ASSERT_TRUE((w->state & kTmSnap) && !(w->state & kTmObjectSpace));
  const POINT back = Frame(0.5 * std::cos(0.6 - 0.23), 0.5 * std::sin(0.6 - 0.23));
  Drag(Frame(0.5 * std::cos(0.6), 0.5 * std::sin(0.6)), back, 6);
  EXPECT_LT(Box().rotation.z, 0) << "turned back";
  const double steps = Box().rotation.z / w->snapAngle;
  EXPECT_NEAR(steps, std::round(steps), 1e-9);
}

TEST_F(TrackMotionWindowTest, PivotDragsWhenNotInObjectSpace) {
  SendMessageW(w->buttons[2], BM_CLICK, 0, 0);  // object space off: the pivot can be dragged
  ASSERT_TRUE(w->state & kTmPivot);
  double px, py;
  ASSERT_TRUE(ModelView_ProjectPivot(view, &px, &py));
  double ux, uy;
  Scale(&ux, &uy);
  Drag({static_cast<LONG>(px), static_cast<LONG>(py)}, {static_cast<LONG>(px) + 40, static_cast<LONG>(py)});
  EXPECT_NEAR(Box().centreOffset.x, 40 * ux, 2 * std::fabs(ux));
  EXPECT_EQ(Box().position.x, 0);
}

TEST_F(TrackMotionWindowTest, EscapeCancelsADragAndPanAndZoomLeaveTheBox) {
  const std::string before = Stored();
  const POINT from = Frame(0.8, 0.7);
  Send(WM_MOUSEMOVE, 0, from.x, from.y);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, from.x, from.y);
  Send(WM_MOUSEMOVE, MK_LBUTTON, from.x + 30, from.y + 30);
  EXPECT_NE(Box().position.x, 0);
  SendMessageW(view, WM_KEYDOWN, VK_ESCAPE, 1);
  EXPECT_EQ(Box().position.x, 0);
  EXPECT_TRUE(Stored() == before) << "a cancelled drag leaves no change";
  double z0;
  ModelView_GetViewValues(view, &z0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  SendMessageW(view, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), At(10, 10));
  double z1, x1;
  ModelView_GetViewValues(view, &z1, nullptr, nullptr, &x1, nullptr, nullptr, nullptr);
  EXPECT_NEAR(z1, z0 * 1.075, 1e-12);
  RECT client;
  GetClientRect(view, &client);
  Send(WM_MOUSEMOVE, 0, 6, client.bottom / 2);
  ASSERT_EQ(ModelView_GetHoverCode(view), static_cast<uint32_t>(kMvHitBackground));
  Drag({6, client.bottom / 2}, {46, client.bottom / 2});  // background: pan
  double x2;
  ModelView_GetViewValues(view, nullptr, nullptr, nullptr, &x2, nullptr, nullptr, nullptr);
  EXPECT_GT(x2, x1);
  EXPECT_TRUE(Stored() == before) << "the view is no part of the project";
}

// The system hands the wheel to the window with the keyboard: the pane and
// the toolbar's buttons hand it to the view under the pointer, which zooms;
// a view hands a wheel over the pane to the pane.
TEST_F(TrackMotionWindowTest, TheWheelGoesToThePartUnderThePointer) {
  const auto middleOf = [](HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  };
  const LPARAM overView = middleOf(view), overPane = middleOf(w->pane);
  const auto zoom = [&] {
    double z = 0;
    ModelView_GetViewValues(view, &z, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    return z;
  };
  const double z = zoom();
  SendMessageW(w->pane, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), overView);
  EXPECT_NEAR(zoom(), z * 1.075, 1e-12) << "from the pane";
  SendMessageW(w->buttons[0], WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), overView);
  EXPECT_NEAR(zoom(), z * 1.075 * 1.075, 1e-12) << "from a toolbar button, through the window";
  SendMessageW(view, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), overPane);
  EXPECT_NEAR(zoom(), z * 1.075 * 1.075, 1e-12) << "the view took a wheel over the pane";
}

// The Track Motion pane driven as a user does.
struct PaneDriver : PropertyPaneDriver {
  explicit PaneDriver(TrackMotionWindow* w) : PropertyPaneDriver(w->paneCtl), grid(w->paneCtl) {}
  void SpinAndWithdraw(int id, int steps, double* during) { Spin(id, steps, true, during); }
  CTrackMotionPropertyCtrl* grid;
};

TEST_F(TrackMotionWindowTest, ThePaneTakesEveryValue) {
  PaneDriver pane(w);
  tQZVIDEOEXTENSION ext{};
  int32_t size[2] = {};
  Project_GetVideoFormat(project, 0, nullptr, &ext, size, nullptr, nullptr, nullptr);
  const double h = size[1], hp = size[1] / (ext.pixelAspect > 0.001 ? ext.pixelAspect : 1.0);
  const std::string before = Stored();
  pane.Type(kTmPropX, L"100");
  EXPECT_FALSE(pane.app.stuck);
  EXPECT_NEAR(Box().position.x, 100 / hp * 2, 1e-9);
  ExpectOneStep(before, Stored());
  // Height in pixels, the Z angle in degrees, the pivot's Y offset in pixels.
  pane.Type(kTmPropHeight, std::to_wstring(1.5 * h));
  EXPECT_NEAR(Box().size.y, 1.5, 1e-9);
  pane.Type(kTmPropRotZ, L"45");
  EXPECT_NEAR(Box().rotation.z, kPi / 4, 1e-9);
  pane.Type(kTmPropOffY, std::to_wstring(-0.1 * h));
  EXPECT_NEAR(Box().centreOffset.y, -0.2, 1e-9);
  // On a 2-D set the Orientation and Rotation groups show their Z rows only.
  EXPECT_TRUE(pane.grid->FindItem(nullptr, kTmPropRotX, 0)->flags & QZPROPITEM_HIDDEN);
  EXPECT_FALSE(pane.grid->FindItem(nullptr, kTmPropRotZ, 0)->flags & QZPROPITEM_HIDDEN);
  EXPECT_FALSE(pane.grid->FindItem(nullptr, kTmPropOffX, 0)->flags & QZPROPITEM_HIDDEN);
  // A value withdrawn with Escape after spinning leaves the set as it was and no undo step.
  const std::string spun = Stored();
  double during = 0;
  pane.SpinAndWithdraw(kTmPropSmoothness, 2, &during);
  EXPECT_GT(during, 0.0);
  EXPECT_TRUE(Stored() == spun) << "the withdrawn drag left nothing";
}

// A close that comes while a value is still being typed in the pane ends the
// typing first: the typed value is kept as its one step, then the window closes.
TEST_F(TrackMotionWindowTest, ClosingWhileAValueIsTypedKeepsTheValueThenCloses) {
  PaneDriver pane(w);
  tQZVIDEOEXTENSION ext{};
  int32_t size[2] = {};
  Project_GetVideoFormat(project, 0, nullptr, &ext, size, nullptr, nullptr, nullptr);
  const double hp = size[1] / (ext.pixelAspect > 0.001 ? ext.pixelAspect : 1.0);
  const std::string before = Stored();
  HWND window = w->window;
  pane.app.Play({
      [&] {
        const POINT p = pane.ValueOf(kTmPropX);
        PostClick(pane.grid->Window(), p.x, p.y);
      },
      [&] {
        ASSERT_NE(pane.Number(kTmPropX)->Popup(), nullptr);
        HWND edit = pane.Number(kTmPropX)->Popup()->Edit();
        PostKey(edit, VK_DELETE);
        PostText(edit, L"100");
      },
      [&] { PostMessageW(window, WM_CLOSE, 0, 0); },
  });
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  EXPECT_FALSE(pane.app.stuck) << "the editor was still open after the close";
  EXPECT_FALSE(IsWindow(window)) << "the window did not close";
  EXPECT_EQ(TrackMotionWindow_Get(), nullptr);
  EXPECT_NEAR(Box().position.x, 100 / hp * 2, 1e-9) << "the typed X was lost";
  ExpectOneStep(before, Stored());
}

// A close while the editor cannot end (a box over it runs its own loop) is
// given up after one request to the editor, not asked again and again.
TEST_F(TrackMotionWindowTest, ACloseTheEditorCannotTakeNowIsGivenUpNotRepeated) {
  constexpr int kMostCloses = 50;
  PaneDriver pane(w);
  HWND window = w->window;
  HWND edit = nullptr;
  int closes = 0;
  pane.app.Play({
      [&] {
        const POINT p = pane.ValueOf(kTmPropX);
        PostClick(pane.grid->Window(), p.x, p.y);
      },
      [&] {
        ASSERT_NE(pane.Number(kTmPropX)->Popup(), nullptr);
        edit = pane.Number(kTmPropX)->Popup()->Edit();
      },
      [&] { closes = PropertyPaneDriver::CloseUnderABox(window, kMostCloses); },
      [&] {
        ASSERT_TRUE(IsWindow(window)) << "the window closed under the open editor";
        ASSERT_NE(pane.Number(kTmPropX)->Popup(), nullptr);
        PostKey(edit, VK_ESCAPE);
      },
      [&] { PostMessageW(window, WM_CLOSE, 0, 0); },
  });
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  EXPECT_LT(closes, kMostCloses) << "the close came again and again";
  EXPECT_FALSE(pane.app.stuck);
  EXPECT_FALSE(IsWindow(window)) << "the second close did not close the window";
}

TEST_F(TrackMotionWindowTest, ThePaneEditsTheShadowsBlurIntensityAndColour) {
  PaneDriver pane(w);
  TrackMotionWindow_SetRow(w, kTrackMotionRowShadow);
  EXPECT_FALSE(pane.grid->FindItem(nullptr, kTmGroupFx, 0)->flags & QZPROPITEM_HIDDEN);
  const std::string before = Stored();
  pane.Type(kTmPropBlur, L"12.5");
  TrackMotionFxParams fx{};
  ASSERT_TRUE(TrackMotion_GetFxAt(&fx, project, Set(), kTrackMotionRowShadow, 0));
  EXPECT_NEAR(fx.blur, 0.125, 1e-12);
  ExpectOneStep(before, Stored());
  pane.Type(kTmPropIntensity, L"80");
  ASSERT_TRUE(TrackMotion_GetFxAt(&fx, project, Set(), kTrackMotionRowShadow, 0));
  EXPECT_NEAR(fx.intensity, 0.8, 1e-12);
  // The colour as its editor hands it to the grid (blue, green, red, alpha) lands as red, green, blue, alpha.
  auto* colour = dynamic_cast<CQzPCCH_Color*>(pane.grid->FindItemHandler(nullptr, kTmPropColour, 0));
  ASSERT_NE(colour, nullptr);
  const tQZDIBPIXEL pick{0.25f, 0.5f, 0.75f, 0.5f};
  colour->SetColor(&pick, TRUE);
  pane.grid->NotifyItemChanged(pane.grid->FindItem(nullptr, kTmPropColour, 0), QZPROPCHANGE_FINAL);
  ASSERT_TRUE(TrackMotion_GetFxAt(&fx, project, Set(), kTrackMotionRowShadow, 0));
  EXPECT_FLOAT_EQ(fx.colour[0], 0.75f);
  EXPECT_FLOAT_EQ(fx.colour[2], 0.25f);
  EXPECT_FLOAT_EQ(fx.colour[3], 0.5f);
  // The Position row hides the group again.
  TrackMotionWindow_SetRow(w, kTrackMotionRowPosition);
  EXPECT_TRUE(pane.grid->FindItem(nullptr, kTmGroupFx, 0)->flags & QZPROPITEM_HIDDEN);
}

TEST_F(TrackMotionWindowTest, TheStereoscopicCameraSectionEditsTheProjectCamera) {
  PaneDriver pane(w);
  pane.grid->SetExpansionMask(pane.grid->ExpansionMask() | 1u << kTmGroupCamera);
  EXPECT_TRUE(pane.grid->FindItem(nullptr, kTmGroupCamera, 0)->flags & QZPROPITEM_HIDDEN) << "2-D sets have no camera";
  track->video.blocks[0].mode = kCompositing3DSourceAlpha;
  TrackMotion_RefreshTrack(track);
  ASSERT_FALSE(pane.grid->FindItem(nullptr, kTmGroupCamera, 0)->flags & QZPROPITEM_HIDDEN);
  const std::string trackBefore = Stored();
  // Percent in the pane, a fraction in the camera; values past the ends are refused.
  const struct {
    int property;
    const wchar_t* typed;
    double lens, depth;
  } edits[] = {
      {kTmPropLensSeparation, L"12.5", 0.125, 0.0},
      {kTmPropDepthAdjust, L"-20", 0.125, -0.2},
      {kTmPropLensSeparation, L"80", 0.125, -0.2},
      {kTmPropDepthAdjust, L"-75", 0.125, -0.2},
      {kTmPropLensSeparation, L"50", 0.5, -0.2},
      {kTmPropDepthAdjust, L"-50", 0.5, -0.5},
  };
  for (const auto& e : edits) {
    pane.Type(e.property, e.typed);
    EXPECT_FALSE(pane.app.stuck);
    QZCAMERASETTINGS c{};
    Project_GetCameraSettings(project, &c, 0, 0);
    EXPECT_NEAR(c.lensSeparation, e.lens, 1e-12) << e.typed;
    EXPECT_NEAR(c.depthAdjust, e.depth, 1e-12) << e.typed;
    EXPECT_NEAR(pane.Number(kTmPropLensSeparation)->Value(), e.lens * 100, 1e-9) << "the pane reads it back";
  }
  EXPECT_NE(Stored(), trackBefore) << "the camera is part of the stored project";
  // Each change was one step that keeps the camera: undo takes the last one
  // back (the eye too, moved here outside the pane), redo brings it again.
  const auto camera = [&] {
    QZCAMERASETTINGS c{};
    Project_GetCameraSettings(project, &c, 0, 0);
    return c;
  };
  const QZCAMERASETTINGS edited = camera();
  QZCAMERASETTINGS moved = edited;
  moved.x = 0.25;
  Project_SetCameraSettings(project, &moved);
  ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
  EXPECT_EQ(camera().lensSeparation, 0.5);
  EXPECT_EQ(camera().depthAdjust, -0.2);
  EXPECT_EQ(camera().x, edited.x);
  SendMessageW(w->window, WM_TIMER, 1, 0);  // the window's look at what an undo changed
  EXPECT_NEAR(pane.Number(kTmPropDepthAdjust)->Value(), -20, 1e-9) << "the pane reads the camera undone";
  ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditRedo, 1)));
  EXPECT_EQ(camera().lensSeparation, 0.5);
  EXPECT_EQ(camera().depthAdjust, -0.5);
  EXPECT_EQ(camera().x, 0.25) << "redo brings the camera as the undo found it";
  // A spin withdrawn with Escape leaves the camera as before the spin.
  double during = 0;
  pane.SpinAndWithdraw(kTmPropLensSeparation, -2, &during);
  EXPECT_LT(during, 50.0);
  EXPECT_EQ(camera().lensSeparation, 0.5);
  // Back in 2-D the section goes again; on the shadow row too.
  track->video.blocks[0].mode = 0;
  TrackMotion_RefreshTrack(track);
  EXPECT_TRUE(pane.grid->FindItem(nullptr, kTmGroupCamera, 0)->flags & QZPROPITEM_HIDDEN);
  TrackMotionWindow_SetRow(w, kTrackMotionRowShadow);
  EXPECT_TRUE(pane.grid->FindItem(nullptr, kTmGroupCamera, 0)->flags & QZPROPITEM_HIDDEN);
}

int g_command = 0;
int Choose(HMENU menu, HWND, POINT) {
  return GetMenuState(menu, static_cast<UINT>(g_command), MF_BYCOMMAND) == static_cast<UINT>(-1) ? 0 : g_command;
}
QzMenuChooserCall g_choose(&Choose);

TEST_F(TrackMotionWindowTest, ViewMenuFlipsSquaresAndRestores) {
  TrackMotionWindow_InstallMenuChooser(&g_choose);
  tBOUNDINGEDITBOX b = Box();
  const struct {
    double w, h, wantW, wantH;
  } squares[] = {{1.2, 0.9, 0.9, 0.9}, {-1.2, 0.9, -0.9, 0.9}, {0.5, -0.8, 0.5, -0.5}};
  for (const auto& s : squares) {
    b.size.x = s.w, b.size.y = s.h;
    ASSERT_EQ(TrackMotion_SetKeyframeBox(Set(), 0, 0, &b, TRUE) >= 0, true);
    TrackMotionWindow_SetCursor(w, 0);
    const POINT p = Frame(0.1, 0.1);
    g_command = kTmCmdSquare;
    Send(WM_MOUSEMOVE, 0, p.x, p.y);
    Send(WM_RBUTTONUP, 0, p.x, p.y);
    EXPECT_NEAR(Box().size.x, s.wantW, 1e-12) << s.w;
    EXPECT_NEAR(Box().size.y, s.wantH, 1e-12) << s.w;
  }
  const std::string before = Stored();
  ASSERT_EQ(TrackMotionWindow_RunCommand(w, kTmCmdFlipH, 0), S_OK);
  EXPECT_EQ(Box().size.x, -0.5);
  ExpectOneStep(before, Stored());
  ASSERT_EQ(TrackMotionWindow_RunCommand(w, kTmCmdRestoreBox, 0), S_OK);
  tBOUNDINGEDITBOX d;
  TrackMotion_DefaultBox(&d, 0, FALSE, project);
  EXPECT_EQ(Box().size.x, d.size.x);
}

// A view's label menu makes it the Camera view, which looks through the
// project's camera: a wheel zoom there narrows the project camera's field of
// view at once (no undo step: the camera is not the track's), and the
// Perspective view's "Match Project Camera" takes it up.
TEST_F(TrackMotionWindowTest, TheCameraViewZoomsTheProjectCameraAndThePerspectiveViewMatchesIt) {
  track->video.blocks[0].mode = kCompositing3DSourceAlpha;
  TrackMotion_RefreshTrack(track);
  TrackMotionWindow_InstallMenuChooser(&g_choose);
  view = w->views[0];
  POINT label{-1, -1};
  for (int y = 0; y < 60 && label.x < 0; y += 2)
    for (int x = 0; x < 120 && label.x < 0; x += 2) {
      Send(WM_MOUSEMOVE, 0, x, y);
      if (ModelView_GetHoverCode(view) == static_cast<uint32_t>(kMvHitLabel)) label = {x, y};
    }
  ASSERT_GE(label.x, 0) << "a 3-D set's views show their labels";
  g_command = 44621 + kViewCamera;  // the label menu's Camera item
  Send(WM_LBUTTONDOWN, MK_LBUTTON, label.x, label.y);
  Send(WM_LBUTTONUP, 0, label.x, label.y);
  ASSERT_EQ(ModelView_GetViewType(view), kViewCamera);
  double shown = 0;
  ModelView_GetViewValues(view, nullptr, nullptr, &shown, nullptr, nullptr, nullptr, nullptr);
  EXPECT_NEAR(shown, kModelViewDefaultFieldOfView, 1e-12) << "a project naming no camera shows the default";

  const int32_t steps = Store()->stepCounter;
  SendMessageW(view, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), At(10, 10));
  QZCAMERASETTINGS camera{};
  Project_GetCameraSettings(project, &camera, 0, 0);
  EXPECT_NEAR(camera.fieldOfView, kModelViewDefaultFieldOfView / 1.075, 1e-12);
  EXPECT_EQ(Store()->stepCounter, steps) << "the camera changes without an undo step";
  EXPECT_NEAR(camera.z, 0.5 / std::tan(kModelViewDefaultFieldOfView / 2), 1e-12) << "a zoom keeps the eye";

  // A drag of the pan button moves the project camera's eye.
  RECT area;
  GetClientRect(view, &area);
  POINT pan{-1, -1};
  for (int y = area.bottom - 1; y > area.bottom - 60 && pan.x < 0; y -= 2)
    for (int x = area.right - 1; x > area.right - 120 && pan.x < 0; x -= 2) {
      Send(WM_MOUSEMOVE, 0, x, y);
      if (ModelView_GetHoverCode(view) == static_cast<uint32_t>(kMvHitPanButton)) pan = {x, y};
    }
  ASSERT_GE(pan.x, 0) << "the Camera view shows its pan button";
  Send(WM_LBUTTONDOWN, MK_LBUTTON, pan.x, pan.y);
  Send(WM_MOUSEMOVE, MK_LBUTTON, pan.x - 30, pan.y - 20);
  Send(WM_LBUTTONUP, 0, pan.x - 30, pan.y - 20);
  QZCAMERASETTINGS panned{};
  Project_GetCameraSettings(project, &panned, 0, 0);
  EXPECT_GT(panned.x, 0.0) << "dragged left, the eye goes right";
  EXPECT_LT(panned.y, 0.0) << "dragged up, the eye goes down";
  EXPECT_EQ(panned.z, camera.z);
  EXPECT_EQ(panned.fieldOfView, camera.fieldOfView);
  double shownX = 0;
  ModelView_GetViewValues(view, nullptr, nullptr, nullptr, &shownX, nullptr, nullptr, nullptr);
  EXPECT_EQ(shownX, panned.x) << "the view and the project hold one camera";
  camera = panned;

  // The Perspective view (the fourth) matches the project camera from its menu.
  HWND perspective = w->views[3];
  ASSERT_EQ(ModelView_GetViewType(perspective), kViewPerspective);
  RECT client;
  GetClientRect(perspective, &client);
  SendMessageW(perspective, WM_MOUSEMOVE, 0, At(6, client.bottom - 6));
  g_command = kTmCmdMatchCamera;
  SendMessageW(perspective, WM_RBUTTONUP, 0, At(6, client.bottom - 6));
  double matched = 0, z = 0;
  ModelView_GetViewValues(perspective, nullptr, nullptr, &matched, nullptr, nullptr, &z, nullptr);
  EXPECT_NEAR(matched, camera.fieldOfView, 1e-12);
  EXPECT_NEAR(z, camera.z, 1e-12) << "at the camera's place";

  // Restore View puts the Perspective view back at the default camera drawn
  // back to twice its distance, whatever it was zoomed to.
  SendMessageW(perspective, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA * 3), At(10, 10));
  g_command = kTmCmdRestoreView;
  SendMessageW(perspective, WM_RBUTTONUP, 0, At(6, client.bottom - 6));
  ModelView_GetViewValues(perspective, nullptr, nullptr, &matched, nullptr, nullptr, &z, nullptr);
  EXPECT_NEAR(matched, kModelViewDefaultFieldOfView, 1e-12);
  EXPECT_NEAR(z, 1.0 / std::tan(kModelViewDefaultFieldOfView / 2), 1e-12);
  // It starts at the field-of-view preference when one is stored (radians);
  // one that is no usable angle keeps 50 degrees.
  const struct {
    double stored, shown;
  } preferences[] = {{0.5, 0.5}, {0.0, kModelViewDefaultFieldOfView}, {HUGE_VAL, kModelViewDefaultFieldOfView}};
  const double keptFieldOfView = g_appPrefs.trackMotionFieldOfView;
  for (const auto& p : preferences) {
    g_appPrefs.trackMotionFieldOfView = p.stored;
    SendMessageW(perspective, WM_RBUTTONUP, 0, At(6, client.bottom - 6));
    ModelView_GetViewValues(perspective, nullptr, nullptr, &matched, nullptr, nullptr, &z, nullptr);
    EXPECT_NEAR(matched, p.shown, 1e-12) << p.stored;
    EXPECT_NEAR(z, 1.0 / std::tan(p.shown / 2), 1e-12) << p.stored;
  }
  g_appPrefs.trackMotionFieldOfView = keptFieldOfView;
  // Restored, the Camera view shows the default camera; the project camera
  // takes it at the view's next change.
  SendMessageW(view, WM_MOUSEMOVE, 0, At(6, 6));
  SendMessageW(view, WM_RBUTTONUP, 0, At(6, 6));
  ModelView_GetViewValues(view, nullptr, nullptr, &shown, nullptr, nullptr, nullptr, nullptr);
  EXPECT_NEAR(shown, kModelViewDefaultFieldOfView, 1e-12);
  Project_GetCameraSettings(project, &camera, 0, 0);
  EXPECT_NEAR(camera.fieldOfView, kModelViewDefaultFieldOfView / 1.075, 1e-12);
  SendMessageW(view, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), At(10, 10));
  Project_GetCameraSettings(project, &camera, 0, 0);
  EXPECT_NEAR(camera.fieldOfView, kModelViewDefaultFieldOfView / 0.925, 1e-12);
}

TEST_F(TrackMotionWindowTest, ThreeDimensionalTracksShowFourViews) {
  track->video.blocks[0].mode = kCompositing3DSourceAlpha;
  TrackMotion_RefreshTrack(track);
  EXPECT_EQ(w->layout, w->layout3D);
  int shown = 0;
  for (HWND v : w->views) shown += IsWindowVisible(v) ? 1 : 0;
  EXPECT_EQ(shown, 4);
  EXPECT_EQ(ModelView_GetViewType(w->views[3]), kViewPerspective);
  EXPECT_FALSE(w->state & kTmNoRotateXY);
  EXPECT_TRUE(IsWindowVisible(w->buttons[5])) << "the Z buttons show in 3-D";
  // A drag in the top view moves the box in x and z.
  view = w->views[0];
  ASSERT_EQ(ModelView_GetViewType(view), kViewTop);
  const tBOUNDINGEDITBOX b0 = Box();
  double px, py;
  ASSERT_TRUE(ModelView_ProjectBoxPoint(view, 0.7, 0, 0.5, &px, &py));
  Drag({static_cast<LONG>(px), static_cast<LONG>(py)}, {static_cast<LONG>(px) + 30, static_cast<LONG>(py) + 20});
  EXPECT_NE(Box().position.x, b0.position.x);
  EXPECT_NE(Box().position.z, b0.position.z);
  EXPECT_NEAR(Box().position.y, b0.position.y, 1e-12);
  // The perspective view paints (GDI) without a GL context.
  RedrawWindow(w->views[3], nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

TEST_F(TrackMotionWindowTest, ADeletedTrackLetsGo) {
  TrackMotion_ReleaseTrack(track);
  EXPECT_EQ(w->track, nullptr);
  const std::string before = Stored();
  SendMessageW(view, WM_KEYDOWN, VK_RIGHT, 1);
  EXPECT_TRUE(Stored() == before);
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  EXPECT_EQ(TrackMotionWindow_Get(), nullptr) << "the window closed";
}

}  // namespace
