/*
 * Shows the progress of the one real-time render and how it ended. Showing the dialog resets the
 * shared state and creates a modeless window, whose timer polls the host mixer and moves the bar
 * and the times. When the mixer reports no more progress, the dialog either closes or switches to
 * its completed state, and that flag then decides what its buttons do.
 */
#include "shell/transport/realtimerenderdialog.h"

#include <cmath>
#include <cwchar>
#include <string>

#include "audio/hostmixerrealtime.h"
#include "kernel/text/qzlang.h"
#include "shell/docking/dockplacement.h"
#include "shell/jobs/donebar.h"
#include "shell/app/programstate.h"
#include "shell/transport/realtimerender.h"
#include "ui/dialogskinhook.h"

namespace {

constexpr UINT kDialogId = 166;
constexpr UINT kRenderingString = 16156;  // "Rendering %s"
constexpr UINT_PTR kUpdateTimer = 1;
constexpr double kEstimateFloor = 0.04;

HWND g_dialog = nullptr;
CQzDialogSkinHook g_skin;  // the skin's look of the dialog and its bar
DWORD g_startTick = 0;
bool g_completed = false;
wchar_t g_path[MAX_PATH] = L"";
HWND g_previousModeless = nullptr;  // the program's modeless dialog before this one took the keys

std::wstring FileName(const wchar_t* path) {
  const wchar_t* slash = wcsrchr(path, L'\\');
  return slash ? slash + 1 : path;
}

// Minutes and seconds ("1:05"), hours first when there are any.
std::wstring TimeText(int64_t milliseconds) {
  // Part seconds are dropped: 3725900 ms gives 3725 s and so "1:02:05".
  const int64_t seconds = milliseconds / 1000;
  wchar_t text[32];
  if (seconds >= 3600)
    swprintf(text, 32, L"%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  else
    swprintf(text, 32, L"%lld:%02lld", seconds / 60, seconds % 60);
  return text;
}

INT_PTR CALLBACK RealTimeRenderDialogDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR skinned = 0;
  // The skin sees each message first; one it handles never reaches the switch below.
  if (g_skin.Route(dialog, message, wParam, lParam, &skinned)) return skinned;
  switch (message) {
    case WM_INITDIALOG: {
      const std::wstring format = QzGetString(nullptr, kRenderingString);
      std::wstring title = format;
      const size_t at = title.find(L"%s");
      const std::wstring name = FileName(reinterpret_cast<const wchar_t*>(lParam));
      // Replaced by hand rather than formatted, so a percent sign in the file name stays plain
      // text; a string without the placeholder gives way to the bare name.
      if (at != std::wstring::npos) title.replace(at, 2, name);
      else title = name;
      SetDlgItemTextW(dialog, kRenderDialogTitle, title.c_str());
      HWND bar = GetDlgItem(dialog, kRenderDialogDoneBar);
      SendMessageW(bar, DONEBAR_SETRANGE, 0, 100);
      SendMessageW(bar, DONEBAR_SETPOS, 0, 0);
      // One render at a time: no overall bar.
      const int hidden[] = {kRenderDialogOpen,       kRenderDialogOpenFolder,   kRenderDialogCloseWhenDone,
                            kRenderDialogOverallBar, kRenderDialogOverallLabel, IDHELP};
      for (int id : hidden) ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
      RenderDialog_InitCloseWhenDone(dialog);
      SetDlgItemTextW(dialog, kRenderDialogElapsed, TimeText(0).c_str());
      SetDlgItemTextW(dialog, kRenderDialogRemaining, L"");
      SetTimer(dialog, kUpdateTimer, kRenderDialogUpdateMs, nullptr);
      // The program's modeless dialog while it is up: its keys (Tab, a
      // button's letter, Esc for Cancel or Close) go through the dialog
      // manager.
      g_previousModeless = App_GetModelessDialog();
      App_SetModelessDialog(dialog);
      return TRUE;
    }
    case WM_TIMER:
      if (wParam == kUpdateTimer) RealTimeRenderDialog_Update(dialog);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDCANCEL:
          // Cancel during the render; Close once it is done.
          if (!g_completed) RealTimeRender_Cancel();
          DestroyWindow(dialog);
          return TRUE;
        case kRenderDialogCloseWhenDone:
          RenderDialog_OnCloseWhenDone(dialog);
          return TRUE;
        case kRenderDialogOpen:
        case kRenderDialogOpenFolder:
          if (g_completed) RenderDialog_OnOpen(dialog, LOWORD(wParam), g_path);
          return TRUE;
      }
      return TRUE;
    case WM_DESTROY:
      KillTimer(dialog, kUpdateTimer);
      // The keys are handed back only while this dialog still holds them, and the earlier dialog
      // may have been destroyed meanwhile.
      if (App_GetModelessDialog() == dialog)
        App_SetModelessDialog(g_previousModeless && IsWindow(g_previousModeless) ? g_previousModeless : nullptr);
      if (g_dialog == dialog) g_dialog = nullptr;
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

// Rounded and held to 0..100, so 995 of 1000 already gives 100. An empty render counts as done,
// which also avoids dividing by zero.
int RealTimeRender_Percent(int64_t played, int64_t total) {
  if (total <= 0) return 100;
  const double percent = std::round(double(played) * 100.0 / double(total));
  return int(percent < 0 ? 0 : percent > 100 ? 100 : percent);
}

// Extrapolates the total time in milliseconds from the share done. Below the floor the divisor
// stays 0.04, so a share of 0 is no division by zero: 2000 ms at 0.01 gives 50000, not 200000.
// From 1.0 up it returns 0, which the caller shows as no time remaining.
int64_t RealTimeRender_EstimateTotal(int64_t elapsed, double fraction) {
  if (fraction < kEstimateFloor) return int64_t(double(elapsed) / kEstimateFloor);
  if (fraction < 1.0) return int64_t(double(elapsed) / fraction);
  return 0;
}

HWND RealTimeRenderDialog_Show(HWND frame, const wchar_t* path) {
  // Destroying the old dialog runs its WM_DESTROY at once, so g_dialog is cleared and the keys are
  // given back before the state is reset.
  if (g_dialog) DestroyWindow(g_dialog);
  HINSTANCE instance = g_appState.instance ? g_appState.instance : GetModuleHandleW(nullptr);
  DoneBar_Register(instance);
  g_startTick = GetTickCount();
  g_completed = false;
  lstrcpynW(g_path, path ? path : L"", MAX_PATH);
  g_dialog = CreateDialogParamW(instance, MAKEINTRESOURCEW(kDialogId), frame, RealTimeRenderDialogDialogProc,
                                reinterpret_cast<LPARAM>(path));
  if (g_dialog) {
    Window_PlaceAtFreePosition(g_dialog);
    ShowWindow(g_dialog, SW_SHOWNA);
  }
  return g_dialog;
}

HWND RealTimeRenderDialog_Get() { return g_dialog; }

void RealTimeRenderDialog_Update(HWND dialog) {
  // A timer message already queued when the timer was killed can still arrive; the flag keeps it
  // from completing twice.
  if (g_completed) return;
  int64_t played = 0, total = 0;
  if (HostMixer_GetRealTimeRenderProgress(&played, &total) != S_OK) {
    // The render ended: a complete file shows the completed state unless the
    // dialog is to close by itself.
    int64_t frames = 0;
    const bool complete = HostMixer_GetRealTimeRenderResult(&frames) == S_OK &&
                          GetFileAttributesW(g_path) != INVALID_FILE_ATTRIBUTES;
    if (!complete || RenderDialog_CloseWhenDone()) {
      DestroyWindow(dialog);
      return;
    }
    g_completed = true;
    KillTimer(dialog, kUpdateTimer);
    RenderDialog_ShowCompleted(dialog, g_path);
    return;
  }
  const int percent = RealTimeRender_Percent(played, total);
  // Unsigned subtraction gives the right difference even when the tick counter wraps between the
  // two readings.
  const int64_t elapsed = int64_t(GetTickCount() - g_startTick);
  // Works from the rounded percent: 25 after 30 s gives a total of 120 s, so 1:30 remains.
  const int64_t estimate = RealTimeRender_EstimateTotal(elapsed, percent / 100.0);
  SendMessageW(GetDlgItem(dialog, kRenderDialogDoneBar), DONEBAR_SETPOS, WPARAM(percent), 0);
  SetDlgItemTextW(dialog, kRenderDialogElapsed, TimeText(elapsed).c_str());
  SetDlgItemTextW(dialog, kRenderDialogRemaining, TimeText(estimate > elapsed ? estimate - elapsed : 0).c_str());
}

// The flag describes the current dialog only, so another handle answers FALSE.
BOOL RealTimeRenderDialog_IsCompleted(HWND dialog) { return dialog && dialog == g_dialog && g_completed ? TRUE : FALSE; }
