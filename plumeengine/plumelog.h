// Stand-in for the kernel's log-file class until the kernel layer has one:
// the scan log and per-plug-in OpenFX call logs of the plug-in host. Lines
// are wide printf formats ("%hs" for ANSI arguments); each Write appends one
// line to the file (UTF-8) and, for tests, to an in-memory copy. Replaced by
// the kernel log class when it exists.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>

// The flag value of OpenFX call-trace lines.
inline constexpr unsigned kPlumeLogCallTrace = 4;
// Mode and size the plug-in manager opens its scan log with.
inline constexpr unsigned kPlumeScanLogMode = 0x10007;
inline constexpr unsigned kPlumeScanLogSize = 1048576;

class CPlumeLog {
 public:
  CPlumeLog() = default;
  ~CPlumeLog();
  CPlumeLog(const CPlumeLog&) = delete;
  CPlumeLog& operator=(const CPlumeLog&) = delete;

  // Opens (creates or truncates) the file; with a null path the log keeps its lines in memory only.
  HRESULT Open(const wchar_t* path, unsigned mode = 0, unsigned max_size = 0);
  void Close();
  void Write(unsigned flags, const wchar_t* format, ...);
  // Everything written since construction or the last Clear, one "\n" after each line.
  std::wstring Text() const;
  void Clear();

 private:
  mutable std::mutex lock_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  std::wstring text_;
};
