// Compositing levels of video tracks as the track list sees them: a video
// track's level is 0 at the top and one more than its parent for a child;
// a family is the run of video tracks below a track with deeper levels.
// Audio tracks have no level and are passed over.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZPROJECT;
struct QZTRACK;
struct TrackViewContext;

constexpr int kUndoOpCompositingSwitch = 1156;

int32_t Compositing_LevelOf(const QZTRACK* track);
// The level a track at the index would have as a child of the nearest video track above it.
int32_t Compositing_ChildLevelAt(TrackViewContext* ctx, int index);
int32_t Compositing_LevelBelow(TrackViewContext* ctx, int index);
int32_t Compositing_LevelAbove(TrackViewContext* ctx, int index);
// The last track of the family that begins at the index.
int Compositing_FamilyEnd(TrackViewContext* ctx, int index);
// The top-level video track the track's family hangs from: the index itself
// when its level (an audio track: the next video track's) is 0, else the
// nearest level-0 video track above it.
int Compositing_TopParent(TrackViewContext* ctx, int index);
// The highest video track, from the selected track up to its top parent, up
// to which every video track is selected; -1 unless the track is selected
// and is no top parent itself.
int Compositing_SelectedRunStart(TrackViewContext* ctx, int index);
// The level of that run's start when the whole family below it is selected
// too (and reaches past it); -1 otherwise.
int32_t Compositing_SelectedFamilyLevel(TrackViewContext* ctx, int index);
// Makes the track (with Ctrl its family; when selected every selected video
// track) one level deeper, never deeper than one below the video track above.
HRESULT Compositing_MakeChild(QZPROJECT* project, TrackViewContext* ctx, QZTRACK* track, BOOL ctrl);
// Lifts the track (or every selected video track when it is selected) one level, never below 0.
HRESULT Compositing_MakeParent(QZPROJECT* project, TrackViewContext* ctx, QZTRACK* track);
