// The media menu's Explore Folder: the folder of the focused media opened in
// the shell's file browser.
#pragma once

#include <windows.h>

struct QZMEDIA;

// Opens the folder of the media's path (its source path, for a sub-clip) in
// the shell (framework/shelllauncher.h); S_FALSE for a media without a path
// or folder. When the shell does not start, the error box says so with the
// folder (string 17385) over `owner` and the answer is E_FAIL.
HRESULT MediaPool_ExploreFolder(HWND owner, const QZMEDIA* media);
