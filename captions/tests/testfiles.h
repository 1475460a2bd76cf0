// Files the caption tests write and read back in the temporary folder,
// named for the test program and its process so that runs side by side
// keep apart.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

inline std::wstring CaptionTest_TempPath(const wchar_t* prefix, const std::wstring& name) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  return std::wstring(temp) + prefix + std::to_wstring(GetCurrentProcessId()) + L"_" + name;
}

inline std::string CaptionTest_FileText(const std::wstring& path) {
  std::string text;
  if (FILE* in = _wfopen(path.c_str(), L"rb")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), in)) > 0;) text.append(buffer, n);
    fclose(in);
  }
  return text;
}

// False when the file could not be written whole.
inline bool CaptionTest_PutFile(const std::wstring& path, const std::string& text) {
  FILE* out = _wfopen(path.c_str(), L"wb");
  if (!out) return false;
  const bool whole = fwrite(text.data(), 1, text.size(), out) == text.size();
  return fclose(out) == 0 && whole;
}
