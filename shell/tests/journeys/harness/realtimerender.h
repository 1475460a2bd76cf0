// Tools > Render in Real Time as a user goes through it from a journey: the
// command, the file typed into its save dialog, and the progress dialog
// that offers to open the file once the play has ended.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

// The user chooses Tools > Render in Real Time: the file dialog it shows
// (boxes stay allowed), or null when none came.
HWND OpenRenderInRealTimeFileDialog(RunningProgram& program);

// The user chooses Tools > Render in Real Time and types `file` into the
// dialog that asks for it. Boxes stay allowed afterwards (the render's
// progress dialog is one). Fails when no file dialog came or the typed name
// did not reach it.
::testing::AssertionResult ChooseRenderInRealTime(RunningProgram& program, const std::wstring& file);

// Waits for the render's progress dialog to show its Open button (the play
// has ended and the file is complete) and returns the dialog, or null when
// it did not within `timeoutMs`.
HWND WaitForRealTimeRenderDone(RunningProgram& program, DWORD timeoutMs = kStepTimeoutMs);

}  // namespace journey
