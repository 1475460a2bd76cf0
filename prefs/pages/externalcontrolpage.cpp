/*
 * Runs one property page that edits a working copy of the preferences but changes the
 * control-surface manager at once. On creation the dialog procedure switches active devices off
 * and fills the controls from `context->work`; on destruction it switches them back on. Commands
 * and spinner steps write into the working copy, while adding or removing a device goes to the
 * manager first and is then recorded in the copy's slots. Applying commits the copy and reloads
 * the devices if they were touched; cancelling rebuilds them from `context->live`. Updates the
 * code makes to the controls are bracketed by `context->initialising`, so they don't count as user
 * edits.
 */
#include "prefs/pages/externalcontrolpage.h"

#include <commctrl.h>

#include <cmath>
#include <cwchar>

#include "controlsurface/manager/controlsurfaceentry.h"
#include "framework/appprefs.h"
#include "controlsurface/manager/surfaceslots.h"
#include "prefs/pages/midipage.h"
#include "prefs/pages/pagecontrols.h"
#include "prefs/pages/pagevalues.h"
#include "prefs/pages/prefsids.h"
#include "prefs/pages/prefspage.h"
#include "prefs/validate/appprefsvalidate.h"

namespace {

constexpr int kExternalControlPageTextChars = 260;
constexpr int kColumnTitlePadding = 16;  // pixels beside a column title's text
// The upper limit in tenths, so 1000 stands for 100.0; the spinner range and the check in
// OnSpinner both use it.
constexpr int kSmoothTenthsMax = 1000;

// The curve rows in list order: title, envelope curve code, keyframe type code.
struct CurveRow {
  // A `curve` of 0 marks the hold row. The test must look at `curve` even for keyframe boxes,
  // because a `keyframe` of 0 belongs to the linear row.
  UINT title;
  int32_t curve;
  int32_t keyframe;
};
// Hold stands last, so a box that leaves it out still has list positions equal to its row numbers
// here.
const CurveRow kCurves[] = {
    {IDS_EXT_CURVE_LINEAR, 1, 0},     {IDS_EXT_CURVE_LINEAR + 1, 2, 3}, {IDS_EXT_CURVE_LINEAR + 2, -2, 2},
    {IDS_EXT_CURVE_LINEAR + 3, 4, 4}, {IDS_EXT_CURVE_LINEAR + 4, -4, 5}, {IDS_EXT_CURVE_HOLD, 0, 1},
};
constexpr int kCurveRows = static_cast<int>(sizeof(kCurves) / sizeof(kCurves[0]));

// The boxes: the field each writes, whether it stores a keyframe type, whether it offers hold.
struct CurveBox {
  int id;
  // A pointer to member lets the same table address the working copy and the defaults, which is
  // how the reset loop copies one to the other.
  int32_t AppPrefs::*field;
  bool keyframe;
  bool hold;
};
const CurveBox kBoxes[] = {
    {IDC_EXT_CURVE_AUDIO, &AppPrefs::defaultEnvelopeCurveAudio, false, true},
    {IDC_EXT_CURVE_GAIN, &AppPrefs::defaultFadeCurveAudio, false, false},
    {IDC_EXT_CURVE_FX, &AppPrefs::defaultFxAutomationCurve, false, true},
    {IDC_EXT_CURVE_VIDEO, &AppPrefs::defaultEnvelopeCurveVideo, false, true},
    {IDC_EXT_CURVE_OPACITY, &AppPrefs::defaultFadeCurveVideo, false, false},
    {IDC_EXT_KEYFRAME_FX, &AppPrefs::defaultVideoFxKeyframeType, true, true},
    {IDC_EXT_KEYFRAME_MOTION, &AppPrefs::defaultVideoMotionKeyframeType, true, true},
};

// `edit` also identifies the spinner: OnSpinner expects the spinner's control id to be exactly
// `edit + 1`, so these resource ids must stay adjacent.
struct Smoothness {
  int edit;
  float AppPrefs::*field;
};
const Smoothness kSmooth[] = {{IDC_EXT_MOTION_EDIT, &AppPrefs::trackMotionSmoothness},
                              {IDC_EXT_PANCROP_EDIT, &AppPrefs::panCropSmoothness}};

// Carries the devices' state from WM_INITDIALOG to WM_DESTROY. There is one flag for the whole
// process, so it serves one open page at a time.
bool g_devicesWereOn = false;

// Copies the working values into the option, curve and smoothness controls; the device list is
// filled separately by FillDevices.
void ShowValues(HWND page, PrefsSheetContext* context) {
  const AppPrefs& w = *context->work;
  // Setting an edit's text raises EN_CHANGE, which would come back through the command handler as
  // typing; the flag makes that handler return early.
  context->initialising = 1;
  PageControls_SetCheck(page, IDC_EXT_SMOOTH_AUTOMATION, w.automationReduceAfterWrite ? BST_CHECKED : BST_UNCHECKED);
  PageControls_SetCheck(page, IDC_EXT_RESET_CONTROLS, w.automationReduceOnOff ? BST_CHECKED : BST_UNCHECKED);
  for (const CurveBox& box : kBoxes) {
    // Stays -1 when no row matches the stored code, which leaves the box with nothing selected
    // instead of showing a wrong curve.
    int selection = -1;
    for (int row = 0, at = 0; row < kCurveRows; ++row) {
      if (!box.hold && kCurves[row].curve == 0) continue;
      // `at` counts only the rows the box offers. A gain curve of -2 matches row 2 and selects
      // position 2; a keyframe type of 3 matches row 1.
      if ((box.keyframe ? kCurves[row].keyframe : kCurves[row].curve) == w.*box.field) selection = at;
      ++at;
    }
    PageControls_Send(page, box.id, CB_SETCURSEL, selection, 0);
  }
  for (const Smoothness& s : kSmooth) PageControls_SetOneDecimal(page, s.edit, w.*s.field);
  context->initialising = 0;
}

// Must run before ShowValues, which selects by position among the items added here and skips the
// hold row by the same test.
void FillCurveBoxes(HWND page) {
  for (const CurveBox& box : kBoxes) {
    const PageControls_HeldRedraw held(page, box.id);
    PageControls_Send(page, box.id, CB_RESETCONTENT, 0, 0);
    for (int row = 0; row < kCurveRows; ++row) {
      if (!box.hold && kCurves[row].curve == 0) continue;
      wchar_t title[64];
      PageControls_LoadText(kCurves[row].title, title, 64);
      // The item data is the row in kCurves, so the command handler can find the codes without
      // counting positions.
      PageControls_AddComboItem(page, box.id, title, row);
    }
  }
  for (int spin : {IDC_EXT_MOTION_SPIN, IDC_EXT_PANCROP_SPIN}) PageControls_Send(page, spin, UDM_SETRANGE32, 0, kSmoothTenthsMax);
}

// The available box: the drivers that can be added now.
void FillAvailable(HWND page) {
  const PageControls_HeldRedraw held(page, IDC_EXT_AVAILABLE);
  PageControls_Send(page, IDC_EXT_AVAILABLE, CB_RESETCONTENT, 0, 0);
  const std::vector<ExternalControlDriver> drivers = ExternalControl_AvailableDrivers(ControlSurface_Manager());
  // The data is the index plus one, keeping 0 for the "none" row: the first driver carries 1, and
  // OnAdd refuses 0.
  for (size_t i = 0; i < drivers.size(); ++i)
    PageControls_AddComboItem(page, IDC_EXT_AVAILABLE, drivers[i].name.c_str(), static_cast<LPARAM>(i + 1));
  if (drivers.empty()) {
    wchar_t none[64];
    PageControls_LoadText(IDS_MIDI_NONE, none, 64);
    PageControls_AddComboItem(page, IDC_EXT_AVAILABLE, none, 0);
  }
  PageControls_Enable(page, IDC_EXT_AVAILABLE, !drivers.empty() && ExternalControl_IsAvailable(ControlSurface_Manager()));
  PageControls_Send(page, IDC_EXT_AVAILABLE, CB_SETCURSEL, 0, 0);
}

// Rebuilds the list from the manager's active devices and updates the list's and Add button's
// enabled state. Rows go in by device index, which OnRightClick relies on.
void FillDevices(HWND page) {
  const PageControls_HeldRedraw held(page, IDC_EXT_DEVICES);
  HWND list = PageControls_Item(page, IDC_EXT_DEVICES);
  ListView_DeleteAllItems(list);
  const std::vector<ExternalControlDevice> devices = ExternalControl_ActiveDevices(ControlSurface_Manager());
  for (size_t i = 0; i < devices.size(); ++i) {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = static_cast<int>(i);
    item.pszText = const_cast<wchar_t*>(devices[i].name.c_str());
    item.lParam = static_cast<LPARAM>(i);
    const int at = ListView_InsertItem(list, &item);
    ListView_SetItemText(list, at, 1, const_cast<wchar_t*>(devices[i].templateText.c_str()));
    ListView_SetItemText(list, at, 2, const_cast<wchar_t*>(devices[i].status.c_str()));
  }
  // The name and template columns as wide as their widest text, their
  // titles included; the status takes the rest.
  for (int c = 0; c < 2; ++c) {
    wchar_t title[64];
    PageControls_LoadText(IDS_EXT_COLUMN_DEVICE + c, title, 64);
    ListView_SetColumnWidth(list, c, LVSCW_AUTOSIZE);
    const int titleWidth = ListView_GetStringWidth(list, title) + kColumnTitlePadding;
    // Autosizing measures the item texts only, so a column narrower than its title is widened. A
    // title 80 pixels wide needs at least 96.
    if (ListView_GetColumnWidth(list, c) < titleWidth) ListView_SetColumnWidth(list, c, titleWidth);
  }
  // On the last column this style stretches to the remaining list width, so columns 0 and 1 must
  // be sized first.
  ListView_SetColumnWidth(list, 2, LVSCW_AUTOSIZE_USEHEADER);
  const bool available = ExternalControl_IsAvailable(ControlSurface_Manager()) != FALSE;
  PageControls_Enable(page, IDC_EXT_DEVICES, !devices.empty() && available);
  // Adding needs three things at once: a usable manager, a free slot and at least one driver left
  // to add.
  PageControls_Enable(page, IDC_EXT_ADD,
                      available && static_cast<int>(devices.size()) < kExternalControlSlots &&
                          !ExternalControl_AvailableDrivers(ControlSurface_Manager()).empty());
}

void InitList(HWND page) {
  const PageControls_HeldRedraw held(page, IDC_EXT_DEVICES);
  HWND list = PageControls_Item(page, IDC_EXT_DEVICES);
  ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  for (int c = 0; c < 3; ++c) {
    wchar_t title[64];
    PageControls_LoadText(IDS_EXT_COLUMN_DEVICE + c, title, 64);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_FMT;
    column.fmt = LVCFMT_LEFT;
    column.pszText = title;
    ListView_InsertColumn(list, c, &column);
  }
}

// Gives FillDevices the signature that PrefsPage_OnSheetNotify takes as a callback; the context
// isn't needed.
void RefillDevices(HWND page, PrefsSheetContext*) { FillDevices(page); }

// Follows a successful add or remove. The slots are rewritten from the manager and both lists
// refilled, since the change also affects which drivers can still be added. The mark makes the
// next Apply reload the devices.
void DevicesChanged(HWND page, PrefsSheetContext* context) {
  ExternalControl_WriteSlots(ControlSurface_Manager(), context->work);
  FillAvailable(page);
  FillDevices(page);
  context->controlSurfaceMark = 1;
  PrefsPage_MarkChanged(page, context);
}

// Asks the manager for the drivers again and uses the stored number as an index into the new list,
// so it depends on the same order as FillAvailable.
void OnAdd(HWND page, PrefsSheetContext* context) {
  const LPARAM chosen = PageControls_SelectedData(page, IDC_EXT_AVAILABLE, 0);
  if (chosen <= 0) return;
  const std::vector<ExternalControlDriver> drivers = ExternalControl_AvailableDrivers(ControlSurface_Manager());
  // The list may be shorter than when the box was filled; with 2 drivers, a choice of 3 is dropped
  // rather than read past the end.
  if (static_cast<size_t>(chosen) > drivers.size()) return;
  if (SUCCEEDED(ExternalControl_AddDevice(ControlSurface_Manager(), drivers[chosen - 1].id))) DevicesChanged(page, context);
}

// Offers configure and remove for the selected row. The row number is passed to the manager as the
// device index.
void OnRightClick(HWND page, PrefsSheetContext* context) {
  HWND list = PageControls_Item(page, IDC_EXT_DEVICES);
  const int row = ListView_GetNextItem(list, -1, LVNI_SELECTED);
  if (row < 0) return;
  HMENU menu = CreatePopupMenu();
  wchar_t text[64];
  PageControls_LoadText(IDS_EXT_CONFIGURE, text, 64);
  AppendMenuW(menu, MF_STRING, 100, text);
  PageControls_LoadText(IDS_EXT_REMOVE, text, 64);
  AppendMenuW(menu, MF_STRING, 101, text);
  SetMenuDefaultItem(menu, 100, FALSE);
  POINT at{};
  GetCursorPos(&at);
  // With TPM_RETURNCMD the chosen id is returned instead of posted as WM_COMMAND, and 0 means the
  // menu was dismissed, so neither branch runs.
  const int command = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, page, nullptr);
  DestroyMenu(menu);
  if (command == 100) {
    ExternalControl_Configure(ControlSurface_Manager(), page, row);
    // Configuring can alter the texts shown, so the list is refilled, but the slots and change
    // marks stay as they are.
    FillDevices(page);
  } else if (command == 101 && SUCCEEDED(ExternalControl_RemoveDevice(ControlSurface_Manager(), row))) {
    DevicesChanged(page, context);
  }
}

