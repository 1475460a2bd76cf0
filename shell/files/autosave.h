// Autosave and crash recovery: while the user works, a copy of the current
// project named after this process goes into the temporary-files folder; a
// later start that finds a copy whose process no longer runs offers to
// restore it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "kernel/vocabulary/results.h"

struct QZPROJECT;

enum : UINT {
  IDS_RECOVERY_OFFER = 17534,      // "The last session did not complete properly. ..."
  IDS_RECOVERY_COPY_NAME = 17536,  // "autosave.tav"
  IDS_RECOVERY_RESTORED_NAME = 17803,  // "restored.tav"
};

// The previous copy's backup: the copy's name followed by this.
constexpr wchar_t kRecoveryBackupSuffix[] = L".bak";

// Name kinds of CrashRecovery_FormatName.
enum : int {
  RECOVERY_NAME_COPY = 0,      // the copy of process `number`
  RECOVERY_NAME_PATTERN = 1,   // the search pattern of all copies
  RECOVERY_NAME_FOLDER = 2,    // the folder alone, with its trailing backslash
  RECOVERY_NAME_RESTORED = 3,  // the restored-project name for counter `number`
};

// 1 when an autosave should run now (the timer then restarts), else 0.
int Autosave_IsDue();
// Queues the save job for the project when it changed since the last
// autosave: the job manager's result; 1 when there was nothing to save.
HRESULT Autosave_Run(QZPROJECT* project);
// Queues the job that writes `project` to `path` (the copy's name).
HRESULT Autosave_QueueSave(QZPROJECT* project, const wchar_t* path, int value);
// Restarts the autosave timer at now (a save completed).
void Autosave_RestartTimer();
// The UI tick's step: runs an autosave of the current project when one is due.
void Autosave_OnUiTick();
// Tick of the last autosave, for callers that set it (tests of the wrap).
void Autosave_SetLastTick(DWORD tick);

// Writes the name of `kind` into the buffer; `folder` null means the
// temporary-files folder of the preferences (a folder that is not writable
// gives the local application-data folder). FALSE when it does not fit.
BOOL CrashRecovery_FormatName(wchar_t* buffer, int length, DWORD number, int kind, const wchar_t* folder);
// Deletes this process's copy and its backup. Returns 0.
int CrashRecovery_DeleteOwnCopy();
// Offers an orphaned copy: 0 when one was restored and opened, 1 when
// nothing was offered or the user declined, or the failure of building the
// instance list or of opening the restored copy (reported in a box; the
// current project then stays as it was).
HRESULT CrashRecovery_Offer();

// The ids of all running processes whose main module is this program.
HRESULT Process_EnumerateInstances(std::vector<uint32_t>* list);
