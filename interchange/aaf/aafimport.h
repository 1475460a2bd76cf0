// The AAF import job: the file read into the model on the job's worker
// (touching no project; its progress and cancel go by mobs), then on the
// GUI thread its media registered and its compositions built as tracks
// after the project's own, in one undo step ("Import AAF file <name>"),
// the progress going by tracks. A cancel while the file is read leaves the
// project as it was; one while the media are registered or the tracks built
// (the status bar's Cancel and Escape are taken between sources and between
// tracks) keeps what was made so far inside that undo step. A failure shows the error
// box over `owner` (none when it is null); what is not taken over is in
// "<file>.import.log".
#pragma once

#include <windows.h>

#include "kernel/vocabulary/results.h"

struct QZPROJECT;

// The import's failures, under the program's names for them.
constexpr HRESULT AAF_E_NOTOPENED = QZ_E_SHORTRECORD;  // 0x8004E008: the file does not open as an interchange file
constexpr HRESULT AAF_E_DAMAGED = QZ_E_MALFORMED;      // 0x8004E00B: its container or object tree is damaged

constexpr UINT IDS_AAF_IMPORT_FAILED = 22;  // An error occurred while opening %s.
constexpr int kUndoOpAafImport = 1113;

// Queues the import of the file into the project as a job titled "Importing
// AAF file <name>"; after it the media the file named that are not where it
// says are looked for (Import_FollowUp). E_INVALIDARG without a
// path, E_POINTER without a project, E_OUTOFMEMORY, or the job manager's
// result; without a job manager the import runs at once.
HRESULT AAFImport_Queue(const wchar_t* path, QZPROJECT* project, HWND owner);

// An import into a new project: `fresh` (made for it, not current) is
// handed to `adopt` with the import's result once the import has run, or
// with QZ_E_CANCELLED when the job was discarded; `adopt` makes it the
// current project or destroys it, and answers whether it is now current (a
// failure leaves the current project as it was, and nothing follows the
// import). `adopt` is called exactly once, also when the job could not be
// queued (then with that failure).
typedef HRESULT (*AafAdoptProject)(QZPROJECT* fresh, HRESULT imported);
HRESULT AAFImport_QueueIntoNew(const wchar_t* path, QZPROJECT* fresh, HWND owner, AafAdoptProject adopt);

// The whole import at once: S_OK (or the last track's result),
// AAF_E_NOTOPENED when the file does not open as an interchange file,
// AAF_E_DAMAGED, QZ_E_CANCELLED (those three leave the project untouched),
// or a failure of track or event creation (what was built stays, inside
// the undo step). `cancelled` (may be null) is asked between the file's mobs
// while it is read; `buildCancelled` (may be null) after each source
// registered and each track built: QZ_E_CANCELLED then, and what was made
// stays inside the undo step.
HRESULT AAF_ImportFile(QZPROJECT* project, const wchar_t* path, bool (*cancelled)(void* context) = nullptr,
                       bool (*buildCancelled)(void* context) = nullptr);
