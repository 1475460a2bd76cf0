/*
 * Composes one line per call and sends it to the debug output. NameOf gives the preference's id
 * and name, and Shown turns field bytes into text by the row's kind and size. Nothing is kept
 * between calls and the bytes are only read.
 */
#include "shell/prefs/prefsloadlog.h"

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>

#include "prefs/table/prefstable.h"

namespace {

uint16_t LoggedKindOf(const PrefRow& row) { return static_cast<uint16_t>(row.flags & PREF_F_KIND_MASK); }

// The field's value as the Internal page would show it, cut to a line's length.
std::wstring Shown(const PrefRow& row, const BYTE* field) {
  wchar_t text[96] = {};
  if (LoggedKindOf(row) == PREF_TEXT) {
    const size_t chars = row.size / sizeof(wchar_t);
    // The field may have no terminator, so all its characters are copied and then cut at the first
    // zero.
    std::wstring value(reinterpret_cast<const wchar_t*>(field), chars);
    value.resize(wcsnlen(value.c_str(), chars));
    if (value.size() > 80) value = value.substr(0, 80) + L"...";
    return L"\"" + value + L"\"";
  }
  if (row.size == 4) {
    if (LoggedKindOf(row) == PREF_FLOAT) {
      float value;
      // Copied out because a byte pointer promises no alignment for a wider type.
      memcpy(&value, field, 4);
      swprintf(text, 96, L"%g", static_cast<double>(value));
    } else {
      int32_t value;
      memcpy(&value, field, 4);
      // The same four bytes FF FF FF FF show as 4294967295 for these two kinds and as -1
      // otherwise.
      if (LoggedKindOf(row) == PREF_UINT || LoggedKindOf(row) == PREF_HEX) swprintf(text, 96, L"%u", static_cast<uint32_t>(value));
      else swprintf(text, 96, L"%d", value);
    }
    return text;
  }
  if (row.size == 8) {
    // An 8-byte field of the float kind holds a double.
    if (LoggedKindOf(row) == PREF_DOUBLE || LoggedKindOf(row) == PREF_FLOAT) {
      double value;
      memcpy(&value, field, 8);
      swprintf(text, 96, L"%g", value);
    } else {
      long long value;
      memcpy(&value, field, 8);
      swprintf(text, 96, L"%lld", value);
    }
    return text;
  }
  // Any other size is shown by its length alone.
  swprintf(text, 96, L"(%u bytes)", row.size);
  return text;
}

std::wstring NameOf(const PrefRow& row) {
  wchar_t id[16] = {};
  swprintf(id, 16, L"%d", row.metricId);
  return row.name ? std::wstring(id) + L" (\"" + row.name + L"\")" : std::wstring(id);
}

void Write(const std::wstring& line) { OutputDebugStringW(line.c_str()); }

}  // namespace

void PrefsLoadLog_Refused(const PrefRow& row, HRESULT why) {
  wchar_t code[16] = {};
  // Padded to eight digits, so S_FALSE appears as 0x00000001.
  swprintf(code, 16, L"0x%08lX", static_cast<unsigned long>(why));
  Write(L"Preferences: the stored value " + NameOf(row) + L" is not of its kind (" + code +
        L"); the default is used\n");
}

void PrefsLoadLog_Replaced(const PrefRow& row, const BYTE* stored, const BYTE* used) {
  Write(L"Preferences: the stored value " + NameOf(row) + L" " + Shown(row, stored) + L" is not one it may hold; " +
        Shown(row, used) + L" is used\n");
}
