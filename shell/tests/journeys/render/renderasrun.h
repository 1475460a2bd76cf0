// File > Render As driven as a user drives it, for the render journeys.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

// Renders the open project through File > Render As: the format whose item
// holds `formatPart`, the path typed, then the template named (which fits
// the path's extension to it), OK; waits for the file at the path the dialog
// showed (`rendered`), closes the progress window once it offers Close
// (answering the audio-proxy notice of a compressed clip) and then the
// program without saving. Empty when all went so, else what went wrong.
// The same up to OK: the render started (boxes allowed), the dialog's window
// in `shown` when asked; what follows is the caller's. `beforeOk`, when
// given, sets the dialog's options as the user does once the template is
// chosen (empty when it did, else what went wrong).
std::string StartRenderThroughTheDialog(RunningProgram& program, const std::wstring& formatPart,
                                        const std::wstring& templateName, const std::wstring& typedPath,
                                        std::wstring* rendered, HWND* shown = nullptr,
                                        const std::function<std::string(HWND)>& beforeOk = {});
// After StartRenderThroughTheDialog: waits for the file at `out` and closes
// the progress window as RenderThroughTheDialog does, leaving the program
// running (boxes no longer allowed). Empty when all went so.
std::string WaitForTheDialogsRender(RunningProgram& program, const std::wstring& out, HWND dialog);
std::string RenderThroughTheDialog(RunningProgram& program, const std::wstring& formatPart,
                                   const std::wstring& templateName, const std::wstring& typedPath,
                                   std::wstring* rendered);

}  // namespace journey
