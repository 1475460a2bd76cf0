// Start-up and shutdown of the program: the time from starting tavro.exe to
// its initialisation-complete message, and from WM_CLOSE to the process's
// end; median of 10 runs. With --skin the runs are made twice, without a
// skin and with the skin fixtures' described 150-image archive named in the
// framework preferences (goal: at most 100 ms more); the preference file is
// put back as it was.
#include <windows.h>
#include <shlobj.h>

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

constexpr wchar_t kBenchSkin[] = L"bench-described.zip";

std::wstring SettingsFile() {
  wchar_t base[MAX_PATH] = {};
  SHGetSpecialFolderPathW(nullptr, base, CSIDL_APPDATA, TRUE);
  return std::wstring(base) + L"\\Ulvo\\Tavro Raz\\QZFWPrefs.xml";
}

bool ReadAll(const std::wstring& path, std::string* bytes) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(f, buffer, sizeof buffer, &read, nullptr) && read > 0) bytes->append(buffer, read);
  CloseHandle(f);
  return true;
}

bool WriteAll(const std::wstring& path, const std::string& bytes) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(f);
  return written == bytes.size();
}

// Names the skin (empty: none) in the framework preference file.
bool NameSkin(const std::wstring& file, const char* skin) {
  std::wstring folder = file;
  folder.resize(folder.find_last_of(L'\\'));
  SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
  return WriteAll(file, std::string("<ROOT><PREFS><PREF name=\"szCurrentSkyn\" type=\"String\"><VERSION>1</VERSION>"
                                    "<VALUE>") + skin + "</VALUE></PREF></PREFS></ROOT>");
}

struct Medians {
  double startup = 0, shutdown = 0;
};

bool RunProgram(const std::wstring& program, const wchar_t* hex, const char* label, Medians* out) {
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
      return false;
    }
    CloseHandle(pi.hThread);
    if (!PumpUntil([] { return g_initComplete; })) {
      std::printf("%s run %d: no initialisation-complete message\n", label, run);
      TerminateProcess(pi.hProcess, 1);
      CloseHandle(pi.hProcess);
      return false;
    }
    const double t1 = Now();
    PostMessageW(g_frame, WM_CLOSE, 0, 0);
    PumpUntil([&] { return WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0; });
    const double t2 = Now();
    CloseHandle(pi.hProcess);
    startup.push_back(t1 - t0);
    shutdown.push_back(t2 - t1);
    std::printf("%s run %d: start-up %.3f s, shutdown %.3f s\n", label, run, t1 - t0, t2 - t1);
  }
  out->startup = Median(startup);
  out->shutdown = Median(shutdown);
  std::printf("%s: median start-up %.3f s (goal 1.5 s), median shutdown %.3f s (goal 0.5 s)\n", label, out->startup,
              out->shutdown);
  return true;
}

// The runs with and without the skin; the preference file put back as it was.
bool CompareWithSkin(const std::wstring& program, const wchar_t* hex) {
  // The described archive of the skin fixtures goes into the skins folder beside the program.
  std::wstring build = program;
  build.resize(build.find_last_of(L'\\'));  // build\shell
  const std::wstring skins = build + L"\\skins";
  build.resize(build.find_last_of(L'\\'));  // build
  CreateDirectoryW(skins.c_str(), nullptr);
  const std::wstring source = build + L"\\skins\\skins\\" + kBenchSkin, target = skins + L"\\" + kBenchSkin;
  if (!CopyFileW(source.c_str(), target.c_str(), FALSE)) {
    std::printf("no skin archive at the skin fixtures (ctest -R skin_fixtures makes it)\n");
    return false;
  }
  const std::wstring prefs = SettingsFile();
  std::string kept;
  const bool hadPrefs = ReadAll(prefs, &kept);
  Medians plain, skinned;
  bool ran = NameSkin(prefs, "") && RunProgram(program, hex, "no skin", &plain);
  ran = ran && NameSkin(prefs, "bench-described.zip") && RunProgram(program, hex, "with the skin", &skinned);
  if (hadPrefs)
    WriteAll(prefs, kept);
  else
    DeleteFileW(prefs.c_str());
  DeleteFileW(target.c_str());
  if (ran)
    std::printf("the skin adds %.0f ms to the start-up (goal at most 100 ms)\n",
                (skinned.startup - plain.startup) * 1000);
  return ran;
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IONBF, 0);
  const bool withSkin = argc > 1 && std::string(argv[1]) == "--skin";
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

  Medians plain;
  const bool ran = withSkin ? CompareWithSkin(program, hex) : RunProgram(program, hex, "no skin", &plain);
  DestroyWindow(listener);
  return ran ? 0 : 1;
}
