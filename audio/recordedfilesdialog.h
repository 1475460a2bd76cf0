// The recorded files dialog: after a recording session it lists the files
// the session made and lets the user mark some or all for deletion or give
// them new names. The dialog changes no file; RecordedFiles_Apply carries
// out what it decided.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "audio/engine/recorder.h"
#include "kernel/vocabulary/results.h"

struct QZPROJECT;
struct QZMEDIA;

// One file of the session as the dialog shows and edits it.
struct RecordedFile {
  QZMEDIA* media = nullptr;
  std::wstring path;     // where the recording wrote it
  std::wstring name;     // file name with extension; Rename edits it
  bool discard = false;  // Delete or Delete All marked it
};

// Whether the recorder offers the dialog after each recording session is
// "Show Post Record Dialog" (`g_appPrefs.general.showPostRecordDialog`, the
// General page's row): the dialog's check box writes it at once, and it is
// stored with the preference block. Nothing is offered while the transport
// listens for outside gear (external sync): no dialog holds up a take it drives.

// Control ids of the dialog.
enum : WORD {
  kRecordedFilesFolder = 1502,
  kRecordedFilesList = 1226,
  kRecordedFilesShowAfter = 1403,
  kRecordedFilesRename = 32001,
  kRecordedFilesDelete = 32002,
  kRecordedFilesDeleteAll = 32004,
};

// The icon of each listed file, from the program's resources (a program
// without it, such as a test program, shows the system's application icon).
enum : WORD { IDI_RECORDEDFILE = 269 };

// Texts (fallbacks in the code when the language resources lack them).
enum : UINT {
  IDS_RECORDEDFILES_TITLE = 17249,       // "Recorded Files"
  IDS_RECORDEDFILES_CONFIRM = 17251,     // "Are you sure you want to delete the selected files from the drive?"
  IDS_RECORDEDFILES_RENAMEFAILED = 17252,  // "Renaming the file failed (%08X): %s"
};

// Runs the dialog modally over `files` (the name fields are filled from the
// paths first): 0 without showing anything when there are none, IDOK for
// Done, IDCANCEL on cancel or after Delete All emptied the list. An error the
// audio engine has latched (what stopped the recording) is shown in an error
// box before the dialog, unless it is a take's file that could not be written.
INT_PTR RecordedFilesDialog_Run(HWND owner, const wchar_t* folder, std::vector<RecordedFile>* files);

// The name as it will be stored: the recorded file's extension is appended
// when `typed` has none or another one. QZ_E_RECORDEDNAMEINVALID for a name
// that is not a valid file name, QZ_E_RECORDEDNAMEEXISTS when another file of
// that name is in `folder`.
HRESULT RecordedFiles_CheckName(const wchar_t* folder, const std::wstring& current, const std::wstring& typed,
                                std::wstring* stored);

// Carries out the dialog's decisions. A file given a new name moves there
// with its peak file, and the project's takes read it under that name (a
// media record of the new path replaces the old one; a move that fails is
// told in the error box and changes nothing). Then the takes of every
// discarded file are deleted from the project's events (an event left
// without a take is deleted), and the file and its peak file are deleted
// from the drive. The takes go with the recording that made them, in no
// undo step of their own: undo brings back no take of a file that is gone
// (the next undo is the recording's). S_FALSE when nothing was renamed or
// discarded. The boxes that tell of a file that could not change are owned by
// `owner`, the window the dialog was shown over.
HRESULT RecordedFiles_Apply(QZPROJECT* project, const wchar_t* folder, const std::vector<RecordedFile>& files,
                            HWND owner);

// What the program offers after each recording session (installed into the
// recorder at start-up): while "show after each recording session" is on,
// the dialog lists the session's files over the main frame, with the
// recorded-files folder, and what it decided is carried out.
IRecordedFilesOffer* RecordedFiles_Offer();
