/*
 * Asks for a media search in a modal dialog built in memory and turns the entries into criteria
 * and a label for the caller. The caller's two pointers travel in a struct on the stack, through
 * the dialog's creation parameter into DWLP_USER, where the dialog procedure finds them again. The
 * chosen field decides which conditions are offered, and the chosen condition decides whether one
 * text box or the two ends of a range show. The pointers are written on OK alone, so a cancel
 * leaves the caller's values as they were.
 */
#include "mediapool/mediapoolsearchdialog.h"

#include <commctrl.h>

#include <vector>

#include "ui/dialogtemplatebuilder.h"

namespace {

// The conditions in the order their codes run; text fields (and all fields)
// take the first two, fields of numbers, times and sizes the other four.
const wchar_t* const kConditions[] = {L"contains", L"does not contain", L"less than", L"greater than", L"equal to",
                                      L"between"};
constexpr int kTextConditions = 2;
constexpr int kConditionCount = 6;
constexpr wchar_t kTextLabel[] = L"Text to search:";
constexpr wchar_t kValueLabel[] = L"Value to search:";

struct SearchDialog {
  MediaSearchCriteria* criteria;
  std::wstring* label;
};

// Text past 259 characters is cut; the zeroed buffer makes a failed read an empty string.
std::wstring TextOf(HWND dialog, int id) {
  wchar_t buffer[260] = {};
  GetDlgItemTextW(dialog, id, buffer, 260);
  return buffer;
}

// The field id chosen (kMediaSearchAllFields for the first item).
int ChosenField(HWND dialog) {
  // Item 0 is "All fields", so the fields start at item 1: item 3 stands for entry 2 of the field
  // order. CB_ERR (-1) also ends as all fields.
  const int item = static_cast<int>(SendDlgItemMessageW(dialog, kSearchFieldCombo, CB_GETCURSEL, 0, 0));
  return item <= 0 ? kMediaSearchAllFields : MediaSearch_FieldOrder()[item - 1];
}

// The list holds just one group of the conditions, so an item's position is not its code; the code
// is read from the item's data. With a value field, item 3 carries code 5, "between".
int ChosenCondition(HWND dialog) {
  const LRESULT item = SendDlgItemMessageW(dialog, kSearchConditionCombo, CB_GETCURSEL, 0, 0);
  if (item == CB_ERR) return kSearchContains;
  return static_cast<int>(SendDlgItemMessageW(dialog, kSearchConditionCombo, CB_GETITEMDATA, item, 0));
}

// Between asks for the two ends of the range in place of the one text.
void ShowRangeOrText(HWND dialog) {
  const bool range = ChosenCondition(dialog) == kSearchBetween;
  // The hidden boxes keep what was typed in them, so going back to a condition brings its text
  // back.
  ShowWindow(GetDlgItem(dialog, kSearchTextEdit), range ? SW_HIDE : SW_SHOW);
  for (int id : {kSearchRangeStartEdit, kSearchRangeAnd, kSearchRangeEndEdit})
    ShowWindow(GetDlgItem(dialog, id), range ? SW_SHOW : SW_HIDE);
}

// The conditions the chosen field takes, the first chosen, and the label that says what to type.
void OfferConditions(HWND dialog) {
  const int field = ChosenField(dialog);
  const bool value = field != kMediaSearchAllFields && MediaSearch_IsValueField(field);
  HWND conditions = GetDlgItem(dialog, kSearchConditionCombo);
  SendMessageW(conditions, CB_RESETCONTENT, 0, 0);
  for (int code = value ? kTextConditions : 0; code < (value ? kConditionCount : kTextConditions); ++code) {
    const LRESULT item = SendMessageW(conditions, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kConditions[code]));
    SendMessageW(conditions, CB_SETITEMDATA, item, code);
  }
  // CB_SETCURSEL sends no CBN_SELCHANGE, so the boxes are brought in line by hand below.
  SendMessageW(conditions, CB_SETCURSEL, 0, 0);
  SetDlgItemTextW(dialog, kSearchTextLabel, value ? kValueLabel : kTextLabel);
  ShowRangeOrText(dialog);
}

