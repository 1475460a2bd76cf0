// Multicamera tracks: the material of several cameras kept as takes of one
// event, one take per camera. Creating merges the selected tracks of a type
// into one new track; expanding spreads a multicamera track's takes back over
// one track per take. Both run on the GUI thread in one undo step.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZPROJECT;
struct QZTRACK;
struct QZEVENT;

enum : UINT {
  IDS_MULTICAM_LOSS_TEXT = 33202,
  IDS_MULTICAM_LOSS_CAPTION = 33203,
  IDS_MULTICAM_NO_CAMERA = 33204,
  IDS_MULTICAM_KEEP_UNUSED = 33403,  // "Keep unused takes as muted events ...?"
};

constexpr int kUndoOpCreateMulticam = 1183;
constexpr int kUndoOpExpandMulticam = 1184;
constexpr uint32_t kMulticamEventFlag = 0x20000;  // set on every event these commands make

// The event of the track with the largest overlap with [start, end), the
// earliest of equal ones; null when none overlaps.
QZEVENT* Multicam_FindOverlappingEvent(const QZTRACK* track, int64_t start, int64_t end);
// Merges the selected tracks of each type with at least two selected into
// one new track. `keepSources` (Ctrl held) keeps the source tracks.
HRESULT Multicam_CreateMulticamTrack(QZPROJECT* project, BOOL keepSources);
// Spreads the takes of the first selected track over new tracks below it.
HRESULT Multicam_ExpandMulticamTrack(QZPROJECT* project, BOOL keepUnusedTakes, BOOL keepSource);
