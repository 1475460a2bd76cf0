/*
 * Builds the dialog template in memory, runs it modally and edits a working copy of the settings.
 * The parameter record travels through WM_INITDIALOG into the window's user data, where the later
 * messages find it. A change goes into the working settings first and then refreshes the defaults
 * button and the note; choosing from a list or going back to defaults also redraws the controls.
 * The loaded settings are never altered and serve as the basis for comparison. The answer is the
 * record's result field.
 */
#include "mediapool/stabilize/stabilizedialog.h"

#include <commctrl.h>

#include <cwchar>

#include "kernel/text/qzlang.h"
#include "ui/controls/colorpicker.h"
#include "ui/dialoghelp.h"
#include "ui/dialogtemplatebuilder.h"

namespace {

// A row's place in the table is its index in the profile list, while the number stored in the
// settings is its profile field. The two differ: index 6 is profile 16.
struct ProfileRow {
  int32_t profile;
  UINT text;
  const wchar_t* fallback;
};
constexpr ProfileRow kProfiles[kStabilizeProfileCount] = {
    {1, 18552, L"General footage, fast analysis"},
    {2, 18553, L"General footage, medium analysis"},
    {3, 18554, L"General footage, intensive analysis"},
    {4, 18555, L"Handheld camera, slow motion"},
    {5, 18556, L"Handheld camera, fast motion"},
    {6, 18557, L"Handheld camera, very smooth"},
    {16, 18561, L"Repair extremely shaky footage"},
    {17, 18562, L"Follow a flying object in the sky"},
    {18, 18563, L"Follow a flying object against a background"},
};
// Indexed by motionKind, as are the fallbacks below, so both must keep the same order.
constexpr UINT kMotionTexts[] = {18566, 18567, 18568};
const wchar_t* const kMotionFallbacks[] = {L"Pan/tilt", L"Pan/tilt and roll", L"Pan/tilt, roll and zoom"};
constexpr UINT IDS_ROLL = 18564, IDS_ROLL_ZOOM = 18565;
constexpr int kSmoothingPage = 5;
constexpr DWORD kStabilizeHelpContext = 90076;

// A missing or empty resource string gives the built-in text, so a list entry is not left blank.
const wchar_t* Text(UINT id, const wchar_t* fallback) {
  const wchar_t* text = QzGetString(nullptr, id);
  return text && *text ? text : fallback;
}

// Null until WM_INITDIALOG has stored the record; messages that arrive earlier must allow for
// that.
StabilizeDialogParams* ParamsOf(HWND dialog) {
  return reinterpret_cast<StabilizeDialogParams*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

// The position is set last because a trackbar clamps it to the range in force at that moment.
void SetBar(HWND dialog, int id, int low, int high, int value, int page) {
  HWND bar = GetDlgItem(dialog, id);
  SendMessageW(bar, TBM_SETRANGE, FALSE, MAKELPARAM(low, high));
  SendMessageW(bar, TBM_SETLINESIZE, 0, 1);
  SendMessageW(bar, TBM_SETPAGESIZE, 0, page);
  SendMessageW(bar, TBM_SETPOS, TRUE, value);
}

void ShowNumber(HWND dialog, int id, int value) {
  wchar_t text[16];
  swprintf(text, 16, L"%d", value);
  SetDlgItemTextW(dialog, id, text);
}

// Kind 0 is pan and tilt alone, so the roll strength has no part in it.
bool RollApplies(const StabilizeSettings& s) { return s.motionKind == 1 || s.motionKind == 2; }

// Every control from the working settings.
void ShowSettings(HWND dialog, const StabilizeSettings& s) {
  // Setting a selection, check or position by message sends no change notification back, so
  // redrawing here does not re-enter the handlers.
  SendDlgItemMessageW(dialog, kStabilizeProfileList, CB_SETCURSEL, StabilizeDialog_IndexOfProfile(s.profile), 0);
  CheckDlgButton(dialog, kStabilizeRollingShutterBox, s.rollingShutter ? BST_CHECKED : BST_UNCHECKED);
  SendDlgItemMessageW(dialog, kStabilizeAccuracyBar, TBM_SETPOS, TRUE, s.accuracy);
  CheckDlgButton(dialog, kStabilizeFastMotionBox, s.fastMotion ? BST_CHECKED : BST_UNCHECKED);
  SendDlgItemMessageW(dialog, kStabilizeMotionList, CB_SETCURSEL, s.motionKind >= 0 && s.motionKind <= 2 ? s.motionKind : 0, 0);
  SendDlgItemMessageW(dialog, kStabilizePanTiltBar, TBM_SETPOS, TRUE, s.panTiltStrength);
  ShowNumber(dialog, kStabilizePanTiltValue, s.panTiltStrength);
  const bool roll = RollApplies(s);
  // Only the display drops to 0; the working strength is kept. With a strength of 30, switching to
  // pan/tilt shows 0 and switching back to roll shows 30 again.
  const int rollValue = roll ? s.rollStrength : 0;
  SendDlgItemMessageW(dialog, kStabilizeRollBar, TBM_SETPOS, TRUE, rollValue);
  ShowNumber(dialog, kStabilizeRollValue, rollValue);
  SetDlgItemTextW(dialog, kStabilizeRollLabel,
                  s.motionKind == 2 ? Text(IDS_ROLL_ZOOM, L"Roll/zoom stabilization:") : Text(IDS_ROLL, L"Roll stabilization:"));
  for (int id : {kStabilizeRollBar, kStabilizeRollLabel, kStabilizeRollValue}) EnableWindow(GetDlgItem(dialog, id), roll);
}

// The defaults button and the re-analysis note after any change.
void UpdateState(HWND dialog, const StabilizeDialogParams& p) {
  // The button is enabled only while the settings depart from the defaults of their own profile.
  EnableWindow(GetDlgItem(dialog, kStabilizeDefaultsButton), !StabilizeSettings_IsProfileDefault(&p.working));
  const StabilizeSettings& a = p.working;
  const StabilizeSettings& b = p.loaded;
  // Compares the settings field by field; a new setting that calls for another analysis has to be
  // added here for the note to appear.
  const bool differs = a.profile != b.profile || a.accuracy != b.accuracy || a.motionKind != b.motionKind ||
                       a.fastMotion != b.fastMotion || a.rollingShutter != b.rollingShutter ||
                       a.panTiltStrength != b.panTiltStrength || a.rollStrength != b.rollStrength;
  // Fresh settings come from a profile and not from an analysed media, so there is nothing to
  // analyse again and the note stays hidden.
  ShowWindow(GetDlgItem(dialog, kStabilizeNoteText), !p.fresh && differs ? SW_SHOW : SW_HIDE);
}

// The working settings of a profile at its defaults.
void ToDefaults(StabilizeSettings* s, int32_t profile) {
  // If the reset is refused, for instance for a profile it does not accept, the settings are
  // initialised from scratch for that profile.
  if (FAILED(StabilizeSettings_ResetToProfile(s, profile))) StabilizeSettings_Init(s, profile);
}

void OnScroll(HWND dialog, HWND bar, StabilizeDialogParams* p) {
  const int id = GetDlgCtrlID(bar);
  // Asks the bar for its position instead of reading it from the message, since only thumb
  // messages carry one. Dragging, arrow keys and paging are thus handled alike.
  const int value = static_cast<int>(SendMessageW(bar, TBM_GETPOS, 0, 0));
  switch (id) {
    // The bar's range ends at 5, and at 60 for the smoothings, so the value fits the byte.
    case kStabilizeAccuracyBar: p->working.accuracy = static_cast<uint8_t>(value); break;
    case kStabilizePanTiltBar:
      p->working.panTiltStrength = static_cast<uint8_t>(value);
      ShowNumber(dialog, kStabilizePanTiltValue, value);
      break;
    case kStabilizeRollBar:
      p->working.rollStrength = static_cast<uint8_t>(value);
      ShowNumber(dialog, kStabilizeRollValue, value);
      break;
    default: return;
  }
  UpdateState(dialog, *p);
}

BOOL OnInit(HWND dialog, StabilizeDialogParams* p) {
  // Must come first: the handlers for later messages get the record from here.
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(p));
  QzWndCenter(dialog);
  EnableWindow(GetDlgItem(dialog, kStabilizeRemoveItem), p->hasStabilization != 0);
  // The list box has no sort style, so entries keep the table's order and a list index can be used
  // directly as a row index.
  for (const ProfileRow& row : kProfiles)
    SendDlgItemMessageW(dialog, kStabilizeProfileList, CB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(Text(row.text, row.fallback)));
  for (int i = 0; i < 3; ++i)
    SendDlgItemMessageW(dialog, kStabilizeMotionList, CB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(Text(kMotionTexts[i], kMotionFallbacks[i])));
  // The ranges must be set before ShowSettings positions the bars.
  SetBar(dialog, kStabilizeAccuracyBar, 0, kStabilizeAccuracyMax, p->loaded.accuracy, 1);
  SetBar(dialog, kStabilizePanTiltBar, 0, kStabilizeSmoothingMax, p->loaded.panTiltStrength, kSmoothingPage);
  SetBar(dialog, kStabilizeRollBar, 0, kStabilizeSmoothingMax, p->loaded.rollStrength, kSmoothingPage);
  // Whatever the caller left in the working settings is replaced, so only the loaded ones need
  // filling in beforehand.
  p->working = p->loaded;
  ShowSettings(dialog, p->working);
  UpdateState(dialog, *p);
  return TRUE;
}

BOOL OnCommand(HWND dialog, WORD id, WORD code, StabilizeDialogParams* p) {
  switch (id) {
    case kStabilizeProfileList:
      // The list sends other notifications as well, such as opening and focus; those count as
      // handled but change nothing.
      if (code == CBN_SELCHANGE) {
        const int index = static_cast<int>(SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0));
        // Choosing a profile replaces the manual changes with that profile's defaults. With no
        // selection the index is -1, which gives the first profile.
        ToDefaults(&p->working, StabilizeDialog_ProfileAt(index));
        ShowSettings(dialog, p->working);
        UpdateState(dialog, *p);
      }
      return TRUE;
    case kStabilizeMotionList:
      if (code == CBN_SELCHANGE) {
        const int index = static_cast<int>(SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0));
        p->working.motionKind = index >= 0 && index <= 2 ? index : 0;
        // A full redraw is needed because the motion kind decides whether the roll controls are
        // enabled, what their label says and which value they show.
        ShowSettings(dialog, p->working);
        UpdateState(dialog, *p);
      }
      return TRUE;
    case kStabilizeRollingShutterBox:
      p->working.rollingShutter = IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1 : 0;
      UpdateState(dialog, *p);
      return TRUE;
    case kStabilizeFastMotionBox:
      p->working.fastMotion = IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1 : 0;
      UpdateState(dialog, *p);
      return TRUE;
    case kStabilizeDefaultsButton:
      // Uses the stored profile number and not the list's place, so an old number shown under a
      // newer entry is passed on as it is.
      ToDefaults(&p->working, p->working.profile);
      ShowSettings(dialog, p->working);
      UpdateState(dialog, *p);
      return TRUE;
    // The Enter key arrives here too, as Apply is the default button.
    case IDOK:
      p->result = kStabilizeResultApply;
      EndDialog(dialog, IDOK);
      return TRUE;
    // Escape and the title bar's close button also end here. The working settings keep their
    // edits, so the caller must look at the result before using them.
    case IDCANCEL:
      p->result = kStabilizeResultCancel;
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    case kStabilizeRemoveItem:
      if (!p->hasStabilization) return TRUE;
      p->result = kStabilizeResultRemove;
      EndDialog(dialog, kStabilizeRemoveItem);
      return TRUE;
    default:
      return FALSE;
  }
}


}  // namespace

