// The project Save As dialog's page (shell/resources/savedialogpage.rc) and
// its types: a project file (with the box that copies its media beside it),
// an EDL table of the timeline, or an AAF file of either flavour (the edit
// protocol one with the box that embeds WAVE and AIFC audio). Changing the
// type changes the typed name's extension to the type's and enables each box
// only for its type.
#pragma once

#include <windows.h>

#include <string>

enum : int {
  kSavePageTemplate = 211,
  kSavePageCopyMediaBox = 1426,
  kSavePageEmbedBox = 3750,
};

// The Save As types by filter index (1-based), and what the caller gets.
enum : int {
  kSaveFilterProject = 1,
  kSaveFilterEdl = 2,
  kSaveFilterAaf = 3,
  kSaveFilterAafLegacy = 4,
};
enum SaveAsType : int {
  SAVEAS_PROJECT = 0,
  SAVEAS_EDL = -1,
  SAVEAS_AAF = 2,         // edit protocol AAF
  SAVEAS_AAF_LEGACY = 3,
  SAVEAS_PROJECT_WITH_MEDIA = 4,
};

struct SaveDialogPageState {
  BOOL copyMedia;  // the box was checked at OK
  BOOL embed;      // the embed box was checked at OK
};

// The Save As type of a filter index (1-based).
int SaveDialog_TypeOfFilter(DWORD filterIndex);

// The extension of a file-type entry such as "Projects (*.tav)": from the
// first "." after the first "(" up to ")" or ";" or the end; empty without
// them, and for ".*".
std::wstring SaveDialog_GetFilterExtension(const wchar_t* entry);
// The file name with its extension replaced by (or given) the extension.
std::wstring SaveDialog_ReplaceExtension(const std::wstring& name, const std::wstring& extension);

// The dialog's hook (OPENFILENAMEW::lCustData is the page state).
UINT_PTR CALLBACK SaveDialogPage_Hook(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
