#include "skins/frameworkskinmanager.h"

#include "framework/application.h"
#include "framework/errorlog.h"
#include "kernel/ui/qzerrorbox.h"
#include "skins/programelements.h"
#include "ui/errorlog/errorlogdlg.h"

namespace {

struct Broadcast {
  HWND main;
  int visited;
};

bool IsOwnedBy(HWND window, HWND main) {
  for (HWND w = window; w; w = GetWindow(w, GW_OWNER)) {
    if (w == main) return true;
  }
  return false;
}

BOOL CALLBACK NotifyOwnedWindow(HWND window, LPARAM data) {
  auto* b = reinterpret_cast<Broadcast*>(data);
  ++b->visited;
  if (IsOwnedBy(window, b->main)) {
    SendMessageW(window, WM_WININICHANGE, 0, 0);
    RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
  }
  return TRUE;
}

}  // namespace

LRESULT CQzWSkynManagerFramework::BroadcastSkinChange(BOOL broadcast) {
  HWND main = g_pQzApp ? g_pQzApp->GetMainWnd() : nullptr;
  if (!main || main == reinterpret_cast<HWND>(-1) || !broadcast) return 0;
  Broadcast b{main, 0};
  return EnumWindows(&NotifyOwnedWindow, reinterpret_cast<LPARAM>(&b));
}

void CQzWSkynManagerFramework::OnSkinChanged(DWORD, BOOL broadcast) { BroadcastSkinChange(broadcast); }

HRESULT CQzWSkynManagerFramework::AddAppElements(IQzWSkynManagerAdd* add) { return WSkyn_AddProgramElements(this, add); }

HRESULT CQzWSkynManagerFramework::LoadSkin(const wchar_t* name, CQzErrorLog* log) {
  IQzFrameworkPrefSet* prefs = g_pQzApp ? g_pQzApp->FrameworkPrefs() : nullptr;
  if (log || !prefs) return CQzWSkynManager::LoadSkin(name, log);
  CQzErrorLog local;
  HRESULT hr = local.Init();
  if (FAILED(hr)) return hr;
  hr = CQzWSkynManager::LoadSkin(name, &local);
  // With the log switched off a skin's mistakes go unshown, but a skin that
  // could not be loaded at all still says why: the user named it.
  if (local.Count(0xFFFFFFFF) > 0 && (prefs->ShowSkynLoadErrors() || FAILED(hr))) ShowLoadErrors(&local);
  local.Term();
  return hr;
}

void CQzWSkynManagerFramework::ShowLoadErrors(CQzErrorLog* log) {
  HWND main = g_pQzApp ? g_pQzApp->GetMainWnd() : nullptr;
  if (main == reinterpret_cast<HWND>(-1)) main = nullptr;
  // A box installed in place of the system's (an unattended run) answers
  // boxes, not dialogs: it gets one box with a detail line per entry.
  if (QzErrorHandler_InstalledBox()) {
    QzErrorHandler_DetailsInit();
    for (auto it = log->begin(QZERRORLOG_ALL), end = log->end(QZERRORLOG_ALL); !(it == end); ++it)
      QzErrorHandler_DetailsAddString(S_OK, it->text);
    QzErrorHandler_MsgBox(main, MB_ICONWARNING | MB_OK, 0, S_OK, nullptr, 0);
    return;
  }
  // The user reads the skin's problems in the error log, errors first.
  CQzErrorLogDlg dialog(log, kErrorLogDlgSkin);
  dialog.DoModal(main, nullptr);
}
