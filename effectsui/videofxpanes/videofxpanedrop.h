// The OLE drop target of a video effects UI pane window: plug-in drags
// dropped on the pane go to its drop handler (VideoFxUIPane_OnDrop).
#pragma once

#include <windows.h>

struct IDropTarget;
struct VideoFxUIPane;

// Registered when the pane's window is made, revoked when it goes.
void VideoFxUIPane_RegisterDropTarget(HWND window);
void VideoFxUIPane_RevokeDropTarget(HWND window);
// The pane's drop target with a reference; null when it has none.
IDropTarget* VideoFxUIPane_GetDropTarget(const VideoFxUIPane* pane);
