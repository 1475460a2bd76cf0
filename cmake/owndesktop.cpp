// Runs one test program on a desktop of its own and exits with its status.
//
//   tavro_owndesktop.exe PROGRAM [ARGUMENTS...]
//
// The test programs run in parallel in one Wine prefix, and the windows of a
// desktop share one foreground window and one active window: a window shown
// or closed by one program activates or deactivates the windows of another,
// which moves its focus and closes the label or cell editor a test has just
// opened. On a desktop of its own a program's focus is its own. The program
// and what it starts get the desktop; the program is ended with this one
// (when ctest's timeout stops it). PROGRAM may be a Unix path: the prefix's
// Z: drive is the Unix root.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

constexpr int kExitCannotStart = 125;
// Starts of the program whose process ended before its first thread ran.
constexpr int kStartAttempts = 3;
constexpr DWORD kRestartDelayMs = 1000;

// The command line after this program's own name, as the system gave it.
std::wstring ChildCommandLine() {
  const wchar_t* line = GetCommandLineW();
  bool quoted = false;
  while (*line && (quoted || (*line != L' ' && *line != L'\t'))) {
    if (*line == L'"') quoted = !quoted;
    ++line;
  }
  while (*line == L' ' || *line == L'\t') ++line;
  std::wstring command = line;
  if (!command.empty() && command.front() == L'/') {
    const size_t end = command.find_first_of(L" \t");
    std::wstring program = L"Z:" + command.substr(0, end);
    for (wchar_t& c : program)
      if (c == L'/') c = L'\\';
    command = L'"' + program + L'"' + (end == std::wstring::npos ? L"" : command.substr(end));
  }
  return command;
}

}  // namespace

int wmain() {
  std::wstring command = ChildCommandLine();
  if (command.empty()) {
    fwprintf(stderr, L"usage: tavro_owndesktop PROGRAM [ARGUMENTS...]\n");
    return kExitCannotStart;
  }
  wchar_t name[64];
  swprintf(name, 64, L"tavro-test-%lu", GetCurrentProcessId());
  HDESK desktop = CreateDesktopW(name, nullptr, nullptr, 0, GENERIC_ALL, nullptr);
  if (!desktop) {
    fwprintf(stderr, L"tavro_owndesktop: cannot create a desktop (error %lu)\n", GetLastError());
    return kExitCannotStart;
  }
  // Wine gives the threads a program starts later the desktop of the thread
  // that started the program, not the one the program was started on: this
  // thread moves there first, so that all of the program's threads share it.
  if (!SetThreadDesktop(desktop)) {
    fwprintf(stderr, L"tavro_owndesktop: cannot use the desktop (error %lu)\n", GetLastError());
    CloseDesktop(desktop);
    return kExitCannotStart;
  }
  // The program goes with this one: ctest's timeout ends this process only.
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.lpDesktop = name;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  for (int attempt = 1;; ++attempt) {
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr, &startup,
                       &process))
      break;
    const DWORD error = GetLastError();
    fwprintf(stderr, L"tavro_owndesktop: cannot start %ls (error %lu)\n", command.c_str(), error);
    // Wine says ERROR_INTERNAL_ERROR when the new process ended (or was
    // ended) before its first thread reached the server: none of the
    // program's own code ran, and what the loader printed is just above. Such
    // a start is made again; any other failure is the program's own.
    if (error == ERROR_INTERNAL_ERROR)
      fwprintf(stderr, L"tavro_owndesktop: the program's process ended before its first thread started\n");
    if (error != ERROR_INTERNAL_ERROR || attempt == kStartAttempts) {
      if (job) CloseHandle(job);
      return kExitCannotStart;
    }
    fwprintf(stderr, L"tavro_owndesktop: starting it again (attempt %d of %d)\n", attempt + 1, kStartAttempts);
    Sleep(kRestartDelayMs);
  }
  if (job) AssignProcessToJobObject(job, process.hProcess);
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  if (job) CloseHandle(job);
  return static_cast<int>(status);
}
