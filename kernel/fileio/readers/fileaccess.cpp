/*
 * Opens a file for shared reading, notes its size once, and checks reads against that size before
 * looping until every byte has arrived.
 */
#include "kernel/fileio/readers/fileaccess.h"

#include "kernel/fileio/qzfilehandle.h"
#include "kernel/vocabulary/results.h"

HRESULT QzFileAccess::Open(const wchar_t* path) {
  Close();
  if (!path || !*path) return E_INVALIDARG;
  file_ = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file_ == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file_, &size)) {
    // Read before Close, which can change the thread's last error.
    const HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
    Close();
    return hr;
  }
  size_ = size.QuadPart;
  return S_OK;
}

void QzFileAccess::Close() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
  size_ = 0;
}

HRESULT QzFileAccess::ReadAt(int64_t offset, void* buffer, uint32_t bytes) const {
  if (!IsOpen()) return E_UNEXPECTED;
  if (!Holds(offset, bytes)) return QZ_E_MALFORMED;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  while (bytes > 0) {
    DWORD got = 0;
    const HRESULT hr = QzFileHandle_ReadAt(file_, offset, out, bytes, &got);
    if (FAILED(hr)) return hr;
    // The size dates from Open, so a file shortened since then shows up here as a read of nothing.
    if (got == 0) return QZ_E_MALFORMED;
    out += got;
    offset += got;
    bytes -= got;
  }
  return S_OK;
}
