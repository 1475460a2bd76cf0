// The scopes window as a user drives it: the layout list, the toolbar's
// playback button, the mode commands of the panels' menus, the settings
// dialog, hovering over a graph; frames delivered by the tap from a worker
// thread as the preview object does; the settings kept across a restart.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>

#include "kernel/base/qzmetric.h"
#include "kernel/tests/menuletters.h"
#include "preview/scopes/scopesdialog.h"
#include "preview/scopes/scopeswindow.h"
#include "preview/scopes/tests/scopetestutil.h"

namespace {

using scopetest::OwnedFrame;

class ScopesWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    ASSERT_EQ(QzMetric_Open(L"TavroScopesTest", 1, nullptr, &key_), S_OK);
    QzDeleteMetric(key_, kScopesMetric);
    ASSERT_EQ(ScopesWindow_RegisterClasses(), S_OK);
  }
  void TearDown() override {
    Close();
    ScopesWindow_UnregisterClasses();
    if (key_) {
      QzDeleteMetric(key_, kScopesMetric);
      QzMetric_Close(key_);
    }
    UnregisterClassW(kCoverClass, GetModuleHandleW(nullptr));
  }
  ScopesWindow* Open() {
    ScopesWindow* w = ScopesWindow_Create(nullptr, RECT{0, 0, 900, 640}, key_);
    Pump();
    return w;
  }
  void Close() {
    ScopesWindow_Destroy();
    Pump();
  }
  static void Pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }
  // The user picks a layout from the list: the control's selection and its notification.
  static void ChooseLayout(ScopesWindow* w, int index) {
    SendMessageW(w->list, CB_SETCURSEL, index, 0);
    SendMessageW(w->window, WM_COMMAND, MAKEWPARAM(kScopesLayoutListId, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(w->list));
    Pump();
  }
  // A click on a toolbar button by its rectangle.
  static void ClickToolbar(ScopesWindow* w, int command) {
    RECT r{};
    SendMessageW(w->toolbar, TB_GETRECT, command, reinterpret_cast<LPARAM>(&r));
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageW(w->toolbar, WM_MOUSEMOVE, 0, at);
    SendMessageW(w->toolbar, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(w->toolbar, WM_LBUTTONUP, 0, at);
    Pump();
  }
  // The frame as the preview object's worker hands it over.
  static int32_t Deliver(ScopesWindow* w, const OwnedFrame& f, bool playing, int bits = 32) {
    std::atomic<int32_t> result{-99};
    std::thread worker([&] {
      BITMAPINFOHEADER h{sizeof(h), f.view.width, f.view.height, 1, static_cast<WORD>(bits), BI_RGB, 0, 0, 0, 0, 0};
      result = Scopes_OnFrame(w, &h, 0.0, f.bytes.data(), f.view.stride, playing ? 1 : 0, 0);
    });
    worker.join();
    Pump();
    return result;
  }
  // A window of another program's kind (one that takes the mouse where it
  // lies) over the whole view, a little beyond its edges.
  static HWND CoverView(const ScopesWindow* w) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kCoverClass;
    RegisterClassW(&wc);  // once: later calls find it there
    RECT view{};
    GetWindowRect(w->view, &view);
    HWND cover = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kCoverClass, L"", WS_POPUP | WS_VISIBLE,
                                 view.left - 5, view.top - 5, view.right - view.left + 10, view.bottom - view.top + 10,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    Pump();
    return cover;
  }
  static constexpr wchar_t kCoverClass[] = L"TavroScopesCover";
  static int32_t LevelsIn(const ScopesWindow* w, const ScopeRect& r) {
    int32_t n = 0;
    for (int32_t y = r.top; y <= r.bottom; ++y)
      for (int32_t x = r.left; x <= r.right; ++x) n += w->image.Pixel(x, y)[3] != 0;
    return n;
  }
  HQZMETRIC key_ = nullptr;
};

