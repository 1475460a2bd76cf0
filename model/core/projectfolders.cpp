/*
 * Works on path text alone, without looking at the disk. The project's folder is cut from its file
 * path with the separator kept; building a path puts that prefix in front, and making one relative
 * strips it. Each result is put together in a string first and then copied to the caller's buffer.
 */
#include "model/core/projectfolders.h"

#include <string>

namespace {

// A text that does not fit is cut to size - 1 characters plus the terminator, and the result is
// still S_OK.
HRESULT CopyOut(const std::wstring& text, wchar_t* dst, int size) {
  if (!dst || size <= 0) return E_INVALIDARG;
  lstrcpynW(dst, text.c_str(), size);
  return S_OK;
}

std::wstring ProjectFolder(const wchar_t* projectPath) {
  if (!projectPath) return {};
  std::wstring path(projectPath);
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

}  // namespace

void ProjectFolders_GetProjectFolder(const wchar_t* projectPath, wchar_t* dst, int size) {
  CopyOut(ProjectFolder(projectPath), dst, size);
}

BOOL ProjectFolders_IsAbsolute(const wchar_t* path) {
  if (!path || !path[0]) return FALSE;
  if (path[0] == L'\\' || path[0] == L'/') return TRUE;
  return path[1] == L':';
}

HRESULT ProjectFolders_BuildPath(wchar_t* dst, int size, const wchar_t* projectPath, const wchar_t* slot,
                                 const wchar_t* subfolder) {
  if (slot && slot[0] && ProjectFolders_IsAbsolute(slot)) return CopyOut(slot, dst, size);
  std::wstring path = ProjectFolder(projectPath);
  // With the project D:\Work\a.prj, the slot "Takes" gives D:\Work\Takes, with no backslash added;
  // an empty slot with the subfolder "Clips" gives D:\Work\Clips\.
  if (slot && slot[0]) {
    path += slot;
  } else {
    if (subfolder) path += subfolder;
    if (!path.empty() && path.back() != L'\\') path += L'\\';
  }
  return CopyOut(path, dst, size);
}

HRESULT ProjectFolders_MakeRelative(wchar_t* dst, int size, const wchar_t* projectPath, const wchar_t* path) {
  if (!path) return E_INVALIDARG;
  const std::wstring folder = ProjectFolder(projectPath);
  const std::wstring text(path);
  // The folder ends in its separator, so D:\Work2\x does not count as inside D:\Work\. The strict
  // size test keeps a path equal to the folder whole instead of returning an empty text.
  if (!folder.empty() && text.size() > folder.size() &&
      CompareStringOrdinal(text.c_str(), static_cast<int>(folder.size()), folder.c_str(),
                           static_cast<int>(folder.size()), TRUE) == CSTR_EQUAL)
    return CopyOut(text.substr(folder.size()), dst, size);
  return CopyOut(text, dst, size);
}