// An index outside the table gives the first row's profile, number 1.
int32_t StabilizeDialog_ProfileAt(int index) {
  return index >= 0 && index < kStabilizeProfileCount ? kProfiles[index].profile : kProfiles[0].profile;
}

int StabilizeDialog_IndexOfProfile(int32_t profile) {
  // Old numbers are moved down by 7 for the lookup only: 10 becomes 3 and is found at index 2.
  // Profile 17 lies outside that range and is found at index 7.
  if (profile >= kStabilizeOldRollingFirst && profile <= kStabilizeOldRollingLast) profile -= 7;
  for (int i = 0; i < kStabilizeProfileCount; ++i)
    if (kProfiles[i].profile == profile) return i;
  return 0;
}

INT_PTR CALLBACK StabilizeMedia_DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Fetched for every message and still null before initialisation, hence the checks below.
  StabilizeDialogParams* p = ParamsOf(dialog);
  switch (message) {
    case WM_INITDIALOG:
      return OnInit(dialog, reinterpret_cast<StabilizeDialogParams*>(lParam));
    case WM_HSCROLL:
      // lParam is the trackbar's window; it is null when the message comes from a window's own
      // scroll bar.
      if (p && lParam) OnScroll(dialog, reinterpret_cast<HWND>(lParam), p);
      return TRUE;
    case WM_COMMAND:
      return p ? OnCommand(dialog, LOWORD(wParam), HIWORD(wParam), p) : FALSE;
    case WM_HELP:
      DialogHelp_AskOwner(dialog, reinterpret_cast<const HELPINFO*>(lParam), kStabilizeHelpContext);
      return TRUE;
    default:
      return FALSE;
  }
}

