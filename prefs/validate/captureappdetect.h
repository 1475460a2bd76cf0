// Which capture program the preferences name: the maker's own (it takes the
// program's command line and command file) or another one (started with its
// path alone).
#pragma once

#include <windows.h>

struct AppPrefs;

constexpr int kCaptureAppOther = 0;
constexpr int kCaptureAppOwn = 1;

// The kind of the program "Video Capture App" names. When that path names no
// file, the own capture program in the program's folder is looked for and,
// when it is there, becomes "Video Capture App".
int CaptureApp_Detect(AppPrefs* block);
// The kind a capture program's path names by its file name alone.
int CaptureApp_KindOfPath(const wchar_t* path);
