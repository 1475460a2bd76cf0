// A second instance's hand-over: when the program is already running and
// the new instance was given a command line, the line goes to the running
// program (WM_COPYDATA) and the new instance ends.
#pragma once

#include <windows.h>

// S_OK when the running program took the line; S_FALSE when there was
// nothing to hand over (no arguments); a failure when it did not take it.
// The line goes to the running program's hand-over listener
// (shell/frame/handoverlistener.h), which answers while the GUI thread is
// busy and refuses it when that thread seems hung; to a frame without one
// directly, waited for up to 30 s (a frame busy a while is not taken as hung).
HRESULT InstanceHandover_Send(HWND runningFrame, const wchar_t* commandLine);
