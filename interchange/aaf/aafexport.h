// The AAF export job: the project's media and timeline written as an AAF
// file of one of two flavours (edit protocol, with WAVE and AIFC audio
// optionally embedded, or legacy), with "<file>.export.log" beside it for
// what the file cannot carry. The work runs on the job manager's worker
// under the project's read lock; the completion step on the GUI thread shows
// the overwrite message or the error box over `owner` (none when null).
#pragma once

#include <windows.h>

#include "kernel/vocabulary/results.h"

struct QZPROJECT;

namespace AAF {
struct IExportOutput;
}

struct AAFExportOptions {
  BOOL embed;   // embed WAVE and AIFC audio (edit protocol only)
  BOOL legacy;  // the legacy flavour
  AAF::IExportOutput* output = nullptr;  // where the bytes go; the file unless a test says otherwise
  // Asked after each media whether to stop, and told the progress; may be null.
  bool (*cancelled)(void* context) = nullptr;
  void (*progress)(void* context, int percent) = nullptr;
  void* jobContext = nullptr;
};

#include <string>

// The export did not run: an existing target cannot be replaced (read-only or
// open elsewhere), nothing was written.
constexpr HRESULT AAF_S_NOTOVERWRITTEN = QZ_S_NOTRUN;
constexpr UINT IDS_AAF_EXPORT_FAILED = 23;  // An error occurred while saving %s.
constexpr wchar_t kAafExportCaption[] = L"AAF Export";

// The export itself: S_OK, AAF_S_NOTOVERWRITTEN (nothing written, the old
// file as it was, an empty log), QZ_E_CANCELLED (nothing written, an existing
// file as it was), E_OUTOFMEMORY, or the failure of writing
// the file (QZ_E_WRITEFAILED: the partial file is removed, an existing
// target stays as it was).
HRESULT AAFExport_Run(QZPROJECT* project, const wchar_t* path, const AAFExportOptions& options);

// Told on the GUI thread when a queued export ended: the path and the
// export's result (AAF_S_NOTOVERWRITTEN for a target left alone,
// QZ_E_CANCELLED when the user stopped it), after its error box.
using AafExportEnded = void (*)(const wchar_t* path, HRESULT result);

// Queues the export as a job titled "Exporting AAF file <name>", which the
// user can cancel while it runs. E_INVALIDARG without a path, E_POINTER without a
// project, E_OUTOFMEMORY, or the job manager's result; without a job manager
// the export runs at once and its result is returned. `ended` (may be null)
// is told how the export ended.
HRESULT AAFExport_Queue(QZPROJECT* project, const wchar_t* path, BOOL legacy, BOOL embed, HWND owner,
                        AafExportEnded ended = nullptr);

// The overwrite message's text for the path.
std::wstring AAFExport_OverwriteText(const wchar_t* path);
