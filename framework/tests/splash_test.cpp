#include "framework/splash.h"

#include <gtest/gtest.h>

#include "framework/application.h"
#include "framework/drawdibmanager.h"
#include "kernel/vocabulary/results.h"

namespace {

constexpr DWORD kVersion = 0x0A0001D5;
const wchar_t kProduct[] = L"Tavro Splash Test";
constexpr int kStepMetric = 4100;
constexpr COLORREF kFill = RGB(0x80, 0x80, 0x80);

class Splash : public ::testing::Test {
 protected:
  void SetUp() override {
    lstrcpyW(info.productName, kProduct);
    lstrcpyW(info.makerName, L"Ulvo");
    info.version = kVersion;
    ASSERT_EQ(S_OK, app.Init(GetModuleHandleW(nullptr), nullptr, &info));
    QzDeleteMetric(app.SettingsKey(), kStepMetric);
  }
  void TearDown() override {
    QzDeleteMetric(app.SettingsKey(), kStepMetric);
    app.Exit();
  }

  SplashDescription Description() {
    SplashDescription d;
    SplashDescription_Init(&d, QZIMAGE_PNG);
    d.imageId = 5001;
    d.showStatus = 1;
    d.statusLeft = 10;
    d.stepKey = app.SettingsKey();
    d.stepMetricId = kStepMetric;
    lstrcpyW(d.line1, L"Tavro Raz");
    return d;
  }

  // Width of the bar's fill in the picture the window shows.
  static int FilledWidth(const CQzSplashWnd& splash) {
    const QZDIB* picture = splash.Picture();
    if (!picture) return -1;
    const int y = QzDib_Height(picture) - 10 - 2;
    int filled = 0;
    for (int x = 11; x < 11 + 198; ++x) {
      const BYTE* p = QzDib_Pixel(picture, x, y);
      if (RGB(p[2], p[1], p[0]) == kFill) ++filled;
    }
    return filled;
  }

