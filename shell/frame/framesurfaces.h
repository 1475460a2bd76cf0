// The frame's part in the control surfaces' life: the manager and its view
// host start with the frame, the device host on the frame's
// initialisation-complete message, the change feed drains in every refresh
// pass, drivers' requests arrive as the frame's message 1856, and everything
// ends with the frame.
#pragma once

#include <windows.h>

void FrameSurfaces_Start(HWND frame);
void FrameSurfaces_OnInitComplete();
// The user closes the frame: which control views are open is recorded.
void FrameSurfaces_OnClosing();
LRESULT FrameSurfaces_OnMessage(WPARAM kind, LPARAM payload);
void FrameSurfaces_Stop();
