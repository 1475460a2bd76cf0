// Operations that walk the project's track list or work on one track for the
// timeline, the headers, the mixer and the control surfaces: record inputs,
// exclusive solo and effective mute, event walks, media replacement, the
// pitch-mode upgrade and the keyframe-row summary.
#pragma once

#include <windows.h>
#include <cstdint>

#include "kernel/base/qzlist.h"

struct QZPROJECT;
struct QZTRACK;
struct QZEVENT;
struct QZMEDIA;

// Track flag: the track is effectively muted (own mute, solo or hierarchy).
constexpr uint32_t QZTRACK_F_EFFECTIVE_MUTE = 0x20000;
// Record input kinds.
enum : int32_t {
  QZINPUT_BUS = 3,
  QZINPUT_INPUT_BUS = 5,
  QZINPUT_DEVICE = 8,
  QZINPUT_SOFT_SYNTH = 11,
};
constexpr int32_t QZINPUT_DEFAULT = -1;
constexpr int32_t QZINPUT_NONE = -2;
// Exclusive solo filter values.
enum : int32_t {
  QZSOLO_FILTER_OFF = 0,
  QZSOLO_FILTER_AUDIO = 2,
  QZSOLO_FILTER_VIDEO = 3,
};

// Keyframe-row summary of a track.
struct TrackMotionSummary {
  int32_t fxFlag;
  int32_t fxRows;
  int32_t motionRows;
  int32_t compositorFlag;
  int32_t compositorRows;
  int32_t parentMotionRows;
  int32_t parentCompositorFlag;
  int32_t parentCompositorRows;
  int32_t audioRows;
  int32_t end;  // -1
};

// Recording input.
int32_t Track_GetRecordInputKind(const QZTRACK* track);
int32_t Track_GetRecordChannelMode(const QZTRACK* track);
// QZ_S_NOTRUN when nothing changes; else 0, or the acquisition's nonzero answer.
HRESULT Track_SetRecordInput(QZTRACK* track, int32_t index, int32_t kind, int32_t channels);
BOOL Project_IsInputUsedByTrack(const QZPROJECT* project, int type, int32_t index, BOOL recordSide);

// Mute and solo.
int32_t Project_GetExclusiveSolo();
HRESULT Project_SetExclusiveSolo(QZPROJECT* project, int type);
// 1 when any track's effective mute changed, else 0.
HRESULT Project_UpdateEffectiveMute(QZPROJECT* project);
BOOL Project_HasMonitoredArmedTrack(const QZPROJECT* project);
BOOL Project_IsIdleForEditing(const QZPROJECT* project);

// Walks.
HRESULT Project_ClearEventMarks(QZPROJECT* project, BOOL all);
typedef HRESULT (*ProjectEventVisit)(tQZLIST* eventList, QZPROJECT* project, QZEVENT* event);
// Lock mode 0 read, 1 modify, 2 none taken.
HRESULT Project_ForEachEvent(QZPROJECT* project, ProjectEventVisit callback, int lockMode);
HRESULT Project_CollectEventsByFlags(QZPROJECT* project, tQZLIST* list, uint32_t mask, uint32_t value,
                                     BOOL skipVideo);
HRESULT Project_MarkTracksUsingMedia(QZPROJECT* project, const QZMEDIA* media);
// Other.
HRESULT Project_UpgradeEventPitchModes(QZPROJECT* project);
int Track_GetMotionState(QZTRACK* track, BOOL forDisplay, TrackMotionSummary* summary);
BOOL Track_GetMotionRowIndex(int kind, int index, const TrackMotionSummary* summary, int* out);
BOOL Project_IsTimeRangeOverlapped(int64_t start, int64_t end, const int64_t* spans, int count);
HRESULT Track_RecordKeyframeUndo(QZTRACK* track);
HRESULT Track_EndKeyframeEdit(QZTRACK* track, BOOL changed);
