#include "kernel/fileio/qzwholefile.h"

#include <algorithm>

namespace {

// The most one WriteFile call is given: a DWORD's count, kept well below it.
constexpr size_t kWholeFileWritePiece = size_t(1) << 24;

HRESULT WholeFileLastError() {
  const DWORD error = GetLastError();
  return HRESULT_FROM_WIN32(error ? error : ERROR_GEN_FAILURE);
}

}  // namespace

HRESULT QzWholeFile::Create(const wchar_t* path) {
  Discard();
  if (!path || !*path) return E_INVALIDARG;
  path_ = path;
  side_ = path_ + kQzWholeFileSideSuffix;
  file_ = CreateFileW(side_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file_ == INVALID_HANDLE_VALUE) {
    const HRESULT hr = WholeFileLastError();
    side_.clear();  // not ours: a folder or another's file may stand there
    return hr;
  }
  failure_ = S_OK;
  return S_OK;
}

HRESULT QzWholeFile::Write(const void* bytes, size_t size) {
  if (file_ == INVALID_HANDLE_VALUE) return E_UNEXPECTED;
  if (FAILED(failure_)) return failure_;
  if (!bytes && size) {
    Fail(E_POINTER);
    return failure_;
  }
  const char* at = static_cast<const char*>(bytes);
  while (size > 0) {
    const DWORD want = static_cast<DWORD>(std::min(size, kWholeFileWritePiece));
    DWORD wrote = 0;
    if (!WriteFile(file_, at, want, &wrote, nullptr)) {
      Fail(WholeFileLastError());
      return failure_;
    }
    if (wrote != want) {
      Fail(HRESULT_FROM_WIN32(ERROR_DISK_FULL));
      return failure_;
    }
    at += wrote;
    size -= wrote;
  }
  return S_OK;
}

HRESULT QzWholeFile::Close() {
  if (file_ == INVALID_HANDLE_VALUE) return side_.empty() ? E_UNEXPECTED : failure_;
  if (SUCCEEDED(failure_) && !FlushFileBuffers(file_)) Fail(WholeFileLastError());
  if (!CloseHandle(file_)) Fail(WholeFileLastError());
  file_ = INVALID_HANDLE_VALUE;
  return failure_;
}

HRESULT QzWholeFile::Keep(bool replace) {
  if (side_.empty()) return FAILED(failure_) ? failure_ : E_UNEXPECTED;
  HRESULT hr = Close();
  // A read-only file is not replaced (some systems' moves would replace it).
  const DWORD there = GetFileAttributesW(path_.c_str());
  if (SUCCEEDED(hr) && there != INVALID_FILE_ATTRIBUTES && (there & FILE_ATTRIBUTE_READONLY))
    hr = HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  if (SUCCEEDED(hr) && !MoveFileExW(side_.c_str(), path_.c_str(), flags)) hr = WholeFileLastError();
  if (FAILED(hr)) {
    failure_ = hr;
    Discard();
    return hr;
  }
  side_.clear();
  return S_OK;
}

void QzWholeFile::Discard() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_), file_ = INVALID_HANDLE_VALUE;
  if (side_.empty()) return;
  // The side file is ours, whatever attributes a copy gave it.
  SetFileAttributesW(side_.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(side_.c_str());
  side_.clear();
}

HRESULT QzFile_WriteWhole(const wchar_t* path, const void* bytes, size_t size) {
  if (!path || !*path || (!bytes && size)) return E_INVALIDARG;
  QzWholeFile file;
  HRESULT hr = file.Create(path);
  if (SUCCEEDED(hr)) hr = file.Write(bytes, size);
  if (SUCCEEDED(hr)) hr = file.Keep();
  return hr;
}

HRESULT QzFile_EditWhole(const wchar_t* path, bool fresh, const std::function<HRESULT(const wchar_t* side)>& edit) {
  if (!path || !*path || !edit) return E_INVALIDARG;
  const bool existed = GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
  QzWholeFile file;
  HRESULT hr = file.Create(path);
  if (SUCCEEDED(hr)) hr = file.Close();
  // The side file is made (and so known to be ours) before the copy fills it.
  if (SUCCEEDED(hr) && !fresh && existed && !CopyFileW(path, file.SidePath().c_str(), FALSE)) hr = WholeFileLastError();
  // The copy is written to whatever the file's own attributes (read-only, say).
  if (SUCCEEDED(hr)) SetFileAttributesW(file.SidePath().c_str(), FILE_ATTRIBUTE_NORMAL);
  if (SUCCEEDED(hr)) hr = edit(file.SidePath().c_str());
  if (FAILED(hr)) {
    file.Discard();
    return hr;
  }
  // An edit that wrote nothing where there was no file makes none, as the
  // system's profile calls do.
  WIN32_FILE_ATTRIBUTE_DATA side{};
  if (!existed && GetFileAttributesExW(file.SidePath().c_str(), GetFileExInfoStandard, &side) && !side.nFileSizeLow &&
      !side.nFileSizeHigh) {
    file.Discard();
    return S_OK;
  }
  return file.Keep();
}
