// The project's cached render file: one rendered file of a stretch of the
// timeline, reused while the project is in the state it was rendered from
// and the file is as it was written. Each file may have a companion file with
// ".qzl" appended, deleted with it. Callers hold the project lock.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZPROJECT;

// Records a file just rendered for [start, start + length) together with the
// undo logical state and the file's size and time. A different file recorded
// before is deleted. E_POINTER, E_INVALIDARG for an empty or too long path or a
// negative length, the file-system error when the file cannot be read.
HRESULT CachedRender_Store(QZPROJECT* project, int64_t start, int64_t length, const wchar_t* path);
// Records a file just rendered (CachedRender_Store: undo state, file size and time).
HRESULT Project_SetCachedRenderFile(QZPROJECT* p, int64_t start, int64_t length, const wchar_t* path);

// The stored path when the stored stretch covers the asked one, the project is
// in the recorded state and the file is unchanged; else null. A file that is
// missing or changed on disk is discarded. Hands out the stored stretch when asked.
const wchar_t* Project_GetCachedRenderFile(QZPROJECT* project, int64_t start, int64_t length, int64_t* startOut,
                                           int64_t* lengthOut);
// Deletes the file and its companion, clears the path, the stretch and the recorded stamp. 0.
HRESULT Project_DeleteCachedRenderFile(QZPROJECT* project);
// An edit of [start, start + length): the file is deleted when the stretches
// overlap or touch (0); 2 or 3 when the edit lies before or after the file's stretch.
int Project_InvalidateCachedRender(QZPROJECT* project, int64_t start, int64_t length);

// Renders [start, start + length) into a new file whose path it writes into
// `path` (`capacity` characters).
typedef HRESULT (*CachedRenderProc)(void* context, QZPROJECT* project, int64_t start, int64_t length, wchar_t* path,
                                    int capacity);
// The cached file for the stretch, or, when there is none that may be used,
// a new one rendered by `render` and recorded: its path goes to `path`.
// `rebuilt` (optional) tells which happened. A failed render records nothing.
HRESULT Project_ObtainCachedRenderFile(QZPROJECT* project, int64_t start, int64_t length, CachedRenderProc render,
                                       void* context, wchar_t* path, int capacity, BOOL* rebuilt);
