// Tools > Render in Real Time: plays the project from its start through the
// live output at normal speed and writes what is heard to a wave file the
// user chooses (audio/hostmixerrealtime.h); the file is complete when
// playback stops, at the project's end or at the user's stop.
#pragma once

#include <windows.h>

struct QZPROJECT;

// The command: 1 when the render cannot start now (no host mixer, something
// plays, previews or records, a 5.1 master, a render already runs) or no
// file was chosen; otherwise the playback start's result (a failure ends the
// render and deletes the file).
HRESULT RealTimeRender_Start(QZPROJECT* project);
// Cancels the render in hand: its file is deleted and playback stops.
void RealTimeRender_Cancel();
// The file dialog's proposal: the project's folder and file name with the
// extension "wav" ("Untitled.wav" in the project folder while untitled).
HRESULT RealTimeRender_ProposeFile(QZPROJECT* project, wchar_t* path, int capacity);
