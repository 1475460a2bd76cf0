#include "persistence/projectsave.h"

#include <cwchar>

#include "kernel/fileio/qzfilehandle.h"
#include "kernel/text/qzerrortext.h"
#include "kernel/text/qzlang.h"
#include "model/core/project.h"
#include "model/services/userquestions.h"
#include "persistence/filestream.h"
#include "persistence/savetarget.h"
#include "persistence/savetemp.h"

namespace {

HRESULT Win32Failure() {
  const DWORD error = GetLastError();
  return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

// The folder part of the path, with its trailing backslash; "." for none.
void FolderOf(const wchar_t* path, wchar_t* folder, int size) {
  lstrcpynW(folder, path, size);
  wchar_t* slash = std::wcsrchr(folder, L'\\');
  wchar_t* other = std::wcsrchr(folder, L'/');
  if (other > slash) slash = other;
  if (slash)
    slash[1] = L'\0';
  else
    lstrcpynW(folder, L".\\", size);
}

// Writes the project through the held temporary file and flushes it.
HRESULT WriteTemporary(QZPROJECT* project, HANDLE file, int saveMode, ProjectFileJob* job,
                       ProjectSaveStreamFactory makeStream, void* context) {
  IQzFileStream* stream = makeStream ? makeStream(file, context) : IQzFileStream::Create(file);
  HRESULT hr = stream ? Project_WriteFile(file, stream, project, saveMode, job) : E_OUTOFMEMORY;
  IQzFileStream::FreeStream(stream);
  // Nothing replaces the target before every byte is on the disk.
  if (SUCCEEDED(hr) && !FlushFileBuffers(file)) hr = Win32Failure();
  return hr;
}

}  // namespace

HRESULT Project_SaveToPath(QZPROJECT* project, const wchar_t* path, int saveMode, ProjectFileJob* job,
                           BOOL showError) {
  return Project_SaveToPathWith(project, path, saveMode, job, showError, nullptr, nullptr);
}

HRESULT Project_SaveToPathWith(QZPROJECT* project, const wchar_t* path, int saveMode, ProjectFileJob* job,
                               BOOL showError, ProjectSaveStreamFactory makeStream, void* context) {
  if (!project) return E_POINTER;
  if (!path || !path[0] || lstrlenW(path) >= MAX_PATH) return E_INVALIDARG;
  // A file the save could not replace is refused before anything is written.
  HRESULT hr = SaveTarget_Check(path);
  wchar_t folder[MAX_PATH] = {}, temp[MAX_PATH] = {};
  HANDLE file = INVALID_HANDLE_VALUE;
  if (SUCCEEDED(hr)) {
    FolderOf(path, folder, MAX_PATH);
    // What killed saves left beside the target goes first.
    SaveTemp_DeleteStale(folder);
    hr = SaveTemp_Create(folder, &file, temp);
  }
  // The record names the file it is saved in; a failed save keeps the old name.
  wchar_t previous[MAX_PATH];
  lstrcpynW(previous, project->path, MAX_PATH);
  if (SUCCEEDED(hr)) {
    lstrcpynW(project->path, path, MAX_PATH);
    hr = WriteTemporary(project, file, saveMode, job, makeStream, context);
    // Renamed while still held: no other save can take it for a stale one.
    if (SUCCEEDED(hr)) hr = SaveTemp_RenameTo(file, path);
    if (FAILED(hr)) SaveTemp_DeleteOnClose(file);
    if (!CloseHandle(file) && SUCCEEDED(hr)) hr = Win32Failure();
  }
  if (SUCCEEDED(hr)) {
    project->untitled = 0;
  } else {
    lstrcpynW(project->path, previous, MAX_PATH);
  }
  if (FAILED(hr) && showError && hr != QZ_E_CANCELLED) {
    ModelQuestions_ShowError(MB_OK | MB_ICONERROR, IDS_PROJECT_SAVE_FAILED, hr, path);
  }
  return hr;
}
