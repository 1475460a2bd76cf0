// The renderer's upkeep of a project's prerendered video files.
#pragma once

#include <windows.h>

#include "model/core/prerendered.h"

// Moves the valid segments that a video track's events cover (all of them for
// a null track) to the stale list after a video change.
void PrerenderedFiles_Invalidate(QZPROJECT* project, QZTRACK* track, DWORD flags);
// Drops every rendered file whose stored DOS date and time no longer match
// the file on disk, and marks the views for refresh when any went.
void PrerenderedFiles_RecheckFiles(QZPROJECT* project);
