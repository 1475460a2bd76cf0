// Small helpers the benchmark programs share.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

// The whole file, or nothing when it cannot be read.
inline std::vector<uint8_t> ReadAll(const char* path) {
  std::vector<uint8_t> d;
  FILE* f = path ? fopen(path, "rb") : nullptr;
  if (!f) return d;
  fseek(f, 0, SEEK_END);
  d.resize(size_t(ftell(f)));
  fseek(f, 0, SEEK_SET);
  if (fread(d.data(), 1, d.size(), f) != d.size()) d.clear();
  fclose(f);
  return d;
}

// The wall clock, in seconds.
inline double WallSeconds() {
  static const LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Processor time this thread has used, in seconds: unlike the wall clock it does
// not count time other programs of a busy machine take.
inline double ThreadSeconds() {
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0.0;
  const auto ticks = [](const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  return double(ticks(kernel) + ticks(user)) * 1e-7;
}

// One line of a per-call timing: microseconds per call and nanoseconds per event.
inline void ReportPerEvent(const char* what, double seconds, int64_t calls, int events) {
  const double perCall = seconds / static_cast<double>(calls);
  std::printf("%-56s %10.1f us  %8.1f ns/event\n", what, perCall * 1e6, perCall * 1e9 / events);
}

// Deletes the folder's files and then the folder (no sub-folders).
inline void RemoveFolder(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE walk = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (walk != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((folder + L"\\" + found.cFileName).c_str());
    } while (FindNextFileW(walk, &found));
    FindClose(walk);
  }
  RemoveDirectoryW(folder.c_str());
}

}  // namespace bench
