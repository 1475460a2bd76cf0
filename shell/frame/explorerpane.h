// The Explorer window in the frame: the tool window of View > Explorer holds
// the Explorer pane, which opens files through the frame's open list.
#pragma once

#include <windows.h>

// Start-up step after the frame: the window classes and the refresh
// receiver; an open Explorer tool window gets its pane. The stop step takes all back.
HRESULT ExplorerFramePane_Start();
void ExplorerFramePane_Stop();
// Puts the pane into an open Explorer tool window that has none; true when
// the tool window holds it afterwards.
bool ExplorerFramePane_Attach();
