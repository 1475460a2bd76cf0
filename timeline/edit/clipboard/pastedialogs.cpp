/*
 * Runs three modal dialogs whose templates are built in memory, so no dialog resource is needed.
 * Each Show function checks its pointers, lets an installed answers object reply instead, then
 * builds the template and passes a state struct on its own stack to the dialog procedure. The
 * procedure keeps that pointer in DWLP_USER and writes to the struct while the dialog runs. The
 * caller's variables are updated only when the dialog ends with 0, so a cancel or a failure leaves
 * them untouched. Insert Time also keeps a remembered length that outlives the dialog.
 */
#include "timeline/edit/clipboard/pastedialogs.h"

#include <commctrl.h>

#include <algorithm>

#include <cmath>
#include <cwchar>
#include <cwctype>
#include <string>

#include "kernel/ui/qzerrorbox.h"
#include "kernel/text/qzlang.h"
#include "kernel/base/qzservice.h"
#include "timeline/view/layout/timerulertext.h"
#include "ui/dialogtemplatebuilder.h"

// A reference, so this name and the preference block are the same storage. The code below reads
// only maxCount from it; confirmed choices go back through the caller's pointers and are not
// stored here.
PasteRepeatSettings& g_pasteRepeatSettings = g_appPrefs.editing.pasteRepeat;

