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
// A segment's flag: the saved project file refers to it.
constexpr uint32_t kPrerenderedInSavedFile = 0x10;
// After the project is opened or saved, or loaded as a nested project: every
// valid segment is referred to by the file, no stale one is. E_FAIL when a
// list is missing.
HRESULT PrerenderedFiles_RevalidateOnLoad(QZPROJECT* project);