// Takes the typed smoothness into the working copy. `rewrite` is false on each keystroke, so the
// text isn't replaced under the caret, and true when focus leaves, when the kept value is shown
// again.
void StoreSmoothness(HWND page, PrefsSheetContext* context, const Smoothness& s, bool rewrite) {
  wchar_t text[32] = {};
  PageControls_GetText(page, s.edit, text, 32);
  wchar_t* end = nullptr;
  const double typed = std::wcstod(text, &end);
  AppPrefs& w = *context->work;
  // Text with no leading number, or one that reads as infinity or NaN, leaves the stored value
  // alone; on focus loss the old value then reappears.
  if (end != text && std::isfinite(typed)) {
    const float kept = static_cast<float>(PageValues_TypedSmoothness(typed));
    // Compares at the one decimal shown. If 12.3 is stored and 12.34 is kept, both round to 123
    // tenths and the page isn't marked changed.
    if (std::lround(kept * 10.0) != std::lround(w.*s.field * 10.0)) {
      w.*s.field = kept;
      PrefsPage_MarkChanged(page, context);
    }
  }
  if (rewrite) {
    context->initialising = 1;
    PageControls_SetOneDecimal(page, s.edit, w.*s.field);
    context->initialising = 0;
  }
}

// Steps the value in whole tenths so repeated clicks don't build up rounding error: 5.0 with a
// delta of 1 becomes 51 tenths, then 5.1.
void OnSpinner(HWND page, PrefsSheetContext* context, int spinner, int delta) {
  AppPrefs& w = *context->work;
  for (const Smoothness& s : kSmooth) {
    if (spinner != s.edit + 1) continue;
    const long tenths = std::lround(w.*s.field * 10.0) + delta;
    // A step past either end is ignored, not clamped: at 99.8 a delta of 5 gives 1003 and changes
    // nothing.
    if (tenths < 0 || tenths > kSmoothTenthsMax) return;
    w.*s.field = static_cast<float>(tenths * 0.1);
    context->initialising = 1;
    PageControls_SetOneDecimal(page, s.edit, w.*s.field);
    context->initialising = 0;
    PrefsPage_MarkChanged(page, context);
  }
}

