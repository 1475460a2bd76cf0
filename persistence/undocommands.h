// The Undo, Redo, Undo All and Clear Edit History commands, the edit menu's
// undo item texts and the history list's entries. The handlers are plain
// functions: the shell's command dispatch calls them with the command id.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/vocabulary/commandids.h"

struct QZPROJECT;

enum : UINT {
  kCmdEditUndo = CMD_EDIT_UNDO,
  kCmdEditRedo = CMD_EDIT_REDO,
  kCmdEditUndoAll = CMD_EDIT_UNDO_ALL,
  kCmdEditClearHistory = CMD_EDIT_CLEAR_EDIT_HISTORY,
};

// Asks the user a yes/no question; TRUE for yes. Null: the answer is yes.
typedef BOOL (*UndoAskUser)(const wchar_t* text);

// "Edit.Undo" and "Edit.Redo" with code = the number of steps (0 means 1),
// "Edit.UndoAll", "Edit.ClearEditHistory" (confirmed through `ask`).
// Undo and Redo run as a modal job on the job manager's worker when the jobs
// service is installed and its worker runs (S_OK once queued; the refresh
// follows on the GUI thread when the job ends), else here and now.
// S_FALSE when there is nothing to do; E_INVALIDARG for another command.
HRESULT Undo_OnCommand(QZPROJECT* project, UINT command, int code, UndoAskUser ask = nullptr);
// Undoes (kCmdEditUndo) or redoes (kCmdEditRedo) up to `count` steps and
// refreshes the project for what they touched. `done` (may be null) gets the
// steps carried out. A failure clears the edit history.
HRESULT Undo_RunSteps(QZPROJECT* project, UINT command, int32_t count, int32_t* done);
// Clears the history after asking; S_FALSE when it was empty or the user said no.
HRESULT Undo_ClearEditHistory(QZPROJECT* project, UndoAskUser ask);

// Steps Undo (kCmdEditUndo) or Redo (kCmdEditRedo) can take.
int32_t Undo_GetStepCount(QZPROJECT* project, UINT command);
// The text of history entry `index` (0 the newest) of the command's list.
HRESULT Undo_GetHistoryText(QZPROJECT* project, UINT command, int32_t index, wchar_t* buffer, int32_t size);
// The line under the history list for `count` chosen entries ("Undo 3 actions").
HRESULT Undo_GetHistorySelectionText(UINT command, int32_t count, wchar_t* buffer, int32_t size);
// The edit menu text of the Undo or Redo item ("Undo Move Event", "Can't Undo")
// and whether the item is enabled; Undo All and Clear Edit History only enabled.
HRESULT Undo_GetMenuItem(QZPROJECT* project, UINT command, wchar_t* buffer, int32_t size, BOOL* enabled);
