// A read-only Win32 file and small path helpers.
#pragma once

#include <windows.h>

#include <cstdint>

#include "framework/strings.h"
#include "kernel/fileio/qzfileio.h"

class QzFile {
 public:
  QzFile() = default;
  virtual ~QzFile();
  QzFile(const QzFile&) = delete;
  QzFile& operator=(const QzFile&) = delete;

  HRESULT OpenForRead(const wchar_t* path);
  // S_OK only when exactly `bytes` were read.
  HRESULT Read(void* buffer, DWORD bytes);
  HANDLE Handle() const { return m_file; }

 private:
  HANDLE m_file = INVALID_HANDLE_VALUE;
};

BOOL QzDirectoryExists(const wchar_t* path);
// Directory part up to and including the last backslash; E_INVALIDARG without one.
HRESULT QzSplitPathAtLastSlash(const CQzString& path, CQzString* directory);
HRESULT QzGetDirectoryOfPath(const CQzString& path, CQzString* directory);
// 0 when the file cannot be opened.
int64_t QzGetFileSizeOfPath(const wchar_t* path);
