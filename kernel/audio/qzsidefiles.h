// The side files the program keeps beside a media file: its peak file (the
// name with ".qzk" in place of the extension), audio proxies (".qzap0" to
// ".qzap9" appended), the linked-project record (".qzl") and caption files
// (the suffixes the caption library's table of formats gives, installed at
// start-up). A rename of the media file takes them along.
#pragma once

#include <windows.h>

#include <string>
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

// The suffixes of the caption side files ("<media>" + suffix), in the order
// opening media looks for them, from the table of caption formats installed
// at start-up (shell/startup/programservices.cpp). Without one (as before
// start-up) there are none.
class IQzCaptionSideSuffixes {
 public:
  virtual std::vector<std::wstring> Suffixes() = 0;

 protected:
  ~IQzCaptionSideSuffixes() = default;
};
// Installs the suffixes (null takes them back); returns the previous ones.
IQzCaptionSideSuffixes* QzSideFiles_InstallCaptionSuffixes(IQzCaptionSideSuffixes* suffixes);
