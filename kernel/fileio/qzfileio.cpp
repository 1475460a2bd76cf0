#include "kernel/fileio/qzfileio.h"

#include <string>

BOOL QzReadFile(HANDLE file, void* buffer, DWORD bytes, DWORD* read, OVERLAPPED* overlapped) {
  DWORD total = 0;
  BOOL ok = TRUE;
  while (total < bytes) {
    DWORD got = 0;
    ok = ReadFile(file, static_cast<BYTE*>(buffer) + total, bytes - total, &got, overlapped);
    if (!ok || got == 0 || overlapped) {
      total += got;
      break;
    }
    total += got;
  }
  if (read) *read = total;
  return ok;
}

HRESULT QzCreateDirectoryTree(const wchar_t* folder) {
  if (!folder || !*folder) return E_INVALIDARG;
  std::wstring path(folder);
  while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  if (path.empty()) return S_OK;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? S_OK : E_FAIL;
  int slash = static_cast<int>(path.size()) - 1;
  while (slash >= 0 && path[slash] != L'\\' && path[slash] != L'/') --slash;
  if (slash > 0 && path[slash - 1] != L':') {
    HRESULT hr = QzCreateDirectoryTree(path.substr(0, slash).c_str());
    if (FAILED(hr)) return hr;
  }
  if (CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return S_OK;
  return HRESULT_FROM_WIN32(GetLastError());
}

