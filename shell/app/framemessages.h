// The main frame's private messages and timers. Worker threads post or send
// these to the frame; the frame's window procedure routes them.
#pragma once

#include <windows.h>
#include <cstdint>

enum : UINT {
  FRAME_MSG_RUN_ON_GUI = 1575,        // wParam argument, lParam function: runs it on the GUI thread
  FRAME_MSG_INIT_COMPLETE = 1836,     // wParam the splash window: initialisation is complete
  FRAME_MSG_ACTIVATED = 1837,         // wParam 1: activation follow-up
  FRAME_MSG_JOB_DONE = 1839,          // lParam the job: an ordinary job ended
  FRAME_MSG_JOB_NEEDS_GUI = 1840,     // lParam the job: the job needs the GUI thread to go on
  FRAME_MSG_MODAL_JOB_DONE = 1841,    // lParam the job: a modal job ended
  FRAME_MSG_JOBS_IDLE = 1842,         // the run queue is empty
  FRAME_MSG_START_JOB_TIMER = 1843,   // a job was queued on another thread: start the job timer
  FRAME_MSG_STOP_PLAYBACK = 1849,
  FRAME_MSG_CONTROL_SURFACE = 1856,   // wParam the kind: a control-surface driver's request for the GUI thread
  FRAME_MSG_CANCEL_JOBS_AND_CLOSE = 1864,
  FRAME_MSG_PENDING_FILES = 1865,     // opens the files the capture program left pending
  DOCK_MSG_FRAME_MOVED = 1867,        // to tool windows: wParam 0, lParam the frame's new client position
  FRAME_MSG_NEXT_STARTUP_COMMAND = 1933,
  FRAME_MSG_HANDED_OVER_LINE = 1935,  // runs the next command line another instance handed over
  FRAME_MSG_LISTENED_LINE = 1939,     // takes in the lines the hand-over listener kept (shell/frame/handoverlistener.h)
};

// A function run on the GUI thread by FRAME_MSG_RUN_ON_GUI.
typedef LRESULT (*FRAMEGUIPROC)(WPARAM argument);

enum : UINT_PTR {
  FRAME_TIMER_JOBS = 1,          // 250 ms while jobs are pending
  FRAME_TIMER_KEEP_IDLE = 2,     // 2 s: keeps idle processing going
  FRAME_TIMER_CURSOR = 3,        // forces fresh mouse messages
  FRAME_TIMER_CLOSE_AGAIN = 4,   // a close that waits for a command to finish
  FRAME_TIMER_HANDOVER_AGAIN = 5,  // handed-over lines that wait for a command to finish
  FRAME_TIMER_STARTUP_WAIT = 40, // waits for a start-up command to finish
};

constexpr UINT kJobTimerIntervalMs = 250;
constexpr UINT kKeepIdleIntervalMs = 2000;

// WM_COPYDATA codes understood by the frame.
enum : ULONG_PTR {
  COPYDATA_PROJECT_PATH = 28,     // is this project open here? 1 yes
  COPYDATA_COMMAND_LINE = 273,    // a second instance's command line
  COPYDATA_CAPTURE_FILES = 1640,  // the capture program left files to open
  COPYDATA_PREVIEW_PICTURE = 1650, // send the preview's picture record to the notify window
  COPYDATA_FRAME_PICTURE = 1651,   // send what the frame's window shows (in the RECT given) to the notify window
  COPYDATA_WINDOW_PICTURE = 1652,  // the same for another window of the program (a WINDOW_PICTURE_ASK)
};

// What COPYDATA_WINDOW_PICTURE asks for: a window of this program (a dialog,
// a page of a sheet) and the part of its client area.
struct WINDOW_PICTURE_ASK {
  uint64_t window;
  RECT part;
};

// WM_COPYDATA codes sent to the notify window.
enum : ULONG_PTR {
  NOTIFY_MESSAGE_TEXT = 0,
  NOTIFY_JOB_PROGRESS = 1,
  NOTIFY_COMMAND_LINE_DONE = 2,
  NOTIFY_STATUS_TEXT = 3,
  NOTIFY_PREVIEW_PICTURE = 4,  // preview/previewwindow/previewpicture.h: what the preview shows
  NOTIFY_FRAME_PICTURE = 5,    // shell/frame/framepicture.h: what the frame's window shows
};