int32_t StabilizeMedia_RunDialog(HWND owner, StabilizeDialogParams* params) {
  if (!params) return kStabilizeResultCancel;
  // Set beforehand so that a dialog that cannot be built or opened reads as cancelled.
  params->result = kStabilizeResultCancel;
  DialogTemplateBuilder b(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 280, 196, L"Stabilize Media");
  // Labels that are never addressed share the id 0xFFFF. Each stands just before its control
  // because a label's access key moves the focus to the next control that can take it.
  b.Add(L"Static", L"&Profile:", 0xFFFF, SS_LEFT | WS_VISIBLE, 7, 9, 60, 10);
  b.Add(L"ComboBox", L"", kStabilizeProfileList, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE, 70, 7, 203,
        120);
  b.Add(L"Button", L"&Rolling shutter correction", kStabilizeRollingShutterBox,
        BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 70, 24, 150, 12);
  b.Add(L"Static", L"&Accuracy:", 0xFFFF, SS_LEFT | WS_VISIBLE, 7, 42, 60, 10);
  b.Add(TRACKBAR_CLASSW, L"", kStabilizeAccuracyBar, TBS_HORZ | TBS_AUTOTICKS | WS_TABSTOP | WS_VISIBLE, 70, 40, 150,
        16);
  b.Add(L"Button", L"Detect &fast camera motion", kStabilizeFastMotionBox, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE,
        70, 60, 150, 12);
  b.Add(L"Static", L"&Motion to stabilize:", 0xFFFF, SS_LEFT | WS_VISIBLE, 7, 78, 62, 10);
  b.Add(L"ComboBox", L"", kStabilizeMotionList, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE, 70, 76, 150,
        60);
  b.Add(L"Static", L"Pan/&tilt smoothing:", 0xFFFF, SS_LEFT | WS_VISIBLE, 7, 98, 62, 10);
  b.Add(TRACKBAR_CLASSW, L"", kStabilizePanTiltBar, TBS_HORZ | WS_TABSTOP | WS_VISIBLE, 70, 96, 150, 16);
  b.Add(L"Static", L"0", kStabilizePanTiltValue, SS_LEFT | WS_VISIBLE, 224, 98, 20, 10);
  // Taller than the other labels, and with an id of its own, because ShowSettings changes its text
  // with the motion kind.
  b.Add(L"Static", L"Roll stabilization:", kStabilizeRollLabel, SS_LEFT | WS_VISIBLE, 7, 118, 62, 18);
  b.Add(TRACKBAR_CLASSW, L"", kStabilizeRollBar, TBS_HORZ | WS_TABSTOP | WS_VISIBLE, 70, 116, 150, 16);
  b.Add(L"Static", L"0", kStabilizeRollValue, SS_LEFT | WS_VISIBLE, 224, 118, 20, 10);
  b.Add(L"Button", L"Use profile &defaults", kStabilizeDefaultsButton, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 70, 138,
        90, 14);
  // Created visible, but UpdateState hides it during initialisation, before the dialog is first
  // shown, unless the settings differ.
  b.Add(L"Static", L"The current settings require a new analysis of the source media.", kStabilizeNoteText,
        SS_LEFT | WS_VISIBLE, 7, 158, 266, 10);
  b.Add(L"Button", L"Re&move", kStabilizeRemoveItem, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 7, 175, 56, 14);
  b.Add(L"Button", L"Apply", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 157, 175, 56, 14);
  b.Add(L"Button", L"Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 217, 175, 56, 14);
  const DLGTEMPLATE* t = b.Template();
  if (!t) return kStabilizeResultCancel;
  // The return value is not needed, since each closing command has already written its answer to
  // the record. The trackbar class of the common controls must be registered by now, or the dialog
  // cannot be created and the result stays at cancel.
  DialogBoxIndirectParamW(GetModuleHandleW(nullptr), t, owner, StabilizeMedia_DlgProc, reinterpret_cast<LPARAM>(params));
  return params->result;
}
