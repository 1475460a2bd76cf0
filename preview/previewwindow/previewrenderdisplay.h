// The frames a render makes, shown in the Video Preview while it runs: one
// frame in every "Update Preview Every X Frames" and the last one, drawn
// whole in the picture (fitted by whole factors), and the number of each
// frame made in the status bar's Frame value, while "Show progress in Video
// Preview window while rendering" is on, made computer RGB as the preview's
// own frames are (a 32-bit frame's alpha is not laid over black). The end of the render gives the
// picture back to the frame at the cursor.
#pragma once

#include <windows.h>

#include <cstdint>

// Any thread (the render's): the frame made, `pixels` an uncompressed RGB
// picture of `header` (24 or 32 bits, rows bottom-up), `last` the render's
// last frame. The picture is copied; the window draws it on its own thread.
void VideoPreview_ShowRenderFrame(int64_t frame, const BITMAPINFOHEADER& header, const void* pixels, bool last);
// Any thread: the render that showed its frames has ended.
void VideoPreview_EndRenderDisplay();

// The output window's side (GUI thread). The window the frames go to (null
// when it goes).
void PreviewRenderDisplay_SetWindow(HWND outputWindow);
// The output window's messages of the render display; false for others.
bool PreviewRenderDisplay_OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// While a render's frames are shown: true, and the rectangle they take.
bool PreviewRenderDisplay_Shown(RECT* picture);
// The number of the last frame a render made while it shows them, else -1.
int64_t PreviewRenderDisplay_Frame();
