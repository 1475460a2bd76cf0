// The side files the program keeps beside a media file: its peak file (the
// name with ".qzk" in place of the extension), audio proxies (".qzap0" to
// ".qzap9" appended), the linked-project record (".qzl") and caption files
// (".scc", ".xcc"). A rename of the media file takes them along.
#pragma once

#include <windows.h>

#include <vector>

struct QzRenamePair {
  wchar_t from[MAX_PATH];
  wchar_t to[MAX_PATH];
};

// The side files of `oldPath` that exist, each with its path for `newPath`.
// HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE) when a new path would not
// fit MAX_PATH characters (the list is then emptied).
HRESULT QzFillRenameFilenamesList(std::vector<QzRenamePair>* list, const wchar_t* oldPath, const wchar_t* newPath);
// The side files of `path` that exist.
std::vector<std::wstring> QzSideFilesOf(const wchar_t* path);
