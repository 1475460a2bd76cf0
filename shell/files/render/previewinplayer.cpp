#include "shell/files/render/previewinplayer.h"

#include <cwchar>
#include <string>

#include "audio/transportoperations.h"
#include "kernel/fileio/qzpathname.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzerrortext.h"
#include "kernel/vocabulary/results.h"
#include "model/core/folderpaths.h"
#include "model/core/projectaccessors.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "shell/app/shelllauncher.h"
#include "shell/app/shellstrings.h"
#include "kernel/fileio/writers/renderformat.h"
#include "render/rendercore.h"
#include "shell/files/render/previewformatdialog.h"
#include "shell/files/render/renderjob.h"
#include "shell/files/render/rendertonewtrack.h"

namespace {

constexpr unsigned kMostPreviewNumbers = 10000;
constexpr UINT kPreviewFolderReadOnly = 18336;  // "The folder %s is read-only."

bool EndsWithClass(const wchar_t* name) {
  const size_t n = wcslen(name);
  return n >= 6 && !_wcsicmp(name + n - 6, L".class");
}

// The folder the preview files go to: the prerender folder, made when
// missing (or the temporary folder).
void PreviewFolder(QZPROJECT* project, wchar_t* folder) {
  folder[0] = 0;
  if (project && SUCCEEDED(Project_GetFolderPath(folder, MAX_PATH, project, TRUE, QZFOLDER_PRERENDER)) && folder[0])
    CreateDirectoryW(folder, nullptr);
  RenderFolder_For(project, QZFOLDER_PRERENDER, folder);
}

std::wstring PreviewFolderReadOnlyText(const wchar_t* folder) {
  std::wstring text = QzGetString(nullptr, kPreviewFolderReadOnly);
  if (text.empty()) text = L"The folder %s is read-only.";
  if (const size_t at = text.find(L"%s"); at != std::wstring::npos) text.replace(at, 2, folder);
  return text;
}

bool HasVideoTrack(QZPROJECT* project) {
  for (int i = 0; i < Project_GetTrackCount(project); ++i) {
    const QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
    if (track && track->type == QZTRACK_VIDEO) return true;
  }
  return false;
}

}  // namespace

