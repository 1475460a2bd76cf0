// A project file's load as a queued job of the job manager, for a project
// dropped with media, chosen in File > Open or opened from the recent files:
// the checks and the save prompt first, then the read on the worker while the
// frame goes on answering (the status bar shows the job; its Cancel button or
// Escape ends it), then, on the GUI thread, the loaded project made the
// current one (its missing media asked about) and added to the recent files.
// A failed or cancelled load destroys what was read and keeps the current
// project; the failure's box names the file. Jobs queued after it run once it
// has completed; a failed or cancelled load discards them.
#pragma once

#include <windows.h>

// S_OK once queued; 1 when the user kept the current project at the save
// prompt; why the file cannot be loaded (nothing queued, the current project
// unchanged); E_UNEXPECTED without a running job manager. `followed`: jobs
// are queued behind it. The user's Cancel at the missing-media question then
// fails the load (the jobs behind it are discarded); a load with nothing
// behind it ends as the open the user kept the current project at (1), as
// the open on the GUI thread does.
HRESULT ProjectLoadJob_Queue(const wchar_t* path, BOOL followed);
// How many queued loads were read on the worker since the program started.
LONG ProjectLoadJob_WorkerReads();