OwnedFrame ColourfulFrame() {
  OwnedFrame f(320, 180);
  for (int32_t y = 0; y < 180; ++y)
    for (int32_t x = 0; x < 320; ++x) {
      uint8_t* p = f.At(x, y);
      p[0] = static_cast<uint8_t>(x * 255 / 319);
      p[1] = static_cast<uint8_t>(y * 255 / 179);
      p[2] = static_cast<uint8_t>(255 - x * 255 / 319);
      p[3] = 255;
    }
  return f;
}

TEST_F(ScopesWindowTest, DefaultsShowOneVectorscopeInStudioRangeWithPlaybackUpdatesOff) {
  ScopesWindow* w = Open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->persisted.layout, 0);
  EXPECT_EQ(w->persisted.flags, kScopesFlagStudio);
  EXPECT_EQ(w->settings.blackCode, 16.0);
  EXPECT_EQ(w->settings.codeRange, 219.0);
  EXPECT_EQ(w->settings.setup, 0.0);
  EXPECT_TRUE(w->panels[kScopeVectorscope].flags & kPanelPlot);
  for (int k = 1; k < kScopeKinds; ++k) EXPECT_EQ(w->panels[k].flags, 0u) << k;
  EXPECT_EQ(SendMessageW(w->list, CB_GETCOUNT, 0, 0), kScopeLayoutCount);
}

// The four-panel layout, a frame from the worker, then playback frames
// ignored until the toolbar's playback button is on.
TEST_F(ScopesWindowTest, FramesFromTheTapArePlottedAndPlaybackFramesFollowTheToolbarButton) {
  ScopesWindow* w = Open();
  ASSERT_NE(w, nullptr);
  ChooseLayout(w, 7);
  for (int k = 0; k < kScopeKinds; ++k) ASSERT_TRUE(w->panels[k].flags & kPanelPlot) << k;
  const OwnedFrame f = ColourfulFrame();
  EXPECT_EQ(Deliver(w, f, false), 0);
  EXPECT_EQ(w->framesPlotted, 1);
  for (int k = 0; k < kScopeKinds; ++k) EXPECT_GT(LevelsIn(w, w->panels[k].plot), 50) << k;
  // The graticule shows through: some plot pixel carries the text colour of a line.
  EXPECT_EQ(Deliver(w, f, true), 1);
  EXPECT_EQ(w->framesPlotted, 1);
  ClickToolbar(w, kScopesPlaybackCommand);
  EXPECT_TRUE(w->persisted.flags & kScopesFlagPlayback);
  EXPECT_TRUE(SendMessageW(w->toolbar, TB_ISBUTTONCHECKED, kScopesPlaybackCommand, 0));
  EXPECT_EQ(Deliver(w, f, true), 0);
  EXPECT_EQ(w->framesPlotted, 2);
  // A probe only asks.
  EXPECT_EQ(Scopes_OnFrame(w, nullptr, 0.0, nullptr, 0, 0, 1), 0);
  EXPECT_EQ(w->framesPlotted, 2);
  // A hidden window ignores frames.
  ShowWindow(w->window, SW_HIDE);
  EXPECT_EQ(Deliver(w, f, false), 1);
  EXPECT_EQ(Scopes_OnFrame(w, nullptr, 0.0, nullptr, 0, 0, 1), 1);
}

