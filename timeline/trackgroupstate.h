// The derived state of track groups: whether a track of a project's list is
// in a group, heads it, ends it, is collapsed or group-selected, read from the
// group bits of the tracks' flag words and the track order. The operations on
// groups and their commands are timeline/headers/trackgroup.h.
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/core/track.h"

struct QZPROJECT;
struct QZTRACK;

// The group-selected bit of a track's flag word: every track of a group
// that was selected as a whole carries it.
constexpr uint32_t kTrackFlagGroupSelected = QZTRACK_F_GROUP_SELECTED;

// Bits of a track's group state.
enum : uint32_t {
  kGroupStateInGroup = 0x1,
  kGroupStateHeader = 0x2,
  kGroupStateLast = 0x4,
  kGroupStateCollapsed = 0x8,
  kGroupStateSelected = 0x10,
};

// The group state of the track at the index of the project's list; 0 outside the list.
uint32_t TrackGroup_StateAt(const QZPROJECT* project, int index);
// The state of `track`, found at `index` or, when -1 or not there, by searching the list.
HRESULT TrackGroup_GetStateOf(const QZPROJECT* project, const QZTRACK* track, int index, uint32_t* state);

bool TrackGroup_IsInGroup(const QZPROJECT* project, int index);
bool TrackGroup_IsHeader(const QZPROJECT* project, int index);
bool TrackGroup_IsLast(const QZPROJECT* project, int index);
// A member of a collapsed group (the header stays shown).
bool TrackGroup_IsCollapsedMember(const QZPROJECT* project, int index);
bool Track_IsHiddenByGroup(const QZTRACK* track);
bool Track_IsGroupSelected(const QZTRACK* track);

// The header and the last member of the group holding the track at the
// index; -1 when it is in no group.
int TrackGroup_GetHeaderIndex(const QZPROJECT* project, int index);
int TrackGroup_GetLastTrackIndex(const QZPROJECT* project, int index);
