// The drop-down history list of the toolbar's Undo and Redo buttons: a
// borderless pop-up below the button holding the step texts of the undo (or
// redo) file, newest first. Moving the mouse (or the caret) selects every
// step from the top down to the one under it, the line below names how many
// steps that is, and releasing the button undoes (or redoes) them as one job.
#pragma once

#include <windows.h>

struct QZPROJECT;

constexpr int kUndoHistoryDialogId = 196;
constexpr int kUndoHistoryListId = 1232;
constexpr int kUndoHistoryTextId = 1436;
constexpr UINT_PTR kUndoHistoryScrollTimer = 1919;
constexpr UINT kUndoHistoryScrollMs = 200;
constexpr int kUndoHistoryHelpTopic = 99049;

// The dialog's result for `count` chosen steps of `command` (CMD_EDIT_UNDO or CMD_EDIT_REDO).
constexpr INT_PTR UndoHistory_Choice(int count, UINT command) {
  return (static_cast<INT_PTR>(count) << 16) | command;
}

// Hears once the list is shown and its modal loop runs, with the dialog
// window (tests drive the list from here).
struct IUndoHistoryListWatcher {
  virtual void Shown(HWND dialog) = 0;

 protected:
  ~IUndoHistoryListWatcher() = default;
};
// Installs the watcher (null takes it back) and returns the one it replaces;
// without one nobody hears.
IUndoHistoryListWatcher* UndoHistoryList_InstallWatcher(IUndoHistoryListWatcher* watcher);

// Runs the list of `command`'s steps (CMD_EDIT_UNDO Undo, CMD_EDIT_REDO Redo) modally below
// the anchor (screen coordinates). The result: UndoHistory_Choice of the
// steps chosen, CMD_EDIT_CLEAR_EDIT_HISTORY for the right-click menu's Clear Edit History, IDCANCEL
// when nothing was chosen, -1 when the list could not be shown or filled (a
// history that cannot be read is cleared and the error box shown).
INT_PTR UndoHistoryList_Run(HWND owner, QZPROJECT* project, UINT command, const RECT& anchor);
// Whether the list is shown.
BOOL UndoHistoryList_IsOpen();

// The toolbar's drop-down: closes the list when it is open, else runs it for
// the current project and sends the choice to the main frame as WM_COMMAND
// ((count << 16) | command, or CMD_EDIT_CLEAR_EDIT_HISTORY); nothing for a cancel.
void Undo_ShowHistoryList(UINT command, const RECT& anchor);
// While the frame carries out the list's choice: the step count it chose
// (the notification code of that WM_COMMAND); 0 at any other time, so that
// a key's modifier bits in the code never count as steps.
int UndoHistoryList_ChosenCount();
