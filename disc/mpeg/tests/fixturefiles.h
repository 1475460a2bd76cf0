// The folder of the streams ffmpeg made for the readers' tests and reading a file whole.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The fixtures' folder with a trailing backslash; empty when none is named.
inline std::wstring DiscMpegFixtures() {
  const char* folder = std::getenv("TAVRO_DISCMPEG_FIXTURES");
  if (!folder || !*folder) return L"";
  std::wstring w(folder, folder + std::strlen(folder));
  w.push_back(L'\\');
  return w;
}

inline std::vector<uint8_t> ReadWholeFile(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return bytes;
  LARGE_INTEGER size{};
  GetFileSizeEx(f, &size);
  bytes.resize(size_t(size.QuadPart));
  DWORD read = 0;
  ::ReadFile(f, bytes.data(), DWORD(bytes.size()), &read, nullptr);
  CloseHandle(f);
  bytes.resize(read);
  return bytes;
}

// The first `most` bytes of a fixture (its first pictures and packets).
inline std::vector<uint8_t> FixtureHead(const wchar_t* name, size_t most) {
  std::vector<uint8_t> bytes = ReadWholeFile(DiscMpegFixtures() + name);
  if (bytes.size() > most) bytes.resize(most);
  return bytes;
}
