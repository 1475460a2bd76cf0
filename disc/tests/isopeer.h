// isoinfo, the host's reader of ISO 9660 images, run from a test under Wine:
// the host's shell runs it with its output into a file, and the test waits
// for the exit status the script leaves beside it.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

#include "disc/tests/imagedisc.h"

namespace disctest {

inline std::string HostPathOf(const std::wstring& path) {
  using ToUnix = char*(CDECL*)(const wchar_t*);
  static const auto toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  char* unix = toUnix ? toUnix(path.c_str()) : nullptr;
  if (!unix) return "";
  std::string out(unix);
  HeapFree(GetProcessHeap(), 0, unix);
  return out;
}

inline std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

struct IsoInfo {
  int status = -1;
  std::string output;  // stdout only: -x gives the file's bytes
};

// isoinfo with `arguments` (already quoted) on the image; `work` holds the script.
inline IsoInfo RunIsoInfo(const std::wstring& image, const std::string& arguments, const std::wstring& work) {
  constexpr DWORD kMostWaitMs = 60000, kPollMs = 20;
  // A script and status of each run's own: a shell reads its script as it
  // runs it, so the last run's shell, still reading to its script's end,
  // would read a next script written over the same file from the middle.
  static std::atomic<unsigned> runs{0};
  const std::wstring name = work + L"\\isoinfo-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++runs);
  const std::wstring script = name + L".sh", out = work + L"\\isoinfo.out", status = name + L".status";
  DeleteFileW(status.c_str());
  const std::string done = HostPathOf(status);
  const std::string text = "isoinfo " + arguments + " -i " + ShellQuoted(HostPathOf(image)) + " > " +
                           ShellQuoted(HostPathOf(out)) + " 2>/dev/null\necho $? > " + ShellQuoted(done + ".part") +
                           " && mv " + ShellQuoted(done + ".part") + " " + ShellQuoted(done) + "\nexit\n";
  HANDLE file = CreateFileW(script.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  if (file != INVALID_HANDLE_VALUE) WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr), CloseHandle(file);
  std::wstring command = L"sh \"";
  for (char c : HostPathOf(script)) command += wchar_t(static_cast<unsigned char>(c));
  command += L"\"";
  STARTUPINFOW si{sizeof(si)};
  PROCESS_INFORMATION pi{};
  IsoInfo result;
  if (!CreateProcessW(L"Z:\\bin\\sh", command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return result;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  const DWORD start = GetTickCount();
  while (!Exists(status)) {
    if (GetTickCount() - start > kMostWaitMs) return result;
    Sleep(kPollMs);
  }
  result.status = std::atoi(ReadAll(status).c_str());
  result.output = ReadAll(out);
  DeleteFileW(script.c_str());  // a shell still reading it reads it to its end
  DeleteFileW(status.c_str());
  return result;
}

}  // namespace disctest
