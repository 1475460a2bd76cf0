// A second instance's hand-over: when the program is already running and
// the new instance was given a command line, the line goes to the running
// frame (WM_COPYDATA) and the new instance ends.
#pragma once

#include <windows.h>

// S_OK when the running frame took the line; S_FALSE when there was nothing
// to hand over (no arguments); a failure when the frame did not answer. A
// frame busy for a while is waited for (up to 30 s), not taken as hung.
HRESULT InstanceHandover_Send(HWND runningFrame, const wchar_t* commandLine);