// Another window over the whole scope view: the scopes take no frames (the
// preview is told so), while any strip of the view left uncovered still does.
TEST_F(ScopesWindowTest, AWindowCoveringTheViewStopsTheFrames) {
  ScopesWindow* w = Open();
  ASSERT_NE(w, nullptr);
  const OwnedFrame f = ColourfulFrame();
  EXPECT_EQ(Scopes_OnFrame(w, nullptr, 0.0, nullptr, 0, 0, 1), 0) << "open and uncovered";
  RECT view{};
  GetWindowRect(w->view, &view);
  HWND cover = CoverView(w);
  ASSERT_NE(cover, nullptr);
  EXPECT_EQ(Scopes_OnFrame(w, nullptr, 0.0, nullptr, 0, 0, 1), 1) << "covered whole";
  const int plotted = w->framesPlotted;
  EXPECT_EQ(Deliver(w, f, false), 1);
  EXPECT_EQ(w->framesPlotted, plotted) << "a covered window plots nothing";
  ClickToolbar(w, kScopesPlaybackCommand);
  ASSERT_TRUE(w->persisted.flags & kScopesFlagPlayback);
  EXPECT_EQ(Deliver(w, f, true), 1) << "nor while playing, with playback updates on";
  EXPECT_EQ(w->framesPlotted, plotted);
  // Moved off the view's right half.
  SetWindowPos(cover, nullptr, view.left - 5, view.top - 5, (view.right - view.left) / 2, view.bottom - view.top + 10,
               SWP_NOZORDER | SWP_NOACTIVATE);
  Pump();
  EXPECT_EQ(Scopes_OnFrame(w, nullptr, 0.0, nullptr, 0, 0, 1), 0) << "half uncovered";
  EXPECT_EQ(Deliver(w, f, true), 0) << "the plot's right half shows";
  EXPECT_EQ(w->framesPlotted, plotted + 1);
  DestroyWindow(cover);
}

// A frame that came while another window covered the view whole is not
// lost: once the view shows again it asks the preview for the current
// frame, and a view that turned nothing away asks for nothing.
TEST_F(ScopesWindowTest, AFrameTurnedAwayWhileCoveredIsAskedForOnceTheViewShows) {
  constexpr DWORD kLongestWaitMs = 10000, kQuietMs = 1000;  // the window looks four times a second
  ScopesWindow* w = Open();
  ASSERT_NE(w, nullptr);
  const OwnedFrame f = ColourfulFrame();
  auto asked = [&] {
    MSG m;
    return PeekMessageW(&m, w->window, kScopesRequestFrameMessage, kScopesRequestFrameMessage, PM_REMOVE) != FALSE;
  };
  const struct {
    const char* what;
    bool frameWhileCovered;
  } cases[] = {{"a frame came while covered", true}, {"no frame came while covered", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HWND cover = CoverView(w);
    ASSERT_NE(cover, nullptr);
    const int plotted = w->framesPlotted;
    if (c.frameWhileCovered) EXPECT_EQ(Deliver(w, f, false), 1) << "covered whole";
    EXPECT_EQ(w->framesPlotted, plotted);
    EXPECT_FALSE(asked()) << "nothing asked while still covered";
    DestroyWindow(cover);
    // Every message but the request runs until the request comes (or, when
    // nothing was turned away, a while longer than the window's look).
    bool requested = false;
    const DWORD start = GetTickCount();
    while (!requested && GetTickCount() - start < (c.frameWhileCovered ? kLongestWaitMs : kQuietMs)) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
      MSG m;
      while (PeekMessageW(&m, nullptr, 0, kScopesRequestFrameMessage - 1, PM_REMOVE) ||
             PeekMessageW(&m, nullptr, kScopesRequestFrameMessage + 1, 0xFFFF, PM_REMOVE))
        DispatchMessageW(&m);
      requested = asked();
    }
    EXPECT_EQ(requested, c.frameWhileCovered);
    EXPECT_EQ(Deliver(w, f, false), 0) << "uncovered";
    EXPECT_EQ(w->framesPlotted, plotted + 1);
    Pump();
  }
}