// Takes effect on the manager immediately, before Apply; cancelling the sheet brings the devices
// back from the live slots.
void ExternalControlPageResetDefaults(HWND page, PrefsSheetContext* context) {
  ExternalControl_RemoveAllDevices(ControlSurface_Manager());
  AppPrefs& w = *context->work;
  const AppPrefs& d = AppPrefs_Defaults();
  // Must follow the removal, because the slots are written from what the manager holds at that
  // moment.
  ExternalControl_WriteSlots(ControlSurface_Manager(), &w);
  w.automationReduceAfterWrite = d.automationReduceAfterWrite;
  w.automationReduceOnOff = d.automationReduceOnOff;
  for (const CurveBox& box : kBoxes) w.*box.field = d.*box.field;
  for (const Smoothness& s : kSmooth) w.*s.field = d.*s.field;
  context->controlSurfaceMark = 1;
  PrefsPage_MarkChanged(page, context);
  FillAvailable(page);
  FillDevices(page);
  ShowValues(page, context);
}

void ExternalControlPageOnCommand(HWND page, PrefsSheetContext* context, WORD id, WORD code) {
  if (context->initialising) return;
  AppPrefs& w = *context->work;
  switch (id) {
    case IDC_EXT_SMOOTH_AUTOMATION:
      // Flips the stored option instead of reading the box, so the two agree only while ShowValues
      // has set the box from the same field.
      w.automationReduceAfterWrite = !w.automationReduceAfterWrite;
      PropSheet_Changed(GetParent(page), page);
      return;
    case IDC_EXT_RESET_CONTROLS:
      w.automationReduceOnOff = !w.automationReduceOnOff;
      PropSheet_Changed(GetParent(page), page);
      return;
    case IDC_EXT_ADD: return OnAdd(page, context);
    case IDC_EXT_DEFAULTS: return ExternalControlPageResetDefaults(page, context);
  }
  for (const Smoothness& s : kSmooth)
    if (id == s.edit && (code == EN_CHANGE || code == EN_KILLFOCUS)) return StoreSmoothness(page, context, s, code == EN_KILLFOCUS);
  if (code != CBN_SELCHANGE) return;
  for (const CurveBox& box : kBoxes) {
    if (id != box.id) continue;
    const LPARAM row = PageControls_SelectedData(page, box.id, 0);
    // An item number outside the table falls back to row 0, the linear curve.
    const CurveRow& r = kCurves[row >= 0 && row < kCurveRows ? row : 0];
    w.*box.field = box.keyframe ? r.keyframe : r.curve;
    PrefsPage_MarkChanged(page, context);
  }
}

