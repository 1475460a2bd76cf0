#include "framework/files.h"

QzFile::~QzFile() {
  if (m_file != INVALID_HANDLE_VALUE) {
    HANDLE file = m_file;
    m_file = INVALID_HANDLE_VALUE;
    CloseHandle(file);
  }
}

HRESULT QzFile::OpenForRead(const wchar_t* path) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (static_cast<LONG>(error) <= 0) return static_cast<HRESULT>(error);
    return static_cast<HRESULT>(0x80070000u | (error & 0xFFFF));
  }
  if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);
  m_file = file;
  return S_OK;
}

HRESULT QzFile::Read(void* buffer, DWORD bytes) {
  DWORD read = 0;
  if (!QzReadFile(m_file, buffer, bytes, &read, nullptr) || read != bytes) return E_FAIL;
  return S_OK;
}

BOOL QzDirectoryExists(const wchar_t* path) {
  wchar_t current[MAX_PATH];
  const DWORD had = GetCurrentDirectoryW(MAX_PATH, current);
  const BOOL exists = SetCurrentDirectoryW(path);
  if (had > 0 && had < MAX_PATH) SetCurrentDirectoryW(current);
  return exists;
}

HRESULT QzSplitPathAtLastSlash(const CQzString& path, CQzString* directory) {
  const int slash = path.ReverseFind(L'\\');
  if (slash < 0) return E_INVALIDARG;
  *directory = path.Left(slash + 1);
  return S_OK;
}

HRESULT QzGetDirectoryOfPath(const CQzString& path, CQzString* directory) {
  return QzSplitPathAtLastSlash(path, directory);
}

int64_t QzGetFileSizeOfPath(const wchar_t* path) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  DWORD high = 0;
  SetLastError(0);
  const DWORD low = GetFileSize(file, &high);
  const DWORD error = GetLastError();
  CloseHandle(file);
  if (low == INVALID_FILE_SIZE && error != NO_ERROR) return 0;
  return (static_cast<int64_t>(high) << 32) | low;
}
