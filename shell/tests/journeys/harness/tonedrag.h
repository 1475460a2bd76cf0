// The tone's project open for a drag on the timeline with the mouse: made
// from the journey media's tone.wav, opened by tavro.exe with snapping off
// and the cursor at the start, a box asking to save answered No.
#pragma once

#include <windows.h>

#include <string>

#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

// Saves the tone's project at `saved` with snapping off and the last project
// not opened at the start. The caller keeps a StoreSnapshot for those
// settings, and makes its RunningProgram after this (the maker's program is
// one of its own). Fails the test (fatally) when the project is not made.
void MakeToneProjectForDrag(const std::wstring& saved);

// The tone's project opened in `program` (at Idle, the cursor at the start);
// `strip` gets the track view the tone's event shows in. Fails the test
// (fatally) when a step does not come.
void OpenToneForDrag(RunningProgram& program, const std::wstring& saved, HWND* strip);

// The project's one event as Ctrl+S saves it now; an empty one (length 0)
// when the project holds more or none.
EventSeen SavedOneEvent(RunningProgram& program, const std::wstring& saved);

}  // namespace journey