namespace {

// Counts the terminating null, so a field is read up to 63 characters and longer text is cut
// there.
constexpr int kTextCapacity = 64;
constexpr int kDialogFailed = -1;
// Spacing is kept in 100-ns units: 500 ms is 5,000,000 of them.
constexpr double kUnitsPerMillisecond = 10000.0;
constexpr int kSpinnerReach = 1 << 20;

// Uses the fallback for an empty string as well as a null one, so a label is never blank for want
// of a translation. The result is a copy and does not depend on how long the returned pointer
// stays valid.
std::wstring Text(UINT id, const wchar_t* fallback) {
  const wchar_t* s = QzGetString(nullptr, id);
  return s && *s ? s : fallback;
}

std::wstring ItemText(HWND dialog, int id) {
  wchar_t text[kTextCapacity] = {};
  GetDlgItemTextW(dialog, id, text, kTextCapacity);
  return text;
}

std::wstring TimeText(const QZTIMESETTINGS* format, int64_t time) {
  wchar_t text[kTextCapacity] = {};
  QzNanoTimeToText(format, time, text, kTextCapacity);
  return text;
}

// The error box over the dialog for what the user typed; the field is selected again.
void Complain(HWND dialog, UINT id, int control) {
  // The text is held in a local because the error box is handed its raw pointer and may use it for
  // as long as it is open.
  const std::wstring typed = ItemText(dialog, control);
  QzErrorHandler_MsgBox(dialog, MB_OK | MB_ICONWARNING, id, E_INVALIDARG, typed.c_str(), 0);
  HWND edit = GetDlgItem(dialog, control);
  SetFocus(edit);
  // The range 0 to -1 selects the whole text, so typing replaces the rejected entry.
  SendMessageW(edit, EM_SETSEL, 0, -1);
}

// A whole number, blanks around it allowed, clamped to 1..maximum; an empty
// text keeps *out. False for text that is not a whole number.
bool ParseCount(const std::wstring& text, int32_t maximum, int32_t* out) {
  // With a maximum of 99, " 12 " gives 12, "-5" gives 1, "500" gives 99, and "1.5" and "3x" are
  // refused. On false *out is not written.
  const wchar_t* p = text.c_str();
  while (iswspace(*p)) ++p;
  if (!*p) return true;
  const wchar_t* digits = (*p == L'-' || *p == L'+') ? p + 1 : p;
  if (!iswdigit(*digits)) return false;
  wchar_t* end = nullptr;
  // Base 10 makes "010" ten, not eight. A number too long for long long saturates at the type's
  // limit, and the clamp below then brings it into range before the narrowing cast.
  const long long value = wcstoll(p, &end, 10);
  while (iswspace(*end)) ++end;
  if (*end) return false;
  // Keeps the range 1..maximum from being empty.
  if (maximum < 1) maximum = 1;
  *out = value < 1 ? 1 : value > maximum ? maximum : static_cast<int32_t>(value);
  return true;
}

// A decimal number, blanks around it allowed; false for anything else.
bool ParseNumber(const std::wstring& text, double* out) {
  // Unlike the count, an empty text is refused here. Exponents are read too, so "1e3" is 1000.
  const wchar_t* p = text.c_str();
  while (iswspace(*p)) ++p;
  if (!*p) return false;
  wchar_t* end = nullptr;
  const double value = wcstod(p, &end);
  if (end == p) return false;
  while (iswspace(*end)) ++end;
  // wcstod also accepts "inf" and "nan" and returns infinity on overflow; the finite check keeps
  // those out of the spacing arithmetic.
  if (*end || !std::isfinite(value)) return false;
  *out = value;
  return true;
}

// OK reads this text back, so three decimals are also the precision of an accepted spacing: a
// third of a unit is shown, and returned, as 0.333.
std::wstring NumberText(double value) {
  wchar_t text[kTextCapacity] = {};
  swprintf(text, kTextCapacity, L"%.3f", value);
  return text;
}

// Indexed by PasteRepeatUnit. The same index is added to kIdsPasteRepeatUnitFirst, so the enum,
// this table and the string ids must keep one order.
const wchar_t* const kUnitNames[kPasteUnitCount] = {
    L"Minutes",       L"Seconds",          L"Milliseconds",          L"Frames",
    L"Measures",      L"Quarter notes",    L"Quarter-note triplets", L"Eighth notes",
    L"Eighth-note triplets", L"Sixteenth notes", L"Sixteenth-note triplets", L"Thirty-second notes",
    L"Thirty-second-note triplets"};

// The working copy for one run of the dialog. PasteRepeatDialog_Show brings the values into range
// before the dialog opens, and the procedure relies on that without checking again.
struct PasteRepeatState {
  const QZTIMESETTINGS* format;
  int32_t count;
  // In 100-ns units whatever unit is selected; it is converted only for display and when OK is
  // pressed.
  double spacing;
  int32_t even;
  int32_t unit;
  // At least 1, as std::clamp in StepCount needs a lower bound that is not above the upper one.
  int32_t maxCount;
};

// Reads the radio button's present state, so it has to run after the button is set: once at
// start-up, after CheckRadioButton, and again on each radio click.
void EnableSpacing(HWND dialog) {
  const BOOL spaced = IsDlgButtonChecked(dialog, kPasteRepeatSpaced) == BST_CHECKED;
  EnableWindow(GetDlgItem(dialog, kPasteRepeatSpacingEdit), spaced);
  EnableWindow(GetDlgItem(dialog, kPasteRepeatSpacingSpinner), spaced);
  EnableWindow(GetDlgItem(dialog, kPasteRepeatUnitCombo), spaced);
}

// A spinner's step on the count: the typed count (an empty or bad one keeps
// the last), one up or down, clamped to 1..the maximum.
void StepCount(HWND dialog, PasteRepeatState* state, int delta) {
  int32_t count = state->count;
  ParseCount(ItemText(dialog, kPasteRepeatCountEdit), state->maxCount, &count);
  count = std::clamp(count + delta, 1, state->maxCount);
  // Remembered so that an emptied or unreadable field continues from the last step; OK falls back
  // on the same value when the field is empty.
  state->count = count;
  SetDlgItemInt(dialog, kPasteRepeatCountEdit, static_cast<UINT>(count), FALSE);
}

// A spinner's step on the spacing: whole units added to the typed value
// (its fraction kept), clamped to 1..65536.
void StepSpacing(HWND dialog, int delta) {
  double shown = 0.0;
  // Unreadable text counts as 0, so one step up gives 1.000. From "2.5" a step up gives 3.500, and
  // from "1.4" a step down stops at 1.000. Values between 0 and 1 can still be typed, since OK
  // only refuses negative ones.
  if (!ParseNumber(ItemText(dialog, kPasteRepeatSpacingEdit), &shown)) shown = 0.0;
  shown = std::clamp(shown + delta, kPasteRepeatMinSpinnerSpacing, kPasteRepeatMaxSpacing);
  SetDlgItemTextW(dialog, kPasteRepeatSpacingEdit, NumberText(shown).c_str());
}

int32_t SelectedUnit(HWND dialog) {
  const LRESULT at = SendDlgItemMessageW(dialog, kPasteRepeatUnitCombo, CB_GETCURSEL, 0, 0);
  if (at == CB_ERR) return kPasteUnitMinutes;
  // The unit comes from the item's data, not from its position in the list.
  return static_cast<int32_t>(SendDlgItemMessageW(dialog, kPasteRepeatUnitCombo, CB_GETITEMDATA, at, 0));
}

INT_PTR CALLBACK PasteRepeatProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  // Null until WM_INITDIALOG has stored the pointer. Some messages arrive before that, so code
  // outside the cases below must not use the state.
  auto* state = reinterpret_cast<PasteRepeatState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      state = reinterpret_cast<PasteRepeatState*>(lparam);
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      SetWindowTextW(dialog, Text(kIdsPasteRepeatTitle, L"Paste Repeat").c_str());
      SetDlgItemInt(dialog, kPasteRepeatCountEdit, static_cast<UINT>(state->count), FALSE);
      {
        HWND combo = GetDlgItem(dialog, kPasteRepeatUnitCombo);
        for (int32_t u = 0; u < kPasteUnitCount; ++u) {
          const std::wstring name = Text(kIdsPasteRepeatUnitFirst + u, kUnitNames[u]);
          const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
          if (at >= 0) SendMessageW(combo, CB_SETITEMDATA, at, u);
        }
        // Takes a list position, not item data, so it relies on the combo box being created
        // without a sort style: position and unit are then the same number.
        SendMessageW(combo, CB_SETCURSEL, state->unit, 0);
        const double unitMs = PasteRepeatUnit_Milliseconds(state->format, state->unit);
        const double ms = state->spacing / kUnitsPerMillisecond;
        // At tempo 120 with beatNoteValue 4 a quarter lasts 500 ms, so a stored 5,000,000 shows as
        // 1.000 quarter notes. A unit with no length shows 0.000, which avoids dividing by zero.
        SetDlgItemTextW(dialog, kPasteRepeatSpacingEdit, NumberText(unitMs > 0 ? ms / unitMs : 0.0).c_str());
      }
      // Clears every button in the id range before checking one, so the two radio ids must stay
      // next to each other.
      CheckRadioButton(dialog, kPasteRepeatEndToEnd, kPasteRepeatSpaced,
                       state->even ? kPasteRepeatEndToEnd : kPasteRepeatSpaced);
      // The spinners' own positions never move (each step is taken back):
      // in the middle of a wide range every arrow press is heard.
      for (int spinner : {kPasteRepeatCountSpinner, kPasteRepeatSpacingSpinner}) {
        // The 32-bit message is needed because the older UDM_SETRANGE cannot hold a range this
        // wide. With the lower bound first, the up arrow gives a positive delta.
        SendDlgItemMessageW(dialog, spinner, UDM_SETRANGE32, WPARAM(-kSpinnerReach), kSpinnerReach);
        SendDlgItemMessageW(dialog, spinner, UDM_SETPOS32, 0, 0);
      }
      EnableSpacing(dialog);
      return TRUE;
    }
    case WM_NOTIFY: {
      const NMHDR* header = reinterpret_cast<const NMHDR*>(lparam);
      if (!header || header->code != UDN_DELTAPOS) return FALSE;
      // The spinners keep no value of their own: each step works on the edit's text.
      const int delta = reinterpret_cast<const NMUPDOWN*>(lparam)->iDelta;
      if (header->idFrom == kPasteRepeatCountSpinner) StepCount(dialog, state, delta);
      else if (header->idFrom == kPasteRepeatSpacingSpinner) StepSpacing(dialog, delta);
      else return FALSE;
      // The return value of a dialog procedure only says that the message was handled; the answer
      // the spinner sees is read from DWLP_MSGRESULT, and nonzero there refuses the move.
      SetWindowLongPtrW(dialog, DWLP_MSGRESULT, TRUE);  // the spinner's own position stays
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case kPasteRepeatEndToEnd:
        case kPasteRepeatSpaced:
          EnableSpacing(dialog);
          return TRUE;
        case IDOK: {
          // Everything is read into locals first and the state is written only after both fields
          // pass, so a refused entry leaves the last accepted values in place.
          int32_t count = state->count;
          if (!ParseCount(ItemText(dialog, kPasteRepeatCountEdit), state->maxCount, &count)) {
            Complain(dialog, kIdsPasteRepeatBadCount, kPasteRepeatCountEdit);
            return TRUE;
          }
          // Shows the clamped count before the spacing is checked, so the user sees the number in
          // use even if the dialog stays open.
          SetDlgItemInt(dialog, kPasteRepeatCountEdit, static_cast<UINT>(count), FALSE);
          const bool even = IsDlgButtonChecked(dialog, kPasteRepeatSpaced) != BST_CHECKED;
          const int32_t unit = SelectedUnit(dialog);
          // With end to end chosen the spacing field is not read at all: the earlier spacing is
          // kept and unreadable text there does not block OK.
          double spacing = state->spacing;
          if (!even) {
            double shown = 0.0;
            if (!ParseNumber(ItemText(dialog, kPasteRepeatSpacingEdit), &shown) || shown < 0) {
              Complain(dialog, kIdsPasteRepeatBadSpacing, kPasteRepeatSpacingEdit);
              return TRUE;
            }
            if (shown > kPasteRepeatMaxSpacing) shown = kPasteRepeatMaxSpacing;
            // The unit is applied here and not when the combo box changes, so switching the unit
            // keeps the typed number and gives it a new meaning. 1.5 quarter notes of 500 ms
            // become 7,500,000. A unit with no length gives a spacing of 0.
            spacing = shown * PasteRepeatUnit_Milliseconds(state->format, unit) * kUnitsPerMillisecond;
          }
          state->count = count;
          state->even = even;
          state->unit = unit;
          state->spacing = spacing;
          EndDialog(dialog, 0);
          return TRUE;
        }
        // Escape and the caption's close button arrive as this command too.
        case IDCANCEL:
          EndDialog(dialog, 1);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// Holds its own copy of the time format because the dialog reads and shows a duration, for which
// InsertTimeDialog_Show changes some fields.
struct InsertTimeState {
  QZTIMESETTINGS format;
  int64_t length;
};

// The length confirmed last, offered by the next Insert Time.
int64_t g_lastInsertedLength = 0;

// Reads the edit into the state and the remembered length when it holds a
// positive length, then shows that length again. False when it does not.
bool TakeInsertLength(HWND dialog, InsertTimeState* state) {
  int64_t length = 0;
  const std::wstring text = ItemText(dialog, kInsertTimeLengthEdit);
  // The length is tested only once the conversion has succeeded. Zero is refused, so the zero
  // shown before any length has been taken cannot be confirmed as it stands.
  if (FAILED(QzTextToNanoTime(&state->format, text.c_str(), &length)) || length <= 0) return false;
  // The state's length and the remembered one start out equal and change together here, so an
  // unchanged entry needs no store.
  if (length != state->length) {
    state->length = length;
    g_lastInsertedLength = length;
  }
  // Rewrites the field in the format's own notation, so the user sees how the entry was
  // understood.
  SetDlgItemTextW(dialog, kInsertTimeLengthEdit, TimeText(&state->format, state->length).c_str());
  return true;
}

INT_PTR CALLBACK InsertTimeProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* state = reinterpret_cast<InsertTimeState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      state = reinterpret_cast<InsertTimeState*>(lparam);
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      SetWindowTextW(dialog, Text(kIdsInsertTimeTitle, L"Insert Time").c_str());
      // Replaces whatever the state was created with, which is why the caller's length plays no
      // part in what is offered.
      state->length = g_lastInsertedLength;
      SetDlgItemTextW(dialog, kInsertTimeLengthEdit, TimeText(&state->format, state->length).c_str());
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        // A failed read stays silent here: clicking Cancel also takes the focus away from the
        // field, and an error box at that point would get in the way of leaving the dialog.
        case kInsertTimeLengthEdit:
          // Leaving the field takes a length it reads; anything else waits for OK.
          if (HIWORD(wparam) == EN_KILLFOCUS) TakeInsertLength(dialog, state);
          return TRUE;
        case IDOK:
          if (!TakeInsertLength(dialog, state)) {
            Complain(dialog, kIdsInsertTimeBadLength, kInsertTimeLengthEdit);
            return TRUE;
          }
          EndDialog(dialog, 0);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 1);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

