// The program's file dialogs for project files, with a hook so that
// unattended runs and tests choose the file instead of a user.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

enum FileDialogKind : int {
  FILEDIALOG_OPEN_PROJECT = 0,
  FILEDIALOG_SAVE_PROJECT = 1,
  FILEDIALOG_SAVE_LAYOUT = 2,
  FILEDIALOG_IMPORT_MEDIA = 3,
  FILEDIALOG_CHOOSE_LAYOUT_FOLDER = 4,  // a folder, not a file
};

// Resource strings of the dialogs.
enum : UINT {
  IDS_OPEN_DIALOG_TITLE = 2086,   // "Open Project"
  IDS_SAVE_DIALOG_TITLE = 2087,   // "Save Project As"
  IDS_PROJECT_FILE_FILTER = 2088, // "Project files (*.tav)|*.tav|All files (*.*)|*.*"
  IDS_SAVE_LAYOUT_DIALOG_TITLE = 33174,
  IDS_LAYOUT_FILE_FILTER = 45350,  // "Tavro Window Layout (*.TavroWindowLayout)|*.TavroWindowLayout|"
  IDS_IMPORT_DIALOG_TITLE = 3799,  // "Import Media"
  IDS_MEDIA_FILE_FILTER = 45351,   // "All files (*.*)|*.*|"
  IDS_LAYOUT_FOLDER_TITLE = 33173,  // "Choose the folder of window layouts"
};

// Runs the dialog: S_OK with the chosen full path in `path` (`capacity`
// characters, at least MAX_PATH), QZ_E_CANCELLED when the user cancelled, or
// the dialog's failure. `initial` (may be null) names the start folder or file.
HRESULT FileDialog_Choose(HWND owner, FileDialogKind kind, const wchar_t* initial, wchar_t* path, int capacity);

// FILEDIALOG_IMPORT_MEDIA lets the user choose several files: then `path`
// holds the folder and each name, each ended by a null, and a second null
// ends the list; a single file comes as its full path. The full paths of
// such a result, at most MAX_PATH - 1 characters each (longer ones are
// left out), within `capacity` characters.
std::vector<std::wstring> FileDialog_SplitSelection(const wchar_t* result, int capacity);

typedef HRESULT (*FILEDIALOGHOOK)(void* context, FileDialogKind kind, wchar_t* path, int capacity);
struct FileDialogHook {
  FILEDIALOGHOOK choose;
  void* context;
};
// Installs the hook (null choose restores the dialogs); returns the previous one.
FileDialogHook FileDialog_SetHook(FileDialogHook hook);
