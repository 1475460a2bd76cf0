// A file copy that reports how far it got and can be cancelled between its
// chunks: the media copies of Save As run it on the job manager's worker,
// whose progress and Cancel belong to the GUI thread. The system's copy with
// a progress routine is not used, as Wine's never calls the routine: a large
// medium would copy without a moving meter and without a way to stop it.
#pragma once

#include <windows.h>

#include <cstdint>

struct QzFileCopyProgress {
  // After each chunk: the bytes copied of the source's size (may be null).
  void (*report)(void* context, uint64_t done, uint64_t total);
  // Asked after each chunk; TRUE ends the copy with QZ_E_CANCELLED (may be null).
  BOOL (*cancelled)(void* context);
  void* context;
};

// Copies `source` to `target`, the target's times taken from the source.
// With `failIfExists` an existing target is left alone and the result is
// HRESULT_FROM_WIN32(ERROR_FILE_EXISTS). A failure or a cancel leaves no
// target behind: a failed read is the system's error, a source that ends
// before the size it had at the start HRESULT_FROM_WIN32(ERROR_HANDLE_EOF),
// a failed or short write QZ_E_WRITEFAILED, a cancel QZ_E_CANCELLED.
HRESULT QzFile_CopyWithProgress(const wchar_t* source, const wchar_t* target, bool failIfExists,
                                const QzFileCopyProgress* progress);
