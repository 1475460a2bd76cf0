// Track groups: a run of adjacent tracks headed by its first track. Groups
// are no objects of their own; they live in three bits of each track's flag
// word and in the track order. Beside the derived group state
// (timeline/trackgroupstate.h) this file holds the range operations that make
// and dissolve groups, collapsing, group selection, and the group and ungroup
// commands (one undo step each).
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/vocabulary/results.h"
#include "model/core/track.h"
#include "timeline/trackgroupstate.h"

struct QZPROJECT;
struct QZTRACK;
struct TrackViewContext;

// Undo operations of the group commands.
enum : int {
  kUndoOpGroupTracks = 29,
  kUndoOpUngroupTracks = 30,
  kUndoOpRenameGroup = 28,
};

// Grouping refused: fewer than two tracks, or tracks that are not adjacent.
constexpr HRESULT kGroupNotContiguous = QZ_E_GROUPNOTCONTIGUOUS;

// Bit operations over [first, last] of the list; E_INVALIDARG unless 0 <= first < last < count.
HRESULT TrackGroup_MakeRange(QZPROJECT* project, int headerIndex, int lastIndex);
HRESULT TrackGroup_ClearRange(QZPROJECT* project, int firstIndex, int lastIndex);
// The same under the project's modify lock, then the strip repaints.
HRESULT TrackGroup_Create(QZPROJECT* project, TrackViewContext* ctx, int headerIndex, int lastIndex);
HRESULT TrackGroup_Ungroup(QZPROJECT* project, TrackViewContext* ctx, int firstIndex, int lastIndex);
// The track at the index leaves its group; S_FALSE when it is in none.
HRESULT TrackGroup_RemoveTrack(QZPROJECT* project, TrackViewContext* ctx, int index);

// From the group's header to its last member sets the group-selected bit
// to `value`, stopping at the first track that has it already unless `all`.
void TrackGroup_SetGroupSelected(QZPROJECT* project, int index, bool value, bool all);
// Sets (useValue) or toggles the collapsed bit of the whole group holding the
// track at the index, under the project's modify lock; E_UNEXPECTED when the
// track is in no group, the lock's error (nothing changed) when readers hold on.
HRESULT TrackGroup_SetCollapsed(QZPROJECT* project, TrackViewContext* ctx, int index, bool useValue, bool value);

// Groups the selected tracks (with the groups around them); QZ_E_GROUPNOTCONTIGUOUS when
// they are fewer than two or not adjacent. `header` gets the new header.
HRESULT TrackGroup_GroupSelected(QZPROJECT* project, TrackViewContext* ctx, bool recordUndo, QZTRACK** header);
// Every selected grouped track leaves its group; S_FALSE when none is grouped.
HRESULT TrackGroup_UngroupSelectedEach(QZPROJECT* project, TrackViewContext* ctx, bool recordUndo);
// The two as commands, each one undo step; E_UNEXPECTED without a project or strip.
HRESULT TrackGroup_CmdGroup(QZPROJECT* project, TrackViewContext* ctx);
HRESULT TrackGroup_CmdUngroup(QZPROJECT* project, TrackViewContext* ctx);
// The header pass: the collapsed and group-selected bits of the last group
// header of the list, kept for the track list's commands.
void TrackGroup_HeaderPass(const QZPROJECT* project);
uint32_t TrackGroup_LastHeaderBits();
// Renames the group holding the track in one undo step; S_FALSE when the name is unchanged.
HRESULT TrackGroup_Rename(QZPROJECT* project, QZTRACK* track, const wchar_t* text);
