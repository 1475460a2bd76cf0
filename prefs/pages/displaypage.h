// The Display page: the colours of the tracks, envelopes and snap marks of
// the active colour set, the saturation and blend of the skin's icons and the
// program's own colour scheme switch. The page edits copies; OK or Apply
// makes them live (the track colours reload, a new icon level reloads the
// skin's images), Cancel drops them.
#pragma once

#include <windows.h>

INT_PTR CALLBACK DisplayPage_Proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
