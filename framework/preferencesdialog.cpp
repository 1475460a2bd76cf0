#include "framework/preferencesdialog.h"

#include "kernel/base/qzservice.h"

namespace {

// Nothing installed: nothing opens (S_FALSE).
struct QuietPreferencesDialog final : IPreferencesDialog {
  HRESULT Show(HWND, AppPrefs*, int) override { return S_FALSE; }
};

QzService<IPreferencesDialog, QuietPreferencesDialog> g_dialog;

}  // namespace

IPreferencesDialog* PreferencesDialog_Install(IPreferencesDialog* dialog) { return g_dialog.Install(dialog); }
void PreferencesDialog_TakeBack(IPreferencesDialog* dialog) { g_dialog.TakeBack(dialog); }

HRESULT Preferences_ShowDialog(HWND owner, AppPrefs* live, int pageKey) { return g_dialog->Show(owner, live, pageKey); }
