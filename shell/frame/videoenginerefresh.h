// The render engine's share of the frame's refresh: at its place among the
// receivers (REFRESH_ORDER_VIDEO_SERVICES) the four change masks go to
// RenderEngine_OnRefresh over the current project, the video services' frame
// cache and the program's windows (the Video Preview, the Track Motion and
// Event Pan/Crop tool windows).
#pragma once

#include <windows.h>

// Start-up step after the frame: joins the refresh; the stop leaves it.
HRESULT VideoEngineRefresh_Start();
void VideoEngineRefresh_Stop();
