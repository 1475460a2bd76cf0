// Start-up and shutdown of the program: the time from starting tavro.exe to
// its initialisation-complete message, and from WM_CLOSE to the process's
// end; median of 10 runs.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 10;
constexpr DWORD kTimeoutMs = 60000;
constexpr ULONG_PTR kStatusText = 3;

HWND g_frame = nullptr;
bool g_initComplete = false;

LRESULT CALLBACK ListenerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) {
    const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (copy->dwData == kStatusText && !g_initComplete) {
      g_initComplete = true;
      g_frame = reinterpret_cast<HWND>(wParam);
    }
    return 1;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

double Now() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

template <typename Done>
bool PumpUntil(Done done) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > kTimeoutMs) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  return true;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main() {
  setvbuf(stdout, nullptr, _IONBF, 0);
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring program(self);
  program.resize(program.find_last_of(L'\\'));  // build\bench
  program.resize(program.find_last_of(L'\\'));  // build
  program += L"\\shell\\tavro.exe";

  WNDCLASSW wc{};
  wc.lpfnWndProc = ListenerProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"Tavro.Bench.Listener";
  RegisterClassW(&wc);
  HWND listener = CreateWindowW(wc.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
  wchar_t hex[32];
  wsprintfW(hex, L"%IX", reinterpret_cast<UINT_PTR>(listener));

  std::vector<double> startup, shutdown;
  for (int run = 0; run < kRuns; ++run) {
    g_initComplete = false;
    g_frame = nullptr;
    std::wstring line = L"\"" + program + L"\" -NOTIFYWINDOW:" + hex;
    STARTUPINFOW si{sizeof(si)};
    PROCESS_INFORMATION pi{};
    const double t0 = Now();
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
      std::printf("cannot start the program\n");
      return 1;
    }
    CloseHandle(pi.hThread);
    if (!PumpUntil([] { return g_initComplete; })) {
      std::printf("run %d: no initialisation-complete message\n", run);
      TerminateProcess(pi.hProcess, 1);
      return 1;
    }
    const double t1 = Now();
    std::printf("run %d: initialised after %.3f s\n", run, t1 - t0);
    PostMessageW(g_frame, WM_CLOSE, 0, 0);
    PumpUntil([&] { return WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0; });
    const double t2 = Now();
    CloseHandle(pi.hProcess);
    startup.push_back(t1 - t0);
    shutdown.push_back(t2 - t1);
    std::printf("run %d: start-up %.3f s, shutdown %.3f s\n", run, t1 - t0, t2 - t1);
  }
  std::printf("median start-up %.3f s (goal 1.5 s), median shutdown %.3f s (goal 0.5 s)\n", Median(startup),
              Median(shutdown));
  DestroyWindow(listener);
  return 0;
}
