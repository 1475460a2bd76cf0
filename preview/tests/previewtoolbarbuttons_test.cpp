// The preview toolbar's buttons that open other windows, clicked with the
// mouse: Video Output FX opens the video FX window on the project's output
// chain (a right click its chain menu at the click), Project Video
// Properties the project's properties, the window menu's Video Preview
// Preferences item the Preferences at the Video page; the buttons' tooltips;
// the external monitor button with no device behind it; the multicamera tiles
// hiding the guide overlays on the timeline output; the control surfaces
// hearing of the window and of a changed overlay state.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <vector>

#include "framework/appprefs.h"
#include "framework/preferencesdialog.h"
#include "kernel/ui/tests/layoutcheck.h"
#include "kernel/vocabulary/changecodes.h"
#include "model/services/controlsurfacefeed.h"
#include "model/services/fxwindows.h"
#include "preview/previewobject/previewsurface.h"
#include "preview/previewwindow/previewcalls.h"
#include "preview/previewwindow/previewchildren.h"
#include "preview/previewwindow/previewcommands.h"
#include "preview/previewwindow/previewprogram.h"
#include "preview/previewwindow/previewviewstore.h"
#include "preview/tests/previewfixture.h"

namespace {

// The FX windows as the preview reaches them: what was opened and where the menu went.
struct RecordingFxWindows final : IModelFxWindows {
  HRESULT ShowTrackFx(void*, QZTRACK*, const RECT*, int32_t, int32_t, int32_t, int32_t, int32_t) override {
    return E_NOTIMPL;
  }
  HRESULT ShowBusFx(MixerChannel*, const RECT*, int32_t, int32_t, int32_t, int32_t) override { return E_NOTIMPL; }
  HRESULT OpenVideoFx(const VideoFxTarget* target, int64_t) override {
    opened.push_back(*target);
    return S_OK;
  }
  BOOL GetOpenVideoFx(int32_t, VideoFxTarget*) override { return FALSE; }
  HRESULT RetargetVideoFx(const VideoFxTarget*) override { return S_FALSE; }
  HRESULT ShowVideoFxChainMenu(HWND, POINT screen, const VideoFxTarget* target) override {
    menus.push_back(*target);
    menuPoint = screen;
    return S_FALSE;
  }
  std::vector<VideoFxTarget> opened, menus;
  POINT menuPoint{};
};

struct RecordingProgram final : IPreviewProgram {
  HRESULT ShowProjectProperties(HWND, int32_t page) override {
    properties.push_back(page);
    return S_OK;
  }
  HRESULT ShowPreferences(HWND, int32_t pageKey) override {
    preferences.push_back(pageKey);
    return S_OK;
  }
  void AddSnapshotToMedia(const wchar_t*) override {}
  void OpenVideoPreview() override {}
  std::vector<int32_t> properties, preferences;
};

class PreviewToolbarButtonsTest : public previewtest::PreviewProjectFixture {
 protected:
  void SetUp() override {
    previewtest::PreviewProjectFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    previousFx_ = ModelServices_GetFxWindows();
    ModelServices_SetFxWindows(&fx_);
    previousProgram_ = PreviewProgram_Install(&program_);
    BuildTwoTracks();
    OpenWindow();
  }
  void TearDown() override {
    CloseWindow();
    if (!IsSkipped()) {
      PreviewProgram_Install(previousProgram_);
      ModelServices_SetFxWindows(previousFx_);
    }
    previewtest::PreviewProjectFixture::TearDown();
  }

