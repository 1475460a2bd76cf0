/*
 * Turns a script's output path into a full path and refuses it when a render must not write there,
 * leaving the caller's buffer empty on refusal.
 */
#include "scripting/render/renderpath.h"

#include <cwchar>

#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "render/rendermediapath.h"

HRESULT ScriptRender_CheckPath(const QZPROJECT* project, const wchar_t* path, wchar_t* whole) {
  if (!path || !whole) return E_POINTER;
  whole[0] = L'\0';
  const size_t given = wcslen(path);
  if (given == 0 || given >= MAX_PATH) return E_INVALIDARG;
  // When the buffer is too small, the return value is the size needed with the terminator, so
  // MAX_PATH or more means the path did not fit.
  const DWORD made = GetFullPathNameW(path, MAX_PATH, whole, nullptr);
  if (made == 0 || made >= MAX_PATH) {
    whole[0] = L'\0';
    return E_INVALIDARG;
  }
  const wchar_t last = whole[made - 1];
  const DWORD attributes = GetFileAttributesW(whole);
  HRESULT hr = S_OK;
  if (last == L'\\' || last == L'/' ||
      (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)))
    hr = E_INVALIDARG;  // a folder: no file name to write
  if (SUCCEEDED(hr) && project) {
    if (Render_PathsNameSameFile(Project_GetFilePath(project), whole)) hr = E_INVALIDARG;  // the project would be lost
    else if (Render_PathIsProjectMedia(project, whole)) hr = E_INVALIDARG;  // what the project plays
  }
  if (FAILED(hr)) whole[0] = L'\0';
  return hr;
}
