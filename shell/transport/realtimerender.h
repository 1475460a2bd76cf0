// Tools > Render in Real Time: plays the project from its start through the
// live output at normal speed and writes what is heard to a wave file the
// user chooses (audio/hostmixerrealtime.h); the file is complete when
// playback stops, at the project's end or at the user's stop.
#pragma once

#include <windows.h>

struct QZPROJECT;

// The command: 1 when the render cannot start now (no host mixer, something
// plays, previews or records, a 5.1 master, a render already runs or waits)
// or no file was chosen. With the job manager started the render is queued
// as its job (the queuing's result) and starts when the job's turn comes;
// otherwise it starts at once (RealTimeRender_Begin's result).
HRESULT RealTimeRender_Start(QZPROJECT* project);
// Starts the render of `project` into `path` now: stops what plays, prepares
// the file and plays from the start, showing the render dialog. S_OK, or
// what went wrong (E_UNEXPECTED when the project cannot render in real time
// now, the playback start's answer when it did not start); a start that did
// not happen ends the render and deletes the file.
HRESULT RealTimeRender_Begin(QZPROJECT* project, const wchar_t* path);
// Cancels the render in hand: its file is deleted and playback stops.
void RealTimeRender_Cancel();
// The file dialog's proposal: the project's folder and file name with the
// extension "wav" ("Untitled.wav" in the project folder while untitled).
HRESULT RealTimeRender_ProposeFile(QZPROJECT* project, wchar_t* path, int capacity);
