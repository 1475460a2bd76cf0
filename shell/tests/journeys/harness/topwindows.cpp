/*
 * Runs one filtered walk over the desktop's top-level windows and builds the other searches on it
 * as predicates. Hidden windows are dropped before a predicate is asked, and the walk ends early
 * once enough windows are found.
 */
#include "shell/tests/journeys/harness/topwindows.h"

#include <cstdint>

namespace journey {

namespace {

// The shown top-level windows `wanted` takes, until `enough` of them.
std::vector<HWND> ShownTopWindowsUpTo(const std::function<bool(HWND, DWORD)>& wanted, size_t enough) {
  // EnumWindows takes a plain function pointer, so the lambda captures nothing and reaches its
  // state through the LPARAM. The struct may live on the stack because EnumWindows returns only
  // after the walk.
  struct Search {
    const std::function<bool(HWND, DWORD)>* wanted;
    size_t enough;
    std::vector<HWND> found;
  } search{&wanted, enough, {}};
  EnumWindows(
      [](HWND window, LPARAM context) -> BOOL {
        auto* s = reinterpret_cast<Search*>(context);
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (!IsWindowVisible(window) || !(*s->wanted)(window, process)) return TRUE;
        s->found.push_back(window);
        // FALSE ends the walk: with `enough` at 1 the first match makes 1 < 1 false, while
        // SIZE_MAX lets it run to the end.
        return s->found.size() < s->enough;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace

HWND FindShownTopWindow(const std::function<bool(HWND window, DWORD process)>& wanted) {
  const std::vector<HWND> found = ShownTopWindowsUpTo(wanted, 1);
  return found.empty() ? nullptr : found[0];
}

std::vector<HWND> ShownTopWindows(const std::function<bool(HWND window, DWORD process)>& wanted) {
  return ShownTopWindowsUpTo(wanted, SIZE_MAX);
}

std::vector<HWND> ShownWindowsOfClass(DWORD process, const std::wstring& name) {
  return ShownTopWindows([&](HWND window, DWORD of) {
    wchar_t found[32] = {};
    // The buffer takes names of up to 31 characters, and the comparison ignores case.
    GetClassNameW(window, found, 32);
    return of == process && lstrcmpiW(found, name.c_str()) == 0;
  });
}

HWND ShownWindowOwnedBy(DWORD process, HWND owner) {
  return FindShownTopWindow(
      [&](HWND window, DWORD of) { return of == process && GetWindow(window, GW_OWNER) == owner; });
}

HWND OtherProgramWindowTitled(DWORD programProcess, const std::wstring& words) {
  return FindShownTopWindow([&](HWND window, DWORD process) {
    // The journey's own process is left out as well, so a window of the test cannot pass for a
    // program that was started.
    if (process == programProcess || process == GetCurrentProcessId()) return false;
    wchar_t title[512] = L"";
    GetWindowTextW(window, title, 512);
    return std::wstring(title).find(words) != std::wstring::npos;
  });
}

}  // namespace journey