  CQzExecInfo info;
  CQzApp app;
};

TEST_F(Splash, IsALayeredWindowOnItsOwnNamedThread) {
  auto* splash = new CQzSplashWnd();
  splash->AddRef();
  const SplashDescription d = Description();
  ASSERT_EQ(S_OK, splash->Create(&d));
  HWND w = splash->Window();
  ASSERT_NE(nullptr, w);
  EXPECT_TRUE(IsWindowVisible(w));
  EXPECT_TRUE(GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_LAYERED);
  EXPECT_TRUE(splash->IsLayered());
  wchar_t cls[128];
  GetClassNameW(w, cls, 128);
  EXPECT_EQ(app.RedrawClassName(), cls);
  const DWORD thread = GetWindowThreadProcessId(w, nullptr);
  EXPECT_NE(GetCurrentThreadId(), thread);
  EXPECT_EQ(splash->Thread()->ThreadId(), thread);
  EXPECT_NE(nullptr, splash->DrawDibHandle());

  using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);
  auto get = reinterpret_cast<GetDescription>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
  if (get) {
    HANDLE h = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, thread);
    EXPECT_NE(nullptr, h);
    PWSTR name = nullptr;
    if (h && SUCCEEDED(get(h, &name)) && name) {
      EXPECT_STREQ(L"Dezu SplashThread", name);
      LocalFree(name);
    } else {
      ADD_FAILURE() << "no description for the splash thread";
    }
    if (h) CloseHandle(h);
  }

  // Centred across and at a third down the work area.
  RECT area{}, r{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  GetWindowRect(w, &r);
  EXPECT_EQ(320, r.right - r.left);
  EXPECT_EQ(area.left + (area.right - 320 - area.left) / 2, r.left);
  EXPECT_EQ(area.top + (area.bottom - 200 - area.top) / 3, r.top);

  // The user can neither close it nor act on a click.
  DWORD_PTR result = 0;
  SendMessageTimeoutW(w, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
  SendMessageTimeoutW(w, WM_LBUTTONDOWN, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
  EXPECT_TRUE(IsWindow(w));

  HDRAWDIB lent = splash->DrawDibHandle();
  EXPECT_EQ(0, splash->Close());
  EXPECT_FALSE(IsWindow(w));
  EXPECT_FALSE(splash->Thread()->IsRunning());
  // The window gave its DrawDib handle back to the pool.
  HDRAWDIB again = nullptr;
  EXPECT_EQ(S_OK, app.DrawDibPool()->Acquire(&again));
  EXPECT_EQ(lent, again);
  app.DrawDibPool()->Release(&again);
  EXPECT_EQ(0u, splash->Release());
}

TEST_F(Splash, StepTotalIsKeptForTheNextStart) {
  {
    auto* splash = new CQzSplashWnd();
    splash->AddRef();
    const SplashDescription d = Description();
    ASSERT_EQ(S_OK, splash->Create(&d));
    EXPECT_EQ(25, splash->StepTotal());
    for (int i = 0; i < 10; ++i) ASSERT_EQ(S_OK, splash->SetStatus(L"Loading"));
    EXPECT_EQ(10 * 198 / 25, FilledWidth(*splash));
    IQzProgress* progress = nullptr;
    ASSERT_EQ(S_OK, splash->QueryInterface(IID_IQzProgress, reinterpret_cast<void**>(&progress)));
    EXPECT_EQ(S_OK, progress->Finish(0));
    EXPECT_EQ(E_NOTIMPL, progress->SetRange(0, 0));
    EXPECT_EQ(1, progress->IsShown());
    progress->Release();
    splash->Close();
    splash->Release();
  }
  EXPECT_EQ(10, QzGetMetric(app.SettingsKey(), kStepMetric, 0));
  auto* splash = new CQzSplashWnd();
  splash->AddRef();
  const SplashDescription d = Description();
  ASSERT_EQ(S_OK, splash->Create(&d));
  EXPECT_EQ(10, splash->StepTotal());
  for (int i = 0; i < 5; ++i) splash->SetStatus(nullptr);
  EXPECT_EQ(99, FilledWidth(*splash));
  for (int i = 0; i < 5; ++i) splash->SetStatus(nullptr);
  EXPECT_EQ(198, FilledWidth(*splash));
  for (int i = 0; i < 7; ++i) splash->SetStatus(nullptr);  // past the total: full, never more
  EXPECT_EQ(198, FilledWidth(*splash));
  const BYTE* past = QzDib_Pixel(splash->Picture(), 11 + 199, QzDib_Height(splash->Picture()) - 12);
  EXPECT_NE(kFill, RGB(past[2], past[1], past[0]));
  splash->Close();
  splash->Release();
}

TEST_F(Splash, HiddenSplashAndBadImagesMakeNoWindow) {
  auto* hidden = new CQzSplashWnd();
  hidden->AddRef();
  SplashDescription d = Description();
  d.show = 0;
  EXPECT_EQ(S_OK, hidden->Create(&d));
  EXPECT_EQ(nullptr, hidden->Thread());
  EXPECT_EQ(S_OK, hidden->SetStatus(L"stored only"));
  EXPECT_EQ(1, hidden->StepCount());
  hidden->Release();

  auto* missing = new CQzSplashWnd();
  missing->AddRef();
  d = Description();
  d.imageId = 4242;
  EXPECT_EQ(QZ_E_NOWINDOW, missing->Create(&d));
  EXPECT_EQ(nullptr, missing->Window());
  EXPECT_EQ(S_OK, missing->SetStatus(L"no window"));
  EXPECT_EQ(0, missing->Close());
  missing->Release();

  auto* wrongKind = new CQzSplashWnd();
  wrongKind->AddRef();
  d = Description();
  d.imageKind = 5;
  EXPECT_EQ(QZ_E_NOWINDOW, wrongKind->Create(&d));
  wrongKind->Release();
}

TEST_F(Splash, CentresOnTheDesktopWhenTheMainWindowWasMaximised) {
  WINDOWPLACEMENT wp{};
  wp.length = sizeof(wp);
  wp.showCmd = SW_MAXIMIZE;
  wp.rcNormalPosition = {0, 0, 800, 600};
  ASSERT_EQ(S_OK, QzSaveWindowPlacement(app.SettingsKey(), 100, 2, &wp));
  auto* splash = new CQzSplashWnd();
  splash->AddRef();
  SplashDescription d = Description();
  d.placementKey = app.SettingsKey();
  d.placementId = 100;
  ASSERT_EQ(S_OK, splash->Create(&d));
  RECT expected{}, r{};
  GetClientRect(GetDesktopWindow(), &expected);
  if (GetSystemMetrics(SM_CMONITORS) > 1) {
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    GetMonitorInfoW(MonitorFromRect(&wp.rcNormalPosition, MONITOR_DEFAULTTONEAREST), &mi);
    expected = mi.rcMonitor;
  }
  GetWindowRect(splash->Window(), &r);
  EXPECT_EQ(expected.left + (expected.right - 320 - expected.left) / 2, r.left);
  EXPECT_EQ(expected.top + (expected.bottom - 200 - expected.top) / 3, r.top);
  splash->Close();
  splash->Release();
  QzDeleteMetric(app.SettingsKey(), 100 + 0x10000);
}

}  // namespace
