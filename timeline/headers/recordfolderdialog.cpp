/*
 * Builds a modal dialog in memory, runs it on the project's record folder and turns its outcome
 * into an HRESULT. The path starts in a Dialog on the stack, goes into the edit box at
 * WM_INITDIALOG and from then on lives there: the free space line and the OK check both read the
 * box, so typed and browsed paths are treated alike. The project and the preference are written to
 * only after OK has passed its checks.
 */
#include "timeline/headers/recordfolderdialog.h"

#include <shlobj.h>

#include <cstdio>
#include <cwchar>

#include "framework/appprefs.h"
#include "kernel/fileio/qzpathname.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/results.h"
#include "model/core/folderpaths.h"
#include "model/core/projectaccessors.h"
#include "model/services/timelineview.h"
#include "timeline/recordarm.h"
#include "ui/dialogtemplatebuilder.h"

namespace {

enum : UINT {
  IDS_RECORD_FOLDER_TITLE = 48200,
  IDS_RECORD_FOLDER_LABEL = 48201,
  IDS_RECORD_FOLDER_BROWSE = 48202,
  IDS_RECORD_FOLDER_NO_PROMPT = 48203,
  IDS_RECORD_FOLDER_FREE = 48204,
  IDS_RECORD_FOLDER_NOT_WRITABLE = 48205,
  IDS_RECORD_FOLDER_BROWSE_TITLE = 16248,
  IDS_OK = 16591,
  IDS_CANCEL = 48206,
};

constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
constexpr int kPathChars = MAX_PATH;
constexpr double kBytesPerGigabyte = 1024.0 * 1024.0 * 1024.0;

// Lives on the stack of RecordFolderDialog_Show, which is enough because the dialog is modal. The
// folder only seeds the edit box and isn't updated afterwards.
struct Dialog {
  QZPROJECT* project;
  wchar_t folder[kPathChars];
};

const wchar_t* Text(UINT id) { return QzGetString(nullptr, id); }

void ShowFreeSpace(HWND dialog) {
  wchar_t folder[kPathChars] = {};
  GetDlgItemTextW(dialog, kRecordFolderEditId, folder, kPathChars);
  ULARGE_INTEGER free{};
  wchar_t text[128] = L"";
  // The first output of GetDiskFreeSpaceExW is what the calling user may still use, which can be
  // less than the whole free space under a quota. An empty box or a failed query leaves the text
  // blank, so no old figure stays on screen. As an example, 5368709120 bytes divided by 1073741824
  // give 5.0.
  if (folder[0] && GetDiskFreeSpaceExW(folder, &free, nullptr, nullptr))
    swprintf(text, 128, Text(IDS_RECORD_FOLDER_FREE), static_cast<double>(free.QuadPart) / kBytesPerGigabyte);
  SetDlgItemTextW(dialog, kRecordFolderFreeSpaceId, text);
}

void Browse(HWND dialog) {
  wchar_t chosen[kPathChars] = {};
  BROWSEINFOW info{};
  info.hwndOwner = dialog;
  info.pszDisplayName = chosen;
  info.lpszTitle = Text(IDS_RECORD_FOLDER_BROWSE_TITLE);
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&info);
  if (!list) return;
  if (SHGetPathFromIDListW(list, chosen)) {
    SetDlgItemTextW(dialog, kRecordFolderEditId, chosen);
    ShowFreeSpace(dialog);
  }
  // The shell hands the item list to the caller, so it is freed whether or not it had a file
  // system path.
  CoTaskMemFree(list);
}

