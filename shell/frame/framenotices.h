// What the frame passes on when it moves or is asked for a context menu:
// tool windows hear that the frame moved, and a child's right click opens
// that child's window menu.
#pragma once

#include <windows.h>

struct FrameContext;

// WM_MOVE: every tool window hears DOCK_MSG_FRAME_MOVED with the position.
void Frame_OnMove(FrameContext* context, LPARAM position);
// WM_CONTEXTMENU from `from` at `position` (screen, or -1 -1 from the
// keyboard). Nothing happens while the busy overlay is up, for the frame
// itself or for the status bar; any other child shows its window menu.
void Frame_OnContextMenu(FrameContext* context, HWND from, LPARAM position);