struct GeneratedMediaState {
  // 1 for new generator instances, 0 for shared ones; the caller's value is reduced to these two
  // before the dialog opens.
  int32_t answer;
};

INT_PTR CALLBACK GeneratedMediaProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* state = reinterpret_cast<GeneratedMediaState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      state = reinterpret_cast<GeneratedMediaState*>(lparam);
      SetWindowTextW(dialog, Text(kIdsGeneratedMediaTitle, L"Paste Generated Media").c_str());
      CheckRadioButton(dialog, kGeneratedMediaNewInstances, kGeneratedMediaShare,
                       state->answer ? kGeneratedMediaNewInstances : kGeneratedMediaShare);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK) {
        state->answer = IsDlgButtonChecked(dialog, kGeneratedMediaNewInstances) == BST_CHECKED ? 1 : 0;
        EndDialog(dialog, 0);
        return TRUE;
      }
      if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, 1);
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;

}  // namespace

namespace {
QzService<IPasteDialogAnswers> g_answers;
}  // namespace

IPasteDialogAnswers* PasteDialogs_InstallAnswers(IPasteDialogAnswers* answers) { return g_answers.Install(answers); }

double PasteRepeatUnit_Milliseconds(const QZTIMESETTINGS* format, int32_t unit) {
  if (!format) return 0.0;
  constexpr double kMsPerMinute = 60000.0;
  // Three triplet notes fill the time of two plain ones: with quarters of 500 ms a quarter triplet
  // lasts 333.3 ms, and three of them make 1000 ms.
  constexpr double kTriplet = 2.0 / 3.0;
  const double tempo = format->tempo;
  // A quarter note: one beat scaled by the beat note (a half-note beat is two quarters).
  const double quarter = tempo > 0 && format->beatNoteValue > 0 ? kMsPerMinute / tempo * format->beatNoteValue / 4.0 : 0.0;
  // At tempo 120 with beatNoteValue 4, an eighth is 250 ms and an eighth triplet 166.7 ms. A
  // measure is counted in beats, so beatNoteValue does not enter: three beats give 1500 ms. At 25
  // frames per second a frame is 40 ms.
  switch (unit) {
    case kPasteUnitMinutes: return kMsPerMinute;
    case kPasteUnitSeconds: return 1000.0;
    case kPasteUnitMilliseconds: return 1.0;
    case kPasteUnitFrames: return format->frameRate > 0 ? 1000.0 / format->frameRate : 0.0;
    case kPasteUnitMeasures: return tempo > 0 ? kMsPerMinute / tempo * format->beatsPerMeasure : 0.0;
    case kPasteUnitQuarters: return quarter;
    case kPasteUnitQuarterTriplets: return quarter * kTriplet;
    case kPasteUnitEighths: return quarter / 2;
    case kPasteUnitEighthTriplets: return quarter / 2 * kTriplet;
    case kPasteUnitSixteenths: return quarter / 4;
    case kPasteUnitSixteenthTriplets: return quarter / 4 * kTriplet;
    case kPasteUnitThirtySeconds: return quarter / 8;
    case kPasteUnitThirtySecondTriplets: return quarter / 8 * kTriplet;
    default: return 0.0;
  }
}

