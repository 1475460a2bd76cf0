/*
 * Keeps the typed file name and the page's two check boxes in step with the file type chosen in a
 * Save As dialog, and hands the boxes' state back at OK. The hook stores the caller's state
 * pointer in the page when the page is made. A type change then rewrites the name's extension and
 * enables or disables the boxes, and the OK notice copies them into that state.
 */
#include "shell/files/filedialog/savedialogpage.h"

#include <commdlg.h>
#include <dlgs.h>

namespace {

SaveDialogPageState* SaveDialogPageStateOf(HWND page) { return reinterpret_cast<SaveDialogPageState*>(GetWindowLongPtrW(page, DWLP_USER)); }

constexpr int kTextChars = MAX_PATH;

// The system dialog's type list and name field sit on the page's parent.
void OnTypeChange(HWND page) {
  HWND dialog = GetParent(page);
  HWND types = GetDlgItem(dialog, cmb1);
  wchar_t entry[kTextChars] = {};
  const LRESULT chosen = types ? SendMessageW(types, CB_GETCURSEL, 0, 0) : CB_ERR;
  // CB_GETLBTEXT takes no buffer size, so the length is checked first. It excludes the terminator,
  // so 259 characters still fit; a longer entry stays empty and yields no extension.
  if (chosen != CB_ERR && SendMessageW(types, CB_GETLBTEXTLEN, chosen, 0) < kTextChars)
    SendMessageW(types, CB_GETLBTEXT, chosen, reinterpret_cast<LPARAM>(entry));
  const std::wstring extension = SaveDialog_GetFilterExtension(entry);
  wchar_t name[kTextChars] = {};
  SendMessageW(dialog, CDM_GETSPEC, kTextChars, reinterpret_cast<LPARAM>(name));
  // The name field is a combo box in the explorer-style dialog, an edit in older layouts.
  const int field = GetDlgItem(dialog, cmb13) ? cmb13 : edt1;
  // With no name typed, or a type without an extension of its own, the name field is left alone.
  if (name[0] && !extension.empty())
    SendMessageW(dialog, CDM_SETCONTROLTEXT, field,
                 reinterpret_cast<LPARAM>(SaveDialog_ReplaceExtension(name, extension).c_str()));
  EnableWindow(GetDlgItem(page, kSavePageCopyMediaBox), _wcsicmp(extension.c_str(), L".tav") == 0);
  // The list counts from 0 and filter indexes from 1: the third entry is selection 2 and matches
  // kSaveFilterAaf, which is 3. The index tells the two AAF types apart without relying on their
  // text.
  EnableWindow(GetDlgItem(page, kSavePageEmbedBox), chosen != CB_ERR && chosen + 1 == kSaveFilterAaf);
}

}  // namespace

// An index outside the listed ones, 0 included, counts as a project.
int SaveDialog_TypeOfFilter(DWORD filterIndex) {
  switch (filterIndex) {
    case kSaveFilterEdl: return SAVEAS_EDL;
    case kSaveFilterAaf: return SAVEAS_AAF;
    case kSaveFilterAafLegacy: return SAVEAS_AAF_LEGACY;
    default: return SAVEAS_PROJECT;
  }
}

std::wstring SaveDialog_GetFilterExtension(const wchar_t* entry) {
  if (!entry) return L"";
  const wchar_t* open = wcschr(entry, L'(');
  if (!open) return L"";
  // Searching from the parenthesis passes over dots in the description. For "Cut v1.2
  // (*.aaf;*.xml)" the result is ".aaf", the first pattern only.
  const wchar_t* dot = wcschr(open, L'.');
  if (!dot) return L"";
  const wchar_t* end = dot;
  while (*end && *end != L')' && *end != L';') ++end;
  std::wstring extension(dot, end);
  return extension == L".*" ? L"" : extension;
}

std::wstring SaveDialog_ReplaceExtension(const std::wstring& name, const std::wstring& extension) {
  const size_t slash = name.find_last_of(L"\\/");
  const size_t dot = name.rfind(L'.');
  // A dot before the last slash belongs to a folder: "v1.2\cut" with ".edl" becomes
  // "v1.2\cut.edl", while "cut.v2.tav" becomes "cut.v2.edl".
  const bool hasExtension = dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash);
  return (hasExtension ? name.substr(0, dot) : name) + extension;
}

UINT_PTR CALLBACK SaveDialogPage_Hook(HWND page, UINT message, WPARAM, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* ofn = reinterpret_cast<const OPENFILENAMEW*>(lParam);
      // The later notices find the caller's state through this slot, so it must outlive the
      // dialog.
      SetWindowLongPtrW(page, DWLP_USER, ofn->lCustData);
      EnableWindow(GetDlgItem(page, kSavePageCopyMediaBox), ofn->nFilterIndex == kSaveFilterProject);
      EnableWindow(GetDlgItem(page, kSavePageEmbedBox), ofn->nFilterIndex == kSaveFilterAaf);
      return TRUE;
    }
    case WM_NOTIFY: {
      const auto* notice = reinterpret_cast<const OFNOTIFYW*>(lParam);
      if (!notice) break;
      if (notice->hdr.code == CDN_TYPECHANGE) {
        OnTypeChange(page);
      } else if (notice->hdr.code == CDN_FILEOK) {
        if (SaveDialogPageState* state = SaveDialogPageStateOf(page)) {
          HWND box = GetDlgItem(page, kSavePageCopyMediaBox);
          // A disabled box keeps its tick, so it counts only while enabled; a tick left from
          // another type is not reported.
          state->copyMedia = IsWindowEnabled(box) && IsDlgButtonChecked(page, kSavePageCopyMediaBox) == BST_CHECKED;
          HWND embed = GetDlgItem(page, kSavePageEmbedBox);
          state->embed = IsWindowEnabled(embed) && IsDlgButtonChecked(page, kSavePageEmbedBox) == BST_CHECKED;
        }
      }
      break;
    }
  }
  // Zero leaves the message to the default handling, and for CDN_FILEOK it accepts the name and
  // lets the dialog close.
  return 0;
}
