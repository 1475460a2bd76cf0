// The information pane of the open and import dialogs' page: what the
// selected file is (its open type, or for media the reader's format), how
// many streams it has, and its first audio and video stream with their lengths.
#pragma once

#include <windows.h>

#include <string>

constexpr int kFileInfoType = 46243;
constexpr int kFileInfoStreams = 46244;
constexpr int kFileInfoAudio = 46245;
constexpr int kFileInfoVideo = 46246;

struct FileInfo {
  std::wstring type, streams, audio, video;
};

// What the pane shows of the file (all empty for no path).
FileInfo FileInfo_Describe(const wchar_t* path);
// Shows it in the page's fields (null clears them).
void FileInfoPane_Show(HWND page, const wchar_t* path);
