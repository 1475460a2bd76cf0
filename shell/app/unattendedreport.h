// What a run nobody attends (-EXIT, -NOWINDOW) says in place of an error box
// nobody would answer: the box's text goes to the notify window and, when
// the program was given one (started from a console or with its output
// redirected), to the standard error output as a line of UTF-8.
#pragma once

#include <windows.h>

#include "kernel/ui/qzerrorbox.h"

// True when the line asked to end when done or to show no window.
bool Unattended_Run();
// The box that tells its text there (no-window mode installs it for the run).
IQzErrorBox* Unattended_Box();
// The error box's text (the operation's string `operation`, the code's
// text, the subject and the calling thread's detail lines) told there.
void Unattended_TellError(UINT operation, HRESULT hr, const wchar_t* subject);
