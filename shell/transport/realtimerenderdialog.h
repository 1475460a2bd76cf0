// The progress dialog of a render in real time (dialog 166): the file being
// rendered, a done bar, the time elapsed and an estimate of the time left,
// refreshed at most about once a second; Cancel ends the render and deletes
// its file. When the file is complete the dialog stays in its completed
// state, with Open, Open Folder and Close, unless "close when done" (the
// setting Render As shares) is checked; a render that ends otherwise
// closes it.
#pragma once

#include <windows.h>

#include <cstdint>

#include "shell/files/render/renderdialogdone.h"


// Shows the dialog over the frame for the render to `path`; null when it
// cannot be made.
HWND RealTimeRenderDialog_Show(HWND frame, const wchar_t* path);
HWND RealTimeRenderDialog_Get();
// One refresh (the dialog's timer): once the render ended, the completed
// state (or the dialog closes).
void RealTimeRenderDialog_Update(HWND dialog);
// Whether the dialog shows its completed state.
BOOL RealTimeRenderDialog_IsCompleted(HWND dialog);

// Percent done: 100 for a total of 0, else played / total rounded to nearest (0-100).
int RealTimeRender_Percent(int64_t played, int64_t total);
// The estimated whole time from the elapsed time and the fraction done: below
// 4 % done the elapsed time over 0.04, else the elapsed time over the fraction;
// 0 when done.
int64_t RealTimeRender_EstimateTotal(int64_t elapsed, double fraction);
