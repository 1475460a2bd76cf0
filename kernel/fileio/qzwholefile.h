// A file written under a side name beside its place (the place's name with
// kQzWholeFileSideSuffix) and given the place's name only once its bytes are
// all written and flushed: a write that fails partway (a full disk, a
// cancel, a writer's own failure) leaves the file that was there as it was,
// and no side file. The whole-file writes a user makes over a file go
// through here: presets, exported lists, key maps, preference and template
// files, snapshots (project saves and rendered files keep temporary files of
// their own, to the same rule).
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <string>

inline constexpr wchar_t kQzWholeFileSideSuffix[] = L".partial";

class QzWholeFile {
 public:
  QzWholeFile() = default;
  ~QzWholeFile() { Discard(); }
  QzWholeFile(const QzWholeFile&) = delete;
  QzWholeFile& operator=(const QzWholeFile&) = delete;

  // Makes the side file for `path` (E_INVALIDARG for no name; the system's
  // error where the side file cannot be made).
  HRESULT Create(const wchar_t* path);
  // Appends bytes; the first failure is kept and returned by Keep (a short
  // write is HRESULT_FROM_WIN32(ERROR_DISK_FULL)).
  HRESULT Write(const void* bytes, size_t size);
  // The side file itself, for writers that take a handle; its writes'
  // failures are the caller's to pass to Fail.
  HANDLE Handle() const { return file_; }
  // Marks the write failed: Keep then discards the side file.
  void Fail(HRESULT hr) {
    if (SUCCEEDED(failure_)) failure_ = FAILED(hr) ? hr : E_FAIL;
  }
  // Flushes and closes the side file (Keep does too): after it the side
  // file's name (SidePath) is free to others' writes until Keep.
  HRESULT Close();
  const std::wstring& SidePath() const { return side_; }
  // Flushes and closes the side file and moves it over the place; with
  // `replace` false an existing file there is left alone and the result is
  // HRESULT_FROM_WIN32(ERROR_FILE_EXISTS) or ERROR_ALREADY_EXISTS; a
  // read-only file there is never replaced (ERROR_ACCESS_DENIED). On any
  // failure the side file is deleted and the place is as it was.
  HRESULT Keep(bool replace = true);
  // Drops the side file (a cancel); the place is as it was.
  void Discard();

 private:
  std::wstring path_, side_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  HRESULT failure_ = S_OK;
};

// The one-buffer case: `size` bytes at `bytes` become the file at `path`.
HRESULT QzFile_WriteWhole(const wchar_t* path, const void* bytes, size_t size);

// For writers that change a file through the system's calls that take its
// name (profile sections): `edit` is given the side file's name, the side
// file starting as a copy of the file there (empty with `fresh`, or where
// there is none), and the side file takes the file's place only when `edit`
// succeeds; otherwise it is deleted and `edit`'s failure returned. An edit
// that leaves the side file empty where there was no file makes none.
HRESULT QzFile_EditWhole(const wchar_t* path, bool fresh, const std::function<HRESULT(const wchar_t* side)>& edit);