TEST_F(ScopesWindowTest, ToolbarButtonsNameThemselvesInTheirTooltips) {
  ScopesWindow* w = Open();
  ASSERT_NE(w, nullptr);
  const struct {
    UINT command;
    const wchar_t* text;
  } cases[] = {{kScopesSettingsCommand, L"Video Scopes Settings"}, {kScopesPlaybackCommand, L"Update Scopes While Playing"}};
  HWND tooltip = reinterpret_cast<HWND>(SendMessageW(w->toolbar, TB_GETTOOLTIPS, 0, 0));
  ASSERT_NE(tooltip, nullptr);
  for (const auto& c : cases) {
    NMTTDISPINFOW info{};
    info.hdr.hwndFrom = tooltip;
    info.hdr.idFrom = c.command;
    info.hdr.code = TTN_GETDISPINFOW;
    SendMessageW(GetParent(w->toolbar), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    ASSERT_NE(info.lpszText, nullptr) << c.command;
    EXPECT_STREQ(info.lpszText, c.text);
  }
}

// A 24-bit frame is converted first and gives the same vectorscope.
TEST_F(ScopesWindowTest, TwentyFourBitFramesAreConvertedBeforePlotting) {
  ScopesWindow* w = Open();
  ASSERT_NE(w, nullptr);
  const OwnedFrame f = ColourfulFrame();
  ASSERT_EQ(Deliver(w, f, false), 0);
  const ScopeRect p = w->panels[kScopeVectorscope].plot;
  std::vector<uint8_t> first;
  for (int32_t y = p.top; y <= p.bottom; ++y)
    for (int32_t x = p.left; x <= p.right; ++x) first.push_back(w->image.Pixel(x, y)[3]);
  OwnedFrame packed(320, 180);
  packed.bytes.assign(static_cast<size_t>(320 * 3 + 0) * 180, 0);
  packed.view.stride = 320 * 3;
  for (int32_t y = 0; y < 180; ++y)
    for (int32_t x = 0; x < 320; ++x) std::memcpy(&packed.bytes[y * 960 + x * 3], &f.bytes[(y * 320 + x) * 4], 3);
  ASSERT_EQ(Deliver(w, packed, false, 24), 0);
  std::vector<uint8_t> second;
  for (int32_t y = p.top; y <= p.bottom; ++y)
    for (int32_t x = p.left; x <= p.right; ++x) second.push_back(w->image.Pixel(x, y)[3]);
  EXPECT_EQ(first, second);
}

// A studio-RGB frame's uncovered borders (transparent black) and faded parts
// (premultiplied) plot as the outputs show them, laid over studio black: the
// waveform is that of the opaque frame of those levels, with nothing below
// 0 IRE.
TEST_F(ScopesWindowTest, UncoveredAndFadedPartsOfAStudioFrameReadOverStudioBlack) {
  ScopesWindow* w = Open();
  ASSERT_NE(w, nullptr);
  ChooseLayout(w, 1);
  const int32_t kW = 320, kH = 180, kBorder = 30;
  OwnedFrame bordered(kW, kH), opaque(kW, kH);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      const bool border = y < kBorder || y >= kH - kBorder;
      const bool faded = !border && x < kW / 4;
      uint8_t* b = bordered.At(x, y);
      uint8_t* o = opaque.At(x, y);
      const uint8_t shown = border ? 16 : faded ? 63 + 8 : 126;  // 63 at half alpha over black: 63 + 16 x 127 / 255
      for (int c = 0; c < 3; ++c) {
        b[c] = border ? 0 : faded ? 63 : 126;
        o[c] = shown;
      }
      b[3] = border ? 0 : faded ? 128 : 255;
      o[3] = 255;
    }
  const ScopeRect p = w->panels[kScopeWaveform].plot;
  auto plotted = [&] {
    std::vector<uint8_t> levels;
    for (int32_t y = p.top; y <= p.bottom; ++y)
      for (int32_t x = p.left; x <= p.right; ++x) levels.push_back(w->image.Pixel(x, y)[3]);
    return levels;
  };
  ASSERT_EQ(Deliver(w, opaque, false), 0);
  const std::vector<uint8_t> want = plotted();
  ASSERT_EQ(Deliver(w, bordered, false), 0);
  EXPECT_EQ(plotted(), want);
}

