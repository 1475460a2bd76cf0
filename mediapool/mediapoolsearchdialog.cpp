#include "mediapool/mediapoolsearchdialog.h"

#include <commctrl.h>

#include <vector>

#include "ui/dialogtemplatebuilder.h"

namespace {

const wchar_t* const kConditions[] = {L"contains", L"does not contain", L"less than", L"greater than", L"equal to",
                                      L"between"};

struct SearchDialog {
  MediaSearchCriteria* criteria;
  std::wstring* label;
};

std::wstring TextOf(HWND dialog, int id) {
  wchar_t buffer[260] = {};
  GetDlgItemTextW(dialog, id, buffer, 260);
  return buffer;
}

INT_PTR CALLBACK SearchProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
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
      HWND conditions = GetDlgItem(dialog, kSearchConditionCombo);
      for (const wchar_t* c : kConditions) SendMessageW(conditions, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c));
      SendMessageW(conditions, CB_SETCURSEL, 0, 0);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK && state) {
        const int field = static_cast<int>(SendDlgItemMessageW(dialog, kSearchFieldCombo, CB_GETCURSEL, 0, 0));
        const int condition = static_cast<int>(SendDlgItemMessageW(dialog, kSearchConditionCombo, CB_GETCURSEL, 0, 0));
        const int id = field <= 0 ? kMediaSearchAllFields : MediaSearch_FieldOrder()[field - 1];
        *state->criteria = MediaSearch_Make(id, condition < 0 ? 0 : condition, TextOf(dialog, kSearchTextEdit).c_str(),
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
  DialogTemplateBuilder b(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 240, 110, L"Search Media Bins");
  b.Add(L"Static", L"Field:", 0xFFFF, WS_VISIBLE, 8, 10, 50, 10);
  b.Add(L"ComboBox", L"", kSearchFieldCombo, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | WS_VISIBLE, 60, 8, 170, 120);
  b.Add(L"Static", L"Condition:", 0xFFFF, WS_VISIBLE, 8, 28, 50, 10);
  b.Add(L"ComboBox", L"", kSearchConditionCombo, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | WS_VISIBLE, 60, 26, 170,
        100);
  b.Add(L"Static", L"Search for:", 0xFFFF, WS_VISIBLE, 8, 46, 50, 10);
  b.Add(L"Edit", L"", kSearchTextEdit, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | WS_VISIBLE, 60, 44, 170, 13);
  b.Add(L"Static", L"Between:", 0xFFFF, WS_VISIBLE, 8, 64, 50, 10);
  b.Add(L"Edit", L"", kSearchRangeStartEdit, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | WS_VISIBLE, 60, 62, 78, 13);
  b.Add(L"Edit", L"", kSearchRangeEndEdit, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | WS_VISIBLE, 152, 62, 78, 13);
  b.Add(L"Button", L"OK", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON | WS_VISIBLE, 124, 88, 50, 14);
  b.Add(L"Button", L"Cancel", IDCANCEL, WS_TABSTOP | BS_PUSHBUTTON | WS_VISIBLE, 180, 88, 50, 14);
  if (!b.Template()) return false;
  SearchDialog state{criteria, label};
  return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), b.Template(), owner, &SearchProc,
                                 reinterpret_cast<LPARAM>(&state)) == IDOK;
}
