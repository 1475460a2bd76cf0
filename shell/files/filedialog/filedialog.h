// The program's file dialogs for project files, with a hook so that
// unattended runs and tests choose the file instead of a user.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "interchange/bwf/bwfimport.h"
#include "kernel/vocabulary/importresults.h"

enum FileDialogKind : int {
  FILEDIALOG_OPEN_PROJECT = 0,
  FILEDIALOG_SAVE_PROJECT = 1,
  FILEDIALOG_SAVE_LAYOUT = 2,
  FILEDIALOG_IMPORT_MEDIA = 3,
  FILEDIALOG_CHOOSE_LAYOUT_FOLDER = 4,  // a folder, not a file
  FILEDIALOG_IMPORT_CAPTIONS = 5,
  FILEDIALOG_SAVE_REAL_TIME_RENDER = 6,
  FILEDIALOG_CHOOSE_PRERENDER_FOLDER = 7,  // folders, not files
  FILEDIALOG_CHOOSE_RECORD_FOLDER = 8,
  FILEDIALOG_MATCH_MEDIA = 9,  // one media file whose video format a project takes
  FILEDIALOG_RUN_SCRIPT = 10,
  FILEDIALOG_IMPORT_BWF = 11,  // broadcast-wave files, several at once
  FILEDIALOG_IMPORT_AAF = 12,  // one AAF interchange file
  FILEDIALOG_LOCATE_MEDIA = 13,  // a missing media file: `initial` is its old path
  FILEDIALOG_EXPORT_CAPTIONS = 14,         // a caption file to write (FileDialog_ChooseType)
  FILEDIALOG_CONVERT_CAPTIONS_FROM = 15,   // a caption file to convert
  FILEDIALOG_CONVERT_CAPTIONS_TO = 16,     // what it is converted to (FileDialog_ChooseType)
  FILEDIALOG_REPLACE_MEDIA = 17,  // a media file in place of one that did not open: `initial` is its path
  FILEDIALOG_CHOOSE_ARCHIVE_FOLDER = 18,  // the folder an archive opened is extracted into
};

// Resource strings of the dialogs.
enum : UINT {
  IDS_OPEN_DIALOG_TITLE = 2086,   // "Open Project"
  IDS_SAVE_DIALOG_TITLE = 2087,   // "Save Project As"
  IDS_PROJECT_FILE_FILTER = 2088, // "Project files (*.tav)|*.tav|All files (*.*)|*.*"
  IDS_SAVE_PROJECT_FILTER = 2089, // "Project files (*.tav)|*.tav|EDL Text File (*.txt)|*.txt|" and the two AAF types
  IDS_SAVE_LAYOUT_DIALOG_TITLE = 33174,
  IDS_LAYOUT_FILE_FILTER = 45350,  // "Tavro Window Layout (*.TavroWindowLayout)|*.TavroWindowLayout|"
  IDS_IMPORT_DIALOG_TITLE = 3799,  // "Import Media"
  IDS_MEDIA_FILE_FILTER = 45351,   // "All files (*.*)|*.*|"
  IDS_LAYOUT_FOLDER_TITLE = 33173,  // "Choose the folder of window layouts"
  IDS_CAPTION_DIALOG_TITLE = 11052,  // "Import Closed Captioning"
  IDS_CAPTION_FILE_FILTER = 18211,
  IDS_REAL_TIME_RENDER_TITLE = 157,  // "Render in Real Time"
  IDS_WAVE_FILE_FILTER = 45352,      // "Wave File(*.wav)|*.wav|"
  IDS_MATCH_MEDIA_DIALOG_TITLE = 1592,  // "Match Media Video Settings"
  IDS_RUN_SCRIPT_DIALOG_TITLE = 45353,  // "Run Script"
  IDS_AAF_DIALOG_TITLE = 18313,         // "Import AAF"
  IDS_AAF_FILE_FILTER = 45355,          // "AAF Files (*.aaf)|*.aaf|All files (*.*)|*.*|"
  IDS_SCRIPT_FILE_FILTER = 45354,
  IDS_LOCATE_MEDIA_TITLE = 16132,       // "Search for missing file: %s"
  IDS_REPLACE_MEDIA_TITLE = 16354,      // "Replace media file: %s"
  IDS_EXPORT_CAPTIONS_TITLE = 45356,    // "Export Closed Captioning"
  IDS_CAPTION_EXPORT_FILTER = 45357,    // "SCC (*.scc)|*.scc|XCC (*.xcc)|*.xcc|" and the three text forms
  IDS_CONVERT_CAPTIONS_TITLE = 45358,   // "Convert Caption File"
  IDS_CAPTION_CONVERT_FILTER = 45359,   // "Caption files (*.scc;*.xcc;*.txt)|...|All files (*.*)|*.*|"
  IDS_CONVERT_CAPTIONS_TO_TITLE = 45360,  // "Save Converted Captions As"
       // "Scripts (*.js;*.vbs;*.cs;*.vb)|...|All files (*.*)|*.*|"
};

// Runs the dialog: S_OK with the chosen full path in `path` (`capacity`
// characters, at least MAX_PATH), QZ_E_CANCELLED when the user cancelled, or
// the dialog's failure. `initial` (may be null) names the start folder or file.
HRESULT FileDialog_Choose(HWND owner, FileDialogKind kind, const wchar_t* initial, wchar_t* path, int capacity);
// The same, with the file type chosen: *typeIndex the dialog's 1-based filter
// index, 0 when the answers chose (the type then goes by the name).
HRESULT FileDialog_ChooseType(HWND owner, FileDialogKind kind, const wchar_t* initial, wchar_t* path, int capacity,
                              int* typeIndex);

