// The edge-trim session: one drag of an event's edge or content, live in the
// project inside one undo step. Modes are the drag modes of the event area:
// slip (the content moves under fixed edges), start and end trims (the media
// stays in place in time), slip-trims (the content travels with the dragged
// edge), stretches (the media is played faster or slower to fill the new
// length), the slide (the event moves over content that stays in place) and
// the roll of an edge two events share. Every step starts again from the
// state the events had at the begin, so dragging back restores them exactly.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZPROJECT;
struct QZEVENT;

// Drag modes the session runs.
enum : int32_t {
  kEdgeModeSlip = 5,
  kEdgeModeTrimStart = 6,
  kEdgeModeTrimEnd = 7,
  kEdgeModeStretchStart = 21,
  kEdgeModeStretchEnd = 22,
  kEdgeModeSlipTrimStart = 25,
  kEdgeModeSlipTrimEnd = 26,
  kEdgeModeSlide = 27,
  kEdgeModeRoll = 28,
};

// Undo operations of the session.
constexpr int kUndoOpSlip = 58;
constexpr int kUndoOpTrim = 40;
constexpr int kUndoOpStretch = 46;

// Record flags.
enum : uint32_t {
  kEdgeTrimQuantize = 0x20,  // results land on frames
};

// Snaps a proposed edge time of `event`: (context, snapState, takeSnap, event, time).
using EdgeTrimSnap = int64_t (*)(void* context, int snapState, int takeSnap, const QZEVENT* event, int64_t time);

struct EdgeTrimSaved;

struct EdgeTrimRecord {
  HWND window;
  QZEVENT* event;      // the pressed event
  int32_t eventIndex;  // its index in its track
  QZEVENT* partner;    // roll: the event left of the shared edge (the pressed one is right of it)
  int64_t pressTime;
  int64_t rulerOffset;
  int64_t snapTolerance;
  EdgeTrimSnap snapStart, snapEnd;
  void* snapContext;
  uint32_t flags;
  // Filled by EdgeTrim_Begin.
  int64_t lowestDelta, highestDelta;
  int64_t anchorOffset;  // press time less the dragged edge
  int64_t appliedDelta;
  int32_t limited;  // the last step was held at a limit
  int32_t mode;
  int32_t undoOpen;
  EdgeTrimSaved* saved;  // the events as they were at the begin
  int32_t savedCount;
  // The pressed event's start and active take offset at the begin (the
  // take's loop points are found from them).
  int64_t beginStart;
  int64_t beginTakeOffset;
};

// Starts the operation; nonzero when started. Refuses locked events and, for
// slips, slip-trims and stretches, events whose position is locked; a roll
// needs the record's partner. With `includeGroups` the event's group members
// take the same edit (those the mode may not change stay put) and every one
// of them limits the delta. Opens the mode's undo step.
int EdgeTrim_Begin(QZPROJECT* project, EdgeTrimRecord* record, int mode, BOOL includeGroups);
// One step at `delta` from the press; snaps through the record's callbacks
// unless snapState says otherwise. Returns the delta applied.
int64_t EdgeTrim_Step(QZPROJECT* project, EdgeTrimRecord* record, int mode, int64_t delta, int snapState,
                      int takeSnap);
// Ends the operation: commits one undo step when anything changed, else (or
// on cancel) rolls it back so the project is as before.
void EdgeTrim_End(QZPROJECT* project, EdgeTrimRecord* record, int mode, BOOL cancel);