INT_PTR CALLBACK SearchProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null for messages that come before WM_INITDIALOG has stored the pointer, hence the test at
  // IDOK.
  auto* state = reinterpret_cast<SearchDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      HWND fields = GetDlgItem(dialog, kSearchFieldCombo);
      SendMessageW(fields, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"All fields"));
      const int* order = MediaSearch_FieldOrder();
      for (int i = 0; i < kMediaSearchFieldCount; ++i)
        SendMessageW(fields, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(MediaSearch_FieldLabel(order[i])));
      SendMessageW(fields, CB_SETCURSEL, 0, 0);
      OfferConditions(dialog);
      return TRUE;
    }
    case WM_COMMAND:
      if (HIWORD(wParam) == CBN_SELCHANGE) {
        if (LOWORD(wParam) == kSearchFieldCombo) OfferConditions(dialog);
        else if (LOWORD(wParam) == kSearchConditionCombo) ShowRangeOrText(dialog);
        return TRUE;
      }
      if (LOWORD(wParam) == IDOK && state) {
        // All three boxes are read whatever the condition, hidden ones too; the label takes just
        // what shows, such as "10 - 20" for a range.
        const int condition = ChosenCondition(dialog);
        *state->criteria = MediaSearch_Make(ChosenField(dialog), condition, TextOf(dialog, kSearchTextEdit).c_str(),
                                            TextOf(dialog, kSearchRangeStartEdit).c_str(),
                                            TextOf(dialog, kSearchRangeEndEdit).c_str());
        *state->label = condition == kSearchBetween ? TextOf(dialog, kSearchRangeStartEdit) + L" - " +
                                                          TextOf(dialog, kSearchRangeEndEdit)
                                                    : TextOf(dialog, kSearchTextEdit);
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

bool MediaPoolSearch_AskCriteria(HWND owner, MediaSearchCriteria* criteria, std::wstring* label) {
  if (!criteria || !label) return false;
  DialogTemplateBuilder b(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 240, 92, L"Search Media Bins");
  b.Add(L"Static", L"Field:", 0xFFFF, WS_VISIBLE, 8, 10, 50, 10);
  b.Add(L"ComboBox", L"", kSearchFieldCombo, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | WS_VISIBLE, 60, 8, 170, 120);
  b.Add(L"Static", L"Condition:", 0xFFFF, WS_VISIBLE, 8, 28, 50, 10);
  b.Add(L"ComboBox", L"", kSearchConditionCombo, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | WS_VISIBLE, 60, 26, 170,
        100);
  b.Add(L"Static", kTextLabel, kSearchTextLabel, WS_VISIBLE, 8, 46, 52, 10);
  b.Add(L"Edit", L"", kSearchTextEdit, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | WS_VISIBLE, 60, 44, 170, 13);
  // The range controls start hidden over the text box and fill the same span: 76 + 18 + 76 = 170
  // units from x = 60.
  b.Add(L"Edit", L"", kSearchRangeStartEdit, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 60, 44, 76, 13);
  b.Add(L"Static", L"and", kSearchRangeAnd, SS_CENTER, 136, 46, 18, 10);
  b.Add(L"Edit", L"", kSearchRangeEndEdit, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 154, 44, 76, 13);
  b.Add(L"Button", L"OK", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON | WS_VISIBLE, 124, 70, 50, 14);
  b.Add(L"Button", L"Cancel", IDCANCEL, WS_TABSTOP | BS_PUSHBUTTON | WS_VISIBLE, 180, 70, 50, 14);
  if (!b.Template()) return false;
  // The struct may live on the stack because the modal call returns after the dialog has closed. A
  // dialog that could not be made gives a value other than IDOK and so counts as a cancel.
  SearchDialog state{criteria, label};
  return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), b.Template(), owner, &SearchProc,
                                 reinterpret_cast<LPARAM>(&state)) == IDOK;
}
