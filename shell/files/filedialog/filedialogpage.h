// The open and import dialogs' page (shell/resources/filedialogpage.rc): the hook that
// finds a numbered still's sequence as the selection changes and hands the
// user's choice back when the dialog closes with OK, and takes the dialog to
// a recent folder chosen in its combo box (the folder chosen from is added
// to them at OK).
#pragma once

#include <windows.h>

#include "shell/files/filedialog/filedialog.h"

struct FileDialogPageState {
  FileDialogOpenAs found;    // the selected still's sequence, or frameCount 0
  FileDialogOpenAs* result;  // filled at OK
  wchar_t keptName[MAX_PATH];  // the name typed before a recent folder was chosen
  int recentCombo;  // the page's recent-folder combo, 0 for the open page's (kOpenPageRecentFolders)
};

// The dialog's hook (OPENFILENAMEW::lCustData is the page state).
UINT_PTR CALLBACK FileDialogPage_Hook(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
