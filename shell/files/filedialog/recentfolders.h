// The folders files were last opened from, most recent first, kept in the
// settings store under a section of the application's key (the open and
// import dialogs use "MRU Folders"): value 100 holds how many are kept
// (15 unless stored, at most 300), values 1000, 1001, ... the folders.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

constexpr wchar_t kOpenRecentFolders[] = L"MRU Folders";

// The section's folders, most recent first (empty when the store cannot be opened).
std::vector<std::wstring> RecentFolders_Read(const wchar_t* section);
// Puts the folder at the top; the entries above its old place (or all, the
// oldest dropping out when the list is full) move down one.
HRESULT RecentFolders_Add(const wchar_t* section, const wchar_t* folder);
// Empties the combo box and lists the section's folders in it.
void RecentFolders_FillCombo(const wchar_t* section, HWND combo);
// Adds the folder when it is an existing folder and lists the section again in
// the combo box (may be null).
void RecentFolders_AddIfFolder(HWND combo, const wchar_t* section, const wchar_t* folder);
