// Reordering tracks: dragging track headers moves the selected tracks to
// another place of the track list, into or out of a track group, keeping
// their compositing nesting relative to the new place. The drop target is a
// track index (the tracks go before it; -1 after the last track) and a kind.
#pragma once

#include <windows.h>

#include <cstdint>

struct TrackViewContext;

// Kinds of a drop target.
enum TrackDropKind : int {
  kDropOutsideGroups = 1,   // before the index, outside any group
  kDropJoinGroupAbove = 2,  // before the index, joining the group of the track above
  kDropJoinGroupAt = 3,     // before the index, joining the group of the track at the index
  kDropCollapsedGroup = 4,  // as 3, on the header row of a collapsed group
};

constexpr int kDropAtEnd = -1;

// The target for a pointer at y over the track rows (above them: the first
// visible row's top; below them: the last visible row's bottom).
int TrackList_DropTarget(TrackViewContext* ctx, int y, int* kind);
// The drop line of a target (client coordinates) and the bracket down the
// group column to the group's first visible row (empty for kind 1).
void TrackList_DropLineRect(TrackViewContext* ctx, int index, int kind, RECT* line, RECT* bracket);
// TrackList_MoveSelectedTracks (trackcommands.h) moves the selected tracks to
// a target. Without a kind it is worked out from the list: joining the group
// of the track above when that track is a group member other than its
// header, else outside any group.
constexpr int kDropKindFromList = 0;
HRESULT TrackList_MoveSelectedTracksBefore(TrackViewContext* ctx, int index);
