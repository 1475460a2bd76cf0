// Reading, writing and seeking on a Win32 file handle, with an optional
// buffer. Chunk I/O and the file stream both go through these calls with the
// same handle, so they share one file position; while a buffer is attached,
// small reads and writes cost a copy instead of a system call.
#pragma once

#include <windows.h>

#include <cstdint>

// Attaches a buffer of `capacity` bytes (0: the default) to the handle for
// the calling thread; other threads keep unbuffered access. S_FALSE when a
// buffer is already attached. E_INVALIDARG for a null or invalid handle.
HRESULT QzFileHandle_BeginBuffered(HANDLE file, DWORD capacity);
// The same for a handle only read from: the buffer holds no more than what is
// left of the file after the position (a small file takes no more memory to
// read than its size), and the default at most.
HRESULT QzFileHandle_BeginBufferedRead(HANDLE file);
// Writes what the buffer holds, leaves the handle's file pointer at the
// logical position and detaches the buffer; the first failing write's result.
// S_FALSE when no buffer was attached.
HRESULT QzFileHandle_EndBuffered(HANDLE file);
// Writes what the buffer holds; S_OK without a buffer.
HRESULT QzFileHandle_Flush(HANDLE file);

// Reads up to `size` bytes at the position; `got` gets the count (fewer at
// the end of the file). A failed read gives its Win32 error as an HRESULT.
HRESULT QzFileHandle_Read(HANDLE file, void* buffer, DWORD size, DWORD* got);
// Reads up to `size` bytes at file offset `offset` straight from the file,
// past any buffer attached, safe to call from several threads on one handle;
// `got` gets the count (0 at or past the end). On a handle opened for
// synchronous I/O the position moves to where the read ended, as ReadFile
// with an offset in an OVERLAPPED moves it; unlike that call it posts no
// completion (under Wine, that post costs a round trip to the server per read).
HRESULT QzFileHandle_ReadAt(HANDLE file, int64_t offset, void* buffer, DWORD size, DWORD* got);
// Writes all `size` bytes at the position; a failed or short write gives its
// Win32 error as an HRESULT (disk full: ERROR_DISK_FULL).
HRESULT QzFileHandle_Write(HANDLE file, const void* data, DWORD size);
// Moves the position (FILE_BEGIN, FILE_CURRENT or FILE_END); `position` (may
// be null) gets the new one. A position before the file's start fails with
// HRESULT_FROM_WIN32(ERROR_NEGATIVE_SEEK).
HRESULT QzFileHandle_Seek(HANDLE file, int64_t distance, DWORD origin, int64_t* position);
// The current position.
HRESULT QzFileHandle_Tell(HANDLE file, int64_t* position);
// The file's size, the buffer's unwritten bytes included.
HRESULT QzFileHandle_GetSize(HANDLE file, int64_t* size);
