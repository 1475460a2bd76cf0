#include "shell/tests/journeys/harness/threaddump.h"

#include <algorithm>
#include <cstdio>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

namespace {

// The debugger walks every thread of every process: a loaded machine takes
// tens of seconds.
constexpr DWORD kThreadDumpMs = 120000;
constexpr DWORD kKilledDebuggerCode = 1;
// The most of a dump copied into the journey's output.
constexpr size_t kDumpEchoBytes = 256 * 1024;

// The dump copied to stderr: the test's Wine prefix, and the file in its
// temporary folder with it, is made anew for the next run, so the run's log
// is where a rare hang's threads are kept.
void EchoDump(const std::wstring& path) {
  FILE* file = _wfopen(path.c_str(), L"rb");
  if (!file) return;
  std::fprintf(stderr, "---- threads (%s) ----\n", Narrow(path).c_str());
  char chunk[4096];
  size_t echoed = 0, read = 0;
  while (echoed < kDumpEchoBytes &&
         (read = std::fread(chunk, 1, std::min(sizeof(chunk), kDumpEchoBytes - echoed), file)) > 0) {
    std::fwrite(chunk, 1, read, stderr);
    echoed += read;
  }
  if (echoed >= kDumpEchoBytes) std::fprintf(stderr, "\n[the rest left out after %zu bytes]\n", kDumpEchoBytes);
  std::fprintf(stderr, "---- end of the threads ----\n");
  std::fclose(file);
}

}  // namespace

std::wstring WriteThreadDump(HANDLE process) {
  wchar_t folder[MAX_PATH] = {};
  const DWORD length = GetTempPathW(MAX_PATH, folder);
  if (!process || length == 0 || length >= MAX_PATH) return L"";
  const std::wstring path =
      std::wstring(folder) + L"tavro threads of process " + std::to_wstring(GetProcessId(process)) + L".txt";
  SECURITY_ATTRIBUTES inherited{sizeof(inherited), nullptr, TRUE};
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return L"";
  STARTUPINFOW si{sizeof(si)};
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = nullptr;
  si.hStdOutput = file;
  si.hStdError = file;
  PROCESS_INFORMATION pi{};
  std::wstring command = L"winedbg.exe --command \"bt all\"";
  const BOOL started =
      CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi);
  CloseHandle(file);
  if (!started) {
    DeleteFileW(path.c_str());
    return L"";
  }
  CloseHandle(pi.hThread);
  const bool ended = WaitForSingleObject(pi.hProcess, kThreadDumpMs) == WAIT_OBJECT_0;
  if (!ended) TerminateProcess(pi.hProcess, kKilledDebuggerCode);
  CloseHandle(pi.hProcess);
  return ended ? path : L"";
}

std::string ThreadDumpNote(HANDLE process) {
  const std::wstring path = WriteThreadDump(process);
  if (path.empty()) return "; no thread dump";
  EchoDump(path);
  char id[16];
  std::snprintf(id, sizeof(id), "%08lx", static_cast<unsigned long>(GetProcessId(process)));
  return "; its threads: " + Narrow(path) + " (process " + id + ")";
}

}  // namespace journey
