/*
 * Runs three modal dialogs built in memory, each with the same shape: a Show function checks its
 * pointers, lets installed answers reply instead, builds the template and runs a dialog procedure
 * on a state struct of its own. The procedure fills the controls from that struct and writes back
 * to it only when OK is accepted. Show copies the struct to the caller's values after a result of
 * 0, so a cancel or a failure leaves them as they were. Text that does not parse keeps the dialog
 * open through Complain.
 */
#include "timeline/edit/pastedialogs.h"

#include <cmath>
#include <cwchar>
#include <cwctype>
#include <string>

#include "kernel/ui/qzerrorbox.h"
#include "kernel/text/qzlang.h"
#include "kernel/base/qzservice.h"
#include "timeline/view/timerulertext.h"
#include "ui/dialogtemplatebuilder.h"

// An alias, not a copy: a write through this name changes the preference block itself.
PasteRepeatSettings& g_pasteRepeatSettings = g_appPrefs.editing.pasteRepeat;

namespace {

// Counts the terminating null, so a field is read up to 63 characters and longer text is cut.
constexpr int kTextCapacity = 64;
// The same value DialogBoxIndirectParamW returns on failure, and negative, so callers can tell it
// from OK (0) and cancel (1).
constexpr int kDialogFailed = -1;

// Returns a string of its own, so several texts can be held at once; a missing or empty resource
// gives the fallback.
std::wstring Text(UINT id, const wchar_t* fallback) {
  const wchar_t* s = QzGetString(nullptr, id);
  return s && *s ? s : fallback;
}

// The buffer starts zeroed, so a control that cannot be read gives an empty string, which
// ParseCount refuses.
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
  // Read before the box opens, so that the message can quote what was typed.
  const std::wstring typed = ItemText(dialog, control);
  QzErrorHandler_MsgBox(dialog, MB_OK | MB_ICONWARNING, id, E_INVALIDARG, typed.c_str(), 0);
  HWND edit = GetDlgItem(dialog, control);
  SetFocus(edit);
  // 0 to -1 selects the whole text, so the next key typed replaces the bad value.
  SendMessageW(edit, EM_SETSEL, 0, -1);
}

// A whole number from 1 to the maximum, blanks around it allowed.
bool ParseCount(const std::wstring& text, int32_t* out) {
  const wchar_t* p = text.c_str();
  while (iswspace(*p)) ++p;
  // wcstol would accept a sign by itself; asking for a digit first refuses "-3", "+3" and an empty
  // field.
  if (!iswdigit(*p)) return false;
  wchar_t* end = nullptr;
  const long value = wcstol(p, &end, 10);
  while (iswspace(*end)) ++end;
  // " 12 " gives 12, while "12x" stops at the x and is refused. A number too large for long comes
  // back as LONG_MAX, which is above the maximum and refused too.
  if (*end || value < 1 || value > kPasteRepeatMaxCount) return false;
  *out = static_cast<int32_t>(value);
  return true;
}

// Working copy of the caller's values. `spacing` is a double here but is shown and read as a whole
// int64_t time, so an accepted dialog leaves it without a fraction.
struct PasteRepeatState {
  const QZTIMESETTINGS* format;
  int32_t count;
  double spacing;
  int32_t even;
};

// The spacing field can be typed in only while "Paste spaced by" is checked. Runs once at start
// and again on a click of either radio button.
void EnableSpacing(HWND dialog) {
  EnableWindow(GetDlgItem(dialog, kPasteRepeatSpacingEdit),
               IsDlgButtonChecked(dialog, kPasteRepeatSpaced) == BST_CHECKED);
}

INT_PTR CALLBACK PasteRepeatProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* state = reinterpret_cast<PasteRepeatState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      state = reinterpret_cast<PasteRepeatState*>(lparam);
      // Keeps the state pointer with the window: only WM_INITDIALOG gets it in lparam, and later
      // messages fetch it from DWLP_USER.
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      SetWindowTextW(dialog, Text(kIdsPasteRepeatTitle, L"Paste Repeat").c_str());
      SetDlgItemInt(dialog, kPasteRepeatCountEdit, static_cast<UINT>(state->count), FALSE);
      SetDlgItemTextW(dialog, kPasteRepeatSpacingEdit,
                      TimeText(state->format, static_cast<int64_t>(std::llround(state->spacing))).c_str());
      // Clears every button with an id from the first to the last and checks one, so the two ids
      // have to stay next to each other.
      CheckRadioButton(dialog, kPasteRepeatEndToEnd, kPasteRepeatSpaced,
                       state->even ? kPasteRepeatEndToEnd : kPasteRepeatSpaced);
      // Setting the check from code sends no click to this procedure, so the field's first state
      // has to be set here.
      EnableSpacing(dialog);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case kPasteRepeatEndToEnd:
        case kPasteRepeatSpaced:
          EnableSpacing(dialog);
          return TRUE;
        case IDOK: {
          int32_t count = 0;
          // Both fields are checked before the state is written. A bad value returns with the
          // dialog open and the state unchanged.
          if (!ParseCount(ItemText(dialog, kPasteRepeatCountEdit), &count)) {
            Complain(dialog, kIdsPasteRepeatBadCount, kPasteRepeatCountEdit);
            return TRUE;
          }
          const bool even = IsDlgButtonChecked(dialog, kPasteRepeatSpaced) != BST_CHECKED;
          // Starting value for the end-to-end case: the disabled field is not parsed, so whatever
          // it holds cannot block OK, and the earlier spacing is kept, rounded (2.5 becomes 3).
          int64_t spacing = static_cast<int64_t>(std::llround(state->spacing));
          if (!even) {
            const std::wstring text = ItemText(dialog, kPasteRepeatSpacingEdit);
            // A spacing of 0 is accepted; only unreadable or negative times are refused.
            if (FAILED(QzTextToNanoTime(state->format, text.c_str(), &spacing)) || spacing < 0) {
              Complain(dialog, kIdsPasteRepeatBadSpacing, kPasteRepeatSpacingEdit);
              return TRUE;
            }
          }
          state->count = count;
          state->even = even;
          state->spacing = static_cast<double>(spacing);
          EndDialog(dialog, 0);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dialog, 1);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// `length` goes in as the time to show and comes out as the time accepted.
