// Laying the selected media out on tracks for multi-camera editing: one group
// per tape name (a media without one goes alone), each group on tracks of its
// own with its media at their offsets from the earliest media, by time code
// or by date/time stamp. One undo step.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

struct MediaPoolWindow;
struct QZMEDIA;
struct QZPROJECT;

// The layout commands of the media pool's menu (the pool's own ids, like its
// toolbar's): by time code in, by date/time stamp.
enum : UINT {
  kMulticamLayoutByTimecode = 65038,
  kMulticamLayoutByDateTime = 65039,
};

// The media's reference time for the command: its time code in (by time
// code), its date/time stamp as one 64-bit value (by date/time), else 0. 0
// means none.
int64_t Media_GetLayoutTime(const QZMEDIA* media, UINT command);

struct MulticamPlacement {
  QZMEDIA* media;
  int64_t offset;  // from the earliest reference time
};
struct MulticamLayout {
  std::vector<std::vector<MulticamPlacement>> groups;  // each on tracks of its own, in selection order
  bool missingTime = false;                            // some media had no reference time and were left out
};

// The groups as the layout places them (offline media count for their group
// but are not placed); marks every grouped media with the placed flag.
MulticamLayout Multicam_PlanLayout(const std::vector<QZMEDIA*>& media, UINT command);
// Lays the pool's selected media out on the main timeline in one undo step;
// tells the user once when some had no reference time. S_FALSE when nothing
// was placed.
HRESULT Multicam_LayoutTracks(MediaPoolWindow* pool, UINT command);
