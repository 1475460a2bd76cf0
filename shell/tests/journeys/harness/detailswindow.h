// The Edit Details window and the saves around it as a journey's user works
// them: the window opened from the View menu's command, the timeline
// focused with a click, and Ctrl+S typed until the saved file holds what
// the journey waits for.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

// View > Edit Details: the window's grid once it shows, or null.
HWND OpenDetailsGrid(RunningProgram& program);

// The grid's rows as its copy puts them on the clipboard (the whole grid
// selected by a click on its corner): the header line first.
std::vector<std::wstring> CopiedDetailsLines(HWND grid);

// A click low in the middle of the track view's event area; the view once
// it holds the keys, or null.
HWND FocusTimeline(RunningProgram& program);

// The file's last write time; 0 when it is not there.
ULONGLONG FileWriteTime(const std::wstring& path);

// Ctrl+S (typed into the window in front when `here`, else into the frame)
// until a save is written and `holds` then finds in the file what it wants.
// A box that shows ends the wait with its text in *box (when given). Keys
// typed while the command before them still runs can be lost on a loaded
// machine, so a save that is not written is tried again until the step's
// time is up.
bool SaveUntilHolds(RunningProgram& program, const std::wstring& path, bool here, const std::function<bool()>& holds,
                    std::wstring* box = nullptr);

}  // namespace journey
