// How the main timeline follows the program-wide change masks the frame hands
// to its receivers on every idle step (the project word, the word after it,
// the user-interface word and the track-header word, in that order): it
// rebuilds what changed (selection list, project length, scroll extent, grid)
// and repaints only what must be repainted.
#pragma once

#include <cstdint>

#include "timeline/view/layout/trackviewtypes.h"

// The four masks of one refresh.
struct TimelineRefreshMasks {
  uint32_t mask0;  // the project's change word
  uint32_t mask1;  // the word after it
  uint32_t mask2;  // the user-interface word
  uint32_t mask3;  // the track-header word
};

// Track flag of tracks armed for recording.
constexpr uint32_t kTrackFlagArmed = 0x80;

// The strip's scroll extent in time (the horizontal bar's timeline length).
int64_t TrackView_TimelineLength(const TrackViewContext* ctx);
// Runs every action whose bits are set; returns the bits it adds to mask2
// for the next round.
uint32_t TrackView_OnRefresh(TrackViewContext* ctx, const TimelineRefreshMasks& masks);
// The partial repaint of a refresh: the armed rows for meter-only changes,
// the rows touched by a drag for drag-only changes, else the whole strip.
void TrackView_RepaintChangedRows(TrackViewContext* ctx, const TimelineRefreshMasks& masks);
