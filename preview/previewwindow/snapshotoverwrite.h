// A snapshot saved over a file the media read (a picture the Project Media
// window lists or the timeline shows): the records that read it let the file
// go before the write, so that the write can take, and read it again once the
// snapshot is done (written or not), so that the media window and the
// timeline show what the file now holds. GUI thread only.
#pragma once

#include <windows.h>

struct QZPROJECT;

// The project's records and the program-wide ones (the Trimmer's) whose path
// is `path` close their readers; they are remembered for the take-up. Records
// a reader is busy with keep the file.
void SnapshotOverwrite_LetGo(QZPROJECT* project, const wchar_t* path);
// The records let go read their file again and the views take the change up
// at the next idle; nothing when none was let go.
void SnapshotOverwrite_TakeUp();
