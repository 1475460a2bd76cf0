/*
 * Shows a fixed "no device" state: one row in the device list, an explaining text and greyed
 * controls. The dialog procedure fills this once at WM_INITDIALOG and leaves the sheet's
 * notifications to the shared handler, so OK or Apply here can still commit what other pages
 * changed.
 */
#include "prefs/pages/previewdevicepage.h"

#include "prefs/pages/pagecontrols.h"
#include "prefs/pages/prefsids.h"
#include "prefs/pages/prefspage.h"

namespace {

// The controls the device's site would run: greyed while there is none.
constexpr int kDeviceControls[] = {
    IDC_PREVDEV_DEVICE,         IDC_PREVDEV_RECOMPRESS,     IDC_PREVDEV_SHOW_IN_PREVIEW,
    IDC_PREVDEV_ROTATION,       IDC_PREVDEV_DEVICE_DEFAULTS, IDC_PREVDEV_ALL_DEFAULTS,
    IDC_PREVDEV_STEREO_MODE,    IDC_PREVDEV_STEREO_SWAP,    IDC_PREVDEV_STEREO_CROSSTALK,
    IDC_PREVDEV_STEREO_CROSSTALK_LABEL,
};

void ShowNoDevice(HWND page) {
  HINSTANCE module = GetModuleHandleW(nullptr);
  wchar_t text[512] = {};
  LoadStringW(module, IDS_MIDI_NONE_BRACKETED, text, 512);
  HWND devices = PageControls_Item(page, IDC_PREVDEV_DEVICE);
  // Emptied first, so a repeated call still leaves one row.
  SendMessageW(devices, CB_RESETCONTENT, 0, 0);
  SendMessageW(devices, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  SendMessageW(devices, CB_SETCURSEL, 0, 0);
  // Cleared so that a failed second load cannot show the list's row text as the details.
  text[0] = 0;
  LoadStringW(module, IDS_PREVDEV_NO_DEVICE, text, 512);
  PageControls_SetText(page, IDC_PREVDEV_DETAILS, text);
  for (int id : kDeviceControls) PageControls_Enable(page, id, false);
}

}  // namespace

INT_PTR CALLBACK PreviewDevicePage_Proc(HWND page, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    PrefsSheetContext* context = PrefsPage_InitCommon(page, reinterpret_cast<const PROPSHEETPAGEW*>(lParam));
    if (!context) return TRUE;
    context->initialising = 1;
    ShowNoDevice(page);
    context->initialising = 0;
    return TRUE;
  }
  PrefsSheetContext* context = PrefsPage_Context(page);
  // Messages that arrive before WM_INITDIALOG find no context yet.
  if (!context) return FALSE;
  // No fill is passed: nothing on this page depends on the working copy.
  if (message == WM_NOTIFY) return PrefsPage_OnSheetNotify(page, context, lParam, nullptr);
  return FALSE;
}
