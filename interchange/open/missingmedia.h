// Media a project names whose files are not where the project says: after a
// project was read, each offline record is looked for at its old place, beside
// the project, moved as the project file was moved, in the folder where the
// user found the previous missing file, and finally the user is asked (locate
// the file, leave it offline, leave all offline, cancel). A file that is there
// but did not open (damaged, or no reader takes it) is not looked for: the
// user is told why it did not open and may choose a replacement, leave it
// offline or ignore this and the following errors. A located file takes
// the missing record's place in every take; a file left offline keeps its
// record, so nothing of the project is lost and a later save keeps it all.
#pragma once

#include <windows.h>

#include <string>

struct QZPROJECT;
struct QZMEDIA;

// The answers of the missing-media dialog.
enum MissingMediaChoice : int {
  kMissingNewPath = 0,         // the path was replaced by the file the user chose
  kMissingLeaveOffline = 1,
  kMissingLeaveAllOffline = 2,
  kMissingCancel = 3,
  kMissingRecapture = 4,
  kMissingRecaptureAll = 5,
};

// The answers of the media-error dialog (a file there that did not open).
enum MediaErrorChoice : int {
  kMediaErrorReplaced = 5001,  // the path was replaced by the file the user chose
  kMediaErrorLeaveOffline = 5002,
  kMediaErrorIgnoreAll = 5003,  // this file and every following one that did not open stay offline
  kMediaErrorCancel = IDCANCEL,
};

// The longest open error text the media-error dialog shows, with its end.
constexpr int kMediaErrorTextChars = 516;

// The answer of the found-elsewhere question besides IDYES, IDNO and IDCANCEL.
constexpr int kFoundElsewhereUseForAll = 100;

// What the resolution asks the user; the shell shows the dialogs
// (shell/files/missingmediadialog.cpp), tests answer from a table.
struct IMissingMediaQuestions {
  // "Media file '<name>' was also found in '<folder>'": IDYES, IDNO, IDCANCEL
  // or kFoundElsewhereUseForAll.
  virtual int AskFoundElsewhere(const wchar_t* fileName, const wchar_t* folder) = 0;
  // The missing-media dialog for the path (`size` characters; replaced by the
  // chosen file for kMissingNewPath), the previous answer preselected. A
  // MissingMediaChoice.
  virtual int AskMissing(wchar_t* path, int size, int previousChoice, BOOL recaptureImpossible) = 0;
  // The media-error dialog: the file at `path` did not open, `errorText`
  // says why. A MediaErrorChoice; for kMediaErrorReplaced `path` (`size`
  // characters) holds the replacement the user chose.
  virtual int AskMediaError(const wchar_t* errorText, wchar_t* path, int size) = 0;

 protected:
  ~IMissingMediaQuestions() = default;
};

// The candidates of the resolution: offline records that are no sub-clip.
int MissingMedia_CountOffline(QZPROJECT* project);

// Resolves the project's offline media (questions null: no one is asked, the
// relative rules only). S_OK also when files stay offline (QZ_S_SOMEOFFLINE
// then), QZ_E_CANCELLED when the user cancelled (nothing more is relinked;
// the caller discards the project). A located file that does not open as the
// missing one did (no such stream), a replacement that does not open, and a
// file the media-error dialog could not ask about stay offline and add a line
// to the error details; *failures (may be null) counts those lines.
// What a cancel leaves: a load that then discards its project has the
// records it visited asked about again when they are opened again; a
// re-check or an import into the open project keeps them asked about, so
// that the next resolution does not ask about them again.
enum class MissingCancel { kAskAgain, kKeepAsked };
HRESULT MissingMedia_Resolve(QZPROJECT* project, IMissingMediaQuestions* questions, int* failures,
                             MissingCancel onCancel = MissingCancel::kAskAgain);

// The longest report of the files left offline for a run without a user interface.
constexpr size_t kMissingMediaReportChars = 6760;

// What a run without a user interface is told of the files the resolution
// would have asked about: `heading`, then ";" and each path, within `limit`
// characters (a path that no longer fits ends the list). Empty when there
// are none.
std::wstring MissingMedia_OfflineReport(QZPROJECT* project, const wchar_t* heading, size_t limit);

// Makes the file at `path` play where `missing` played, in every take,
// copying the missing record's properties when asked; the missing record
// leaves the project's list once nothing uses it. With `withUndo` it is an
// undo step of its own (a relink the user chose); the silent relink of a
// moved project is none.
HRESULT MissingMedia_ReplaceOne(QZPROJECT* project, const wchar_t* path, QZMEDIA* missing, BOOL copyProperties,
                                BOOL withUndo);
