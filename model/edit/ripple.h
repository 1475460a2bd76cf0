// Post-edit ripple: after an edit lengthens or shortens a stretch of the
// timeline, the material after the edit point moves by the same amount.
// Editors record the edit (and what it touched) in the project's ripple
// record; the ripple runs afterwards, at once or on a command.
#pragma once

#include <windows.h>
#include <cstdint>

#include "kernel/base/qzlist.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/ripplestate.h"
#include "model/services/undorecordkinds.h"

struct QZPROJECT;
struct QZTRACK;
struct QZEVENT;

// Ripple run flags: the mode in bits 0-2 and the switches.
constexpr uint32_t QZRIPPLE_MODE_TRACK = 1;         // the one track whose id is given
constexpr uint32_t QZRIPPLE_MODE_ALL = 2;           // every track, markers and metadata
constexpr uint32_t QZRIPPLE_MODE_AFFECTED = 3;      // the affected tracks
constexpr uint32_t QZRIPPLE_MODE_SELECTED = 4;      // the selected tracks
constexpr uint32_t QZRIPPLE_MODE_AFFECTED_ALL = 5;  // the affected tracks, markers and metadata
enum : uint32_t {
  QZRIPPLE_MODE_MASK = 0x7,
  QZRIPPLE_OWN_STEP = 0x1000,
  QZRIPPLE_FINISH = 0x2000,      // record and clear the ripple record after success
  QZRIPPLE_GROUPS = 0x4000,      // extend the affected tracks through event groups
  QZRIPPLE_EVENTS_ONLY = 0x8000, // no envelope point, keyframe or marker moves
};

// Ripple marks of events (second flag word): moves in this ripple; a grouped
// partner moves. The segment builder compares the first.
constexpr uint32_t QZEVENT_F2_RIPPLE_MOVES = 0x40;
constexpr uint32_t QZEVENT_F2_RIPPLE_PARTNER = 0x80;
constexpr uint32_t QZEVENT_F2_RIPPLE_MARKS = QZEVENT_F2_RIPPLE_MOVES | QZEVENT_F2_RIPPLE_PARTNER;
// Clears the ripple marks (and the event marks) of every event of the track.
void Track_ClearRippleEventMarks(QZTRACK* track);
// Envelope point flag: the ripple leaves the point where it is.
constexpr uint32_t QZENVPT_F_RIPPLE_MARK = 0x4;

constexpr int QZUNDO_OP_POST_EDIT_RIPPLE = 1170;
constexpr UINT IDS_POST_EDIT_RIPPLE = 16442;
constexpr int QZUNDO_KIND_RIPPLE_PART = kUndoKindRipplePart;
// The three post-edit ripple commands.
constexpr int QZCMD_RIPPLE_ALL = CMD_EDIT_RIPPLE_ALL;
constexpr int QZCMD_RIPPLE_AFFECTED_ALL = CMD_EDIT_RIPPLE_ALL_AFFECTED;
constexpr int QZCMD_RIPPLE_AFFECTED = CMD_EDIT_RIPPLE_AFFECTED_TRACKS;
// Track flag of the tracks the add-all switch of a recorded edit takes.
constexpr uint32_t QZTRACK_F_RIPPLE_CANDIDATE = 0x100000;


// Records an edit from X to Y moving the rest by D. Edit types 1 to 3 extend
// the recorded edit; 0 (and any other) starts a new one. With `addAllFlagged`
// every track with flag 0x100000 becomes affected, and the given track is.
// The caller is inside its undo step. 0; E_POINTER, or E_INVALIDARG for a
// track of another project (nothing changes then).
HRESULT Project_RecordRippleEdit(QZPROJECT* project, QZTRACK* track, int64_t x, int64_t y, int64_t d,
                                 BOOL addAllFlagged, int editType, BOOL pivotOnSource);
// Updates the range during a drag (x = -1 keeps the ripple start).
HRESULT Project_UpdateRippleRange(QZPROJECT* project, int64_t x, int64_t d);
// 1 with the ripple start and delta when a ripple is recorded, else 0.
int Project_GetRippleRange(const QZPROJECT* project, int64_t* rippleStart, int64_t* delta);
// 1 when the track was new to the affected list, 0 when listed already;
// negative HRESULTs for bad input or no memory.
HRESULT Project_AddRippleTrack(QZPROJECT* project, QZTRACK* track);
// Events the edit placed: they do not move again.
HRESULT Project_AddRippleEvent(QZPROJECT* project, QZEVENT* event);
HRESULT Project_AddRippleEvents(QZPROJECT* project, const tQZLIST* events);
// Events that move even outside the range; locked, position-locked and
// second-flag 0x8 events are left out (S_FALSE).
HRESULT Project_AddRippleIncludedEvent(QZPROJECT* project, QZEVENT* event);
HRESULT Project_AddRippleIncludedEvents(QZPROJECT* project, const tQZLIST* events);

// Arguments of a ripple run; `tracksRippled` reports back.
struct RippleRunArgs {
  QZPROJECT* project;
  int32_t trackId;     // mode 1
  uint32_t flags;
  int64_t endLimit;    // E: events starting at or after it stay; negative for no limit
  int32_t tracksRippled;
};
// Runs the recorded ripple. 1 when none is recorded; E_NOTIMPL for modes 0,
// 6 and 7; QZ_E_NOTFOUND for mode 1 with an unknown track id. Nothing
// changes on bad input.
HRESULT Project_RunRipple(RippleRunArgs* args);
// Runs the recorded ripple as the post-edit ripple command (one of the three
// QZCMD_RIPPLE_*) does; another command gives that value minus
// QZCMD_RIPPLE_AFFECTED and runs nothing.
HRESULT Project_RippleByCommand(QZPROJECT* project, int command, BOOL ownStep);
// Runs the command the preferences choose when auto-execution is on; 0 when off.
HRESULT Project_PostEditRipple(QZPROJECT* project, BOOL ownStep);
// Moves the event into the place of the one at time T, the material between
// following. kEventShuffled (1); 0 when no event lies at T.
constexpr HRESULT kEventShuffled = 1;
HRESULT Project_ShuffleEvent(QZPROJECT* project, QZEVENT* event, int64_t time, BOOL undo);

// The steps.
HRESULT Project_RippleTracks(RippleRunArgs* args, int64_t pivot);
HRESULT Track_Ripple(QZTRACK* track, int64_t sourceStart, int64_t pivot, int64_t delta, int64_t endLimit,
                     const tQZLIST* movedEvents, const tQZLIST* includedEvents, BOOL shift, BOOL record);
// Whether any track was added to the affected list.
BOOL Project_ExtendRippleThroughGroups(QZPROJECT* project, int64_t endLimit);
BOOL Track_ExtendRippleThroughGroups(QZTRACK* track, int64_t sourceStart, int64_t endLimit);
void Track_ClearRippleMarks(QZTRACK* track);
// The frame start within 6 units of t (rate in frames per second), else t.
int64_t Time_SnapToFrame(int64_t t, double rate);
// The pivot of markers and metadata for the recorded ripple.
int64_t RippleState_Pivot(const RippleState* state);
