#include "prefs/pages/videopage.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "framework/appprefs.h"
#include "mediapool/prefs/prefsupport.h"
#include "prefs/pages/prefsids.h"
#include "prefs/pages/prefspage.h"
#include "prefs/validate/appprefsvalidate.h"

namespace {

constexpr uint32_t kMemoryNeededMB = 384;  // what the program itself keeps
constexpr int kSafeAreaMaxPercent = 40;
constexpr int kThreadsTypedMax = 16;
constexpr int kEditChars = 10;
constexpr wchar_t kLimitProperty[] = L"TavroPrefsRamLimit";

struct NumberEdit {
  WORD edit;
  WORD spin;
};
const NumberEdit kEdits[] = {
    {IDC_PREFS_RAM_EDIT, IDC_PREFS_RAM_SPIN},
    {IDC_PREFS_THREADS_EDIT, IDC_PREFS_THREADS_SPIN},
    {IDC_PREFS_ACTION_EDIT, IDC_PREFS_ACTION_SPIN},
    {IDC_PREFS_TITLE_EDIT, IDC_PREFS_TITLE_SPIN},
};

uint32_t LimitOf(HWND page) { return static_cast<uint32_t>(reinterpret_cast<UINT_PTR>(GetPropW(page, kLimitProperty))); }

// The installed memory in MB, rounded.
uint64_t InstalledMemoryMB() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof(status);
  GlobalMemoryStatusEx(&status);
  return (status.ullTotalPhys + (1u << 19)) >> 20;
}

int Percent(double fraction) { return static_cast<int>(std::lround(fraction * 100)); }

void Show(HWND page, WORD id, int value) { SetDlgItemInt(page, id, static_cast<UINT>(value), FALSE); }

void FillControls(HWND page, PrefsSheetContext* context) {
  const AppPrefs& w = *context->work;
  context->initialising = 1;
  Show(page, IDC_PREFS_RAM_EDIT, w.video.maxVideoRamBufferMiB);
  Show(page, IDC_PREFS_THREADS_EDIT, w.video.maxRenderThreads);
  Show(page, IDC_PREFS_ACTION_EDIT, Percent(w.general.actionSafe));
  Show(page, IDC_PREFS_TITLE_EDIT, Percent(w.general.titleSafe));
  for (const NumberEdit& e : kEdits) {
    wchar_t text[16] = {};
    GetDlgItemTextW(page, e.edit, text, 16);
    SendDlgItemMessageW(page, e.spin, UDM_SETPOS32, 0, static_cast<LPARAM>(wcstol(text, nullptr, 10)));
  }
  CheckDlgButton(page, IDC_PREFS_TAKE_NAMES, w.editing.multicamShowTakeNames ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(page, IDC_PREFS_TAKE_NUMBERS, w.editing.multicamShowTakeNumbers ? BST_CHECKED : BST_UNCHECKED);
  context->initialising = 0;
}

void InitControls(HWND page, PrefsSheetContext* context) {
  const uint32_t limit = VideoPage_RamPreviewLimit(InstalledMemoryMB(), AppPrefs_Defaults().video.maxVideoRamBufferMiB,
                                                   context->live->general.ramPreviewLimitMB);
  SetPropW(page, kLimitProperty, reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(limit)));
  for (const NumberEdit& e : kEdits) {
    SendDlgItemMessageW(page, e.spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(page, e.edit)), 0);
    SendDlgItemMessageW(page, e.edit, EM_LIMITTEXT, kEditChars, 0);
  }
  SendDlgItemMessageW(page, IDC_PREFS_RAM_SPIN, UDM_SETRANGE32, 0, static_cast<LPARAM>(limit));
  SendDlgItemMessageW(page, IDC_PREFS_THREADS_SPIN, UDM_SETRANGE32, 1, context->live->video.maxForMaxRenderThreads);
  SendDlgItemMessageW(page, IDC_PREFS_ACTION_SPIN, UDM_SETRANGE32, 0, kSafeAreaMaxPercent);
  SendDlgItemMessageW(page, IDC_PREFS_TITLE_SPIN, UDM_SETRANGE32, 0, kSafeAreaMaxPercent);
  wchar_t format[128] = {}, text[160] = {};
  LoadStringW(GetModuleHandleW(nullptr), IDS_PREFS_RAM_LIMIT, format, 128);
  swprintf(text, 160, format, limit);
  SetDlgItemTextW(page, IDC_PREFS_RAM_LIMIT, text);
}

