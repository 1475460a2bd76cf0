#pragma once

#include <windows.h>

// Command lines another instance handed over. The hand-over is a sent
// message, which the frame takes in before the messages already posted to it
// (a control-surface driver's functions, a command posted to a pane): run at
// once, a line asked for after those acted before them (a save without the
// driver's last edits). So each line is kept and run by a message posted
// behind them. A line that comes while a command waits inside for the jobs,
// while a job's end runs on the GUI thread (the command-line job's word to the
// notify window takes in messages sent meanwhile), or while another kept line
// runs, waits for the frame's retry timer: run there, its own wait would sit
// inside that wait, and lines that kept coming kept the outer wait (and any
// close) from ever ending. So does one that comes while a modal dialog or box
// of the program is open: run inside its loop, the line saved, opened or
// closed projects behind the dialog's back. The lines run one at a time, in
// the order handed over (GUI thread only).
void HandedOverLines_Keep(HWND frame, const wchar_t* line);
// The frame's posted message and retry timer: runs the next kept line unless
// a command waits, a line runs or a modal window is open. Returns the line's result, or S_FALSE when
// nothing was run.
HRESULT HandedOverLines_RunNext(HWND frame);
