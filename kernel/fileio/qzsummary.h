// Summary lists: text items keyed by four-character codes ("INAM", "IART"...).
#pragma once

#include <windows.h>
#include <objidl.h>

struct _summarylisttag;
typedef _summarylisttag* HQZSUMMARY;

// Four-character code from its text, first character in the low byte.
constexpr DWORD QzSummaryCode(const char (&code)[5]) {
  return static_cast<DWORD>(static_cast<unsigned char>(code[0])) |
         static_cast<DWORD>(static_cast<unsigned char>(code[1])) << 8 |
         static_cast<DWORD>(static_cast<unsigned char>(code[2])) << 16 |
         static_cast<DWORD>(static_cast<unsigned char>(code[3])) << 24;
}

HRESULT QzSummary_Create(HQZSUMMARY* summary);
// Null does nothing.
void QzSummary_Destroy(HQZSUMMARY summary);
// Sets the item's text; null or empty text removes the item.
HRESULT QzSummary_SetItem(HQZSUMMARY summary, DWORD code, const wchar_t* text);
// The item's text (valid until the item changes), or null when absent.
const wchar_t* QzSummary_GetItem(HQZSUMMARY summary, DWORD code);
int QzSummary_GetCount(HQZSUMMARY summary);
// The item at a position in code order (its code in `code`), or null past the end.
const wchar_t* QzSummary_GetItemAt(HQZSUMMARY summary, int index, DWORD* code);
// The stored form: u32 count, then per item u32 code, u32 byte count, the text (no zero).
HRESULT QzSummary_Persist(HQZSUMMARY summary, IStream* stream);
// Reads the stored form into a new list; nothing is made on failure.
HRESULT QzSummary_Load(IStream* stream, HQZSUMMARY* summary);
// A new list holding the same items; a null source gives an empty list.
HRESULT QzSummary_Copy(HQZSUMMARY source, HQZSUMMARY* copy);
// 0 when both hold the same items with the same texts (a null list is empty), else 1.
int QzSummary_Compare(HQZSUMMARY a, HQZSUMMARY b);
