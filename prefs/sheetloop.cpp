#include "prefs/sheetloop.h"

#include <commctrl.h>
#include <prsht.h>

#include "kernel/base/qzservice.h"

namespace {

// With no program loop installed: the owner disabled, each message offered
// to the sheet's dialog keys, until OK or Cancel ended it.
struct PlainSheetLoop final : IPrefsSheetLoop {
  int Run(HWND sheet, HWND owner, HWND focusAfter) override {
    const bool disabled = owner && IsWindowEnabled(owner);
    if (disabled) EnableWindow(owner, FALSE);
    if (!IsWindowVisible(sheet)) ShowWindow(sheet, SW_SHOW);
    MSG msg;
    while (PrefsSheetLoop_KeepsRunning(sheet)) {
      const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
      if (got <= 0) {
        if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));  // stays for the outer loop
        break;
      }
      if (PropSheet_IsDialogMessage(sheet, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (disabled) EnableWindow(owner, TRUE);
    if (IsWindow(sheet)) DestroyWindow(sheet);
    if (focusAfter && IsWindow(focusAfter)) SetFocus(focusAfter);
    return 0;
  }
};

QzService<IPrefsSheetLoop, PlainSheetLoop> g_loop;

}  // namespace

IPrefsSheetLoop* PrefsSheetLoop_Install(IPrefsSheetLoop* loop) { return g_loop.Install(loop); }

int PrefsSheetLoop_Run(HWND sheet, HWND owner, HWND focusAfter) { return g_loop->Run(sheet, owner, focusAfter); }

bool PrefsSheetLoop_KeepsRunning(HWND sheet) {
  return sheet && IsWindow(sheet) && PropSheet_GetCurrentPageHwnd(sheet) != nullptr;
}
