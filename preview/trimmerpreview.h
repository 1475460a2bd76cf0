// Whether the trimmer's video is shown in the video preview window.
#pragma once

#include <windows.h>

// True when the main window has the trimmer and the video preview and the
// trimmer's video is shown in the preview window.
BOOL TrimmerPreview_IsVideoShown();
// Set by the preview window when it starts or stops showing the trimmer's video.
void Shell_SetTrimmerVideoInPreview(BOOL shown);
