// The window placements, layouts and other per-window settings the program
// keeps under the "Application" key, deleted when the preferences are reset
// so that every window comes back at its first-run place.
#pragma once

#include "kernel/base/qzmetric.h"

// The per-window metric ranges (first and last id, both kept).
struct StoredPlacementRange {
  int first;
  int last;
};
// The ranges below the "Application" key itself, and below its
// "Window Layouts" sub-key.
const StoredPlacementRange* StoredPlacements_Ranges(int* count);
const StoredPlacementRange& StoredPlacements_LayoutRange();
constexpr wchar_t kStoredWindowLayoutsKey[] = L"Window Layouts";

// Deletes every metric of the ranges (a placement in both its stored forms);
// missing ones are no error. S_OK, or the layouts key's open failure.
HRESULT Prefs_DeleteStoredPlacements(HQZMETRIC applicationKey);
