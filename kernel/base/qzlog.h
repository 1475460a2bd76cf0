// CLog: a text log file that several threads write lines to. Each line is
// formatted (wide printf format), converted to UTF-8 and appended with a line
// end as one write, so lines of different threads never mix. A log that is
// not open drops its lines.
#pragma once

#include <windows.h>

// Line kinds; a log writes the lines whose kind is in its mask.
enum : DWORD {
  kQzLogError = 0x1,
  kQzLogWarning = 0x2,
  kQzLogTrace = 0x4,  // call traces
  kQzLogAll = 0xFFFFFFFFu,
};

class CLog {
 public:
  CLog();
  ~CLog();
  CLog(const CLog&) = delete;
  CLog& operator=(const CLog&) = delete;

  // Opens (creating it when missing) the file to append to; a log already
  // open closes first. The file's open failure.
  HRESULT Open(const wchar_t* path, DWORD mask = kQzLogAll);
  void Close();
  bool IsOpen() const;
  // S_FALSE when the log is closed or the kind is masked out; a write failure.
  HRESULT Write(DWORD kind, const wchar_t* format, ...);

 private:
  mutable CRITICAL_SECTION section_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  DWORD mask_ = kQzLogAll;
};
