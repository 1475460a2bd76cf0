// Path names: file name and extension pointers, closing backslashes, existence
// and write access.
#pragma once

#include <windows.h>

// The file name part of a path (after the last '\\', '/' or ':'); the path itself without one.
wchar_t* QzGetFileNamePtrW(const wchar_t* path);
// The extension of the file name part, its '.' included; the terminator when there is none.
wchar_t* QzGetFileNameExtensionPtrW(const wchar_t* path);
// Appends a backslash unless the path is empty or already ends in one; FALSE when it does not fit.
BOOL QzAddSlashToPathName(wchar_t* path, int size);
// Whether a file or folder of the name exists.
BOOL QzDoesFileExist(const wchar_t* path);
// Whether a file can be created in the folder (tried with a temporary file).
BOOL QzIsDirectoryWritable(const wchar_t* folder);
