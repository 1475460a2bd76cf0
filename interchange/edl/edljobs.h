// The EDL import and export jobs. An import reads the file on the job's
// worker, touching no project (its progress and cancel go by lines), and its
// completion step on the GUI thread applies the rows in one undo step; a
// cancelled import leaves the project as it was. An export writes the table
// on the worker under the project's read lock. A failure shows the error box over `owner`
// (none when it is null) with the details the reader collected: a line that
// did not parse names its number and text.
#pragma once

#include <windows.h>

struct QZPROJECT;
struct EdlJobControl;

// Error boxes' operation texts.
constexpr UINT IDS_EDL_IMPORT_FAILED = 22;  // An error occurred while opening %s.
constexpr UINT IDS_EDL_EXPORT_FAILED = 23;  // An error occurred while saving %s.

// Both jobs have a title of their own in the progress display ("Importing
// EDL file <name>", "Exporting EDL file <name>"); a cancelled export leaves a
// table that was at the path as it was. After an import the media the list
// named that are not where it says are looked for (Import_FollowUp).
//
// Queues the import of the list at the path, of the open type (the table, or
// one of the four text dialects), into the project. E_INVALIDARG without a
// path or for another type, E_POINTER without a project, E_OUTOFMEMORY, or the
// job manager's result. Without a job manager the import runs at once and
// its result is returned.
HRESULT EDLImport_Queue(const wchar_t* path, QZPROJECT* project, int openType, HWND owner);

// Told on the GUI thread when an export ended: the path and the export's
// result (the table was written when it succeeded, QZ_E_CANCELLED when the
// user stopped it), after its error box. The explorer shows a new file by
// it; a waiting command line takes the result as its own.
using EdlExportEnded = void (*)(const wchar_t* path, HRESULT result);

// Queues the export of the project's timeline as an EDL table at the path
// (made or overwritten). Playback stops first. Results as the import's.
// `ended` (may be null) is told how the export ended.
HRESULT EDLExport_Queue(QZPROJECT* project, const wchar_t* path, HWND owner, EdlExportEnded ended = nullptr);

// The whole import at once (the read, then the rows applied): QZ_E_FILEMISSING
// when the file does not open, else the reader's result. `control` (may be
// null) is asked whether to stop and told the progress.
HRESULT EDLImport_Run(const wchar_t* path, QZPROJECT* project, int openType, EdlJobControl* control = nullptr);
