/*
 * Prepares a page's window when it opens and moves the summary page's five texts between their
 * edit controls and a summary object. One table pairs each four-letter item code with its control,
 * and both filling and reading walk it, so a row added there works in both directions. The working
 * copy reaches a page as its parameter and is then kept as the window's user data.
 */
#include "shell/files/projectproperties/projectpropertiespage.h"

#include "kernel/ui/qzuifont.h"

namespace {

constexpr int kPathChars = 260;
constexpr int kCommentChars = 1024;

struct SummaryControl {
  // The reference to five chars takes only a four-letter code with its terminator; a code of
  // another length does not compile.
  const char (&code)[5];
  int control;
};
const SummaryControl kSummaryControls[] = {
    {"INAM", IDC_SUMMARY_TITLE},     {"IART", IDC_SUMMARY_ARTIST},  {"IENG", IDC_SUMMARY_ENGINEER},
    {"ICOP", IDC_SUMMARY_COPYRIGHT}, {"ICMT", IDC_SUMMARY_COMMENTS},
};

}  // namespace

ProjectPropertiesWorkingCopy* ProjectProperties_InitPage(const PROPSHEETPAGEW* page, HWND window) {
  if (!page || !window) return nullptr;
  auto* work = reinterpret_cast<ProjectPropertiesWorkingCopy*>(page->lParam);
  if (!work) return nullptr;
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(work));
  if (HFONT font = QzGetUIFont(100)) SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // The flag lives in the shared working copy, so a page opened later leaves the sheet where the
  // user has moved it.
  if (!work->centred) {
    work->centred = 1;
    HWND sheet = GetParent(window);
    HWND owner = sheet ? GetWindow(sheet, GW_OWNER) : nullptr;
    if (!owner && sheet) owner = GetParent(sheet);
    RECT of{}, area{};
    if (sheet && GetWindowRect(sheet, &of)) {
      if (!owner || !GetWindowRect(owner, &area)) SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
      const int width = of.right - of.left, height = of.bottom - of.top;
      // A sheet 400 wide over an owner 1000 wide at 200 starts at 200 + (1000 - 400) / 2 = 500.
      SetWindowPos(sheet, nullptr, area.left + (area.right - area.left - width) / 2,
                   area.top + (area.bottom - area.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  return work;
}

HRESULT SummaryPage_SetField(HQZSUMMARY summary, DWORD item, HWND window, int control) {
  HWND edit = window ? GetDlgItem(window, control) : nullptr;
  if (!edit) return E_INVALIDARG;
  const wchar_t* text = QzSummary_GetItem(summary, item);
  SendMessageW(edit, EM_LIMITTEXT, control == IDC_SUMMARY_COMMENTS ? kCommentChars : kPathChars, 0);
  return SetWindowTextW(edit, text ? text : L"") ? S_OK : HRESULT_FROM_WIN32(GetLastError());
}

HRESULT SummaryPage_Fill(HWND window, HQZSUMMARY summary) {
  HRESULT result = S_OK;
  for (const SummaryControl& field : kSummaryControls) {
    HRESULT hr = SummaryPage_SetField(summary, QzSummaryCode(field.code), window, field.control);
    // Filling goes on past a control that fails and reports the first failure; reading stops at
    // the first one, with the items before it already stored.
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  return result;
}

HRESULT SummaryPage_Read(HWND window, HQZSUMMARY summary) {
  if (!window || !summary) return E_POINTER;
  for (const SummaryControl& field : kSummaryControls) {
    wchar_t text[kCommentChars + 1] = {};
    if (!GetDlgItem(window, field.control)) return E_INVALIDARG;
    GetDlgItemTextW(window, field.control, text, ARRAYSIZE(text));
    HRESULT hr = QzSummary_SetItem(summary, QzSummaryCode(field.code), text);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}
