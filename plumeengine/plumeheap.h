// The OpenFX host's private text heap: every identifier, label, path and
// property string of the host lives on one Win32 heap made when the plug-in
// manager starts and destroyed when it shuts down, so nothing of the host's
// texts outlives it. A running byte count of allocations is kept for
// diagnostics (nothing subtracts from it).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// Makes the heap (HeapCreate(0, 0, 0)) when there is none; false when that fails.
bool PlumeHeap_Create();
// Destroys the heap and everything on it; the byte count starts again at 0.
void PlumeHeap_Destroy();
bool PlumeHeap_Exists();
uint64_t PlumeHeap_BytesAllocated();

// Null when the heap is missing or exhausted; Free accepts null.
void* PlumeHeap_Alloc(size_t bytes);
void PlumeHeap_Free(void* block);

// A private-heap copy of a wide text (length × 2 + 2 bytes); null for null or when out of heap.
wchar_t* PlumeHeap_DuplicateString(const wchar_t* text);
// A private-heap ANSI copy of an ANSI text; null for null or when out of heap.
char* PlumeHeap_DuplicateAnsi(const char* text);
// Conversions in the system ANSI code page (precomposed characters when
// widening), onto the private heap; null for null or when out of heap.
// At most max_chars characters of the source are used when it is not 0.
wchar_t* PlumeHeap_AnsiToWide(const char* text, int max_chars = 0);
char* PlumeHeap_WideToAnsi(const wchar_t* text, int max_chars = 0);

// Replaces *slot by a copy of text, freeing the old copy first.
void PlumeHeap_ReplaceString(wchar_t** slot, const wchar_t* text);
void PlumeHeap_ReplaceWideFromAnsi(wchar_t** slot, const char* text);
void PlumeHeap_ReplaceAnsi(char** slot, const char* text);
// Frees *slot and clears it.
void PlumeHeap_FreeString(wchar_t** slot);
void PlumeHeap_FreeAnsi(char** slot);
