// The running program's ear for a second instance: a message-only window on
// a thread of its own takes the command line another instance hands over
// (WM_COPYDATA, COPYDATA_COMMAND_LINE) and keeps it for the frame, which
// takes it in (FRAME_MSG_LISTENED_LINE) behind what was posted to it before.
// The second instance gets its answer while the GUI thread is busy: the line
// is taken as soon as the frame takes it in, or as soon as the GUI thread
// shows it is busy rather than hung (it computes, or waits in a bounded wait
// of kernel/base/qzlongwait.h: a decoder call, the decoders' checker). A GUI
// thread that does neither within the answer limit is taken as hung: the
// line is withdrawn, never runs, and the answer is 0.
#pragma once

#include <windows.h>

#include <string>

// How long a GUI thread that neither takes the line nor shows it is busy
// has before the line is refused.
constexpr DWORD kHandOverAnswerLimitMs = 30000;

// Starts the listener of the frame's process, answering for the frame's
// thread within answerLimitMs. S_FALSE when one already runs.
HRESULT HandOverListener_Start(HWND frame, DWORD answerLimitMs);
// Ends the frame's listener (GUI thread, before the frame goes); a line
// still waiting for its answer is refused.
void HandOverListener_Stop(HWND frame);
// The next line kept for the frame (GUI thread): false when none is left.
bool HandOverListener_TakeLine(std::wstring* line);
// The listener of the process that owns runningFrame, or null (a program
// without one: the line goes to its frame).
HWND HandOverListener_FindFor(HWND runningFrame);
