// Chunked files on a Win32 file handle. The 64-bit form (project files and
// audio side records): a file header (the 'riff' GUID, a u64 size of the
// whole file, a 16-byte form GUID), then chunks of a 16-byte GUID, a u64 size
// counting the 24-byte header, the payload and zero padding to a multiple of
// 8; a list is a chunk with the 'list' GUID whose payload is a 16-byte list
// type followed by chunks. The 32-bit form (undo files): "RIFF", a u32 size,
// a four-character form.
//
// Every call works at the handle's position through kernel/fileio/qzfilehandle.h,
// so an IStream over the same handle shares it. Sizes and positions are
// signed 64-bit; results are HRESULTs.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/vocabulary/results.h"

constexpr int64_t kRiff64HeaderSize = 24;      // chunk GUID and u64 size
constexpr int64_t kRiff64FileHeaderSize = 40;  // riff GUID, u64 size, form GUID
constexpr int64_t kRiff64ListTypeSize = 16;
constexpr int64_t kRiff64Alignment = 8;

// {66666972-912E-11CF-A5D6-28DB04C10000}
constexpr GUID kRiff64FileGuid = {0x66666972, 0x912E, 0x11CF, {0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00}};
// {7473696C-912F-11CF-A5D6-28DB04C10000}
constexpr GUID kRiff64ListGuid = {0x7473696C, 0x912F, 0x11CF, {0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00}};

// Chunk I/O failures of their own: QZ_E_CHUNKEND and those after it in
// kernel/vocabulary/results.h.

// `size` rounded up to the chunk alignment.
constexpr int64_t Riff64_Padded(int64_t size) { return (size + kRiff64Alignment - 1) & ~(kRiff64Alignment - 1); }

// Writes the file header at offset 0 with an open size (closed later by
// riff64_CompleteChunk with start 0); the position ends after it. The two
// reserved arguments must be 0 (E_INVALIDARG otherwise).
HRESULT riff64_WriteFileID(HANDLE file, const GUID& form, int64_t reserved1, int64_t reserved2);
// Reads the file header at offset 0: the form GUID and the bytes after the
// header. QZ_E_BADCHUNK when it is not a 64-bit chunked file.
HRESULT riff64_ReadFileID(HANDLE file, int64_t* size, GUID* form);

// Writes a list header (with its type) or a chunk header with an open size
// at the position; `start` gets the header's position.
HRESULT riff64_PrepareList(HANDLE file, const GUID& type, int64_t* start);
HRESULT riff64_PrepareChunk(HANDLE file, const GUID& guid, int64_t* start);
// Sets the size of the chunk or list at `start` from the position and pads
// the payload with zeros to a multiple of 8; start 0 closes the file header.
HRESULT riff64_CompleteChunk(HANDLE file, int64_t start);
// Writes a whole chunk; `written` (may be null) counts header, payload and padding.
HRESULT riff64_WriteChunk(HANDLE file, const GUID& guid, const void* data, int64_t size, int64_t* written);
// Adds `delta` to the file header's size; the position is unchanged.
HRESULT riff64_UpdateRIFFSize(HANDLE file, int64_t delta);

// Reads the next chunk header; `size` gets the payload size (without the
// header). QZ_E_CHUNKEND at the end of the file, QZ_E_BADCHUNK for a stored
// size below the header's.
HRESULT riff64_ReadChunkHeader(HANDLE file, GUID* guid, int64_t* size);
// From just after a header, moves past the payload of `size` bytes and its
// padding; `skipped` (may be null) gets the payload size rounded up to 8.
// Callers deduct 24 plus that value from the bytes left in the enclosing list.
HRESULT riff64_SkipChunk(HANDLE file, int64_t size, int64_t* skipped);
// Search forward for a chunk of the GUID, or a list of the type, within
// `*left` bytes (`left` may be null: to the end of the file). They stop just
// after the header (after the type for a list, whose size then excludes the
// type) and reduce `*left` by the bytes passed. QZ_E_CHUNKNOTFOUND when
// nothing matches within the bytes; a chunk reaching past them is QZ_E_BADCHUNK.
HRESULT riff64_FindChunkHeader(HANDLE file, const GUID& guid, int64_t* size, int64_t* left);
HRESULT riff64_FindListChunk(HANDLE file, const GUID& type, int64_t* size, int64_t* left);
// Counts the chunks in the next `size` bytes; the position is unchanged.
// QZ_E_BADCHUNK when a chunk there has an impossible size.
HRESULT riff64_GetNumListEntries(HANDLE file, int64_t* count, int64_t size);

HRESULT riff64_SaveLocation(HANDLE file, int64_t* position);
HRESULT riff64_RestoreLocation(HANDLE file, int64_t position);
// Reads exactly `size` payload bytes; QZ_E_CHUNKEND when fewer are there.
HRESULT riff64_ReadData(HANDLE file, void* buffer, int64_t size);

// The 32-bit form: the header "RIFF", `size`, the form at offset 0 (the
// position ends after it); adding to the header's size; positions.
HRESULT riff_WriteFileID(HANDLE file, DWORD form, DWORD size);
HRESULT riff_UpdateRIFFSize(HANDLE file, int32_t delta);
HRESULT riff_SaveLocation(HANDLE file, DWORD* position);
HRESULT riff_RestoreLocation(HANDLE file, DWORD position);
