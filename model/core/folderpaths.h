// The folder of every folder kind: recordings, prerendered files, renders,
// captures, disc images and so on. Each project points at a folder table that
// decides whether a kind comes from the preferences or from the project.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/vocabulary/results.h"

struct QZPROJECT;

struct QZFOLDERTABLE {
  HRESULT (*getFolder)(wchar_t* dst, int size, QZPROJECT* project, BOOL create, int kind);
  HRESULT (*setFolder)(const wchar_t* path, QZPROJECT* project, int kind);
  HRESULT (*getFolderRaw)(wchar_t* dst, int size, QZPROJECT* project, BOOL create, int kind);
  HRESULT (*setFolderRaw)(const wchar_t* path, QZPROJECT* project, int flag, int kind);
  HRESULT (*getClassSubfolderName)(wchar_t* dst, int size, int folderClass);
  HRESULT (*reserved)();
};

// Folders from the preference block, with kinds 4 and 5 kept by the project.
extern const QZFOLDERTABLE FolderTable_Preferences;
// Folders beside the project file.
extern const QZFOLDERTABLE FolderTable_ProjectFolders;

// Sets whether the project keeps its media in folders beside its file, and
// with it the project's table: the project folders while it does, else the
// preferences' folders.
void Project_SetMediaInProjectFolders(QZPROJECT* project, BOOL managed);

// The program-wide table used for a null project or a project without one.
// Chosen once at start-up; until then it follows the folder preference flag.
const QZFOLDERTABLE* FolderTable_GetDefault();
void FolderTable_ChooseDefault(BOOL folderPreferenceFlag);

// Folder kinds with a stored meaning of their own.
enum : int {
  QZFOLDER_MEDIA = 0,
  QZFOLDER_RENDER = 3,
  QZFOLDER_PRERENDER = 4,
  QZFOLDER_RECORD = 5,
  QZFOLDER_PRINT_TO_TAPE = 19,
};

// Results of the get operations: 1 without `create` or when the folder
// existed, 0 when it was created, QZ_E_CANNOTMAKEFOLDER when creating it failed.

HRESULT Project_GetFolderPath(wchar_t* dst, int size, QZPROJECT* project, BOOL create, int kind);
HRESULT Project_SetFolderPath(const wchar_t* path, QZPROJECT* project, int kind);
HRESULT Project_GetFolderPathRaw(wchar_t* dst, int size, QZPROJECT* project, BOOL create, int kind);
// `flag` kFolderPathForced: a project that keeps its media beside itself
// takes a folder outside its own too (0: it keeps its own for such a folder,
// S_FALSE). The user's and the scripts' choices are forced.
constexpr int kFolderPathForced = 1;
HRESULT Project_SetFolderPathRaw(const wchar_t* path, QZPROJECT* project, int flag, int kind);

// Index of the project's folder slot of the kind, or -1 for a kind not in the table.
int FolderKind_ProjectSlot(int kind);
// Index of the project's subfolder-name slot of a default-folder class, or -1.
int FolderClass_ProjectSlot(int folderClass);
// Resource string naming the subfolder of a default-folder class, or 0.
UINT FolderClass_SubfolderString(int folderClass);

// The program's default folder (from the preferences), made when asked.
HRESULT App_GetDefaultFolder(wchar_t* dst, int size, QZPROJECT* project, BOOL create);
