// The advanced sync sheet the Sync page's Advanced button opens: a page for
// each chosen port (time code input: free-wheel, delay and offset; time code
// output: full frames; clock output: start message and song positions). Its
// pages edit the same working copy; OK there commits it, Cancel there puts
// the live block back over it.
#pragma once

#include <windows.h>

struct PrefsSheetContext;

// Runs the sheet modally over the page (nothing when no port is chosen).
void SyncAdvanced_Run(HWND page, PrefsSheetContext* context);
