// The audio bus rows as a journey reads them: the names of a saved project's
// audio buses from the top row down, the running program's project saved
// and read so, and the middle of an item of the timeline's bus rows.
#pragma once

#include <windows.h>

#include <array>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

// The names of the audio buses of the saved project, the master's first, by
// their rows on the timeline (empty when the file does not open; `opened`
// says how it opened).
std::vector<std::wstring> SavedBusNames(const std::wstring& path, HRESULT* opened);

// The left and right levels (gains) of the saved project's audio buses, the
// master's first, by their rows on the timeline (empty when the file does
// not open).
std::vector<std::array<double, 2>> SavedBusLevels(const std::wstring& path, HRESULT* opened);

// The running program's project saved as `path` (-SAVEAS handed over) and
// its bus names read back once the file opens; empty when it was not saved.
std::vector<std::wstring> SaveAndReadBusNames(RunningProgram& program, const std::wstring& path);

// The bus rows' `item` in the strip's coordinates, once it is laid out.
bool BusRowsItemBox(RunningProgram& program, HWND strip, LONG item, RECT* box);
// The middle of the bus rows' `item` in the strip's coordinates, while the
// item is shown inside the strip.
bool BusRowsItemMiddle(RunningProgram& program, HWND strip, LONG item, POINT* at);
// The splitter above the bus rows (their item 2) dragged `growth` pixels up,
// once it shows: false when it does not.
bool DragBusRowsTaller(RunningProgram& program, HWND strip, int growth);

}  // namespace journey
