// The edge-trim session: one drag of an event's edge or content, live in the
// project inside one undo step. Modes are the drag modes of the event area:
// slip (the content moves under fixed edges), start and end trims (the media
// stays in place in time), slip-trims (the content travels with the dragged
// edge), stretches (the media is played faster or slower to fill the new
// length), the slide (the event moves over content that stays in place) and
// the roll of an edge two events share. Every step starts again from the
// values the events had at the begin, so dragging back restores them exactly.
// The other events of the dragged event's group follow the dragged edge
// where their own edge lies at it; the end brings the inactive takes along,
// refreshes the automatic crossfades and runs the post-edit ripple.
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
  kEdgeTrimEdgePreview = 0x01,    // the video preview shows the dragged edges of a video event
  kEdgeTrimClearPreview = 0x02,   // ... and stops showing them at the end
  kEdgeTrimNudgeContext = 0x04,   // a keyboard nudge (the next identical nudge may continue it)
  kEdgeTrimMarkModified = 0x08,   // every changing step marks the undo step modified
  kEdgeTrimContinued = 0x10,      // a continued nudge: the ripple record extends the previous range
  kEdgeTrimQuantize = 0x20,       // results land on frames
  kEdgeTrimPositionLocked = 0x40, // set by the begin: the event may not move, no ripple bookkeeping
};
// What the mouse and the keyboard callers pass.
constexpr uint32_t kEdgeTrimMouseFlags = kEdgeTrimEdgePreview | kEdgeTrimClearPreview | kEdgeTrimMarkModified;
constexpr uint32_t kEdgeTrimKeyFlags = kEdgeTrimEdgePreview | kEdgeTrimNudgeContext | kEdgeTrimMarkModified;
// A nudge that continues the last one's undo step (timeline/edit/trims/editcontext.h).
constexpr uint32_t kEdgeTrimContinuedKeyFlags = kEdgeTrimEdgePreview | kEdgeTrimNudgeContext | kEdgeTrimContinued;

// Edges of group members within this distance of the dragged edge follow it.
constexpr int64_t kGroupEdgeSlop = 907;
// The playback rates a stretch keeps.
constexpr double kStretchRateLowest = 0.25;
constexpr double kStretchRateHighest = 4.0;

// Snaps a proposed edge time of `event`: (context, snapState, takeSnap, event, time).
using EdgeTrimSnap = int64_t (*)(void* context, int snapState, int takeSnap, const QZEVENT* event, int64_t time);

struct EdgeTrimSession;

struct EdgeTrimRecord {
  HWND window;
  QZEVENT* event;      // the pressed event
  int32_t eventIndex;  // its index in its track, kept current by the steps
  QZEVENT* partner;    // roll: set by the begin to the event before the shared edge
  int64_t pressTime;
  int64_t rulerOffset;
  int64_t snapTolerance;  // the stretch lands on rate 1.0 within it
  EdgeTrimSnap snapStart, snapEnd;
  void* snapContext;
  uint32_t flags;
  double frameRate;  // frames per second for kEdgeTrimQuantize
  // Filled by EdgeTrim_Begin.
  int64_t lowestDelta, highestDelta;
  int64_t anchorOffset;  // press time less the dragged edge
  int64_t appliedDelta;
  int32_t limited;  // the last step was held at a limit
  int32_t mode;
  int32_t undoOpen;
  int32_t mainMemberCount;   // roll: members of the pressed event's group (the rest follow the partner)
  EdgeTrimSession* session;  // the events as they were at the begin
  // The pressed event's start and active take offset at the begin (the
  // take's loop points are found from them).
  int64_t beginStart;
  int64_t beginTakeOffset;
};

// Starts the operation; nonzero when started. Refuses locked events and, for
// slips, slip-trims and stretches, events whose position is locked; a roll
// needs an unlocked event before the pressed one. With `includeGroups` the
// event's group members take the same edit where their edges meet it. Opens
// the mode's undo step, and leaves none open when it refuses (also when the
// limits leave no room to drag).
int EdgeTrim_Begin(QZPROJECT* project, EdgeTrimRecord* record, int mode, BOOL includeGroups);
// One step at `delta` from the press; snaps through the record's callbacks
// unless snapState is 0. Returns the delta in effect.
int64_t EdgeTrim_Step(QZPROJECT* project, EdgeTrimRecord* record, int mode, int64_t delta, int snapState,
                      int takeSnap);
// Ends the operation: commits the undo step (kept when a step changed
// something), or on cancel rolls it back so the project is as before.
void EdgeTrim_End(QZPROJECT* project, EdgeTrimRecord* record, int mode, BOOL cancel);
