// The ends of a ghost move across rows: the drop menu of a right-button drag
// (move here, copy here, shuffle events, cancel), copies of the dragged
// events at the drop, and the test for a shuffle target.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/vocabulary/commandids.h"
#include "timeline/view/layout/maintimelinestate.h"

// Drop actions (the drop menu's command ids).
enum : int {
  kDropCancel = 2,
  kDropShuffle = CMD_DROP_SHUFFLE,
  kDropMove = CMD_DROP_MOVE,
  kDropCopy = CMD_DROP_COPY,
};

// Menu texts of the drop menu.
constexpr UINT IDS_DROP_MOVE_HERE = 46400;
constexpr UINT IDS_DROP_COPY_HERE = 46401;
constexpr UINT IDS_DROP_SHUFFLE = 46402;
constexpr UINT IDS_DROP_CANCEL = 46403;

// Shows the drop menu at the pointer's last drag point; shuffle is grayed
// unless allowed. Returns the chosen action, kDropCancel when dismissed.
int TrackView_ChooseDropAction(TrackViewContext* ctx, bool shuffleAllowed);
// True when another event than `grabbed` lies at `time` on its own track.
bool TrackView_ShuffleTarget(TrackViewContext* ctx, const QZEVENT* grabbed, int64_t time);
// Copies the selected events `delta` later and `rows` rows further down (new
// tracks of their kind below the last); the copies become the selection. The
// caller holds the undo step open.
HRESULT TrackView_CopyEventsMapped(TrackViewContext* ctx, int64_t delta, int rows);
