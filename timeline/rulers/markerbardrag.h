// Drags in the marker bars: a marker, a region (its start, its end or the
// whole of it) with the other selected markers, or the loop region (whole,
// start or end edge). A marker drag is one undo step, rolled back on cancel;
// a loop drag puts the saved loop region back on cancel. Nothing leaves
// 0 ... timeline length or passes the other end of its own region.
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/core/markers.h"
#include "timeline/view/layout/trackviewtypes.h"

enum : int {
  kUndoMarkerMove = 7,
  kUndoRegionMove = 8,
  kUndoCommandMove = 82,
  kUndoKeyframeMove = 88,
};

// Drag bits of the grabbed item.
enum : uint32_t {
  kDragStart = 0x40000,
  kDragEnd = 0x80000,
  kDragWhole = 0x100000,
};

struct MarkerDragState {
  _qzmarker* marker;  // null for a loop drag
  TrackViewPane* pane;
  uint32_t bits;
  uint32_t part;      // the loop part of a loop drag
  int64_t anchor;
  int64_t grabOffset;
  int64_t delta;
  int64_t minimum, maximum;
  int64_t savedLoopStart, savedLoopLength;
  bool undoOpen;
};

const MarkerDragState& MarkerBar_DragState();

void MarkerBar_BeginMarkerDrag(TrackViewContext* ctx, TrackViewPane* pane, _qzmarker* marker, int x, int y,
                               bool regionEnd);
void MarkerBar_BeginLoopDrag(TrackViewContext* ctx, TrackViewPane* pane, int x, int y, uint32_t part);
// One step to the mouse x; snapping off when noSnap. Returns the applied delta.
int64_t MarkerBar_DragUpdate(TrackViewContext* ctx, TrackViewPane* pane, int x, bool noSnap);
void MarkerBar_EndDrag(TrackViewContext* ctx, TrackViewPane* pane, bool cancel);
bool MarkerBar_Dragging();
