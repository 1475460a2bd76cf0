// Media dragged out of the media pool travel as files by OLE drag and drop:
// whatever takes files from the shell takes them (the timeline places events,
// another instance imports them).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct MediaPoolWindow;
struct MediaBinEntry;

// The HDROP block of the paths (a movable global block), or null.
HGLOBAL MediaPool_MakeHDrop(const std::vector<std::wstring>& paths);
// Drags the files by OLE drag and drop from where the pointer is: the drop
// effect, DROPEFFECT_NONE when nothing took them.
DWORD MediaPool_OleDragFiles(const std::vector<std::wstring>& paths);

// Files dragged onto the pool from elsewhere (the frame's drop machinery):
// over the bin tree a bin under the point takes them and is marked as the
// drop target; over the rest of the pool the current bin does (*bin null).
// False where nothing takes them (the tree without a bin under the point,
// or outside the pool window).
bool MediaPool_FileDropOver(MediaPoolWindow* pool, POINT screen, MediaBinEntry** bin);
// The drag left the pool or ended: the tree's mark goes.
void MediaPool_FileDropLeave(MediaPoolWindow* pool);