  RECT ButtonRect(UINT command) {
    HWND toolbar = PreviewToolbar_GetToolbar(window_);
    RECT r{};
    const LRESULT index = SendMessageW(toolbar, TB_COMMANDTOINDEX, command, 0);
    EXPECT_GE(index, 0) << command;
    SendMessageW(toolbar, TB_GETITEMRECT, WPARAM(index), LPARAM(&r));
    return r;
  }
  // The mouse pressed and let go over the button's middle (the pointer is
  // put there first: a message's screen point is where the pointer was).
  void ClickButton(UINT command, bool right = false) {
    HWND toolbar = PreviewToolbar_GetToolbar(window_);
    const RECT r = ButtonRect(command);
    POINT screen{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(toolbar, &screen);
    SetCursorPos(screen.x, screen.y);
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    PostMessageW(toolbar, WM_MOUSEMOVE, 0, at);
    PostMessageW(toolbar, right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, right ? MK_RBUTTON : MK_LBUTTON, at);
    PostMessageW(toolbar, right ? WM_RBUTTONUP : WM_LBUTTONUP, 0, at);
    Settle();
  }
  void Settle() {
    for (int i = 0; i < 20; ++i) {
      Pump();
      Sleep(5);
    }
  }

  RecordingFxWindows fx_;
  RecordingProgram program_;
  IModelFxWindows* previousFx_ = nullptr;
  IPreviewProgram* previousProgram_ = nullptr;
};

TEST_F(PreviewToolbarButtonsTest, VideoOutputFxOpensTheOutputChainAndItsRightClickTheChainMenu) {
  ClickButton(kPreviewCmdOutputFx);
  ASSERT_EQ(fx_.opened.size(), 1u) << "the click opened the video FX window";
  EXPECT_EQ(fx_.opened[0].kind, kVideoFxOutputChain);
  EXPECT_EQ(fx_.opened[0].owner, project_->get()) << "on the project's output chain";
  EXPECT_EQ(SendMessageW(PreviewToolbar_GetToolbar(window_), TB_ISBUTTONPRESSED, kPreviewCmdOutputFx, 0), 0)
      << "the button is let go once the window is open";

  ClickButton(kPreviewCmdOutputFx, true);
  ASSERT_EQ(fx_.menus.size(), 1u) << "the right click opened the chain's menu";
  EXPECT_EQ(fx_.menus[0].kind, kVideoFxOutputChain);
  const RECT r = ButtonRect(kPreviewCmdOutputFx);
  POINT click{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(PreviewToolbar_GetToolbar(window_), &click);
  EXPECT_EQ(fx_.menuPoint.x, click.x) << "at the click";
  EXPECT_EQ(fx_.menuPoint.y, click.y);
  EXPECT_EQ(fx_.opened.size(), 1u) << "a right click opens no window";
}

TEST_F(PreviewToolbarButtonsTest, ProjectVideoPropertiesAndTheVideoPreferencesItemOpenTheirDialogs) {
  ClickButton(kPreviewCmdProjectVideoProperties);
  ASSERT_EQ(program_.properties.size(), 1u) << "the button opened the project's properties";
  EXPECT_EQ(program_.properties[0], 0) << "at the video page";

  // The window's menu (a right click on the picture), its Video Preview Preferences item by its mnemonic.
  const RECT pic = PreviewOutputArea_PictureRect(window_);
  const LPARAM at = MAKELPARAM((pic.left + pic.right) / 2, (pic.top + pic.bottom) / 2);
  PostMessageW(window_->outputWindow, WM_RBUTTONDOWN, MK_RBUTTON, at);
  PostMessageW(window_->outputWindow, WM_RBUTTONUP, 0, at);
  PostMessageW(window_->outputWindow, WM_KEYDOWN, 'V', 0x002F0001);
  PostMessageW(window_->outputWindow, WM_KEYUP, 'V', 0xC02F0001);
  Settle();
  ASSERT_EQ(program_.preferences.size(), 1u) << "the menu item opened the Preferences";
  EXPECT_EQ(program_.preferences[0], kPrefsPageVideo);
}

TEST_F(PreviewToolbarButtonsTest, ButtonsNameThemselvesInTheirTooltips) {
  struct Case {
    UINT command;
    const wchar_t* text;
  };
  const Case cases[] = {
      {kPreviewCmdOutputFx, L"Video Output FX"},
      {kPreviewCmdProjectVideoProperties, L"Project Video Properties"},
      {kPreviewCmdExternalMonitor, L"Video Preview on External Monitor"},
      {kPreviewCmdSnapshotFile, L"Save Snapshot to File"},
      {kPreviewCmdOverlays, L"Overlays"},
  };
  HWND toolbar = PreviewToolbar_GetToolbar(window_);
  HWND tooltip = reinterpret_cast<HWND>(SendMessageW(toolbar, TB_GETTOOLTIPS, 0, 0));
  ASSERT_NE(tooltip, nullptr) << "the toolbar has a tooltip window";
  for (const Case& c : cases) {
    // What the tooltip window asks the toolbar's owner when it is about to show the button's tip.
    NMTTDISPINFOW info{};
    info.hdr.hwndFrom = tooltip;
    info.hdr.idFrom = c.command;
    info.hdr.code = TTN_GETDISPINFOW;
    SendMessageW(GetParent(toolbar), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    ASSERT_NE(info.lpszText, nullptr) << c.command;
    EXPECT_EQ(std::wstring(info.lpszText).substr(0, wcslen(c.text)), c.text) << c.command;
  }
}

// With no preview device the external-monitor button asks for one: each
// click opens the Preferences at the Preview device page, and with still no
// device the button stays off; switching the monitor off asks for nothing.
TEST_F(PreviewToolbarButtonsTest, TheExternalMonitorButtonAsksForADeviceAndStaysOffWithoutOne) {
  HWND toolbar = PreviewToolbar_GetToolbar(window_);
  ClickButton(kPreviewCmdExternalMonitor);
  ASSERT_EQ(program_.preferences.size(), 1u) << "the click opened the Preferences";
  EXPECT_EQ(program_.preferences[0], kPrefsPagePreviewDevice) << "at the Preview device page";
  EXPECT_EQ(SendMessageW(toolbar, TB_ISBUTTONCHECKED, kPreviewCmdExternalMonitor, 0), 0)
      << "no monitor shows the video, so the button does not say one does";
  EXPECT_EQ(VideoPreview_IsTimelineOnExternal(), 0);
  ClickButton(kPreviewCmdExternalMonitor);
  EXPECT_EQ(program_.preferences.size(), 2u) << "still off, so the next click asks again";
  EXPECT_EQ(SendMessageW(toolbar, TB_ISBUTTONCHECKED, kPreviewCmdExternalMonitor, 0), 0);

  SendMessageW(window_->toolbarHost, WM_COMMAND, kPreviewCmdExternalMonitorOff, 0);
  Settle();
  EXPECT_EQ(program_.preferences.size(), 2u) << "turning the monitor off needs no device";
}

// The control surfaces hear of the preview when its window opens and when a
// toolbar command changes what they show of it (the overlays here), not
// when a command leaves that as it was.
struct PreviewChanges final : IModelControlSurfaceFeed {
  HRESULT NotifyChange(const ControlSurfaceChangeEvent& change, void*) override {
    if (change.type == kChangeKindPreview) ++heard;
    return S_OK;
  }
  int IsActive() override { return -1; }
  void RefreshChannelList() override {}
  int heard = 0;
};

TEST_F(PreviewToolbarButtonsTest, TheControlSurfacesHearOfTheWindowAndOfAnOverlaysChange) {
  PreviewChanges changes;
  IModelControlSurfaceFeed* previous = ModelServices_GetControlSurfaceFeed();
  ModelServices_SetControlSurfaceFeed(&changes);
  CloseWindow();
  OpenWindow();
  EXPECT_EQ(changes.heard, 1) << "the window's opening";
  ClickButton(kPreviewCmdProjectVideoProperties);
  EXPECT_EQ(changes.heard, 1) << "nothing the surfaces show changed";
  ClickButton(kPreviewCmdOverlays);
  EXPECT_EQ(changes.heard, 2) << "the overlays switched";
  ModelServices_SetControlSurfaceFeed(previous);
}

TEST_F(PreviewToolbarButtonsTest, MulticameraTilesHideTheGridOnTheTimelineOutput) {
  MoveCursorAndWait(20);
  SendMessageW(window_->toolbarHost, WM_COMMAND, kPreviewCmdGrid, 0);
  SettleOutput();
  const RECT picture = PreviewOutputArea_PictureRect(window_);
  const int width = picture.right - picture.left, height = picture.bottom - picture.top;
  const int x = MulDiv(width, 1, g_appPrefs.video.gridColumns);
  auto gridRows = [&] {
    std::vector<uint32_t> shown;
    EXPECT_EQ(PreviewSurface_ReadPixels(window_->outputWindow, picture, &shown), S_OK);
    int grey = 0;
    for (int y = 0; y < height && !shown.empty(); ++y) grey += shown[size_t(y) * width + x] == 0xC0C0C0u;
    return grey;
  };
  EXPECT_EQ(gridRows(), height) << "the grid is drawn";
  VideoPreview_SetMulticamTiles(4, 1);
  VideoPreview_ShowFrameAt(-1, -1, 0, 1);
  SettleOutput();
  EXPECT_LT(gridRows(), height / 2) << "the tiles hide the grid";
  VideoPreview_SetMulticamTiles(0, 0);
  VideoPreview_ShowFrameAt(-1, -1, 0, 1);
  SettleOutput();
  EXPECT_EQ(gridRows(), height) << "and it is back without them";
}

}  // namespace

namespace {

// The view options through the settings store: what was saved comes back,
// a value out of its range or missing leaves the default.
class PreviewViewStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QzMetric_Open(L"TavroPreviewViewStoreTest", 1, nullptr, &key_), S_OK);
    for (int id : {10182, 10310, 3910, 3913, 3917, 3921}) QzDeleteMetric(key_, id);
  }
  void TearDown() override {
    if (!key_) return;
    for (int id : {10182, 10310, 10311, 10885, 3910, 3911, 3912, 3913, 3914, 3915, 3916, 3917, 3918, 3919, 3920, 3921,
                   3922, 3923, 3924, 3925, 3926, 10553, 3928, 3929})
      QzDeleteMetric(key_, id);
    QzMetric_Close(key_);
  }
  HQZMETRIC key_ = nullptr;
};

TEST_F(PreviewViewStoreTest, SavedOptionsComeBackAndBadValuesKeepTheDefaults) {
  PreviewPrefs saved;
  saved.showToolbar = 0;
  saved.background = 2;
  saved.sizeMode = kPreviewSizeHalf;
  saved.previewQuality = 4;
  saved.overlaysOn = 1;
  saved.overlayChannel = 2;
  saved.overlayCaptionChannel = 1;
  SnapshotPrefs shots;
  shots.savePng = 1;
  shots.jpegQuality = 70;
  ASSERT_EQ(PreviewViewOptions_Save(key_, saved, shots), S_OK);
  PreviewPrefs read;
  SnapshotPrefs readShots;
  PreviewViewOptions_Load(key_, &read, &readShots);
  EXPECT_EQ(readShots.savePng, 1) << "the format chosen in the save dialog";
  EXPECT_EQ(readShots.jpegQuality, 70);
  EXPECT_EQ(read.showToolbar, 0);
  EXPECT_EQ(read.background, 2);
  EXPECT_EQ(read.sizeMode, kPreviewSizeHalf);
  EXPECT_EQ(read.previewQuality, 4);
  EXPECT_EQ(read.overlaysOn, 1);
  EXPECT_EQ(read.overlayChannel, 2);
  EXPECT_EQ(read.overlayCaptionChannel, 1);

  // Values another version or a hand edit left: each out of its range.
  const struct {
    int metric;
    int32_t value;
  } bad[] = {{10182, 9}, {3913, 3}, {3917, 7}, {3921, -2}, {3910, 2}, {3929, 0}};
  for (const auto& b : bad) ASSERT_EQ(QzSetMetric(key_, b.metric, b.value), S_OK);
  const PreviewPrefs defaults;
  PreviewPrefs fresh;
  SnapshotPrefs freshShots;
  PreviewViewOptions_Load(key_, &fresh, &freshShots);
  EXPECT_EQ(freshShots.jpegQuality, SnapshotPrefs{}.jpegQuality);
  EXPECT_EQ(fresh.previewQuality, defaults.previewQuality);
  EXPECT_EQ(fresh.background, defaults.background);
  EXPECT_EQ(fresh.sizeMode, defaults.sizeMode);
  EXPECT_EQ(fresh.overlayChannel, defaults.overlayChannel);
  EXPECT_EQ(fresh.showToolbar, defaults.showToolbar);
  EXPECT_EQ(fresh.overlaysOn, 1) << "the good values still come back";
}

}  // namespace

