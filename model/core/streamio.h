// The stream routines every persist routine shares: memory streams, the
// position, and texts stored with their byte size.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

HRESULT Stream_CreateOnHGlobal(HGLOBAL memory, BOOL deleteOnRelease, IStream** out);
void Stream_Release(IStream* stream);
// Stores the low 32 bits of the current position in `out` (0 first).
HRESULT Stream_GetPosition(IStream* stream, DWORD* out);
// Writes the text as exactly `size` bytes (callers pass the byte size with the terminator).
HRESULT Stream_WriteText(uint32_t size, const wchar_t* text, IStream* stream);
// Reads `size` bytes into `out` (`capacity` characters, always terminated);
// the bytes beyond the capacity are consumed and dropped.
HRESULT Stream_ReadText(uint32_t size, IStream* stream, wchar_t* out, int capacity);
// Reads a stored text of `size` bytes into a heap copy (null for size 0).
// Sizes above `maxChars` characters are malformed.
HRESULT Stream_ReadHeapText(uint32_t size, IStream* stream, wchar_t** out, int maxChars);
