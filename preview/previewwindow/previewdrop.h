// Video effects dropped onto the Video Preview's picture: the plug-ins of a
// plug-in drag (from the plug-in explorer or the effect browser) that are
// video effects or generators go to the end of the project's video output FX
// chain as one undo step; the window then shows the frame at the cursor again
// and the video FX window opens on the chain. Transitions, compositors,
// folders and the plug-ins of FX packages are refused (the pointer shows
// that nothing is dropped): packages wait for the package drop on the output.
#pragma once

#include <windows.h>

struct VideoPreviewWindow;

// The drop target of the preview window's picture, from its creation to its end.
void PreviewDrop_Register(VideoPreviewWindow* w, HWND picture);
void PreviewDrop_Revoke(HWND picture);
