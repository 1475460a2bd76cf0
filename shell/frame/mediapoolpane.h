// The Project Media window in the frame: the tool window of kind 5 holds the
// media pool window, the frame's refresh reaches it, and media dragged out of
// it drop through the frame's drop code like files from the shell.
#pragma once

#include <windows.h>

// Start-up step after the frame: the window classes, the refresh receiver,
// the drop host; a tool window of the kind restored with the layout gets
// its content. The stop step takes all back.
HRESULT MediaPoolPane_Start();
void MediaPoolPane_Stop();
// Puts the pool into an open tool window of the kind that has none; true
// when the tool window holds it afterwards.
bool MediaPoolPane_Attach();
