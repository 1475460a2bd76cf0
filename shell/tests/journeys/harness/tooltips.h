// The program's tooltips as a user reads them: the tooltip window of
// tavro.exe that shows, its text and where it shows.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

// The program's tooltip window that shows, or null.
HWND ShownToolTip(RunningProgram& program);
// The text the tooltip window shows (empty when it shows none).
std::wstring ToolTipText(HWND tip);
// The text of the program's tooltip that shows one; empty when none does.
std::wstring ShownToolTipText(RunningProgram& program);
// The pointer moved to `at` (client coordinates of `window`) and left there
// up to `restMs`: the text of the tooltip that shows by then (empty for
// none); `shownAt`, when given, takes the tooltip window's rectangle.
std::wstring RestAndReadToolTip(RunningProgram& program, HWND window, POINT at, DWORD restMs,
                                RECT* shownAt = nullptr);
// The first point of the first track's header in the track list (`strip`,
// the default 250-pixel list) whose tooltip reads `tip`, such as the pan
// slider's "Center"; false when no point there shows it.
bool FindFirstHeaderTip(RunningProgram& program, HWND strip, const wchar_t* tip, POINT* at);
// The same over the given columns of the list (x in the strip's client
// area), resting `restMs` at each point: for a button such as the output's
// that none of the usual columns crosses, and whose tip comes only after a
// longer rest.
bool FindFirstHeaderTipIn(RunningProgram& program, HWND strip, const wchar_t* tip, const std::vector<int>& columns,
                          DWORD restMs, POINT* at);

}  // namespace journey
