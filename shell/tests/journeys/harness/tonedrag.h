// The tone's project open for a drag on the timeline with the mouse: made
// from the journey media's tone.wav, opened by tavro.exe with snapping off
// and the cursor at the start, a box asking to save answered No.
#pragma once

#include <windows.h>

#include <string>

#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

// Saves the tone's project at `saved` and opens it in `program` (at Idle);
// `strip` gets the track view the tone's event shows in. The caller keeps a
// StoreSnapshot: the settings changed here are snapping and opening the last
// project. Fails the test (fatally) when a step does not come.
void OpenToneForDrag(RunningProgram& program, const std::wstring& saved, HWND* strip);

// The project's one event as Ctrl+S saves it now; an empty one (length 0)
// when the project holds more or none.
EventSeen SavedOneEvent(RunningProgram& program, const std::wstring& saved);

}  // namespace journey