// Reloading reads `context->live`, so it has to come after the commit. Both marks are cleared
// last, so a second Apply without further changes doesn't reload again.
void ExternalControlPageApply(HWND, PrefsSheetContext* context) {
  PrefsPage_Commit(context);
  if (context->controlSurfaceMark) ExternalControl_ReloadDevices(ControlSurface_Manager(), context->live);
  if (context->midiPortsMark) MidiPage_RefreshPorts();
  context->midiPortsMark = 0;
  context->controlSurfaceMark = 0;
}

}  // namespace

INT_PTR CALLBACK ExternalControlPage_Proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    PrefsSheetContext* context = PrefsPage_InitCommon(page, reinterpret_cast<const PROPSHEETPAGEW*>(lParam));
    if (!context) return TRUE;
    // The devices keep still while their settings change.
    g_devicesWereOn = ExternalControl_IsActive(ControlSurface_Manager()) != FALSE;
    // Paired with the activation in WM_DESTROY; devices that were already off stay off when the
    // page closes.
    if (g_devicesWereOn) ControlSurface_Activate(FALSE);
    if (!ExternalControl_IsAvailable(ControlSurface_Manager())) {
      wchar_t notice[kExternalControlPageTextChars];
      PageControls_LoadText(IDS_EXT_OTHER_INSTANCE, notice, kExternalControlPageTextChars);
      PageControls_SetText(page, IDC_EXT_LIST_LABEL, notice);
    }
    InitList(page);
    FillCurveBoxes(page);
    FillAvailable(page);
    FillDevices(page);
    ShowValues(page, context);
    context->filledAtInit = page;
    return TRUE;
  }
  PrefsSheetContext* context = PrefsPage_Context(page);
  if (!context) return FALSE;
  switch (message) {
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->code == UDN_DELTAPOS) {
        OnSpinner(page, context, static_cast<int>(header->idFrom), reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta);
        // A dialog procedure hands back a notification's result through DWLP_MSGRESULT. TRUE stops
        // the up-down control from moving its own position, since OnSpinner has already set the
        // text.
        SetWindowLongPtrW(page, DWLP_MSGRESULT, TRUE);
        return TRUE;
      }
      if (header->idFrom == IDC_EXT_DEVICES) {
        if (header->code == NM_RCLICK) OnRightClick(page, context);
        return FALSE;
      }
      switch (header->code) {
        // Adds and removals have already reached the manager, so dropping the working copy alone
        // would not undo them.
        case PSN_RESET:
          // The devices are made again from the live block's slots.
          ExternalControl_CopySlots(context->live, context->work);
          ExternalControl_ReloadDevices(ControlSurface_Manager(), context->live);
          PrefsPage_Reset(context);
          return TRUE;
      }
      return PrefsPage_OnSheetNotify(page, context, lParam, &RefillDevices, &ExternalControlPageApply);
    }
    case WM_COMMAND: ExternalControlPageOnCommand(page, context, LOWORD(wParam), HIWORD(wParam)); return TRUE;
    case WM_DESTROY:
      if (g_devicesWereOn) ControlSurface_Activate(TRUE);
      g_devicesWereOn = false;
      SetWindowLongPtrW(page, DWLP_USER, 0);
      return FALSE;
  }
  return FALSE;
}
