#include "kernel/fileio/qzpathname.h"

#include "kernel/fileio/qzdirectory.h"

wchar_t* QzGetFileNamePtrW(const wchar_t* path) {
  if (!path) return nullptr;
  const wchar_t* name = path;
  for (const wchar_t* p = path; *p; ++p)
    if (*p == L'\\' || *p == L'/' || *p == L':') name = p + 1;
  return const_cast<wchar_t*>(name);
}

wchar_t* QzGetFileNameExtensionPtrW(const wchar_t* path) {
  wchar_t* name = QzGetFileNamePtrW(path);
  if (!name) return nullptr;
  wchar_t* dot = nullptr;
  wchar_t* p = name;
  for (; *p; ++p)
    if (*p == L'.') dot = p;
  return dot ? dot : p;
}

BOOL QzAddSlashToPathName(wchar_t* path, int size) {
  if (!path || size <= 0) return FALSE;
  int length = lstrlenW(path);
  if (length == 0 || path[length - 1] == L'\\' || path[length - 1] == L'/') return TRUE;
  if (length + 2 > size) return FALSE;
  path[length] = L'\\';
  path[length + 1] = 0;
  return TRUE;
}

BOOL QzDoesFileExist(const wchar_t* path) {
  return path && path[0] && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

BOOL QzIsDirectoryWritable(const wchar_t* folder) {
  if (!folder || !QzIsDirectory(folder)) return FALSE;
  wchar_t name[MAX_PATH];
  if (!GetTempFileNameW(folder, L"qzw", 0, name)) return FALSE;  // creates the file
  // Wine answers the name even when the file could not be made there: only a
  // file that is there shows that the folder takes one.
  if (!QzDoesFileExist(name)) return FALSE;
  DeleteFileW(name);
  return TRUE;
}
