/*
 * Works out a disc image's file name and full path from a project, and stores a chosen path back
 * as two parts, a folder setting and a bare file name. The path getter joins the folder, a
 * separator and the result of the name getter, which falls back to the default name. Once the
 * arguments have passed, a failing getter leaves the caller's buffer empty.
 */
#include "model/core/discimagepath.h"

#include <cstring>

#include "kernel/fileio/qzpathname.h"
#include "kernel/text/qzlang.h"
#include "model/core/folderpaths.h"
#include "model/core/project.h"

namespace {

// Copies text into a buffer of `size` characters; refuses rather than cutting.
HRESULT DiscImagePath_CopyFitting(wchar_t* dst, int size, const wchar_t* text) {
  // The terminator needs a place as well: a text of 5 characters needs a size of 6, so an equal
  // length is refused.
  int length = lstrlenW(text);
  if (length >= size) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(dst, text, static_cast<size_t>(length + 1) * sizeof(wchar_t));
  return S_OK;
}

HRESULT DiscImagePath_AppendFitting(wchar_t* dst, int size, const wchar_t* text) {
  // With size 10 and 4 characters in use, 6 places are left, enough for 5 more characters. On
  // refusal the earlier text stays in dst, so the callers clear it.
  int used = lstrlenW(dst);
  return DiscImagePath_CopyFitting(dst + used, size - used, text);
}

}  // namespace

HRESULT Project_GetDefaultDiscImageName(wchar_t* dst, int size, const QZPROJECT* project) {
  if (!dst || size <= 0 || !project) return E_INVALIDARG;
  dst[0] = 0;
  wchar_t name[260] = {};
  if (!project->untitled && project->path[0]) {
    const wchar_t* file = QzGetFileNamePtrW(project->path);
    const wchar_t* extension = QzGetFileNameExtensionPtrW(project->path);
    // Both pointers lie in project->path, so their distance is the length before the extension;
    // lstrcpynW counts the terminator, hence length + 1.
    int length = static_cast<int>(extension - file);
    lstrcpynW(name, file, length + 1 < 260 ? length + 1 : 260);
  } else {
    QzLoadString(nullptr, IDS_UNTITLED, name, 260);
  }
  HRESULT hr = DiscImagePath_CopyFitting(dst, size, name);
  if (SUCCEEDED(hr)) hr = DiscImagePath_AppendFitting(dst, size, QzGetString(nullptr, IDS_DISC_IMAGE_EXTENSION));
  if (FAILED(hr)) dst[0] = 0;
  return hr;
}

HRESULT Project_GetDiscImageName(wchar_t* dst, int size, const QZPROJECT* project, BOOL) {
  if (!dst || size <= 0 || !project) return E_INVALIDARG;
  if (!project->discImageName[0]) return Project_GetDefaultDiscImageName(dst, size, project);
  HRESULT hr = DiscImagePath_CopyFitting(dst, size, project->discImageName);
  if (FAILED(hr)) dst[0] = 0;
  return hr;
}

HRESULT Project_GetDiscImagePath(wchar_t* dst, int size, QZPROJECT* project, BOOL create) {
  if (!dst || size <= 0 || !project) return E_INVALIDARG;
  dst[0] = 0;
  wchar_t folder[260] = {};
  HRESULT hr = Project_GetFolderPath(folder, 260, project, create, QZFOLDER_DISC_IMAGE);
  if (FAILED(hr)) return hr;
  if (!QzAddSlashToPathName(folder, 260)) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
  wchar_t name[260] = {};
  HRESULT named = Project_GetDiscImageName(name, 260, project, create);
  if (FAILED(named)) return named;
  named = DiscImagePath_CopyFitting(dst, size, folder);
  if (SUCCEEDED(named)) named = DiscImagePath_AppendFitting(dst, size, name);
  if (FAILED(named)) {
    dst[0] = 0;
    return named;
  }
  return S_OK;
}

HRESULT Project_SetDiscImagePath(const wchar_t* path, QZPROJECT* project, int flag) {
  if (!path || !project) return E_INVALIDARG;
  wchar_t copy[260];
  lstrcpynW(copy, path, 260);
  wchar_t* file = QzGetFileNamePtrW(copy);
  if (!file || !file[0]) return E_INVALIDARG;
  // The name is copied out first because file points into copy, which is cut at that very place
  // next.
  wchar_t name[260];
  lstrcpynW(name, file, 260);
  *file = 0;  // the folder stays
  if (!QzAddSlashToPathName(copy, 260)) return E_INVALIDARG;
  // The folder is set before the name, so a refused folder leaves the stored image name as it was.
  HRESULT hr = Project_SetFolderPathRaw(copy, project, flag, QZFOLDER_DISC_IMAGE);
  if (FAILED(hr)) return hr;
  lstrcpynW(project->discImageName, name, 260);
  return S_OK;
}
