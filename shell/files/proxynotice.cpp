#include "shell/files/proxynotice.h"

#include "kernel/base/qzmetric.h"
#include "kernel/text/qzlang.h"
#include "shell/app/programstate.h"
#include "shell/files/filedrop.h"
#include "timeline/view/layout/maintimelinestate.h"

namespace {

bool g_onScreen = false;
UINT_PTR g_waitTimer = 0;
constexpr UINT kDragWaitMs = 200;

// Files are being dragged over the frame or the timeline. A modal box then
// would come up under the cursor and take the drop.
bool DragOverProgram() {
  return FileDrop_SourceKey() != 0 || (MainTimeline_Current && MainTimeline_Current->dropPlan);
}

void CALLBACK AfterDrag(HWND, UINT, UINT_PTR, DWORD) {
  if (DragOverProgram()) return;
  KillTimer(nullptr, g_waitTimer);
  g_waitTimer = 0;
  ProxyNotice_OverFrame();
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      if (const wchar_t* text = QzGetString(nullptr, kProxyNoticeText)) SetDlgItemTextW(dialog, kProxyNoticeTextControl, text);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IsDlgButtonChecked(dialog, kProxyNoticeOffControl) == BST_CHECKED ? 1 : 0);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

void ProxyNotice_Show(HWND owner) {
  if (g_onScreen) return;
  HQZMETRIC key = g_appState.applicationKey;
  if (QzGetMetric(key, kProxyNoticeOffMetric, 0)) return;
  g_onScreen = true;
  const INT_PTR turnedOff =
      DialogBoxParamW(g_appState.instance, MAKEINTRESOURCEW(kProxyNoticeDialog), owner, &DialogProc, 0);
  g_onScreen = false;
  if (turnedOff == 1) QzSetMetric(key, kProxyNoticeOffMetric, 1);
}

void ProxyNotice_OverFrame() {
  // A run the command line ends has nobody to read the notice (the proxy is
  // built all the same).
  if (App_HasFlag(APPF_NO_WINDOW) || App_HasFlag(APPF_EXIT_WHEN_DONE)) return;
  if (DragOverProgram()) {
    // Told once the files are dropped or the drag left.
    if (!g_waitTimer) g_waitTimer = SetTimer(nullptr, 0, kDragWaitMs, &AfterDrag);
    if (g_waitTimer) return;
  }
  ProxyNotice_Show(g_appState.frameWindow);
}
