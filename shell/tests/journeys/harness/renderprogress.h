// The render progress window as a journey closes it once a render is done.
#pragma once

#include <windows.h>

namespace journey {

// Whether the render's progress window shows the render completed: its Open
// Folder offered. The window shows Open Folder greyed while the render runs,
// and the file is whole a moment before the window turns to its completed
// state: a press of Cancel in that moment still ends the render.
bool RenderWindowShowsCompleted(HWND progress);

}  // namespace journey
