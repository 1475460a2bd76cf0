#include "persistence/projectbackup.h"

#include <cwchar>

#include "persistence/savetarget.h"

namespace {

constexpr int kNameCapacity = MAX_PATH + 8;

HRESULT ProjectBackupWin32Failure() {
  const DWORD error = GetLastError();
  return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

bool IsFile(const wchar_t* path) {
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

HRESULT ProjectBackup_Names(const wchar_t* path, wchar_t* backup, wchar_t* pending) {
  if (!path || !backup || !pending) return E_POINTER;
  if (!path[0] || lstrlenW(path) >= MAX_PATH) return E_INVALIDARG;
  _snwprintf(backup, kNameCapacity, L"%ls%ls", path, kProjectBackupSuffix);
  _snwprintf(pending, kNameCapacity, L"%ls%ls", path, kProjectBackupPendingSuffix);
  backup[kNameCapacity - 1] = pending[kNameCapacity - 1] = L'\0';
  return S_OK;
}

HRESULT ProjectBackup_KeepPrevious(const wchar_t* path) {
  wchar_t backup[kNameCapacity], pending[kNameCapacity];
  HRESULT hr = ProjectBackup_Names(path, backup, pending);
  if (FAILED(hr)) return hr;
  // A pending file of an earlier save that did not finish: its target is whole.
  DeleteFileW(pending);
  if (!IsFile(path)) return S_FALSE;
  // A target the save cannot replace (read-only, or held by another
  // program) refuses the save anyway: nothing to keep, and no pending file
  // that could not be deleted while the other program holds it.
  if (SaveTarget_Check(path) != S_OK) return S_FALSE;
  // A second name of the same file costs nothing and is made in one step; a
  // copy where the volume has no links. A copy cut short is never promoted:
  // only a finished save promotes, and the next save deletes it first.
  if (CreateHardLinkW(pending, path, nullptr)) return S_OK;
  if (CopyFileW(path, pending, FALSE)) return S_OK;
  DeleteFileW(pending);
  return S_FALSE;
}

HRESULT ProjectBackup_Promote(const wchar_t* path) {
  wchar_t backup[kNameCapacity], pending[kNameCapacity];
  HRESULT hr = ProjectBackup_Names(path, backup, pending);
  if (FAILED(hr)) return hr;
  if (!IsFile(pending)) return S_FALSE;
  // One rename: the older backup stays until the newer one takes its name.
  if (!MoveFileExW(pending, backup, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return ProjectBackupWin32Failure();
  return S_OK;
}

void ProjectBackup_Discard(const wchar_t* path) {
  wchar_t backup[kNameCapacity], pending[kNameCapacity];
  if (SUCCEEDED(ProjectBackup_Names(path, backup, pending))) DeleteFileW(pending);
}
