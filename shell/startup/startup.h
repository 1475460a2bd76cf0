// Start-up and shutdown: the application object, the subsystems brought up
// in their fixed order behind the splash, and the teardown in reverse order.
#pragma once

#include <windows.h>

// The main frame's window, or null when start-up stopped (after its error
// box, or quietly: a second instance that handed its command line over).
HWND App_InitInstance(HINSTANCE instance);
// The exit code when start-up stopped without a frame: 0, or a failure when
// a second instance's line was not taken by the running program.
int App_StartupExitCode();
// Takes down whatever exists, in reverse order; returns `exitCode`.
int App_ExitInstance(HINSTANCE instance, int exitCode);
HRESULT App_CreateFrameworkApp(HINSTANCE instance);
void App_DestroyFrameworkApp();

// The subsystems of the start-up sequence, for tests and the report of what
// runs: their names in start-up order and whether each is running.
int Startup_StepCount();
const wchar_t* Startup_StepName(int index);
// 1 running, 0 not started, -1 not built yet.
int Startup_StepState(int index);
