/*
 * Builds the path of the burn's image file and deletes that file; an empty path means none could
 * be built, and the delete answers false to it.
 */
#include "disc/daoimagecache.h"

#include <cwchar>

namespace {

constexpr wchar_t kImageFileName[] = L"daotemp.dat";

bool IsFolder(const wchar_t* path) {
  const DWORD attributes = path && path[0] ? GetFileAttributesW(path) : INVALID_FILE_ATTRIBUTES;
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

void DaoImageCache_BuildPath(const wchar_t* folder, wchar_t (&path)[MAX_PATH]) {
  path[0] = 0;
  wchar_t base[MAX_PATH] = {};
  if (IsFolder(folder)) {
    lstrcpynW(base, folder, MAX_PATH);
  } else {
    const DWORD got = GetModuleFileNameW(nullptr, base, MAX_PATH);
    // A result of MAX_PATH means the name was cut off, so no path is given.
    if (got == 0 || got >= MAX_PATH) return;
    if (wchar_t* slash = wcsrchr(base, L'\\')) *slash = 0;
  }
  const size_t length = wcslen(base);
  // A root such as "C:\" already ends in a separator and gets no second one.
  const bool separated = length > 0 && (base[length - 1] == L'\\' || base[length - 1] == L'/');
  if (length + 1 + wcslen(kImageFileName) >= MAX_PATH) return;
  swprintf(path, MAX_PATH, L"%ls%ls%ls", base, separated ? L"" : L"\\", kImageFileName);
}

bool DaoImageCache_Delete(const wchar_t* path) {
  return path && path[0] && DeleteFileW(path) != FALSE;
}