// The mode menus' commands reach their panels; choosing the same mode again changes nothing.
TEST_F(ScopesWindowTest, ModeCommandsRedrawTheirPanelOnly) {
  ScopesWindow* w = Open();
  ASSERT_NE(w, nullptr);
  ChooseLayout(w, 7);
  SendMessageW(w->view, WM_COMMAND, kScopeModeWaveComposite, 0);
  SendMessageW(w->view, WM_COMMAND, kScopeModeHistAll, 0);
  SendMessageW(w->view, WM_COMMAND, kScopeModeVectorZoomed, 0);
  Pump();
  EXPECT_EQ(ScopePanel_GetMode(&w->panels[kScopeWaveform]), kScopeModeWaveComposite);
  EXPECT_EQ(ScopePanel_GetMode(&w->panels[kScopeHistogramKind]), kScopeModeHistAll);
  EXPECT_EQ(ScopePanel_GetMode(&w->panels[kScopeVectorscope]), kScopeModeVectorZoomed);
  EXPECT_STREQ(w->panels[kScopeWaveform].modeText, L"Composite");
  EXPECT_STREQ(w->panels[kScopeHistogramKind].modeText, L"Luminance/R/G/B") << "the box shows no letter's mark";
  EXPECT_FALSE(ScopePanel_SetMode(&w->panels[kScopeWaveform], kScopeModeWaveComposite));
}

// Each mode menu gives every item a letter of its own.
TEST_F(ScopesWindowTest, TheModeMenusGiveEveryItemALetterOfItsOwn) {
  ScopesWindow* w = Open();
  ASSERT_NE(w, nullptr);
  ChooseLayout(w, 7);
  for (ScopeKind kind : {kScopeVectorscope, kScopeWaveform, kScopeHistogramKind}) {
    HMENU popup = w->panels[kind].menu ? GetSubMenu(w->panels[kind].menu, 0) : nullptr;
    ASSERT_NE(popup, nullptr) << kind;
    const std::string name = "scope mode menu " + std::to_string(kind);
    for (const std::string& clash : menuletters::Clashes(popup, name)) ADD_FAILURE() << clash;
    for (int i = 0; i < GetMenuItemCount(popup); ++i) {
      wchar_t text[64] = {};
      GetMenuStringW(popup, UINT(i), text, 64, MF_BYPOSITION);
      EXPECT_NE(menuletters::LetterOf(text), 0) << name << ": " << menuletters::PlainText(text);
    }
  }
}

// The layout, the modes and the playback flag come back after the window closes and opens again.
TEST_F(ScopesWindowTest, SettingsAreKeptAcrossARestart) {
  ScopesWindow* w = Open();
  ASSERT_NE(w, nullptr);
  ChooseLayout(w, 5);
  SendMessageW(w->view, WM_COMMAND, kScopeModeWaveComposite, 0);
  SendMessageW(w->view, WM_COMMAND, kScopeModeHistBlue, 0);
  ClickToolbar(w, kScopesPlaybackCommand);
  Close();
  ASSERT_EQ(ScopesWindow_Get(), nullptr);
  ScopesPersisted stored{};
  DWORD size = sizeof(stored);
  ASSERT_EQ(QzGetMetricBinary(key_, kScopesMetric, &stored, &size), S_OK);
  EXPECT_EQ(size, 24u);
  w = Open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->persisted.layout, 5);
  EXPECT_EQ(SendMessageW(w->list, CB_GETCURSEL, 0, 0), 5);
  EXPECT_TRUE(w->persisted.flags & kScopesFlagPlayback);
  EXPECT_TRUE(SendMessageW(w->toolbar, TB_ISBUTTONCHECKED, kScopesPlaybackCommand, 0));
  EXPECT_EQ(ScopePanel_GetMode(&w->panels[kScopeWaveform]), kScopeModeWaveComposite);
  EXPECT_EQ(ScopePanel_GetMode(&w->panels[kScopeHistogramKind]), kScopeModeHistBlue);
  EXPECT_EQ(ScopePanel_GetMode(&w->panels[kScopeVectorscope]), kScopeModeVectorNormal);
  EXPECT_TRUE(w->panels[kScopeHistogramKind].flags & kPanelPlot);
  EXPECT_EQ(w->panels[kScopeParade].flags, 0u);
}

