#include "prefs/pages/cdsettingspage.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "framework/appprefs.h"
#include "prefs/pages/pagecontrols.h"
#include "prefs/pages/prefsids.h"
#include "prefs/pages/prefspage.h"
#include "prefs/validate/appprefsvalidate.h"

namespace {

// The page's check boxes and the switch of the working copy each one edits.
struct CdCheck {
  int control;
  int32_t AppDiscPrefs::*field;
};
constexpr CdCheck kChecks[] = {
    {IDC_CDSET_STRICT_RED_BOOK, &AppDiscPrefs::strictRedBook},
    {IDC_CDSET_WIDE_SCSI, &AppDiscPrefs::wideScsiDevices},
    {IDC_CDSET_NO_DRIVE_DATABASE, &AppDiscPrefs::noDriveDatabase},
    {IDC_CDSET_SPTI_REDIRECTION, &AppDiscPrefs::sptiRedirection},
    {IDC_CDSET_LEGACY_DRIVERS, &AppDiscPrefs::legacyDiscDrivers},
    {IDC_CDSET_AUTOCOMPLETE, &AppDiscPrefs::pathAutoComplete},
};

const CdCheck* CheckOf(int control) {
  for (const CdCheck& check : kChecks)
    if (check.control == control) return &check;
  return nullptr;
}

void CdSettingsPageFillControls(HWND page, PrefsSheetContext* context) {
  context->initialising = 1;
  for (const CdCheck& check : kChecks)
    PageControls_SetCheck(page, check.control, context->work->disc.*check.field ? BST_CHECKED : BST_UNCHECKED);
  context->initialising = 0;
}

// All to defaults: the page's switches, the recorder and its write speed, and
// the extraction's read speed and mode. What other pages edit (the Editing
// page's gap before an added CD track) and the extraction's own switches stay.
void CdSettingsPageResetDefaults(HWND page, PrefsSheetContext* context) {
  AppPrefs& w = *context->work;
  const AppPrefs& d = AppPrefs_Defaults();
  std::copy(std::begin(d.disc.recorderVendor), std::end(d.disc.recorderVendor), w.disc.recorderVendor);
  std::copy(std::begin(d.disc.recorderProduct), std::end(d.disc.recorderProduct), w.disc.recorderProduct);
  std::copy(std::begin(d.disc.recorderDevice), std::end(d.disc.recorderDevice), w.disc.recorderDevice);
  std::copy(std::begin(d.disc.recorderAddress), std::end(d.disc.recorderAddress), w.disc.recorderAddress);
  for (const CdCheck& check : kChecks) w.disc.*check.field = d.disc.*check.field;
  w.disc.extractSpeed = d.disc.extractSpeed;
  w.disc.extractReadMode = d.disc.extractReadMode;
  w.makeMovie.cdWriteSpeed = d.makeMovie.cdWriteSpeed;
  AppPrefs_Validate(&w);
  CdSettingsPageFillControls(page, context);
  PrefsPage_MarkChanged(page, context);
}

void CdSettingsPageOnCommand(HWND page, PrefsSheetContext* context, WORD id, WORD code) {
  if (context->initialising || code != BN_CLICKED) return;
  if (id == IDC_CDSET_DEFAULTS) return CdSettingsPageResetDefaults(page, context);
  const CdCheck* check = CheckOf(id);
  if (!check) return;
  context->work->disc.*check->field = PageControls_IsChecked(page, id) == BST_CHECKED ? 1 : 0;
  PrefsPage_MarkChanged(page, context);
}

}  // namespace

INT_PTR CALLBACK CdSettingsPage_Proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    PrefsSheetContext* context = PrefsPage_InitCommon(page, reinterpret_cast<const PROPSHEETPAGEW*>(lParam));
    if (!context) return TRUE;
    // The path completion switch has no place on the page; it is kept.
    ShowWindow(PageControls_Item(page, IDC_CDSET_AUTOCOMPLETE), SW_HIDE);
    CdSettingsPageFillControls(page, context);
    context->filledAtInit = page;
    return TRUE;
  }
  PrefsSheetContext* context = PrefsPage_Context(page);
  if (!context) return FALSE;
  switch (message) {
    case WM_NOTIFY: return PrefsPage_OnSheetNotify(page, context, lParam, &CdSettingsPageFillControls);
    case WM_COMMAND: CdSettingsPageOnCommand(page, context, LOWORD(wParam), HIWORD(wParam)); return TRUE;
  }
  return FALSE;
}
