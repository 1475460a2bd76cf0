// The search dialog (236) the missing-media dialog opens: where to look (all
// local hard drives or one drive, or drive letters typed), "Search Now" walks
// them on the worker thread "SearchForMediaFiles" and lists every file of
// the missing file's name as it is found; "Stop" keeps what was listed; OK
// takes the selected file (interchange/open/missingsearch.h walks).
#pragma once

#include <windows.h>

constexpr UINT kMissingSearchDialog = 236;
constexpr int kSearchNameControl = 1705;
constexpr int kSearchLookInControl = 1706;
constexpr int kSearchNowControl = 1708;
constexpr int kSearchStopControl = 1710;
constexpr int kSearchListControl = 1712;
constexpr int kSearchStatusControl = 1713;

// Runs the dialog for the missing file at `path` (`size` characters): IDOK
// with `path` replaced by the chosen file's full path, IDCANCEL otherwise.
INT_PTR MissingSearch_RunDialog(HWND owner, wchar_t* path, int size);
