// What the Explorer pane asks about files: which files it shows (the
// extensions the program and its file-format plug-ins know), a wildcard
// match, a short description of a file, renaming a file with its side files
// (peaks, proxies, the linked-project and caption files) and the check
// before files the program holds open are deleted.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "kernel/ui/qzexplorerctl.h"

struct QZMEDIA;
struct QZPROJECT;

// The extensions with their dots, sorted and unique without regard to case.
struct ExplorerExtensionList {
  std::vector<std::wstring> items;
  bool Contains(const std::wstring& extension) const;
};

// The program-wide list (built on first use).
const ExplorerExtensionList* Explorer_BuildExtensionList();
// 1 show, 0 hide: folders always; files whose extension is listed; shortcuts
// when the name without ".lnk" has a listed extension or none.
int Explorer_FileFilter(const ExplorerExtensionList* list, BOOL isFile, const wchar_t* path);
// 1 when the name matches the pattern ("*" any run, "?" one character; case-sensitive).
extern "C" BOOL QzIsMatchWildCard(const wchar_t* pattern, const wchar_t* name);

// The description of a file in one short text (notification 40 of the
// pane): the path in, the description out; `markers` a list of the media's
// markers and regions (QzExpMarker records) made here for media.
using ExplorerTextRecord = QzExpTextRecord;
HRESULT Explorer_GetFileInfoText(ExplorerTextRecord* record);
HRESULT Explorer_GetMediaInfoText(ExplorerTextRecord* record);
void Explorer_ReleaseInfoRecord(ExplorerTextRecord* record);
// The open type of a file (2 to 5 media, 6 project, 12 EDL, 13 AAF, 19
// archive, 20 CD track, 21 peak file, 1 unknown).
int Explorer_ClassifyFile(const wchar_t* path);
// The file name of the project the file's link names; false without one.
bool Explorer_GetSourceProjectName(const wchar_t* path, wchar_t* name, int capacity);
// The item menu's Edit Source Project for one file: the project its link
// names opens as the media menu opens it (the box over `owner` says why
// not); S_FALSE when the file names no project.
HRESULT Explorer_EditSourceProject(HWND owner, const wchar_t* path);

// A rename: the status word (8 on entry, 2048 after success), the owner
// window, the old path and the new one (the routine may change it).
struct RenameRequest {
  uint32_t status;
  HWND owner;
  wchar_t oldPath[MAX_PATH];
  wchar_t newPath[MAX_PATH];
  std::vector<std::pair<std::wstring, std::wstring>> renamedSideFiles;  // kept unless discarded
};
enum : int { kRenameRefused = 2, kRenameDone = 3 };
// Under the project's modify lock: 3 renamed, 2 not (every rename undone).
int Explorer_RenameFile(RenameRequest* request, BOOL discardSideList, BOOL showExtensions);

// Before files are deleted: the media of the program held open among them
// (all media below a folder) are named in a question, asked while the
// preference to confirm it is on (the question's check box keeps it or turns
// it off); Yes lets them go offline first. 1 go ahead, 3 cancelled.
enum : int { kDeleteGoAhead = 1, kDeleteCancelled = 3 };
int Explorer_ConfirmDelete(const std::vector<std::wstring>& paths, const std::vector<bool>& folders, HWND owner);

// The project whose media a rename replaces and a delete check looks at.
void Explorer_SetProject(QZPROJECT* project);
