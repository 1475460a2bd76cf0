// Stand-in for the kernel's log-file class (its mode words are not read):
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
// What the in-memory copy of a log with a file keeps at most (characters).
inline constexpr size_t kPlumeLogMemoryChars = 262144;
// The last line of a file that reached its size.
inline constexpr char kPlumeLogFullLine[] = "**** Log full, later lines are not written ****\r\n";

class CPlumeLog {
 public:
  CPlumeLog() = default;
  ~CPlumeLog();
  CPlumeLog(const CPlumeLog&) = delete;
  CPlumeLog& operator=(const CPlumeLog&) = delete;

  // Opens (creates or truncates) the file; with a null path the log keeps its
  // lines in memory only. A file grows to at most `max_size` bytes (0: no
  // limit): the line that would pass it is replaced by one last line saying
  // the log is full, and later lines go to the in-memory copy only.
  HRESULT Open(const wchar_t* path, unsigned mode = 0, unsigned max_size = 0);
  void Close();
  void Write(unsigned flags, const wchar_t* format, ...);
  // Everything written since construction or the last Clear, one "\n" after
  // each line; a log with a file keeps its first kPlumeLogMemoryChars only.
  std::wstring Text() const;
  void Clear();

 private:
  mutable std::mutex lock_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  unsigned max_size_ = 0;
  unsigned long long file_bytes_ = 0;
  bool full_ = false;
  bool memory_full_ = false;
  std::wstring text_;
};
