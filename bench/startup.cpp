// Start-up and shutdown of the program: the time from starting tavro.exe to
// its initialisation-complete message, and from WM_CLOSE to the process's
// end; median of 10 runs (--runs N). The program starts without its logo as
// the journeys start it (-NOLOGO); --logo starts it as a user does, with the
// splash and its minimum time from the preferences. With --skin the runs are
// made in pairs, without a skin and with the skin fixtures' described
// 150-image archive named in the framework preferences, taking turns, and the
// skin's part is the median of the pairs' differences (goal: at most 100 ms
// more); the preference file is put back as it was. --trace has the program write its
// start-up stages (TAVRO_STARTUP_TRACE) and prints each stage's median.
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

namespace {

int g_runs = 10;
bool g_logo = false;
std::wstring g_tracePath;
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

// One start and close: the start-up and shutdown times in seconds.
bool RunOnce(const std::wstring& program, const wchar_t* hex, const char* label, int run, double* startup,
             double* shutdown) {
  g_initComplete = false;
  g_frame = nullptr;
  std::wstring line = L"\"" + program + L"\" " + (g_logo ? L"" : L"-NOLOGO ") + L"-NOTIFYWINDOW:" + hex;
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
  *startup = t1 - t0;
  *shutdown = t2 - t1;
  std::printf("%s run %d: start-up %.3f s, shutdown %.3f s\n", label, run, *startup, *shutdown);
  return true;
}

void PrintMedians(const char* label, const std::vector<double>& startup, const std::vector<double>& shutdown,
                  Medians* out) {
  out->startup = Median(startup);
  out->shutdown = Median(shutdown);
  std::printf("%s: median start-up %.3f s (goal 1.5 s), median shutdown %.3f s (goal 0.5 s)\n", label, out->startup,
              out->shutdown);
}

bool RunProgram(const std::wstring& program, const wchar_t* hex, const char* label, Medians* out) {
  std::vector<double> startup, shutdown;
  for (int run = 0; run < g_runs; ++run) {
    double up = 0, down = 0;
    if (!RunOnce(program, hex, label, run, &up, &down)) return false;
    startup.push_back(up);
    shutdown.push_back(down);
  }
  PrintMedians(label, startup, shutdown, out);
  return true;
}

// Each stage's median over the runs the trace file holds (a "---" line ends a
// run), in the order of the first run; the file is deleted.
void PrintTrace() {
  FILE* file = _wfopen(g_tracePath.c_str(), L"r, ccs=UTF-8");
  if (!file) {
    std::printf("no start-up trace was written\n");
    return;
  }
  std::vector<std::wstring> order;
  std::map<std::wstring, std::vector<double>> own, total;
  wchar_t line[512];
  while (fgetws(line, 512, file)) {
    double ms = 0, at = 0;
    int used = 0;
    if (swscanf(line, L"%lf %lf %n", &ms, &at, &used) < 2) continue;
    std::wstring stage(line + used);
    while (!stage.empty() && (stage.back() == L'\n' || stage.back() == L'\r')) stage.pop_back();
    if (own.find(stage) == own.end()) order.push_back(stage);
    own[stage].push_back(ms);
    total[stage].push_back(at);
  }
  fclose(file);
  DeleteFileW(g_tracePath.c_str());
  std::printf("%10s %10s  stage (medians over %d runs, ms)\n", "own", "at", g_runs);
  for (const std::wstring& stage : order)
    std::printf("%10.1f %10.1f  %ls\n", Median(own[stage]), Median(total[stage]), stage.c_str());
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
  // The runs take turns, the pair's first one alternating, so that a load
  // that drifts over the runs falls on both alike; each pair's difference is
  // the skin's part of that moment.
  std::vector<double> plainUp, plainDown, skinnedUp, skinnedDown, added;
  bool ran = true;
  for (int run = 0; run < g_runs && ran; ++run) {
    double up[2] = {}, down[2] = {};
    for (int turn = 0; turn < 2 && ran; ++turn) {
      const int skinned = (run + turn) % 2;
      ran = NameSkin(prefs, skinned ? "bench-described.zip" : "") &&
            RunOnce(program, hex, skinned ? "with the skin" : "no skin", run, &up[skinned], &down[skinned]);
    }
    plainUp.push_back(up[0]);
    plainDown.push_back(down[0]);
    skinnedUp.push_back(up[1]);
    skinnedDown.push_back(down[1]);
    added.push_back(up[1] - up[0]);
  }
  Medians plain, skinned;
  if (ran) {
    PrintMedians("no skin", plainUp, plainDown, &plain);
    PrintMedians("with the skin", skinnedUp, skinnedDown, &skinned);
  }
  if (hadPrefs)
    WriteAll(prefs, kept);
  else
    DeleteFileW(prefs.c_str());
  DeleteFileW(target.c_str());
  if (ran) {
    std::vector<double> sorted = added;
    std::sort(sorted.begin(), sorted.end());
    std::printf("the skin adds %.0f ms to the start-up (median of the %d pairs' differences; quartiles %.0f and %.0f "
                "ms; goal at most 100 ms)\n",
                Median(added) * 1000, g_runs, sorted[sorted.size() / 4] * 1000, sorted[sorted.size() * 3 / 4] * 1000);
  }
  return ran;
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IONBF, 0);
  bool withSkin = false, trace = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--skin") withSkin = true;
    if (a == "--logo") g_logo = true;
    if (a == "--trace") trace = true;
    if (a == "--runs" && i + 1 < argc) g_runs = std::max(1, std::atoi(argv[++i]));
  }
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

  if (trace) {
    wchar_t folder[MAX_PATH] = {}, file[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    GetTempFileNameW(folder, L"tst", 0, file);
    DeleteFileW(file);
    g_tracePath = file;
    SetEnvironmentVariableW(L"TAVRO_STARTUP_TRACE", file);
  }
  Medians plain;
  const bool ran = withSkin ? CompareWithSkin(program, hex) : RunProgram(program, hex, "no skin", &plain);
  DestroyWindow(listener);
  if (trace) PrintTrace();
  return ran ? 0 : 1;
}
