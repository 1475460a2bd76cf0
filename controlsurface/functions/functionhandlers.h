// The handler routines of the named functions: small adapters onto the
// timeline, transport and mixer operations. Each runs on the program's
// thread (the argument groups' synchronous group on the caller's when that
// is the program's) and acts on the main timeline's strip, doing nothing when
// there is none.
#pragma once

#include <windows.h>

#include <cstdint>

#include "controlsurface/functions/functiontable.h"

struct QZPROJECT;

// A function on its way to the program's thread: the row, how it was called
// (kBlockRow: the argument is the driver's CoTaskMemAlloc block; kHandlerRow:
// an integer; kValueRow: the float value; kPostCommand: the row's command,
// for the preview window) and the frame posted commands go to.
struct QueuedControlFunction {
  const ControlFunctionRow* row;
  int32_t groupId;
  int32_t message;
  intptr_t argument;
  float value;
  HWND frame;
};

// Runs the handler of the call. The driver's block is freed in every case.
HRESULT ControlHandler_Run(QZPROJECT* project, const QueuedControlFunction& call);
// The frame's queued function (message 1856, kind 6): runs it on the current
// project and frees the copy; a null copy does nothing.
void ControlFunction_RunQueued(QueuedControlFunction* call);

// The scrub clicks counted by the scrub jog rows (tests reset it).
void ControlHandler_ResetScrubCounter();
