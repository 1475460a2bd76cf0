// The track list's popup menus: the track header menu, the menu of the list
// without a track and the track group menu, each built, enabled and checked
// as it opens; the chosen command goes to the track command dispatcher.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZTRACK;
struct TrackViewContext;

// Menus the track list opens.
enum : int {
  kTrackMenuHeader = 1,   // a track's header
  kTrackMenuNoTrack = 2,  // the list below the last track
  kTrackMenuGroup = 3,    // a group's header row
  kTrackMenuDefaultSpeed = 13,  // the normal-rate slider
};

// Builds a menu of the kind for the track (null for kTrackMenuNoTrack),
// enabled and checked for the current project; null when it cannot be made.
HMENU TrackMenus_Build(TrackViewContext* ctx, int kind, QZTRACK* track);
void TrackMenus_Destroy(HMENU menu);
// Enables the group menu's items for the current track selection.
void TrackList_PrepareGroupMenu(TrackViewContext* ctx, HMENU menu);
// Opens the menu for a right click on `part` of the track at the index (or
// the keyboard's menu key) at `screen`, and runs the chosen command.
void TrackList_ShowContextMenu(TrackViewContext* ctx, int index, uint32_t part, POINT screen);
