/*
 * Keeps one growable Win32 heap in g_heap and makes, converts and frees text on it. The allocating
 * functions go through PlumeHeap_Alloc, which yields null until PlumeHeap_Create has run, and the
 * slot helpers build on them to swap an owned pointer in place. Pointers into the heap die with
 * PlumeHeap_Destroy, so owners must drop them before a new heap is made.
 */
#include "plumeengine/plumeheap.h"

#include <atomic>
#include <cstring>
#include <cwchar>

namespace {

HANDLE g_heap = nullptr;
std::atomic<uint64_t> g_bytes{0};

}  // namespace

bool PlumeHeap_Create() {
  if (g_heap == nullptr) {
    g_heap = HeapCreate(0, 0, 0);
  }
  return g_heap != nullptr;
}

void PlumeHeap_Destroy() {
  if (g_heap != nullptr) {
    HeapDestroy(g_heap);
    g_heap = nullptr;
  }
  g_bytes = 0;
}

bool PlumeHeap_Exists() { return g_heap != nullptr; }

uint64_t PlumeHeap_BytesAllocated() { return g_bytes.load(); }

void* PlumeHeap_Alloc(size_t bytes) {
  if (g_heap == nullptr) {
    return nullptr;
  }
  // The zero fill also serves as the terminator of an empty text, for which the converters below
  // write nothing.
  void* block = HeapAlloc(g_heap, HEAP_ZERO_MEMORY, bytes);
  if (block != nullptr) {
    g_bytes += bytes;
  }
  return block;
}

void PlumeHeap_Free(void* block) {
  // With the heap gone its blocks are gone too, so a late free does nothing.
  if (block != nullptr && g_heap != nullptr) {
    HeapFree(g_heap, 0, block);
  }
}

wchar_t* PlumeHeap_DuplicateString(const wchar_t* text) {
  if (text == nullptr) {
    return nullptr;
  }
  const size_t bytes = wcslen(text) * sizeof(wchar_t) + sizeof(wchar_t);
  auto* copy = static_cast<wchar_t*>(PlumeHeap_Alloc(bytes));
  if (copy != nullptr) {
    memcpy(copy, text, bytes);
  }
  return copy;
}

char* PlumeHeap_DuplicateAnsi(const char* text) {
  if (text == nullptr) {
    return nullptr;
  }
  const size_t bytes = strlen(text) + 1;
  auto* copy = static_cast<char*>(PlumeHeap_Alloc(bytes));
  if (copy != nullptr) {
    memcpy(copy, text, bytes);
  }
  return copy;
}

wchar_t* PlumeHeap_AnsiToWide(const char* text, int max_chars) {
  if (text == nullptr) {
    return nullptr;
  }
  int length = static_cast<int>(strlen(text));
  if (max_chars > 0 && length > max_chars) {
    length = max_chars;
  }
  auto* wide = static_cast<wchar_t*>(PlumeHeap_Alloc((static_cast<size_t>(length) + 1) * sizeof(wchar_t)));
  if (wide == nullptr) {
    return nullptr;
  }
  if (length > 0) {
    const int written = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text, length, wide, length);
    // MultiByteToWideChar adds no terminator when given a length. Two bytes of a double-byte
    // character become one wide one, so the end is set at the count written, or at 0 on failure.
    wide[written > 0 ? written : 0] = L'\0';
  }
  return wide;
}

char* PlumeHeap_WideToAnsi(const wchar_t* text, int max_chars) {
  if (text == nullptr) {
    return nullptr;
  }
  int length = static_cast<int>(wcslen(text));
  if (max_chars > 0 && length > max_chars) {
    length = max_chars;
  }
  // Two bytes per wide character plus two: room for any double-byte code page.
  const int room = length * 2 + 2;
  auto* ansi = static_cast<char*>(PlumeHeap_Alloc(static_cast<size_t>(room)));
  if (ansi == nullptr) {
    return nullptr;
  }
  if (length > 0) {
    // For 3 characters room is 8 and 7 bytes are offered, which leaves one for the terminator.
    const int written = WideCharToMultiByte(CP_ACP, 0, text, length, ansi, room - 1, nullptr, nullptr);
    ansi[written > 0 ? written : 0] = '\0';
  }
  return ansi;
}

void PlumeHeap_ReplaceString(wchar_t** slot, const wchar_t* text) {
  // The old copy goes first, so text must not point into *slot.
  PlumeHeap_Free(*slot);
  *slot = PlumeHeap_DuplicateString(text);
}

void PlumeHeap_ReplaceWideFromAnsi(wchar_t** slot, const char* text) {
  PlumeHeap_Free(*slot);
  *slot = PlumeHeap_AnsiToWide(text);
}

void PlumeHeap_ReplaceAnsi(char** slot, const char* text) {
  PlumeHeap_Free(*slot);
  *slot = PlumeHeap_DuplicateAnsi(text);
}

void PlumeHeap_FreeString(wchar_t** slot) {
  PlumeHeap_Free(*slot);
  *slot = nullptr;
}

void PlumeHeap_FreeAnsi(char** slot) {
  PlumeHeap_Free(*slot);
  *slot = nullptr;
}
