#include "kernel/fileio/qzfilecopy.h"

#include <vector>

#include "kernel/vocabulary/results.h"

namespace {

constexpr DWORD kFileCopyChunkBytes = 128 * 1024;

HRESULT FileCopyLastError() {
  const DWORD error = GetLastError();
  return HRESULT_FROM_WIN32(error ? error : ERROR_GEN_FAILURE);
}

HRESULT FileCopyChunks(HANDLE from, HANDLE to, uint64_t size, const QzFileCopyProgress* progress) {
  std::vector<char> buffer(kFileCopyChunkBytes);
  uint64_t done = 0;
  while (done < size) {
    DWORD read = 0;
    if (!ReadFile(from, buffer.data(), kFileCopyChunkBytes, &read, nullptr)) return FileCopyLastError();
    if (read == 0) return HRESULT_FROM_WIN32(ERROR_HANDLE_EOF);  // the source shrank meanwhile
    DWORD written = 0;
    if (!WriteFile(to, buffer.data(), read, &written, nullptr) || written != read) return QZ_E_WRITEFAILED;
    done += read;
    if (progress && progress->report) progress->report(progress->context, done, size);
    if (progress && progress->cancelled && progress->cancelled(progress->context)) return QZ_E_CANCELLED;
  }
  return S_OK;
}

}  // namespace

HRESULT QzFile_CopyWithProgress(const wchar_t* source, const wchar_t* target, bool failIfExists,
                                const QzFileCopyProgress* progress) {
  if (!source || !target) return E_POINTER;
  HANDLE from = CreateFileW(source, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                            nullptr);
  if (from == INVALID_HANDLE_VALUE) return FileCopyLastError();
  FILETIME created{}, accessed{}, written{};
  LARGE_INTEGER size{};
  if (!GetFileTime(from, &created, &accessed, &written) || !GetFileSizeEx(from, &size)) {
    const HRESULT hr = FileCopyLastError();
    CloseHandle(from);
    return hr;
  }
  HANDLE to = CreateFileW(target, GENERIC_WRITE, 0, nullptr, failIfExists ? CREATE_NEW : CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (to == INVALID_HANDLE_VALUE) {
    const HRESULT hr = FileCopyLastError();
    CloseHandle(from);
    return hr;
  }
  HRESULT hr = FileCopyChunks(from, to, static_cast<uint64_t>(size.QuadPart), progress);
  if (SUCCEEDED(hr) && !SetFileTime(to, &created, &accessed, &written)) hr = FileCopyLastError();
  CloseHandle(to);
  CloseHandle(from);
  if (FAILED(hr)) DeleteFileW(target);
  return hr;
}