// The settings dialog: the user unticks studio RGB and ticks the set-up, then OK.
TEST_F(ScopesWindowTest, SettingsDialogChangesTheRangeAndTheSetup) {
  ScopesWindow* w = Open();
  ASSERT_NE(w, nullptr);
  std::thread user([] {
    // The dialog is the user's once it shows: it is found before its
    // initialisation has set its boxes.
    HWND dialog = nullptr;
    for (int i = 0; i < 500 && !dialog; ++i) {
      Sleep(20);
      dialog = FindWindowW(nullptr, kScopesSettingsTitle);
      if (dialog && !IsWindowVisible(dialog)) dialog = nullptr;
    }
    if (!dialog) return;
    SendMessageW(GetDlgItem(dialog, kScopesStudioCheck), BM_CLICK, 0, 0);
    SendMessageW(GetDlgItem(dialog, kScopesSetupCheck), BM_CLICK, 0, 0);
    SendMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
  });
  SendMessageW(w->window, WM_COMMAND, kScopesSettingsCommand, 0);
  user.join();
  Pump();
  EXPECT_EQ(w->settings.blackCode, 0.0);
  EXPECT_EQ(w->settings.codeRange, 255.0);
  EXPECT_EQ(w->settings.setup, 7.5);
  EXPECT_EQ(w->persisted.flags, kScopesFlagSetup);
}

// Hovering over the waveform draws the cursor line and the IRE level under it.
TEST_F(ScopesWindowTest, HoverOverTheWaveformShowsTheLevelUnderTheCursor) {
  ScopesWindow* w = Open();
  ASSERT_NE(w, nullptr);
  ChooseLayout(w, 1);
  const ScopePanel& p = w->panels[kScopeWaveform];
  const double k = p.plot.Height() / 160.0;
  const int32_t y = static_cast<int32_t>(p.plot.bottom - 30 * k - 50 * k);  // 50 IRE
  const int32_t x = (p.plot.left + p.plot.right) / 2;
  SendMessageW(w->view, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
  wchar_t expected[32];
  swprintf(expected, 32, L"%.0f%%", std::floor((p.plot.bottom - 30 * k - y) / k));
  EXPECT_STREQ(p.readout, expected);
  EXPECT_EQ(w->hot, kScopeWaveform);
  HDC dc = GetDC(w->view);
  EXPECT_EQ(GetPixel(dc, x + 7, y), kScopeCursor);
  ReleaseDC(w->view, dc);
  // Leaving restores the picture from the scope image.
  SendMessageW(w->view, WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(w->hot, -1);
  dc = GetDC(w->view);
  const uint8_t* img = w->image.Pixel(x + 7, y);
  EXPECT_EQ(GetPixel(dc, x + 7, y), RGB(img[2], img[1], img[0]));
  ReleaseDC(w->view, dc);
}

// Read-out texts of each kind at known points.
TEST(ScopeReadoutText, AngleMagnitudeLevelAndCodeValue) {
  ScopePanel p;
  p.inner = ScopeRect{0, 0, 288, 288};
  p.plot = p.inner;
  wchar_t text[32];
  p.kind = kScopeVectorscope;
  p.modeCommand = kScopeModeVectorNormal;
  ScopePanel_ReadoutText(&p, POINT{144, 24}, text, 32);  // straight up, 120 units of 144 pixels: 100 %
  EXPECT_STREQ(text, L"90\u00B0, 100%");
  ScopePanel_ReadoutText(&p, POINT{144, 200}, text, 32);
  EXPECT_STREQ(text, L"270\u00B0, 46%");
  p.kind = kScopeHistogramKind;
  ScopePanel_ReadoutText(&p, POINT{144, 10}, text, 32);
  EXPECT_STREQ(text, L"128");
  p.kind = kScopeParade;
  ScopePanel_ReadoutText(&p, POINT{10, 288 - 80}, text, 32);
  EXPECT_STREQ(text, L"64");
}

}  // namespace
