#include "shell/app/splashscreen.h"

#include <algorithm>
#include <new>

#include "framework/appprefs.h"
#include "framework/splash.h"
#include "shell/app/programstate.h"
#include "framework/startupprefs.h"

namespace {

constexpr int kSplashStepTotal = 20;
constexpr int kStepMetric = 10999;  // the steps reached, kept for the next start's progress bar

CQzSplashWnd* g_splash = nullptr;
ULONGLONG g_shownAt = 0;
DWORD g_minimumMs = 0;

}  // namespace

HRESULT Splash_Show(const WINDOWPLACEMENT*) {
  if (g_splash) return S_FALSE;
  if (!App_HasFlag(APPF_SHOW_SPLASH) || App_HasFlag(APPF_NO_WINDOW)) return S_FALSE;
  if (g_appPrefs.startup.minSplashTimeMs == 0) return S_FALSE;
  auto* splash = new (std::nothrow) CQzSplashWnd();
  if (!splash) return E_OUTOFMEMORY;
  splash->AddRef();
  SplashDescription d;
  SplashDescription_Init(&d, QZIMAGE_PNG);
  d.imageId = kSplashImageResource;
  d.showStatus = 1;
  d.textLeft = 26;
  d.textBottomMargin = 60;
  d.statusLeft = 26;
  d.defaultStepTotal = kSplashStepTotal;
  d.stepKey = g_appState.applicationKey;
  d.stepMetricId = kStepMetric;
  d.language = g_appState.language;
  lstrcpynW(d.line1, g_appState.title[0] ? g_appState.title : kProductName, 260);
  lstrcpynW(d.line2, g_appState.versionText, 260);
  lstrcpynW(d.line3, kMakerName, 260);
  const HRESULT hr = splash->Create(&d);
  if (FAILED(hr)) {
    splash->Release();
    return hr;
  }
  g_splash = splash;
  g_shownAt = GetTickCount64();
  g_minimumMs = g_appPrefs.startup.minSplashTimeMs;
  return S_OK;
}

void Splash_SetStatus(const wchar_t* idOrText) {
  if (!g_splash) return;
  constexpr ULONG_PTR kLowestTextAddress = 0x10000;
  if (reinterpret_cast<ULONG_PTR>(idOrText) < kLowestTextAddress) {
    Splash_SetStatusText(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(idOrText)));
  } else {
    g_splash->SetStatus(idOrText);
  }
}

void Splash_SetStatusText(UINT stringId) {
  if (!g_splash) return;
  g_splash->SetStatus(QzGetString(g_appState.language, stringId));
}

void Splash_Close() {
  CQzSplashWnd* splash = g_splash;
  if (!splash) return;
  g_splash = nullptr;
  splash->Finish(0);
  splash->Close();
  splash->Release();
}

DWORD Splash_RemainingMs(ULONGLONG shownAt, DWORD minimumMs, ULONGLONG now) {
  const ULONGLONG shown = now >= shownAt ? now - shownAt : 0;
  return shown >= minimumMs ? 0 : static_cast<DWORD>(minimumMs - shown);
}

void Splash_WaitForMinimumTime() {
  if (!g_splash) return;
  // The frame is still hidden and nothing posted to it runs meanwhile; the
  // messages other threads send are taken, so that the splash's thread,
  // which tells this thread's windows when it activates, never waits.
  // The time counts from when the window is up: its thread may still be
  // making it (for at most kSplashAppearLimitMs).
  constexpr ULONGLONG kSplashAppearLimitMs = 5000;
  const ULONGLONG asked = g_shownAt;
  for (;;) {
    const ULONGLONG now = GetTickCount64();
    HWND window = g_splash->Window();
    if ((!window || !IsWindowVisible(window)) && now - asked < kSplashAppearLimitMs) g_shownAt = now;
    const DWORD remaining = Splash_RemainingMs(g_shownAt, g_minimumMs, now);
    if (remaining == 0) break;
    constexpr DWORD kLookAgainMs = 20;
    const DWORD wait = g_shownAt == now ? std::min(remaining, kLookAgainMs) : remaining;
    if (MsgWaitForMultipleObjects(0, nullptr, FALSE, wait, QS_SENDMESSAGE) == WAIT_OBJECT_0) {
      MSG message;
      PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
  }
}

HWND Splash_GetWindow() { return g_splash ? g_splash->Window() : nullptr; }
