// Small helpers the benchmark programs share.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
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

// Processor time this thread has used, in seconds: unlike the wall clock it does
// not count time other programs of a busy machine take.
inline double ThreadSeconds() {
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0.0;
  const auto ticks = [](const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  return double(ticks(kernel) + ticks(user)) * 1e-7;
}

}  // namespace bench
