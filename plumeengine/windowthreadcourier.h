// Work handed to the thread that owns a window. A window is destroyed only
// on the thread that made it: asked from another thread the destroy fails
// and the window stays, its procedure still running on what its owner held
// (a plug-in's window on its freed instance). A courier is a message-only window made
// on the window's thread; a task posted to it runs there when the thread
// next reads its messages, and the courier goes with it.
//
// An effect instance with its plug-in's own window open makes one when the
// window opens, so that an instance freed on a worker (a job's steps, a
// render that held the last copy of a chain) hands the window's disposal to
// the thread that shows it instead of disposing of it on the worker.
#pragma once

#include <windows.h>

using WindowThreadTask = void (*)(void* data);

// A courier of the calling thread; null when none could be made.
HWND WindowThreadCourier_Create();
// Whether the calling thread is the courier's own (also true of a null or
// gone courier: there is nothing to hand over to).
bool WindowThreadCourier_OnItsThread(HWND courier);
// Posts task(data) to the courier's thread, which runs it and then destroys
// the courier; false (the task does not run, the courier is left) when it
// could not be posted.
bool WindowThreadCourier_Hand(HWND courier, WindowThreadTask task, void* data);
// Destroys a courier no task was handed to; on its own thread.
void WindowThreadCourier_Destroy(HWND courier);
