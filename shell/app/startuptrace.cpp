/*
 * Gathers the timing lines in memory and writes them in one go at the end, so the file is not
 * touched between stages. Begin takes the first counter reading, Mark measures from the reading
 * before it and replaces it, and End appends the text and switches the trace off. Mark and End
 * return at once unless Begin found a path.
 */
#include "shell/app/startuptrace.h"

#include <cstdio>
#include <string>

namespace {

constexpr DWORD kPathChars = MAX_PATH;
constexpr double kMsPerFileTimeTick = 1e-4;  // 100 ns ticks

bool g_on = false;
LARGE_INTEGER g_frequency{}, g_last{};
double g_sinceCreation = 0;  // ms from the process's creation to Begin
std::wstring g_path, g_lines;

double MsBetween(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  // With a frequency of 10,000,000, a difference of 25,000 counts gives 2.5 ms.
  return static_cast<double>(to.QuadPart - from.QuadPart) * 1000.0 / static_cast<double>(g_frequency.QuadPart);
}

// The process's age now, from its creation time.
double ProcessAgeMs() {
  FILETIME created{}, exited{}, kernel{}, user{}, now{};
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  GetSystemTimeAsFileTime(&now);
  const auto ticks = [](const FILETIME& t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  return static_cast<double>(ticks(now) - ticks(created)) * kMsPerFileTimeTick;
}

void AddLine(const wchar_t* stage, double ms, double total) {
  wchar_t line[320];
  swprintf(line, sizeof line / sizeof line[0], L"%8.1f %8.1f %ls\n", ms, total, stage);
  g_lines += line;
}

}  // namespace

void StartupTrace_Begin() {
  if (g_on) return;
  wchar_t path[kPathChars] = {};
  const DWORD n = GetEnvironmentVariableW(L"TAVRO_STARTUP_TRACE", path, kPathChars);
  // The call gives 0 for an unset variable and the needed size for a path that does not fit, so
  // 259 characters is the longest path taken.
  if (n == 0 || n >= kPathChars) return;
  g_on = true;
  g_path = path;
  QueryPerformanceFrequency(&g_frequency);
  QueryPerformanceCounter(&g_last);
  g_sinceCreation = ProcessAgeMs();
  AddLine(L"process creation to the program's entry", g_sinceCreation, g_sinceCreation);
}

void StartupTrace_Mark(const wchar_t* stage) {
  if (!g_on) return;
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  const double ms = MsBetween(g_last, now);
  g_last = now;
  // The total comes from the system clock and the stage from the performance counter, so the
  // stages need not add up to it exactly.
  AddLine(stage, ms, ProcessAgeMs());
}

void StartupTrace_End() {
  if (!g_on) return;
  g_on = false;
  FILE* file = _wfopen(g_path.c_str(), L"a, ccs=UTF-8");
  if (!file) return;
  fputws(g_lines.c_str(), file);
  fputws(L"---\n", file);
  fclose(file);
  g_lines.clear();
}
