#include "persistence/savetarget.h"

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

HRESULT SaveTarget_Check(const wchar_t* path) {
  if (!path || !path[0]) return E_INVALIDARG;
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return S_OK;  // a new file
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return HRESULT_FROM_WIN32(ERROR_DIRECTORY);
  if (attributes & FILE_ATTRIBUTE_READONLY) return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
  // The rename that ends a save replaces the file as a delete would: a file
  // opened elsewhere without delete sharing refuses this open as it would
  // refuse the rename.
  HANDLE file = CreateFileW(path, DELETE, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // Gone since the attributes were read: a new file again.
    if (error == ERROR_FILE_NOT_FOUND) return S_OK;
    return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
  }
  CloseHandle(file);
  return S_OK;
}