// OK: the folder must be one the recorder can write to.
bool Confirm(HWND dialog, Dialog* d) {
  wchar_t folder[kPathChars] = {};
  GetDlgItemTextW(dialog, kRecordFolderEditId, folder, kPathChars);
  if (!folder[0] || !QzIsDirectoryWritable(folder)) {
    QzErrorHandler_MsgBox(dialog, MB_OK | MB_ICONEXCLAMATION, IDS_RECORD_FOLDER_NOT_WRITABLE, E_ACCESSDENIED, folder,
                          0);
    return false;
  }
  // Storing the folder comes first: if it fails, the project isn't marked confirmed, the
  // preference stays as it was and the dialog remains open.
  if (FAILED(Project_SetFolderPath(folder, d->project, QZFOLDER_RECORD))) return false;
  Project_SetRecordFolderConfirmed(d->project);
  g_appPrefs.noRecordFolderPrompt = IsDlgButtonChecked(dialog, kRecordFolderNoPromptId) == BST_CHECKED ? 1 : 0;
  return true;
}

INT_PTR CALLBACK RecordFolderDialogDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* d = reinterpret_cast<Dialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      d = reinterpret_cast<Dialog*>(lParam);
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      SetDlgItemTextW(dialog, kRecordFolderEditId, d->folder);
      CheckDlgButton(dialog, kRecordFolderNoPromptId, g_appPrefs.noRecordFolderPrompt ? BST_CHECKED : BST_UNCHECKED);
      ShowFreeSpace(dialog);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kRecordFolderBrowseId: Browse(dialog); return TRUE;
        case kRecordFolderEditId:
          if (HIWORD(wParam) == EN_CHANGE) ShowFreeSpace(dialog);
          return TRUE;
        case IDOK:
          // The pointer is null until WM_INITDIALOG has stored it. A refused folder skips
          // EndDialog, so the user can correct the path.
          if (d && Confirm(dialog, d)) EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        default: return FALSE;
      }
    default: return FALSE;
  }
}

}  // namespace

HRESULT RecordFolderDialog_Show(QZPROJECT* project, HWND owner) {
  if (!project) return E_POINTER;
  Dialog d{project, {}};
  Project_GetFolderPath(d.folder, kPathChars, project, FALSE, QZFOLDER_RECORD);
  // Positions are in dialog units with a margin of 7: the rows 226 wide end at 233 of 240, and so
  // does the button at 183 with its width of 50.
  DialogTemplateBuilder builder(kDialogStyle, 240, 92, Text(IDS_RECORD_FOLDER_TITLE));
  builder.Add(L"STATIC", Text(IDS_RECORD_FOLDER_LABEL), 0xFFFF, WS_VISIBLE, 7, 7, 226, 10);
  builder.Add(L"EDIT", L"", kRecordFolderEditId, WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 7, 19, 170, 13);
  builder.Add(L"BUTTON", Text(IDS_RECORD_FOLDER_BROWSE), kRecordFolderBrowseId, WS_VISIBLE | WS_TABSTOP, 183, 18, 50,
              14);
  builder.Add(L"STATIC", L"", kRecordFolderFreeSpaceId, WS_VISIBLE, 7, 36, 226, 10);
  builder.Add(L"BUTTON", Text(IDS_RECORD_FOLDER_NO_PROMPT), kRecordFolderNoPromptId,
              WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 7, 52, 226, 12);
  builder.Add(L"BUTTON", Text(IDS_OK), IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 129, 71, 50, 14);
  builder.Add(L"BUTTON", Text(IDS_CANCEL), IDCANCEL, WS_VISIBLE | WS_TABSTOP, 183, 71, 50, 14);
  if (builder.Failed() || !builder.Template()) return E_OUTOFMEMORY;
  const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), builder.Template(), owner, RecordFolderDialogDialogProc,
                                                 reinterpret_cast<LPARAM>(&d));
  // A result of -1 means the dialog could not be run, as opposed to a button's id; the error is
  // read before another call can replace it.
  if (result == -1) return HRESULT_FROM_WIN32(GetLastError());
  return result == IDOK ? S_OK : QZ_E_CANCELLED;
}

HRESULT RecordFolderDialog_Prompt(QZPROJECT* project) {
  return RecordFolderDialog_Show(project, Timeline_MainWindow);
}
