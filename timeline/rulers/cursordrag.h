// Placing and dragging the edit cursor and drawing time selections with the
// mouse in the panes of a strip that offer it (the ruler and the empty space
// of the marker bars), with drag modes 16 (a pending click), 17 (a
// time-selection drag) and 18 (a cursor drag); and Mark In and Mark Out,
// which set one end of the time selection or of the loop region at the
// cursor or, while playing, at the play position.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/vocabulary/commandids.h"
#include "timeline/view/layout/trackviewtypes.h"

enum : int32_t {
  kDragModePendingClick = 16,
  kDragModeTimeSelection = 17,
  kDragModeCursor = 18,
};

// Command ids of Mark In and Mark Out.
enum : UINT {
  kCmdMarkIn = CMD_TRACK_VIEW_SELECT_MARK_IN,
  kCmdMarkOut = CMD_TRACK_VIEW_SELECT_MARK_OUT,
};

void Timeline_BeginCursorDrag(TrackViewContext* ctx, WPARAM keys, int x, int y, uint32_t part);
LRESULT Timeline_DragCursor(TrackViewContext* ctx, TrackViewPane* pane, WPARAM keys, int x, int y);
void Timeline_EndCursorDrag(TrackViewContext* ctx, TrackViewPane* pane, int x, int y, bool cancel);
void Timeline_BeginTimeSelectionDrag(TrackViewContext* ctx, WPARAM keys, int x, int y, uint32_t part);
void Timeline_DragTimeSelection(TrackViewContext* ctx, TrackViewPane* pane, WPARAM keys, int x, int y);
void Timeline_EndTimeSelectionDrag(TrackViewContext* ctx, TrackViewPane* pane, int x, int y, bool cancel);
// The whole mouse handling of empty space in a pane: clicks place the cursor,
// drags draw a time selection, a triple click selects the project. 0.
LRESULT Timeline_ClickSelect(TrackViewContext* ctx, TrackViewPane* pane, UINT message, WPARAM wparam, LPARAM lparam);
// True while the strip runs one of the drags above.
bool Timeline_InCursorDrag(const TrackViewContext* ctx);

// The cursor, or while playing and following the play position on a frame.
int64_t TrackView_GetEditTime(const TrackViewContext* ctx);
void TrackView_SelectMarkIn(TrackViewContext* ctx);
void TrackView_SelectMarkOut(TrackViewContext* ctx);
