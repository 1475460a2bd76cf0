// The menu of a right-button drop of media on the main timeline: the files
// go across time, across tracks or as takes, all their streams or only the
// video or only the audio, or a dropped project file opens (Open Project),
// or nothing happens (Cancel). The choice holds for
// that drop only; the drag's own layout comes back afterwards.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/vocabulary/commandids.h"
#include "timeline/edit/timelinedrop.h"

// The menu's items (the answers of TrackView_DropMenu).
enum : UINT {
  kDropMenuCancel = 2,
  kDropMenuAcrossTracks = 32383,
  kDropMenuAcrossTime = 32384,
  kDropMenuAsTakes = 32385,
  kDropMenuVideoAcrossTracks = 32386,
  kDropMenuVideoAcrossTime = 32387,
  kDropMenuVideoAsTakes = 32388,
  kDropMenuAudioAcrossTracks = 32389,
  kDropMenuAudioAcrossTime = 32390,
  kDropMenuAudioAsTakes = 32391,
  kDropMenuOpenProject = CMD_EXPLORER_OPEN_PROJECT,  // the first dropped project file opens in place of the current one
};

// Stream filter bits of a choice.
enum : uint32_t {
  kDropFilterAudio = 0x1,
  kDropFilterVideo = 0x2,
};

struct DropMenuChoice {
  UINT command;        // 0 or kDropMenuCancel: nothing is dropped
  int32_t layoutMode;  // kDropAcrossTime, kDropAcrossTracks or kDropAsTakes
  uint32_t filter;     // kDropFilter* bits of the streams that go
};

// Shows the menu at the screen point for the plan laid out under it (the
// streams its files carry and the event under the pointer enable the items)
// and gives the choice.
DropMenuChoice TrackView_DropMenu(MainTimeline* timeline, const DropPlan* plan, POINT screen);
// What an item of the menu stands for; false for Cancel and unknown ids.
bool DropMenu_ChoiceOf(UINT command, DropMenuChoice* choice);
// Leaves in the plan only the items whose streams the filter lets through
// (a file with none left leaves the media list it entered for the look);
// the number left.
int DropPlan_KeepStreams(MainTimeline* timeline, DropPlan* plan, uint32_t filter);
