#include "shell/tests/journeys/harness/topwindows.h"

namespace journey {

namespace {

struct TopWindowSearch {
  const std::function<bool(HWND, DWORD)>* wanted;
  HWND found;
};

}  // namespace

HWND FindShownTopWindow(const std::function<bool(HWND window, DWORD process)>& wanted) {
  TopWindowSearch search{&wanted, nullptr};
  EnumWindows(
      [](HWND window, LPARAM context) -> BOOL {
        auto* s = reinterpret_cast<TopWindowSearch*>(context);
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (!IsWindowVisible(window) || !(*s->wanted)(window, process)) return TRUE;
        s->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND ShownWindowOwnedBy(DWORD process, HWND owner) {
  return FindShownTopWindow(
      [&](HWND window, DWORD of) { return of == process && GetWindow(window, GW_OWNER) == owner; });
}

HWND OtherProgramWindowTitled(DWORD programProcess, const std::wstring& words) {
  return FindShownTopWindow([&](HWND window, DWORD process) {
    if (process == programProcess || process == GetCurrentProcessId()) return false;
    wchar_t title[512] = L"";
    GetWindowTextW(window, title, 512);
    return std::wstring(title).find(words) != std::wstring::npos;
  });
}

}  // namespace journey
