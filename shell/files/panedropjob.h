// What a tool window takes of a drop that also held a project whose load was
// queued: a job queued behind the load hands the rest of the dropped files to
// the tool window of the drop's kind once the loaded project is current, so
// that they land in it and not in the project it replaces. A failed or
// cancelled load discards the job and its files. The hand-over itself waits
// until no job is pending (a window's drop handler may wait for running
// jobs, which it cannot do inside a job's completion); a tool window of that
// kind closed meanwhile takes nothing.
#pragma once

#include <windows.h>

struct OpenList;

// S_OK once queued (the entries are copied); E_UNEXPECTED without a running
// job manager, E_INVALIDARG for an empty list.
HRESULT PaneDropJob_Queue(int kind, const OpenList& rest, POINT screen, int mode);
