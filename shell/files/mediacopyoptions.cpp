/*
 * Asks how a save copies its media and converts the handle time between its three forms: seconds
 * as typed text, tenths for the spinner, and stored units of 1000000 to a tenth.
 * MediaCopyOptions_Ask loads the preferences, runs the dialog and writes them back only after OK.
 * Inside the dialog the edit field holds the current value; the spinner merely steps it, and OK
 * reads the field again.
 */
#include "shell/files/mediacopyoptions.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>

#include "framework/appprefs.h"
#include "kernel/vocabulary/results.h"
#include "shell/app/programstate.h"
#include "shell/jobs/helptopic.h"

namespace {

constexpr int kHandlesTextChars = 32;

// Lives on the stack of MediaCopyOptionsDlg_Run while the modal dialog is up; the dialog writes to
// it only at OK, so a Cancel changes nothing.
struct DialogValues {
  BOOL trimmed;
  int64_t handles;
};

int TenthsOf(int64_t handles) {
  // Rounds to the nearest tenth: 14600000 units give 15 tenths, shown as 1.5. The range is applied
  // in 64 bits, before the cast to int.
  const int64_t tenths = (handles + kMediaCopyUnitsPerTenth / 2) / kMediaCopyUnitsPerTenth;
  return static_cast<int>(std::clamp<int64_t>(tenths, 0, kMediaCopyMostTenths));
}

void ShowTenths(HWND dialog, int tenths) {
  wchar_t text[kHandlesTextChars];
  swprintf(text, kHandlesTextChars, L"%.1f", tenths / 10.0);
  SetDlgItemTextW(dialog, kMediaCopyHandlesEdit, text);
}

int TypedTenths(HWND dialog) {
  wchar_t text[kHandlesTextChars] = L"";
  GetDlgItemTextW(dialog, kMediaCopyHandlesEdit, text, kHandlesTextChars);
  return TenthsOf(MediaCopyOptions_ParseHandles(text));
}

// The time box and its spinner take part only for trimmed copies.
void EnableHandles(HWND dialog) {
  const BOOL trimmed = IsDlgButtonChecked(dialog, kMediaCopyTrimmedButton) == BST_CHECKED;
  EnableWindow(GetDlgItem(dialog, kMediaCopyHandlesEdit), trimmed);
  EnableWindow(GetDlgItem(dialog, kMediaCopyHandlesSpinner), trimmed);
}

INT_PTR CALLBACK OptionsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      const DialogValues* values = reinterpret_cast<const DialogValues*>(lParam);
      CheckRadioButton(dialog, kMediaCopySourceButton, kMediaCopyTrimmedButton,
                       values->trimmed ? kMediaCopyTrimmedButton : kMediaCopySourceButton);
      // The range comes before the position, because the control holds a position to the range it
      // has at that moment.
      SendDlgItemMessageW(dialog, kMediaCopyHandlesSpinner, UDM_SETRANGE32, 0, kMediaCopyMostTenths);
      SendDlgItemMessageW(dialog, kMediaCopyHandlesSpinner, UDM_SETPOS32, 0, TenthsOf(values->handles));
      ShowTenths(dialog, TenthsOf(values->handles));
      EnableHandles(dialog);
      return TRUE;
    }
    case WM_NOTIFY: {
      const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->idFrom == kMediaCopyHandlesSpinner && header->code == UDN_DELTAPOS) {
        // The spinner steps the typed value by tenths, within the range.
        const NMUPDOWN* step = reinterpret_cast<const NMUPDOWN*>(lParam);
        // Starts from the typed text, not from the spinner's position: 2.5 in the field and a step
        // of 1 give 26 tenths, shown as 2.6.
        const int tenths = std::clamp(TypedTenths(dialog) + step->iDelta, 0, kMediaCopyMostTenths);
        ShowTenths(dialog, tenths);
        SendDlgItemMessageW(dialog, kMediaCopyHandlesSpinner, UDM_SETPOS32, 0, tenths);
        // A dialog procedure's own return value only says that the message was handled; the answer
        // to the notification has to be stored here.
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, TRUE);  // the spinner keeps its own position
        return TRUE;
      }
      break;
    }
    case WM_HELP:
      QzHelp_ContextHelp(kHelpContextTopic, dialog, kMediaCopyOptionsHelpTopic, 0, 0);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kMediaCopySourceButton:
        case kMediaCopyTrimmedButton:
          EnableHandles(dialog);
          return TRUE;
        case IDOK: {
          DialogValues* values = reinterpret_cast<DialogValues*>(GetWindowLongPtrW(dialog, DWLP_USER));
          values->trimmed = IsDlgButtonChecked(dialog, kMediaCopyTrimmedButton) == BST_CHECKED;
          values->handles = static_cast<int64_t>(TypedTenths(dialog)) * kMediaCopyUnitsPerTenth;
          EndDialog(dialog, IDOK);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

int64_t MediaCopyOptions_ParseHandles(const wchar_t* text) {
  if (!text) return 0;
  wchar_t* end = nullptr;
  const double seconds = wcstod(text, &end);
  // Text that does not start with a number gives 0, and so do infinity and NaN, which must not
  // reach the cast below.
  if (end == text || !std::isfinite(seconds)) return 0;
  // 1.26 becomes 13 tenths, 45 is held at 300 and a negative time at 0. The range is applied to
  // the double, since casting one too large for the integer is undefined.
  const double tenths = std::clamp(std::round(seconds * 10.0), 0.0, static_cast<double>(kMediaCopyMostTenths));
  return static_cast<int64_t>(tenths) * kMediaCopyUnitsPerTenth;
}

bool MediaCopyOptionsDlg_Run(HWND owner, BOOL* trimmed, int64_t* handles) {
  if (!trimmed || !handles) return false;
  DialogValues values{*trimmed != FALSE, *handles};
  const INT_PTR answer = DialogBoxParamW(g_appState.instance, MAKEINTRESOURCEW(kMediaCopyOptionsDialog), owner,
                                         &OptionsProc, reinterpret_cast<LPARAM>(&values));
  // A dialog that could not be made returns -1 and counts as a Cancel.
  if (answer != IDOK) return false;
  *trimmed = values.trimmed;
  *handles = values.handles;
  return true;
}

// Both outputs are filled from the preferences before the dialog opens, so after a Cancel they
// hold the remembered choice and not what the caller passed in.
HRESULT MediaCopyOptions_Ask(HWND owner, BOOL* trimmed, int64_t* handles) {
  if (!trimmed || !handles) return E_POINTER;
  AppRenderPrefs& prefs = g_appPrefs.render;
  *trimmed = prefs.trimmedMediaCopies != 0;
  *handles = std::clamp<int64_t>(prefs.mediaCopyHandles, 0, kMediaCopyMostTenths * kMediaCopyUnitsPerTenth);
  if (App_HasFlag(APPF_NO_WINDOW)) return S_OK;
  if (!MediaCopyOptionsDlg_Run(owner, trimmed, handles)) return QZ_E_CANCELLED;
  prefs.trimmedMediaCopies = *trimmed ? 1 : 0;
  prefs.mediaCopyHandles = *handles;
  return S_OK;
}
