// Moving events: the drag of selected events within their rows (with ripple
// followers and snapping, one undo step), the ghost that carries them across
// tracks, moves by an offset and whole rows, and keyboard nudges.
#pragma once

#include <windows.h>

#include <cstdint>

#include "timeline/view/layout/maintimelinestate.h"

// Undo operations of moves.
constexpr int kUndoOpMoveEvent = 36;
constexpr int kUndoOpMoveEvents = 37;
constexpr int kUndoOpMoveEventByType = 38;
constexpr int kUndoOpMoveEventsByType = 39;
// The lowest and highest event times a move may reach.
constexpr int64_t kMoveTimeLimit = int64_t{1} << 61;
// Track flag of tracks whose events never move with a selection.
constexpr uint32_t kTrackFlagNoMove = 0x400000;
// Track flag of tracks holding moved events during a drag.
constexpr uint32_t kTrackFlagTouched = 0x100000;
// Pixels above and below the grabbed row the pointer may stray before the ghost takes over.
constexpr int kRowLeaveSlop = 4;

// Nudge units of TrackView_NudgeSelectedEvents.
enum : int { kNudgePixels = 0, kNudgeFrames = 1, kNudgeGrid = 2, kNudgeEventLength = 3 };

// Starts a move of the selection grabbed at `grabbed` (the pressed event);
// 1 when the move started with its undo step open, 0 when refused (locked
// events) with nothing changed.
int TrackView_BeginEventMove(TrackViewContext* ctx, QZEVENT* grabbed);
// Starts a move that carries the selection as a ghost from the start: a copy
// drag (kMoveCopy) or a right-button drag (kMoveRightDrag, ending through the
// drop menu); no ripple followers, group members only with includeGroups.
int TrackView_BeginCrossTrackMove(TrackViewContext* ctx, QZEVENT* grabbed, uint32_t bits, BOOL includeGroups);
// One step of the running move at the pointer; noSnap skips snapping.
void TrackView_DragTick(TrackViewContext* ctx, int x, int y, int noSnap);
// One in-track step by delta; returns the applied delta.
int64_t TrackView_MoveStep(TrackViewContext* ctx, int64_t delta, int noSnap);
// Ends the move: commits (one undo step), or cancels and restores every event.
void TrackView_EndEventMove(TrackViewContext* ctx, BOOL cancel);
// Frees the list of a move that ended without the strip (window gone).
void TrackView_FreeMoveList(TrackViewContext* ctx);
// Moves the selected events by a time offset and a number of rows (-1..1),
// as one undo step; a row below the last track adds a track of the event's kind.
HRESULT TrackView_MoveEventsByMapper(TrackViewContext* ctx, int64_t offset, int trackSteps, BOOL byType);
// Keyboard nudges in time (count units) and by rows.
HRESULT TrackView_NudgeSelectedEvents(TrackViewContext* ctx, int count, int unit);
HRESULT TrackView_NudgeEventsToRow(TrackViewContext* ctx, int rowOffset);
// The keypad's row nudge while a drag runs: with an event body grabbed the
// pointer goes to the same height in the next (direction 1) or previous
// (-1) row (below the last track rows as high as the last; above all rows to
// the middle of the first; up from the first it stays), else one pixel.
void TrackView_NudgePointerToRow(TrackViewContext* ctx, int direction);
// Paints the ghost of a cross-track move.
void TrackView_PaintMoveGhost(TrackViewContext* ctx, HDC dc);
