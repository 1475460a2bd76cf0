// The control surfaces' views as tool windows of the frame: each open view is
// a dock window of its own kind (it docks, floats and tabs), its place kept
// in the settings store when it closes and when the program ends, and taken
// again when the view opens (at start-up, for the views open at the end of
// the last session). Drags over a view go to the view's page.
#pragma once

#include <windows.h>

// Installs the views' dock host and the views' drop handlers.
void ControlViewDocks_Start();
// The program ends: the places of the open views are kept now, while their areas still stand.
void ControlViewDocks_OnClosing();
void ControlViewDocks_Stop();
