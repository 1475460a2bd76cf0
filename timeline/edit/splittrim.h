// The split-trim of the normal tool: Ctrl+Shift+Alt pressed on an event
// splits the selected events at the press (snapped) inside one undo step
// "Split Trim"; dragging then trims the piece on the side the pointer moves
// to (right: the start of the right-hand piece, left: the end of the
// left-hand piece), and a release that leaves every trimmed piece empty
// deletes them. The whole gesture is one undo step; cancelling it rolls the
// split back.
#pragma once

#include <windows.h>

#include <cstdint>

#include "timeline/view/layout/maintimelinestate.h"

// Drag mode while the split is made and no direction is chosen yet.
constexpr int32_t kModeSplitTrim = 29;
constexpr int kUndoOpSplitTrim = 1189;
// Pieces this short (100-ns units) count as trimmed away at the release.
constexpr int64_t kSplitTrimEmptyLength = 10;

// At the press: opens the step, selects the pressed event alone and splits
// the selection there. False (nothing opened) without an event or project.
bool SplitTrim_Begin(TrackViewContext* ctx, MainTimeline* timeline);
// Past the drag threshold: points the press at the piece the direction
// trims and returns the edge mode to start (trim start or trim end), or 0
// when the pressed part is no event part.
int SplitTrim_ChooseDirection(TrackViewContext* ctx, MainTimeline* timeline, int x);
// At the release (after any trim ended): deletes the selected events when
// every one of them (with its group members) is empty now, then closes the step.
void SplitTrim_End(TrackViewContext* ctx, MainTimeline* timeline);
// Cancel: rolls the step back, split included.
void SplitTrim_Cancel(TrackViewContext* ctx, MainTimeline* timeline);