// In a column too narrow for one row (a docked preview on a small screen) the
// buttons go on in further rows of a taller header: each lies whole inside the
// toolbar, above the picture, and a click on one of a lower row reaches it;
// wide again, they are one row.
TEST_F(PreviewToolbarButtonsTest, InANarrowColumnTheButtonsWrapIntoRowsAndStayWhole) {
  HWND toolbar = PreviewToolbar_GetToolbar(window_);
  ASSERT_NE(toolbar, nullptr);
  const int count = int(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0));
  auto itemRects = [&] {
    std::vector<RECT> rects;
    for (int i = 0; i < count; ++i) {
      RECT r{};
      SendMessageW(toolbar, TB_GETITEMRECT, i, LPARAM(&r));
      rects.push_back(r);
    }
    return rects;
  };
  for (int width : {140, 175}) {
    SCOPED_TRACE(width);
    VideoPreview_Layout(window_, width, 400);
    Settle();
    RECT client{};
    GetClientRect(toolbar, &client);
    int lowest = 0;
    for (const RECT& r : itemRects()) {
      EXPECT_LE(r.right, client.right) << "a button cut off at the right";
      EXPECT_LE(r.bottom, client.bottom) << "a button below the header";
      lowest = std::max(lowest, int(r.bottom));
    }
    EXPECT_GT(lowest, itemRects().front().bottom) << "the buttons took more than one row";
    EXPECT_LE(window_->headerRect.bottom, window_->outputRect.top) << "the header lies above the picture";
  }
  ASSERT_GT(ButtonRect(kPreviewCmdOverlays).top, 0) << "Overlays is on a lower row";
  const int overlays = window_->overlaysOn;
  ClickButton(kPreviewCmdOverlays);
  EXPECT_NE(window_->overlaysOn, overlays) << "the click on a lower row reached its button";
  VideoPreview_Layout(window_, 900, 500);
  Settle();
  for (const RECT& r : itemRects()) EXPECT_EQ(r.top, itemRects().front().top) << "wide, the buttons are one row";
}

