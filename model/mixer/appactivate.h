// The main frame's application-activation hook: while nothing else needs the
// devices, the audio ports may be let go when the program loses the focus
// and taken back when it regains it. GUI thread.
#pragma once

#include <windows.h>

struct QZPROJECT;

// S_FALSE when the hook is skipped: the preferences dialog is open, there is
// no project, the application is busy, the transport is active or follows
// external sync, "Close Ports on Focus Loss" is off, or a control surface is
// active. Otherwise S_OK, or the host mixer's failure without a kernel mixer.
// Every call marks the views for a refresh.
HRESULT Project_OnAppActivate(QZPROJECT* project, BOOL activating);
// The same with "Close Ports on Focus Loss" taken as on for the call.
HRESULT Project_OnAppActivateForced(QZPROJECT* project, BOOL deactivating);