int64_t InsertTimeDialog_LastLength() { return g_lastInsertedLength; }

int PasteRepeatDialog_Show(HWND owner, const QZTIMESETTINGS* format, int32_t* count, double* spacing,
                           int32_t* evenSpacing, int32_t* unit) {
  if (!format || !count || !spacing || !evenSpacing || !unit) return kDialogFailed;
  // Asked after the pointer check but before any window work. The answers object receives only the
  // kind of dialog, so on this path the caller's values stay exactly as passed in, without any
  // clamping.
  if (IPasteDialogAnswers* answers = g_answers.Installed()) return answers->AnswerPasteDialog(kPasteRepeatDialogKind);
  DialogTemplateBuilder b(kDialogStyle, 260, 96, L"");
  b.Add(L"Static", Text(kIdsPasteRepeatCount, L"Number of times to paste:").c_str(), 0xFFFF, WS_VISIBLE | SS_LEFT, 7,
        9, 110, 10);
  b.Add(L"Edit", L"", kPasteRepeatCountEdit, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 120, 7, 63, 13);
  // Created without a buddy style, so the spinner never writes to the edit itself; its steps reach
  // the text only through WM_NOTIFY.
  b.Add(UPDOWN_CLASSW, L"", kPasteRepeatCountSpinner, WS_VISIBLE | UDS_ARROWKEYS, 183, 7, 10, 13);
  b.Add(L"Button", Text(kIdsPasteRepeatEndToEnd, L"End to end").c_str(), kPasteRepeatEndToEnd,
        WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 7, 28, 110, 12);
  b.Add(L"Button", Text(kIdsPasteRepeatSpaced, L"Paste spaced by:").c_str(), kPasteRepeatSpaced,
        WS_VISIBLE | BS_AUTORADIOBUTTON, 7, 46, 110, 12);
  // WS_GROUP here ends the group opened by the first radio button, so the automatic unchecking and
  // the arrow keys stay within those two buttons.
  b.Add(L"Edit", L"", kPasteRepeatSpacingEdit, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | WS_GROUP, 120, 45,
        40, 13);
  b.Add(UPDOWN_CLASSW, L"", kPasteRepeatSpacingSpinner, WS_VISIBLE | UDS_ARROWKEYS, 160, 45, 10, 13);
  b.Add(L"ComboBox", L"", kPasteRepeatUnitCombo, WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 174, 45, 79,
        120);
  b.Add(L"Button", Text(kIdsDialogOk, L"OK").c_str(), IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 149, 75, 50, 14);
  b.Add(L"Button", Text(kIdsDialogCancel, L"Cancel").c_str(), IDCANCEL, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 203,
        75, 50, 14);
  if (b.Failed() || !b.Template()) return kDialogFailed;
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_UPDOWN_CLASS};
  // Registers the up-down window class. It must happen before the dialog is created, because a
  // template naming an unregistered class makes the creation fail.
  InitCommonControlsEx(&controls);
  const int32_t maxCount = g_pasteRepeatSettings.maxCount < 1 ? 1 : g_pasteRepeatSettings.maxCount;
  // Brings the caller's values into range: with a maximum of 50, a count of 80 opens as 50 and a
  // count of 0 as 1. A spacing that is not positive becomes 0 and an unknown unit becomes minutes.
  PasteRepeatState state{format,
                         *count < 1 ? 1 : *count > maxCount ? maxCount : *count,
                         *spacing > 0 ? *spacing : 0.0,
                         *evenSpacing,
                         *unit >= 0 && *unit < kPasteUnitCount ? *unit : kPasteUnitMinutes,
                         maxCount};
  // Returns only after EndDialog, so the template builder and the state on this stack frame
  // outlive the dialog that uses them.
  const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), b.Template(), owner, PasteRepeatProc,
                                                 reinterpret_cast<LPARAM>(&state));
  if (result == -1) return kDialogFailed;
  if (result != 0) return 1;
  *count = state.count;
  *spacing = state.spacing;
  *evenSpacing = state.even;
  *unit = state.unit;
  return 0;
}

