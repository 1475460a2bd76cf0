#include "kernel/fileio/qzdirectory.h"

#include "kernel/fileio/qzfileio.h"

HRESULT QzCreateDirectory(const wchar_t* path) { return QzCreateDirectoryTree(path); }

BOOL QzIsDirectory(const wchar_t* path) {
  if (!path || !*path) return FALSE;
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
