#include "shell/tests/journeys/harness/threaddump.h"

#include <cstdio>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

namespace {

// The debugger walks every thread of every process: a loaded machine takes
// tens of seconds.
constexpr DWORD kThreadDumpMs = 120000;
constexpr DWORD kKilledDebuggerCode = 1;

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
  char id[16];
  std::snprintf(id, sizeof(id), "%08lx", static_cast<unsigned long>(GetProcessId(process)));
  return "; its threads: " + Narrow(path) + " (process " + id + ")";
}

}  // namespace journey