int PreviewFiles_Delete(const wchar_t* prefix, const wchar_t* folder) {
  wchar_t where[MAX_PATH] = L"";
  if (folder && folder[0]) {
    lstrcpynW(where, folder, MAX_PATH);
  } else {
    GetTempPathW(MAX_PATH, where);
  }
  std::wstring base = where;
  if (!base.empty() && base.back() != L'\\') base += L'\\';
  const size_t prefixLength = prefix ? wcslen(prefix) : 0;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((base + L"*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return 0;
  int deleted = 0;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const bool preview = prefixLength && !_wcsnicmp(found.cFileName, prefix, prefixLength);
    if (!preview && !EndsWithClass(found.cFileName)) continue;
    const std::wstring path = base + found.cFileName;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
      SetFileAttributesW(path.c_str(), found.dwFileAttributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    if (DeleteFileW(path.c_str())) ++deleted;
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return deleted;
}

HRESULT Render_MakeNumberedFileName(wchar_t* path, const wchar_t* folder, const wchar_t* prefix,
                                    const wchar_t* extension, unsigned* counter) {
  if (!path || !folder || !prefix || !extension) return E_POINTER;
  path[0] = 0;
  if (extension[0] == L'.') ++extension;
  std::wstring base = folder;
  if (!base.empty() && base.back() != L'\\') base += L'\\';
  for (unsigned n = counter ? *counter : 0; n < kMostPreviewNumbers; ++n) {
    wchar_t stem[MAX_PATH];
    _snwprintf(stem, MAX_PATH, L"%ls%ls%.04u", base.c_str(), prefix, n);
    stem[MAX_PATH - 1] = 0;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((std::wstring(stem) + L".*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
      FindClose(find);
      continue;
    }
    _snwprintf(path, MAX_PATH, L"%ls.%ls", stem, extension);
    path[MAX_PATH - 1] = 0;
    if (counter) *counter = n + 1;
    return S_OK;
  }
  return QZ_E_RENDERNAMEEXISTS;
}

namespace {

// Renders the target (whose class and template it takes over) into a
// numbered preview file of the prerender folder and opens it.
HRESULT PreviewTarget(QZPROJECT* project, RenderTarget* target, int64_t start, int64_t length, wchar_t* path) {
  wchar_t folder[MAX_PATH];
  PreviewFolder(project, folder);
  const wchar_t* prefix = QzGetString(nullptr, IDS_PREVIEW_FILE_PREFIX);
  if (!prefix || !prefix[0]) return E_UNEXPECTED;
  PreviewFiles_Delete(prefix, folder);
  if (!QzIsDirectoryWritable(folder)) {
    // The box says which folder takes no file, not just that nothing was written.
    QzErrorHandler_DetailsAddString(QZ_E_SAVEFAILED, PreviewFolderReadOnlyText(folder).c_str());
    return QZ_E_SAVEFAILED;
  }
  wchar_t extension[32] = L"";
  QzFio_GetDefaultRendererExtension(target->fileClass, target->format, extension, 32);
  wchar_t file[MAX_PATH];
  unsigned counter = 0;
  HRESULT hr = Render_MakeNumberedFileName(file, folder, prefix, extension, &counter);
  if (FAILED(hr)) return hr;
  lstrcpynW(target->path, file, MAX_PATH);
  target->start = start;
  target->length = length;
  target->saveMarkers = 0;
  hr = RenderJob_Start(project, target, TRUE);
  if (hr != S_OK) return FAILED(hr) ? hr : QZ_S_NOTRUN;
  if (path) lstrcpynW(path, target->path, MAX_PATH);
  return ShellLauncher_Open(target->path) ? S_OK : QZ_E_RENDERNOPLAYER;
}

}  // namespace

HRESULT Render_PreviewInPlayer(QZPROJECT* project, int64_t start, int64_t length, wchar_t* path) {
  if (path) path[0] = 0;
  if (!project) return E_POINTER;
  if (length <= 0 || Project_GetLength(project) <= 0) return QZ_S_NOTRUN;
  HRESULT hr = TransportClient_StopAll(FALSE, FALSE, TRUE);
  if (FAILED(hr)) return hr;
  RenderTarget target;
  RenderTarget_Init(&target);
  hr = RenderTarget_ForPath(&target, project, HasVideoTrack(project) ? L"preview.avi" : L"preview.wav", nullptr);
  target.loopRegionOnly = 1;
  target.stretchToFrame = 1;
  if (SUCCEEDED(hr)) hr = PreviewTarget(project, &target, start, length, path);
  RenderTarget_Free(&target);
  return hr;
}

HRESULT Render_PreviewInPlayerAsked(HWND owner, QZPROJECT* project, int64_t start, int64_t length, wchar_t* path) {
  if (path) path[0] = 0;
  if (!project) return E_POINTER;
  if (length <= 0 || Project_GetLength(project) <= 0) return QZ_S_NOTRUN;
  HRESULT hr = TransportClient_StopAll(FALSE, FALSE, TRUE);
  if (FAILED(hr)) return hr;
  RenderTarget target;
  RenderTarget_Init(&target);
  const DWORD flags = HasVideoTrack(project) ? kPreviewFormatNeedVideo | kPreviewFormatMatchVideo : 0;
  target.loopRegionOnly = 1;  // the selection, unless the user asks for the whole project
  target.stretchToFrame = 1;  // the player's frame filled, unless the user asks for bars
  if (PreviewFormatDlg_Run(owner, project, flags, &target, length) != 0) {
    RenderTarget_Free(&target);
    return 1;
  }
  if (!target.loopRegionOnly) {  // the whole project
    start = 0;
    length = Project_GetLength(project);
  }
  target.loopRegionOnly = 1;
  hr = PreviewTarget(project, &target, start, length, path);
  RenderTarget_Free(&target);
  return hr;
}

void PreviewFiles_CleanUp(QZPROJECT* project) {
  wchar_t folder[MAX_PATH] = L"";
  if (project) RenderFolder_For(project, QZFOLDER_PRERENDER, folder);
  if (const wchar_t* prefix = QzGetString(nullptr, IDS_PREVIEW_FILE_PREFIX)) PreviewFiles_Delete(prefix, folder);
}
