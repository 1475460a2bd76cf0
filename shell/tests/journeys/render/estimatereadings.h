// The render progress window's times as a journey reads them: its bar and
// its "H:MM:SS" elapsed and left, at each of its updates while a render
// started through File > Render As runs.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

// One update of the window: its bar and its whole seconds, which stand for
// any time from them to the next second.
struct EstimateReading {
  LRESULT position;
  int elapsed, left;
};

// The whole render's time the window's readings allow counting the frames
// alike, from the first progress `first` and the latest percent `last` (each
// as first seen): the time at the first progress plus the rest at the pace
// between them.
struct EstimateBounds {
  double low, high;
};
EstimateBounds EstimatePaceTotal(const EstimateReading& first, const EstimateReading& last);

// Seconds of the window's "H:MM:SS" time; -1 when it is not one.
int EstimateSeconds(const std::wstring& text);

// Each update of the progress window (a "Render As" box with Cancel other
// than the dialog `dialog`; read twice over, so no update falls between its
// parts) until the file at `rendered` is whole. False when it is not within
// `waitMs`.
bool ReadTheProgressWindow(RunningProgram& program, const std::wstring& rendered, HWND dialog, DWORD waitMs,
                           std::vector<EstimateReading>* readings);

// " percent%:elapsed+left" for each reading, for what a failure tells.
std::string DescribeReadings(const std::vector<EstimateReading>& readings);

}  // namespace journey