// The status bar narrowed with the window: its cells stay inside it and
// apart, and a value too wide for its column in full (size with bits per
// pixel) takes its shorter form (size without them), cut with an ellipsis
// only when even that does not fit; its tooltip gives it in full.
TEST_F(PreviewToolbarButtonsTest, InANarrowColumnTheStatusValuesTakeTheirShortFormsAndStayInTheirCells) {
  HWND status = window_->statusWindow;
  ASSERT_NE(status, nullptr);
  auto crosses = [](const wchar_t* text) { return std::count(text, text + lstrlenW(text), L'x'); };
  for (int width : {900, 400, 320, 280, 240, 190}) {
    SCOPED_TRACE(width);
    VideoPreview_Layout(window_, width, 400);
    Settle();
    ASSERT_TRUE(IsWindowVisible(status));
    RedrawWindow(status, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);  // a paint formats the values
    std::vector<layout_check::Placed> cells;
    for (int i = 0; i < kPreviewStatusCells; ++i)
      cells.push_back(layout_check::Placed{"cell " + std::to_string(i), window_->statusCells[i], layout_check::Client(status)});
    layout_check::ExpectInsideAndApart(cells);
    HDC dc = GetDC(status);
    HGDIOBJ font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    for (int cell : {4, 5, 7}) {  // project, preview, display
      const wchar_t* text = window_->statusText[cell];
      SIZE size{};
      GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
      if (crosses(text) == 2) EXPECT_LE(size.cx, window_->valueColumnWidth) << "the full form shown cut off in cell " << cell;
      if (width == 900) EXPECT_EQ(crosses(text), 2) << "wide, cell " << cell << " has its full form";
      if (width == 190) EXPECT_EQ(crosses(text), 1) << "narrow, cell " << cell << " has its short form";
      // Hovered, a value shown whole has no tip; one shortened or cut shows in full.
      const std::wstring tip = PreviewStatus_TipText(window_, cell);
      if (width == 900) EXPECT_EQ(tip, L"") << "cell " << cell;
      if (width == 190) EXPECT_EQ(crosses(tip.c_str()), 2) << "the tip of cell " << cell << " is the full form";
      TTTOOLINFOW tool{sizeof(tool)};
      tool.hwnd = status;
      tool.uId = UINT_PTR(cell);
      ASSERT_TRUE(SendMessageW(window_->statusTip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool)));
      EXPECT_TRUE(EqualRect(&tool.rect, &window_->statusCells[cell])) << "the tip's tool covers cell " << cell;
    }
    SelectObject(dc, font);
    ReleaseDC(status, dc);
  }
}
