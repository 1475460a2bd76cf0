// Application-wide activity state that decides whether background work may
// touch the devices: the busy-operation counter and the preferences dialog.
#pragma once

#include <windows.h>

// The busy-operation counter: raised around operations the user must not
// interrupt (long modal work, external sync listening) and lowered after.
// Lowering never takes it below 0.
void App_RaiseBusy();
void App_LowerBusy();
LONG App_GetBusyCount();

// Set while the preferences dialog is open.
void App_SetPrefsDialogOpen(BOOL open);
BOOL App_IsPrefsDialogOpen();

// Set by the main frame once start-up has ended with one of the program's
// windows in the foreground; work that would slow start-up (building peaks
// of added media) waits for it.
void App_SetStartupComplete(BOOL complete);
BOOL App_IsStartupComplete();

// Set while the takes of a recording that ended are added to the project;
// the timeline refuses drops and several track commands meanwhile.
void App_SetAddingRecordedTakes(BOOL adding);
BOOL App_IsAddingRecordedTakes();
