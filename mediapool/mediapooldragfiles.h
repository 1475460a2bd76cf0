// Media dragged out of the media pool travel as files by OLE drag and drop:
// whatever takes files from the shell takes them (the timeline places events,
// another instance imports them).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The HDROP block of the paths (a movable global block), or null.
HGLOBAL MediaPool_MakeHDrop(const std::vector<std::wstring>& paths);
// Drags the files by OLE drag and drop from where the pointer is: the drop
// effect, DROPEFFECT_NONE when nothing took them.
DWORD MediaPool_OleDragFiles(const std::vector<std::wstring>& paths);