// The folder a dialog last chose from, kept in the program's settings under
// `metric`: read (empty when none is kept or it is gone; MAX_PATH characters)
// and remembered from a chosen file's path.
void FileDialog_StoredFolder(int metric, wchar_t* folder);
void FileDialog_RememberFolder(int metric, const wchar_t* chosenPath);

// The dialog's file types as "name|pattern|name|pattern|..." (the caption
// dialog's first type made of the table of caption formats).
std::wstring FileDialog_FilterText(FileDialogKind kind);

// The project Save As dialog (shell/files/filedialog/savedialogpage.h): as
// FileDialog_Choose; *saveType (may be null) gets the chosen type, a project
// (SAVEAS_PROJECT), an EDL table (SAVEAS_EDL) or an AAF file (SAVEAS_AAF,
// SAVEAS_AAF_LEGACY), *copyMedia whether the project goes with copies of its
// media beside it and *embed (may be null) whether an edit protocol AAF file
// embeds its WAVE and AIFC audio. A project path that would
// be longer than 255 characters with its extension is refused with
// SAVEAS_E_PATHTOOLONG (the path is emptied).
HRESULT FileDialog_ChooseProjectSave(HWND owner, const wchar_t* initial, wchar_t* path, int capacity, BOOL* copyMedia,
                                     int* saveType = nullptr, BOOL* embed = nullptr);

// FILEDIALOG_IMPORT_MEDIA lets the user choose several files: then `path`
// holds the folder and each name, each ended by a null, and a second null
// ends the list; a single file comes as its full path. The full paths of
// such a result, at most MAX_PATH - 1 characters each (longer ones are
// left out), within `capacity` characters.
std::vector<std::wstring> FileDialog_SplitSelection(const wchar_t* result, int capacity);

// The open and import dialogs' page: a numbered still and the files numbered
// after it ("shot0001.png", "shot0002.png", ...) open as one image sequence
// when the user asks for it; the folders files were last opened from
// (shell/files/filedialog/recentfolders.h, kOpenRecentFolders) listed to go back to.
enum : int {
  kOpenPageTemplate = 216,
  kOpenPageSequenceBox = 46240,
  kOpenPageFirstFrame = 46241,
  kOpenPageLastFrame = 46242,
  kOpenPageRecentFolders = 46247,
  kOpenPageRecentLabel = 46248,
  kOpenPageInfoBox = 46249,
};
struct FileDialogOpenAs {
  BOOL imageSequence;   // the box was checked for the chosen still
  int64_t firstNumber;  // the chosen file's number
  int32_t frameCount;   // the files from it up to the last frame asked for
  int32_t numberWidth;  // the digit count of the chosen file's number
};

// FileDialog_Choose with the page for FILEDIALOG_OPEN_PROJECT and
// FILEDIALOG_IMPORT_MEDIA; `openAs` (zeroed here) tells what the user asked for.
HRESULT FileDialog_ChooseWithPage(HWND owner, FileDialogKind kind, const wchar_t* initial, wchar_t* path, int capacity,
                                  FileDialogOpenAs* openAs);
// True when the file is a still image whose name ends in a number and the file
// numbered one more exists: `found` gets its number, the count of consecutive
// files from it and the digit width (imageSequence stays FALSE).
bool FileDialog_FindImageSequence(const wchar_t* path, FileDialogOpenAs* found);
// The pseudo path that names the sequence of the chosen still.
HRESULT FileDialog_ImageSequencePath(const wchar_t* path, const FileDialogOpenAs& openAs, wchar_t* out, int capacity);

// The broadcast-wave import dialog (FILEDIALOG_IMPORT_BWF, several files,
// shell/files/filedialog/bwfdialogpage.h): as FileDialog_Choose, with its arrangement,
// track order and placement combos starting from `options` and read back
// into it when the user chose files (left as they are when answers choose).
HRESULT FileDialog_ChooseBwf(HWND owner, wchar_t* path, int capacity, BwfImportOptions* options);

// Answers the file dialogs in place of a user (unattended runs and tests).
struct IFileDialogAnswers {
  // The chosen path (empty: cancel), in place of the dialog.
  virtual HRESULT Choose(FileDialogKind kind, wchar_t* path, int capacity) = 0;
  // What the open page was asked for after a choice; nothing unless overridden.
  virtual void AnswerPage(FileDialogKind, const wchar_t*, FileDialogOpenAs*) {}
  // Whether the project Save As dialog's copied-media box was checked; no unless overridden.
  virtual BOOL CopyMedia(const wchar_t*) { return FALSE; }
  // The Save As type chosen for the path: an EDL table for a ".txt" name
  // (SAVEAS_EDL, -1), an edit protocol AAF file for ".aaf" (SAVEAS_AAF, 2),
  // else a project (0), unless overridden.
  virtual int SaveType(const wchar_t* path) {
    const size_t n = path ? wcslen(path) : 0;
    if (n >= 4 && _wcsicmp(path + n - 4, L".aaf") == 0) return 2;
    return n >= 4 && _wcsicmp(path + n - 4, L".txt") == 0 ? -1 : 0;
  }
  // Whether the embed box was checked for an AAF file; no unless overridden.
  virtual BOOL Embed(const wchar_t*) { return FALSE; }

 protected:
  ~IFileDialogAnswers() = default;
};
// Installs the answers (null takes them back: the dialogs show); returns the
// ones they replace.
IFileDialogAnswers* FileDialog_InstallAnswers(IFileDialogAnswers* answers);
