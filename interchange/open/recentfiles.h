// The recent-files list: the ten projects opened or saved last, entry 0 the
// most recent, kept in the settings store (interchange/open/recentfilestore.h)
// and shown in the File menu above Exit as commands CMD_FILE_RECENT_FIRST to
// CMD_FILE_RECENT_LAST after a separator, as the preferences ask: not at all
// with "Enable Recent Files Menu" off, at most "Maximum Recent Files in Menu"
// of them, their file names only unless "Show Full Paths for Recent Files".
#pragma once

#include <windows.h>

#include <string>

#include "kernel/vocabulary/commandids.h"

constexpr int kRecentFilesMax = 10;
constexpr UINT kRecentFilesFirstCommand = CMD_FILE_RECENT_FIRST;

// Reads the list from the settings store (empty without one).
void RecentFiles_Load();
// Writes it back.
void RecentFiles_Save();
int RecentFiles_Count();
std::wstring RecentFiles_Get(int index);
// Puts the path first (moving it up when listed further down; the oldest
// entry falls out past ten), stores the list and rebuilds the frame's menu.
void RecentFiles_Add(HWND frame, const wchar_t* path);
// Opens entry index through the open list; E_INVALIDARG for an index without
// an entry. The entry moves to the top once opened; a file that no longer
// opens leaves the list, a cancelled open (or one the user kept the current
// project at) keeps it.
HRESULT RecentFiles_Open(HWND frame, int index);
// Takes the path out of the list (nothing when it is not listed).
void RecentFiles_Remove(HWND frame, const wchar_t* path);
// Replaces the recent entries of a File popup (the frame's when popup is null).
void RecentFiles_RebuildMenu(HWND frame, HMENU popup);