int InsertTimeDialog_Show(HWND owner, const QZTIMESETTINGS* format, int64_t* length) {
  if (!format || !length) return kDialogFailed;
  if (IPasteDialogAnswers* answers = g_answers.Installed()) return answers->AnswerPasteDialog(kInsertTimeDialogKind);
  DialogTemplateBuilder b(kDialogStyle, 200, 50, L"");
  b.Add(L"Static", Text(kIdsInsertTimeLength, L"Amount of time to insert:").c_str(), 0xFFFF, WS_VISIBLE | SS_LEFT, 7,
        9, 110, 10);
  b.Add(L"Edit", L"", kInsertTimeLengthEdit, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 120, 7, 73, 13);
  b.Add(L"Button", Text(kIdsDialogOk, L"OK").c_str(), IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 89, 29, 50, 14);
  b.Add(L"Button", Text(kIdsDialogCancel, L"Cancel").c_str(), IDCANCEL, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 143,
        29, 50, 14);
  if (b.Failed() || !b.Template()) return kDialogFailed;
  // A length, not a position: no ruler offset, and measures and beats counted from 0.
  InsertTimeState state{*format, 0};
  // Changes the state's copy only; the caller's format keeps its offset.
  state.format.rulerOffset = 0;
  if (state.format.timeFormat == kTimeFormatMeasures) state.format.timeFormat = kTimeFormatMeasuresAlt;
  const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), b.Template(), owner, InsertTimeProc,
                                                 reinterpret_cast<LPARAM>(&state));
  if (result == -1) return kDialogFailed;
  if (result != 0) return 1;
  *length = state.length;
  return 0;
}

