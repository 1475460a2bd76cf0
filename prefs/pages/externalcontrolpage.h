// The External control and automation page of the Preferences sheet: the
// control-surface devices (added and removed at once on the manager, their
// drivers recorded in the "Control Plug-in" slots), the two automation
// options, the curves of new envelopes and keyframes and the smoothness of
// new track motion and pan/crop keyframes.
#pragma once

#include <windows.h>

INT_PTR CALLBACK ExternalControlPage_Proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
