// Letting go of the project's media files while another program is active,
// so that it can write them, and taking them up again afterwards.
#pragma once

#include <windows.h>

struct QZPROJECT;

// Non-zero when media may be purged and released now: no media operation
// (a project being read) is in progress and the transport is idle.
BOOL Media_CanPurgeNow(QZPROJECT* project);

// Reopen 0: the project's media close their readers and with them their file
// handles (records whose reader is busy keep it). Reopen 1: the records closed
// here open again; a file that changed meanwhile is read anew. Runs under the
// project's modify lock; does nothing while another release runs. Returns 1.
int Project_ReleaseMediaHandles(QZPROJECT* project, BOOL reopen);
