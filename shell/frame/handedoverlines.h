#pragma once

#include <windows.h>

// Command lines another instance handed over while a command waited inside
// for the jobs, or while a job's end ran on the GUI thread (the command-line
// job's word to the notify window takes in messages sent meanwhile). Run there, a line's own wait would sit inside that wait, and
// lines that kept coming kept the outer wait (and any close) from ever ending;
// so they are kept and run one at a time once no command waits (GUI thread only).
void HandedOverLines_Keep(HWND frame, const wchar_t* line);
// Whether a line is kept and not yet run.
BOOL HandedOverLines_Pending();
// The frame's retry timer: runs the next kept line unless a command waits.
// Returns the line's result, or S_FALSE when nothing was run.
HRESULT HandedOverLines_OnTimer(HWND frame);