int GeneratedMediaDialog_Show(HWND owner, int32_t* answer) {
  if (!answer) return kDialogFailed;
  if (IPasteDialogAnswers* answers = g_answers.Installed()) return answers->AnswerPasteDialog(kGeneratedMediaDialogKind);
  DialogTemplateBuilder b(kDialogStyle, 230, 92, L"");
  b.Add(L"Static",
        Text(kIdsGeneratedMediaText,
             L"The events you are pasting play generated media. Should each pasted event get a generator of its own?")
            .c_str(),
        0xFFFF, WS_VISIBLE | SS_LEFT, 7, 7, 216, 26);
  b.Add(L"Button", Text(kIdsGeneratedMediaNewInstances, L"&Create new generator instances").c_str(),
        kGeneratedMediaNewInstances, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 7, 38, 216, 12);
  b.Add(L"Button", Text(kIdsGeneratedMediaShare, L"&Share the generated media with the copied events").c_str(),
        kGeneratedMediaShare, WS_VISIBLE | BS_AUTORADIOBUTTON, 7, 53, 216, 12);
  // WS_GROUP closes the radio group above, so arrow keys on the two choices do not run on into the
  // buttons.
  b.Add(L"Button", Text(kIdsDialogOk, L"OK").c_str(), IDOK, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON,
        119, 71, 50, 14);
  b.Add(L"Button", Text(kIdsDialogCancel, L"Cancel").c_str(), IDCANCEL, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 173,
        71, 50, 14);
  if (b.Failed() || !b.Template()) return kDialogFailed;
  // Any nonzero answer preselects new instances.
  GeneratedMediaState state{*answer ? 1 : 0};
  const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), b.Template(), owner, GeneratedMediaProc,
                                                 reinterpret_cast<LPARAM>(&state));
  if (result == -1) return kDialogFailed;
  if (result != 0) return 1;
  *answer = state.answer;
  return 0;
}
