// The Project Media window in the frame: the tool window of kind 5 holds the
// media pool window and the frame's refresh reaches it.
#pragma once

#include <windows.h>

#include "mediapool/mediapoolopen.h"
#include "timeline/edit/openers/eventopeners.h"

// Start-up step after the frame: the window classes and the refresh
// receiver; a tool window of the kind restored with the layout gets
// its content. The stop step takes all back.
HRESULT MediaPoolPane_Start();
void MediaPoolPane_Stop();
// Puts the pool into an open tool window of the kind that has none; true
// when the tool window holds it afterwards.
bool MediaPoolPane_Attach();
// The timeline's way to the window's selection (Select in Media Pool);
// start-up installs it (static).
ITrackViewMediaWindow* MediaPoolPane_MediaWindow();
// How the window opens the media chosen with Enter or a double click, as
// File > Open does; start-up installs it (static).
IMediaPoolFilesOpener* MediaPoolPane_FilesOpener();
