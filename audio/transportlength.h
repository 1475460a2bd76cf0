// A play that runs to the end of the project follows the project's length:
// when the project grows while it plays, the play's end moves with the
// project's end, so that what was added past the old end is heard.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZPROJECT;

// The project's length went from `oldLength` to `newLength` (100-ns units).
// S_OK when the running play's end moved to the new end (the new length
// plus "Play past end of project"); S_FALSE off the GUI thread, when nothing
// plays the project, it records, the play ends before the old end (a
// selection's end), has no end, or already ends at or after the new end.
HRESULT TransportClient_FollowProjectLength(QZPROJECT* project, int64_t oldLength, int64_t newLength);
