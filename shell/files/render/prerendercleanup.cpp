#include "shell/files/render/prerendercleanup.h"

#include "kernel/vocabulary/results.h"
#include <cstdint>

#include "model/core/projectaccessors.h"
#include "model/services/timelineview.h"
#include "render/prerenderedfiles.h"
#include "shell/app/programstate.h"
#include "shell/jobs/helptopic.h"
#include "kernel/base/qzservice.h"

namespace {

constexpr int kCleanUpHelpTopic = 99039;
constexpr int64_t kEverywhere = INT64_MAX / 2;

HWND g_prerenderCleanupOpen = nullptr;
QzService<IPrerenderCleanupAnswer> g_answer;  // none: the dialog

INT_PTR CALLBACK PrerenderCleanupDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      g_prerenderCleanupOpen = dialog;
      CheckRadioButton(dialog, IDC_CLEANUP_INACTIVE, IDC_CLEANUP_SELECTION, IDC_CLEANUP_INACTIVE);
      // Centred on the owner.
      RECT owner{}, own{};
      HWND parent = GetParent(dialog);
      if (parent && GetWindowRect(parent, &owner) && GetWindowRect(dialog, &own))
        SetWindowPos(dialog, nullptr, (owner.left + owner.right - (own.right - own.left)) / 2,
                     (owner.top + owner.bottom - (own.bottom - own.top)) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      return TRUE;
    }
    case WM_HELP:
      QzHelp_ContextHelp(kHelpContextTopic, dialog, kCleanUpHelpTopic, 0, 0);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: {
          int choice = IDC_CLEANUP_INACTIVE;
          for (int id : {IDC_CLEANUP_ALL, IDC_CLEANUP_SELECTION})
            if (IsDlgButtonChecked(dialog, id) == BST_CHECKED) choice = id;
          EndDialog(dialog, choice);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      if (g_prerenderCleanupOpen == dialog) g_prerenderCleanupOpen = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

HRESULT PrerenderedVideo_ShowDeleteDialog(HWND owner, QZPROJECT* project) {
  if (g_prerenderCleanupOpen) {
    PostMessageW(g_prerenderCleanupOpen, WM_COMMAND, IDCANCEL, 0);
    return QZ_E_CANCELLED;
  }
  if (!project) return QZ_E_NOPROJECT;
  HINSTANCE instance = g_appState.instance ? g_appState.instance : GetModuleHandleW(nullptr);
  const INT_PTR choice =
      g_answer ? g_answer->Answer() : DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_PRERENDER_CLEANUP), owner, PrerenderCleanupDialogProc, 0);
  switch (choice) {
    case IDC_CLEANUP_INACTIVE:
      PrerenderedFiles_DeleteStale(project);
      return S_OK;
    case IDC_CLEANUP_ALL: {
      // Every active segment, wherever it lies, then the inactive ones.
      PrerenderedFiles_DeleteRange(project, 0, kEverywhere);
      PrerenderedFiles_DeleteStale(project);
      return S_OK;
    }
    case IDC_CLEANUP_SELECTION: {
      int64_t start = 0, length = 0;
      Timeline_GetTimeSelection(&start, &length);
      if (length > 0) PrerenderedFiles_DeleteRange(project, start, length);
      return S_OK;
    }
    default:
      return QZ_E_CANCELLED;
  }
}

void PrerenderedVideo_InstallDeleteAnswer(IPrerenderCleanupAnswer* answer) { g_answer.Install(answer); }