// Stores an edit's number, held to its range; false when it holds no number.
bool StoreEdit(HWND page, PrefsSheetContext* context, WORD id) {
  BOOL ok = FALSE;
  const long typed = static_cast<long>(GetDlgItemInt(page, id, &ok, FALSE));
  if (!ok) return false;
  AppPrefs& w = *context->work;
  switch (id) {
    case IDC_PREFS_RAM_EDIT: w.video.maxVideoRamBufferMiB = static_cast<int32_t>(std::clamp<long>(typed, 0, LimitOf(page))); break;
    case IDC_PREFS_THREADS_EDIT: w.video.maxRenderThreads = static_cast<int32_t>(std::clamp<long>(typed, 1, kThreadsTypedMax)); break;
    case IDC_PREFS_ACTION_EDIT: w.general.actionSafe = std::clamp<long>(typed, 0, kSafeAreaMaxPercent) / 100.0; break;
    case IDC_PREFS_TITLE_EDIT: w.general.titleSafe = std::clamp<long>(typed, 0, kSafeAreaMaxPercent) / 100.0; break;
    default: return false;
  }
  return true;
}

void OnSpinner(HWND page, PrefsSheetContext* context, int code, HWND spinner) {
  AppPrefs& w = *context->work;
  PrefsPageSettings s;
  s.maxRamPreviewMB = static_cast<uint32_t>(w.video.maxVideoRamBufferMiB);
  s.maxRenderThreads = static_cast<uint32_t>(w.video.maxRenderThreads);
  s.actionSafe = w.general.actionSafe;
  s.titleSafe = w.general.titleSafe;
  context->initialising = 1;  // the spinner writes its edit: that change is the spinner's
  Prefs_OnVideoPageSpin(page, code, spinner, &s, LimitOf(page));
  context->initialising = 0;
  if (!s.changed) return;
  w.video.maxVideoRamBufferMiB = static_cast<int32_t>(s.maxRamPreviewMB);
  w.video.maxRenderThreads = static_cast<int32_t>(s.maxRenderThreads);
  w.general.actionSafe = s.actionSafe;
  w.general.titleSafe = s.titleSafe;
  context->changed = 1;
}

void ResetDefaults(HWND page, PrefsSheetContext* context) {
  AppPrefs& w = *context->work;
  const AppPrefs& d = AppPrefs_Defaults();
  w.video.maxVideoRamBufferMiB = std::min(static_cast<int32_t>(Prefs_DefaultMaxRamPreview()), static_cast<int32_t>(LimitOf(page)));
  w.video.maxRenderThreads = d.video.maxRenderThreads;
  w.general.actionSafe = d.general.actionSafe;
  w.general.titleSafe = d.general.titleSafe;
  w.editing.multicamShowTakeNames = d.editing.multicamShowTakeNames;
  w.editing.multicamShowTakeNumbers = d.editing.multicamShowTakeNumbers;
  AppPrefs_Validate(&w);
  FillControls(page, context);
  PrefsPage_MarkChanged(page, context);
}

void OnCommand(HWND page, PrefsSheetContext* context, WORD id, WORD code) {
  if (context->initialising) return;
  switch (id) {
    case IDC_PREFS_TAKE_NAMES:
      context->work->editing.multicamShowTakeNames = IsDlgButtonChecked(page, id) == BST_CHECKED ? 1 : 0;
      return PrefsPage_MarkChanged(page, context);
    case IDC_PREFS_TAKE_NUMBERS:
      context->work->editing.multicamShowTakeNumbers = IsDlgButtonChecked(page, id) == BST_CHECKED ? 1 : 0;
      return PrefsPage_MarkChanged(page, context);
    case IDC_PREFS_DEFAULTS: return ResetDefaults(page, context);
  }
  for (const NumberEdit& e : kEdits) {
    if (e.edit != id) continue;
    if (code == EN_CHANGE && StoreEdit(page, context, id)) PrefsPage_MarkChanged(page, context);
    if (code == EN_KILLFOCUS) FillControls(page, context);  // shows what was kept
  }
}

}  // namespace

uint32_t VideoPage_RamPreviewLimit(uint64_t memoryMB, int32_t factoryMB, int32_t limitMB) {
  const int64_t left = static_cast<int64_t>(memoryMB) - kMemoryNeededMB;
  return static_cast<uint32_t>(std::max<int64_t>(std::min<int64_t>(left, limitMB), factoryMB));
}

INT_PTR CALLBACK VideoPage_Proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    PrefsSheetContext* context = PrefsPage_InitCommon(page, reinterpret_cast<const PROPSHEETPAGEW*>(lParam));
    if (!context) return TRUE;
    InitControls(page, context);
    FillControls(page, context);
    return TRUE;
  }
  if (message == WM_DESTROY) {
    RemovePropW(page, kLimitProperty);
    return FALSE;
  }
  PrefsSheetContext* context = PrefsPage_Context(page);
  if (!context) return FALSE;
  switch (message) {
    case WM_NOTIFY: return PrefsPage_OnSheetNotify(page, context, lParam, &FillControls);
    case WM_COMMAND: OnCommand(page, context, LOWORD(wParam), HIWORD(wParam)); return TRUE;
    case WM_VSCROLL: OnSpinner(page, context, LOWORD(wParam), reinterpret_cast<HWND>(lParam)); return TRUE;
  }
  return FALSE;
}
