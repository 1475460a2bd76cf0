// CXMLPrefs: a file of named values (integers and raw bytes) kept as XML,
// <Prefs><Pref Name="..." Type="Int32|Binary">value</Pref>...</Prefs>.
// Stand-in for the kernel's XML preference-file class, built on the
// framework's XML reader and writer; replaced when the kernel layer supplies
// that class. Values are held in memory after LoadPrefFile and written back
// by Flush; a file that does not exist yet loads as empty.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CXMLPrefs {
 public:
  HRESULT Init(const wchar_t* path);
  // Reads the file; S_OK with no values when it does not exist, the XML
  // reader's error for a file that does not parse.
  HRESULT LoadPrefFile();
  // S_OK, or QZ_E_NOTFOUND (missing) / QZ_E_MALFORMED (not a number).
  HRESULT GetPref(const wchar_t* name, int32_t* value) const;
  // Copies up to capacity bytes; stored receives the value's full size.
  // QZ_E_NOTFOUND when missing, QZ_E_MALFORMED when malformed or too large.
  HRESULT GetPrefBinaryEx(const wchar_t* name, void* buffer, DWORD capacity, DWORD* stored) const;
  HRESULT SetPref(const wchar_t* name, int32_t value);
  HRESULT SetPrefBinary(const wchar_t* name, const void* bytes, DWORD size);
  // Writes every value; the previous file stays whole when the write fails.
  HRESULT Flush();

 private:
  struct Value {
    std::wstring type;
    std::wstring text;
  };
  std::wstring m_path;
  std::map<std::wstring, Value> m_values;
};
