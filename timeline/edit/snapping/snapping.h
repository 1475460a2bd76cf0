// Snapping of the times that edits produce on the main timeline: each entry
// pulls a time onto the first target within the snap tolerance in a fixed
// order of target kinds, records the winner in the snap indicator, and then
// moves the result onto a frame boundary when frame quantizing is on. The
// floor and ceiling frame quantizers are timeline/timequantize.h and
// timeline/view/layout/trackviewmapping.h.
#pragma once

#include <windows.h>

#include <cstdint>

#include "timeline/timequantize.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewtypes.h"

struct QZEVENT;
struct QZTRACK;

// The colour of a snap line of a kind's colour index ("Default snap colors",
// 0 the cursor to 11 the grid), from the colour set the Display page edits.
COLORREF TrackView_SnapColour(int index);

// Snap kinds (the target that won).
enum : int32_t {
  kSnapNone = 0,
  kSnapCursor = 1,
  kSnapCursorOrSelectionEnd = 2,
  kSnapLoopEdge = 3,
  kSnapDragOrigin = 4,
  kSnapGrid = 5,
  kSnapMarker = 6,
  kSnapRegion = 7,
  kSnapCdIndex = 8,
  kSnapCdTrack = 9,
  kSnapCommandMarker = 10,
  kSnapEventEnd = 11,
  kSnapEventEndLessFade = 12,
  kSnapEventStart = 13,
  kSnapEventStartPlusFade = 14,
  kSnapEventBoundary = 15,
  kSnapMediaMarker = 16,
  kSnapMediaRegion = 17,
  kSnapTakeLoopPoint = 18,
  kSnapEnvelopePoint = 19,
};

// Edge masks of the event targets.
enum : uint32_t {
  kEdgeStart = 0x1,
  kEdgeStartPlusFade = 0x2,
  kEdgeEnd = 0x10,
  kEdgeEndLessFade = 0x20,
  kEdgesStarts = 0x3,
  kEdgesEnds = 0x30,
  kEdgesBoth = 0x11,
};

// Drag mode of an event move: the drag origin is a target only then.
constexpr int32_t kDragModeEventMove = 4;
// Event state bit set on every event of a running drag.
constexpr uint32_t kEventMoving = 0x40;

struct SnapPoint {
  int64_t time;
  int32_t kind;
};

// Marks the snap points stale (markers or regions changed).
void TrackView_InvalidateSnapPoints(TrackViewContext* ctx);

// snapState: 1 normally, 0 while Shift is held; snapping runs when the
// program's snapping switch equals it.
int64_t TrackView_SnapTime(TrackViewContext* ctx, int snapState, const POINT* point, int64_t time);
int64_t TrackView_SnapTimeWithCursor(TrackViewContext* ctx, int snapState, int64_t time, QZTRACK* track);
int64_t TrackView_SnapTimeFresh(TrackViewContext* ctx, int snapState, int64_t time, QZTRACK* track);
int64_t TrackView_SnapSelectionTime(TrackViewContext* ctx, int snapState, const POINT* point, int64_t time);
// The proposed start of the lead event of a group move, snapped through the
// edges of the lead, first and last events; null first/last mean the lead.
int64_t TrackView_SnapEventDrag(TrackViewContext* ctx, int snapState, const QZEVENT* lead, const QZEVENT* first,
                                const QZEVENT* last, int64_t time);
// An edge of a trimmed event (the drag mode of the strip decides which
// neighbours count); with takeSnap the loop points of the event's active take
// are targets too (with the snapping switch off as well, unless Shift is held).
int64_t TrackView_SnapTrimStart(void* ctx, int snapState, int takeSnap, const QZEVENT* event, int64_t time);
int64_t TrackView_SnapTrimEnd(void* ctx, int snapState, int takeSnap, const QZEVENT* event, int64_t time);
// A media marker or region edge of the event's active take near `time`
// (with snap to markers and media markers shown): true with the timeline
// time of the marker in *out, frame-quantized when quantizing is on.
bool TrackView_SnapToMediaMarkers(TrackViewContext* ctx, const QZEVENT* event, int64_t time, int64_t* out);
// A dragged range whose start and end both may snap; returns the start.
int64_t TrackView_SnapRange(TrackViewContext* ctx, int snapState, QZTRACK* track, int64_t start, int64_t length);
// The next snap point or loop edge strictly after (direction >= 0) or before the time.
int64_t TrackView_SnapTimeToTargets(TrackViewContext* ctx, int64_t time, int direction, int* found);

// An envelope point's time (the caller has decided that this edit snaps):
// the cursor, the selection's end, the loop edges, the snap points, then the
// event boundaries of `track` (a boundary where an event starts gives that
// start, one where an event ends the last unit before that end, so that the
// point stays over the event), the events of every track from `track`'s row
// on, and the grid. Not frame-quantized; the indicator is not cleared first.
int64_t TrackView_SnapEnvelopeTime(TrackViewContext* ctx, QZTRACK* track, int64_t time);
// Whether an edit snaps: the snapping switch equals snapState (1 normally, 0
// while Shift is held).
bool TrackView_EditSnaps(int snapState);

void TrackView_ClearSnapIndicator(TrackViewContext* ctx);
// The snap kind the last entry chose (kSnapNone when none).
int32_t TrackView_SnapKind(const TrackViewContext* ctx);

// Paints the snap indicator line over the event area.
void TrackView_PaintSnapIndicator(TrackViewContext* ctx, HDC dc);

// Whether a move or trim of the events lands on frames: frame quantizing is
// on, unless its audio-only exception is on and every event is audio.
bool TrackView_QuantizesEditOf(const QZEVENT* const* events, int count);
