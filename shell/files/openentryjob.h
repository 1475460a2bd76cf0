// A media entry of an open list opened by a job queued behind the jobs
// before it (a dropped project's load): the job does nothing on the worker,
// and its GUI phase opens the entry's copy into the project current then
// (interchange/open/openlist.h: OpenList_OpenQueuedEntry). A failure's box
// names the file; a discarded job (the load failed) opens nothing.
#pragma once

#include <windows.h>

struct OpenListEntry;

// S_OK once queued; E_UNEXPECTED without a running job manager.
HRESULT OpenEntryJob_Queue(const OpenListEntry& entry);
