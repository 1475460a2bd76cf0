// The audio streams option of every media of a project and of the trimmer's.
#pragma once

#include <windows.h>

struct QZPROJECT;

// Passes the mode to the audio streams of the project's and the trimmer's
// media; with wait on the GUI thread, waits until no job is pending.
void Project_SetMediaAudioStreamsOption(QZPROJECT* project, int mode, BOOL wait);