struct InsertTimeState {
  const QZTIMESETTINGS* format;
  int64_t length;
};

INT_PTR CALLBACK InsertTimeProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* state = reinterpret_cast<InsertTimeState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      state = reinterpret_cast<InsertTimeState*>(lparam);
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      SetWindowTextW(dialog, Text(kIdsInsertTimeTitle, L"Insert Time").c_str());
      SetDlgItemTextW(dialog, kInsertTimeLengthEdit, TimeText(state->format, state->length).c_str());
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDOK: {
          int64_t length = 0;
          const std::wstring text = ItemText(dialog, kInsertTimeLengthEdit);
          // Zero is refused here, unlike the spacing of Paste Repeat. A dialog that opens showing
          // zero therefore needs another value before OK closes it.
          if (FAILED(QzTextToNanoTime(state->format, text.c_str(), &length)) || length <= 0) {
            Complain(dialog, kIdsInsertTimeBadLength, kInsertTimeLengthEdit);
            return TRUE;
          }
          state->length = length;
          EndDialog(dialog, 0);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dialog, 1);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

struct GeneratedMediaState {
  int32_t answer;
};

// Has nothing to validate, since one of the two radio buttons is checked from the start; OK just
// reads which one.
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

// DS_CENTER places the dialogs, so none of the Show functions works out a position.
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;

}  // namespace

namespace {
// Shared by the three dialogs. While answers are installed no window is made and the caller's
// values are not touched here.
QzService<IPasteDialogAnswers> g_answers;
}  // namespace

IPasteDialogAnswers* PasteDialogs_InstallAnswers(IPasteDialogAnswers* answers) { return g_answers.Install(answers); }

int PasteRepeatDialog_Show(HWND owner, const QZTIMESETTINGS* format, int32_t* count, double* spacing,
                           int32_t* evenSpacing) {
  // Comes before the installed answers, so a null pointer fails the same way with or without them.
  if (!format || !count || !spacing || !evenSpacing) return kDialogFailed;
  if (IPasteDialogAnswers* answers = g_answers.Installed()) return answers->AnswerPasteDialog(kPasteRepeatDialogKind);
  // The title is left empty here; the dialog procedure sets it in WM_INITDIALOG.
  DialogTemplateBuilder b(kDialogStyle, 200, 96, L"");
  b.Add(L"Static", Text(kIdsPasteRepeatCount, L"Number of times to paste:").c_str(), 0xFFFF, WS_VISIBLE | SS_LEFT, 7,
        9, 110, 10);
  b.Add(L"Edit", L"", kPasteRepeatCountEdit, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 120, 7, 73, 13);
  // WS_GROUP opens the radio group and the next one, on the spacing field, ends it. Between them
  // the two buttons clear each other and share the arrow keys.
  b.Add(L"Button", Text(kIdsPasteRepeatEndToEnd, L"End to end").c_str(), kPasteRepeatEndToEnd,
        WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 7, 28, 110, 12);
  b.Add(L"Button", Text(kIdsPasteRepeatSpaced, L"Paste spaced by:").c_str(), kPasteRepeatSpaced,
        WS_VISIBLE | BS_AUTORADIOBUTTON, 7, 46, 110, 12);
  b.Add(L"Edit", L"", kPasteRepeatSpacingEdit, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | WS_GROUP, 120, 45,
        73, 13);
  b.Add(L"Button", Text(kIdsDialogOk, L"OK").c_str(), IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 89, 75, 50, 14);
  b.Add(L"Button", Text(kIdsDialogCancel, L"Cancel").c_str(), IDCANCEL, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 143,
        75, 50, 14);
  if (b.Failed() || !b.Template()) return kDialogFailed;
  // A count below 1 is raised to 1. One above the maximum is shown as it is and refused on OK.
  PasteRepeatState state{format, *count < 1 ? 1 : *count, *spacing, *evenSpacing};
  const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), b.Template(), owner, PasteRepeatProc,
                                                 reinterpret_cast<LPARAM>(&state));
  if (result == -1) return kDialogFailed;
  // Returns before the copy below, so a cancel keeps the caller's three values.
  if (result != 0) return 1;
  *count = state.count;
  *spacing = state.spacing;
  *evenSpacing = state.even;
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
  // A negative length is shown as zero; the caller's own value changes only on OK.
  InsertTimeState state{format, *length > 0 ? *length : 0};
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
  // WS_GROUP on OK closes the radio group above, which keeps the push buttons out of its arrow-key
  // order.
  b.Add(L"Button", Text(kIdsDialogOk, L"OK").c_str(), IDOK, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON,
        119, 71, 50, 14);
  b.Add(L"Button", Text(kIdsDialogCancel, L"Cancel").c_str(), IDCANCEL, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 173,
        71, 50, 14);
  if (b.Failed() || !b.Template()) return kDialogFailed;
  // Any nonzero answer becomes 1, so what OK hands back is 0 or 1.
  GeneratedMediaState state{*answer ? 1 : 0};
  const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), b.Template(), owner, GeneratedMediaProc,
                                                 reinterpret_cast<LPARAM>(&state));
  if (result == -1) return kDialogFailed;
  if (result != 0) return 1;
  *answer = state.answer;
  return 0;
}
