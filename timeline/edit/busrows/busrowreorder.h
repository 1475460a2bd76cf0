// Reordering the bus rows by dragging their headers: a drop marker in the
// track list's column shows where the selected buses land, and the release
// moves them there in one undo step.
#pragma once

#include <windows.h>

struct TrackViewContext;
class MixerChannel;

// The undo operation of a reorder.
constexpr int kUndoOpReorderBuses = 1094;

// 1 when a drag can start (there are audio bus rows), with the marker shown.
BOOL BusHeader_BeginReorder(TrackViewContext* ctx, int x, int y);
void BusHeader_TrackReorder(TrackViewContext* ctx, int x, int y);
void BusHeader_EndReorder(TrackViewContext* ctx, int x, int y, BOOL commit);
// The target row position of a point (0 above the first row, the row count below the last).
int BusHeader_DropTarget(TrackViewContext* ctx, int y);
// Moves the selected buses to the target position in one undo step: 1 when
// nothing moved, 0 when something did.
int BusHeader_MoveSelectedBusses(TrackViewContext* ctx, int target);
// Moves one bus to the target position (-2 the end): 1 when nothing moved.
int BusHeader_MoveBusToRow(TrackViewContext* ctx, MixerChannel* bus, int target);
// Draws the drop marker while a drag shows it.
void BusHeader_PaintDropMarker(TrackViewContext* ctx, HDC dc);
