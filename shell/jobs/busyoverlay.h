// The busy overlay: while jobs with the overlay flag are pending, transparent
// "Tavro.Class.Plexi" windows cover the frame's client area and its menu is
// disabled. Nested: the first begin covers, the last end uncovers. The
// status bar's Cancel button of the job shown stays reachable: clicks on it
// pass through, and Escape on the overlay presses it.
#pragma once

#include <windows.h>

struct FrameContext;

// Both do nothing without a frame (null: the current frame).
void Frame_BeginBusy(FrameContext* context);
void Frame_EndBusy(FrameContext* context);
// The overlay window, or null while none is up.
HWND Frame_GetBusyOverlay(FrameContext* context);
int Frame_GetBusyCount(FrameContext* context);
// The overlay windows' class "Tavro.Class.Plexi" and window procedure
// (registered by the frame).
extern const wchar_t kPlexiClassName[];
LRESULT CALLBACK BusyOverlay_WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
