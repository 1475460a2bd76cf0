// The backup a save keeps of the project it replaces ("<project>.bak").
// The previous file is first linked (or copied) under "<project>.tmp" while
// the target itself stays where it is; after the new project has replaced
// the target the ".tmp" file takes the ".bak" name in one rename that
// replaces the older backup. A save killed at any moment therefore leaves a
// whole project under the target's name and never loses the last backup: a
// ".tmp" file left over is only a candidate, taken away by the next save.
#pragma once

#include <windows.h>

// What the backup names end with.
constexpr wchar_t kProjectBackupSuffix[] = L".bak";
constexpr wchar_t kProjectBackupPendingSuffix[] = L".tmp";

// The backup's and the pending backup's paths of `path` (MAX_PATH + 8 characters each).
HRESULT ProjectBackup_Names(const wchar_t* path, wchar_t* backup, wchar_t* pending);

// Before the save: keeps the file now at `path` under the pending name.
// S_FALSE when there is no file to keep or it could not be kept (the save
// then goes on without a new backup; the old backup stays).
HRESULT ProjectBackup_KeepPrevious(const wchar_t* path);

// After a successful save: the pending file becomes the backup, replacing
// the older one in one step. S_FALSE when nothing was pending.
HRESULT ProjectBackup_Promote(const wchar_t* path);

// After a failed save: the pending file goes (the target still holds the
// file it was made from).
void ProjectBackup_Discard(const wchar_t* path);
