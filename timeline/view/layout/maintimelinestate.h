// The main timeline's record as the panes of its strip share it: the editing
// state of the event area kept beside the strip (hit record, press and move
// state, snap indicator and snap points, the running trim, the rubber band,
// drops), the main timeline while its window exists, and the row conversions
// of the event area. The track list, the ruler, the marker bars and the
// envelopes read and write it here; the Tracks window itself, its pane tables
// and its tools are timeline/edit/maintimeline.h.
#pragma once

#include <windows.h>

#include <cstdint>

#include "timeline/view/layout/trackviewtypes.h"

struct QZTRACK;
struct QZEVENT;
struct DropPlan;
struct EdgeTrimRecord;
class TimelineDropTarget;

// The record of the selection and zoom tools' rubber band
// (timeline/edit/rubberband.h).
struct RubberBandState {
  RECT rect;       // client pixels
  HPEN pen;
  uint32_t flags;
  int32_t shape;
  int32_t mode;         // 2 selection band, 9 zoom box
  int32_t startTrack;   // the track under the press (selection band)
  int64_t pressTime;
  int32_t pressRow;     // vertical content units of the press
  POINT current;
  int32_t doubleClick;
  // The selection when the band began, restored as the band moves under Ctrl or Shift.
  QZEVENT** saved;
  int32_t savedCount, savedCapacity;
};

// Edit tools (indices of the event area's tool tables).
enum : int {
  kToolNormal = 0,
  kToolEnvelope = 1,
  kToolSelection = 2,
  kToolZoom = 3,
  kToolTransient = 4,
};

// Track indices of TrackView_TrackIndexAtY that name no track.
constexpr int kTrackNone = -2;
constexpr int kTrackAbove = -3;
constexpr int kTrackBelow = -4;

// What the last hit test found under the pointer.
struct EventHitRecord {
  int32_t trackIndex;
  QZTRACK* track;
  int32_t eventIndex;
  QZEVENT* event;
};

// The coloured line that shows which target a snap took.
struct SnapIndicator {
  int32_t kind;  // 0 none
  int64_t time;
  COLORREF colour;
  int32_t top, bottom;  // client rows; -1 the whole height
  int32_t wholeHeight;
  int32_t shownKind;
  int64_t shownTime;
  int32_t repaintPending;
};

// One event of a running move with what it was when the move began.
struct MovedEvent {
  QZEVENT* event;
  int64_t start;
  int64_t length;
  int32_t changeCount;
  int32_t row;  // its track's index when the move began
};

// View bits of the move state.
enum : uint32_t {
  kMoveCrossTrack = 0x1,   // the ghost is active
  kMoveRightDrag = 0x2,
  kMoveCopy = 0x4,
  kMoveStayInRow = 0x8,
};

struct EventMoveState {
  MovedEvent* events;
  int32_t count, capacity;
  QZEVENT* grabbed;
  int64_t grabbedStart;
  int32_t grabbedRow;
  int64_t anchorOffset;  // press time less the grabbed event's start
  int64_t lowestDelta, highestDelta;
  int64_t appliedDelta;
  int32_t appliedRows;   // row offset of the ghost
  int32_t ghostBlocked;  // the ghost stands over a track of another kind
  uint32_t bits;
  int32_t undoOpen;
  int32_t quantize;      // results are moved onto frames
  int32_t ending;        // the end of the move runs (its drop menu may be up)
  int32_t rippleRecorded;  // the post-edit ripple knows the move (an in-track move)
};

// Press data of the normal tool.
struct EventPressState {
  int32_t x, y;
  int64_t time;
  int32_t rowUnits;
  uint32_t part;  // the hit part at the press
  EventHitRecord hit;
  int32_t doubleClick;
  uint32_t messageTime;
  int32_t shift, ctrl, alt;
  int32_t right;  // a right-button press
};

// The editing state of the main timeline's event area.
struct MainTimeline {
  HWND ownerWindow;  // first: the strip reads its owner window here
  TrackViewContext* ctx;
  EventHitRecord hit;
  EventPressState press;
  EventMoveState move;
  SnapIndicator snap;
  // The running edge, slip, slide, roll or stretch drag, else null.
  EdgeTrimRecord* trim;
  // Selection anchor and range memory.
  int32_t anchorTrack;
  int64_t anchorTime;
  int32_t rangeRow;
  int64_t rangeTime;
  // Rubber band of a rectangle selection (client coordinates), empty when none.
  RECT band;
  int32_t bandToggle;
  // Snap points of the project's markers and regions, rebuilt on demand.
  struct SnapPoint* snapPoints;
  int32_t snapPointCount, snapPointCapacity;
  int32_t snapPointsStale;
  // Double-click selection: the press time, the hit track and the first
  // selection, which extending never narrows; the last double click, which a
  // third click must follow closely.
  int64_t doubleClickTime;
  QZTRACK* doubleClickTrack;
  int64_t doubleClickFirstStart, doubleClickFirstEnd;
  int32_t lastDoubleClickValid;
  uint32_t lastDoubleClickMessageTime;
  POINT lastDoubleClickPoint;
  // Keyboard nudge merging: of the nudges in time, and of the row nudges
  // with the rows they moved in all.
  uint32_t nudgeChecksum;
  uint32_t rowNudgeChecksum;
  int32_t nudgeRows;
  // Drops.
  DropPlan* dropPlan;
  int32_t dropLayoutMode;
  TimelineDropTarget* dropTarget;
  // The painter of the tracks and events (the event-area painter unless a
  // caller puts another in); null paints the strip's plain blocks.
  void (*eventPainter)(TrackViewContext* ctx, TrackViewPane* pane, HDC dc, const RECT* clip);
  // The rubber band of the selection and zoom tools.
  RubberBandState rubberBand;
  // A split-trim's undo step is open (from the press to the release).
  int32_t splitTrimOpen;
  // The event button held (its part, event and row), whether the pointer is
  // inside it, and whether the command it started is running.
  uint32_t buttonPart;
  QZEVENT* buttonEvent;
  int32_t buttonRow;
  int32_t buttonInside;
  int32_t buttonOpen;
  // The cursor scrub: the x of the cursor line it started on and the last
  // shuttle position it set (INT32_MIN before the first).
  int32_t scrubOriginX;
  int32_t scrubPosition;
};

// The main timeline while its window exists (else null).
extern MainTimeline* MainTimeline_Current;

// The main timeline record of a strip, or null for any other strip.
MainTimeline* MainTimeline_FromContext(const TrackViewContext* ctx);

// Row conversions of the event area.
int32_t TrackView_YToRowUnits(const TrackViewContext* ctx, int y);
int32_t TrackView_RowUnitsToY(const TrackViewContext* ctx, int32_t units);
int TrackView_TrackIndexAtY(const TrackViewContext* ctx, int y);
int TrackView_TrackIndexNearY(const TrackViewContext* ctx, int y);
int TrackView_TrackCount(const TrackViewContext* ctx);
QZTRACK* TrackView_TrackAt(const TrackViewContext* ctx, int index);

// Repaints the event area (and the bus rows).
void MainTimeline_InvalidateEvents(TrackViewContext* ctx);
