// The Edit Details window in the frame: the tool window of kind 6 holds it,
// the View command opens and closes it, and the frame's refresh reaches it.
#pragma once

#include <windows.h>

struct DockWindow;

// Start-up step after the frame: the window class, the preferences and the
// refresh receiver; a tool window of the kind restored with the layout gets
// its content; files dropped on the window open as the open command opens
// them. The stop step stores the preferences and takes all back.
HRESULT EditDetailsPane_Start();
void EditDetailsPane_Stop();
// Puts the window into an open tool window of the kind that has none; true
// when the tool window holds it afterwards.
bool EditDetailsPane_Attach();
