// The colour scheme as a user sets it for the motion window tests: the
// program's scheme on, read from a skins file with the given colour lines,
// or off; and the most common colour of a printed window.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "skins/skincolours.h"

namespace schemecolours {

// Writes a skins file with a "Colors" section of `lines` ("Key=#RRGGBB\r\n", ASCII) and
// turns the program's scheme on from it: the result of the scheme's load.
inline HRESULT ApplySkinsFile(const std::wstring& lines) {
  wchar_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  const std::wstring path = std::wstring(folder) + L"tavro motion colours.ini";
  const std::wstring wide = L"[Colors]\r\nUIColor0=#373737\r\n" + lines;
  const std::string text(wide.begin(), wide.end());  // the lines are ASCII
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
  DWORD written = 0;
  const BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
  if (!ok) return E_FAIL;
  SkinColourPrefs prefs;
  prefs.useScheme = TRUE;
  prefs.useSkinsFile = TRUE;
  lstrcpynW(prefs.skinsFilename, path.c_str(), MAX_PATH);
  const HRESULT hr = SkinColors_Apply(prefs, SkinColors_ErrorLog());
  DeleteFileW(path.c_str());
  return hr;
}

// The scheme off: the standard set and the system's colours.
inline HRESULT SchemeOff() { return SkinColors_Apply(SkinColourPrefs{}, SkinColors_ErrorLog()); }

// A printed pixel (0x00RRGGBB) as a COLORREF.
inline COLORREF ToColorref(uint32_t pixel) {
  return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

// The colour most pixels have.
inline COLORREF MostCommon(const std::vector<uint32_t>& pixels) {
  std::map<uint32_t, int> counts;
  for (uint32_t p : pixels) ++counts[p & 0xFFFFFF];
  uint32_t best = 0;
  int most = -1;
  for (const auto& [pixel, count] : counts)
    if (count > most) best = pixel, most = count;
  return ToColorref(best);
}

}  // namespace schemecolours
