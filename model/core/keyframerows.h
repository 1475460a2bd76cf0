// Track keyframe rows: one uniform view of a track's keyframed things (track
// FX plug-ins, track motion, compositor plug-ins, the parent's motion and
// compositor, an audio track's surround rows), numbered from 0, and the
// keyframe shift that moves keyframes together with dragged events.
#pragma once

#include <windows.h>
#include <cstdint>

struct QZTRACK;
class CVideoEffectChain;

// Track flag: a keyframe shift is under way.
constexpr uint32_t QZTRACK_F_KEYFRAME_SHIFT = 0x800000;

// Row kinds, in row order.
enum : int {
  kKeyframeRowNone = 0,
  kKeyframeRowFx = 1,
  kKeyframeRowMotion = 2,
  kKeyframeRowCompositor = 3,
  kKeyframeRowParentMotion = 4,
  kKeyframeRowParentCompositor = 5,
  kKeyframeRowAudio = 6,
};

// Resource strings of the row names.
enum : UINT {
  IDS_KEYFRAME_ROW_COMPOSITOR = 1555,
  IDS_KEYFRAME_ROW_PARENT_COMPOSITOR = 1556,
  IDS_KEYFRAME_ROW_PARENT_TRANSFORM = 1557,
  IDS_KEYFRAME_ROW_PARENT_SHADOW = 1558,
  IDS_KEYFRAME_ROW_PARENT_GLOW = 1559,
  IDS_KEYFRAME_ROW_POSITION = 17303,
  IDS_KEYFRAME_ROW_SHADOW = 17304,
  IDS_KEYFRAME_ROW_GLOW = 17305,
  IDS_KEYFRAME_ROW_SURROUND = 18110,
  IDS_KEYFRAME_ROW_CENTER = 18111,
  IDS_KEYFRAME_ROW_SMOOTHNESS = 18112,
};

// The rows a track shows, and the last row mapped.
struct KeyframeRowDescriptor {
  int32_t rows[7];           // rows of each kind (index = kind, 0 unused)
  int32_t hidden[3];         // kinds 1, 3, 5: the chain holds a hidden plug-in
  int32_t cacheRow;          // -1 while empty
  int32_t cacheKind;
  int32_t cacheIndex;
};

// One span of the timeline: keyframes at start <= time < start + length.
struct KeyframeTimeRange {
  int64_t start;
  int64_t length;
};

// Fills the descriptor from the track's current state (empty cache).
void KeyframeRows_Describe(QZTRACK* track, KeyframeRowDescriptor* descriptor);
// The total number of rows of a descriptor.
int KeyframeRows_Total(const KeyframeRowDescriptor* descriptor);
// The chain index of the n-th plug-in that is not hidden, -1 when there is none.
int Chain_VisiblePluginIndex(const CVideoEffectChain* chain, int n);

// Every operation takes an optional descriptor; null describes the track anew.
// The kind of the row and the index within it (the chain index for plug-in
// rows); 0 when the row does not exist or its motion data has no keyframes.
int Track_MapKeyframeRow(QZTRACK* track, int row, KeyframeRowDescriptor* descriptor, int* index);
// Keyframes in the row; 0 for a hidden plug-in or no row.
int Track_GetKeyframeRowCount(QZTRACK* track, int row, KeyframeRowDescriptor* descriptor);
HRESULT Track_GetKeyframeRowName(QZTRACK* track, int row, KeyframeRowDescriptor* descriptor, wchar_t* text, int size,
                                 BOOL* enabled);
// Plug-in rows: bypasses the plug-in while not enabled. S_FALSE for other rows.
HRESULT Track_SetKeyframeRowEnabled(QZTRACK* track, int row, KeyframeRowDescriptor* descriptor, BOOL enabled);
// One keyframe; reserved is always 0. FALSE when there is no such keyframe.
BOOL Track_GetKeyframeAt(QZTRACK* track, int row, int index, KeyframeRowDescriptor* descriptor,
                         int32_t* interpolation, int64_t* time, BOOL* selected, int32_t* reserved,
                         int64_t* shiftOrigin);
// Writes the parts that are given (null: unchanged); a negative time is stored as 0.
BOOL Track_SetKeyframeAt(QZTRACK* track, int row, int index, KeyframeRowDescriptor* descriptor,
                         const int32_t* interpolation, const int64_t* time, const BOOL* selected,
                         const int64_t* shiftOrigin, const BOOL* moved);
HRESULT Track_DeleteKeyframe(QZTRACK* track, int row, int index, KeyframeRowDescriptor* descriptor);
// Inserts a keyframe at the time (negative: 0); its index when asked.
HRESULT Track_InsertKeyframe(QZTRACK* track, int row, KeyframeRowDescriptor* descriptor, int64_t time, int* index);
// Moves the keyframe to the time; with `sort` the row is ordered again and the
// index follows the keyframe. The row's keyframe count when asked.
HRESULT Track_MoveKeyframe(QZTRACK* track, int row, int* index, int* count, KeyframeRowDescriptor* descriptor,
                           int64_t time, BOOL sort);
HRESULT Track_SwapKeyframes(QZTRACK* track, int row, int a, int b, KeyframeRowDescriptor* descriptor);
// The last keyframe at or before the time (0 when there is none before it).
int Track_FindKeyframeAtTime(QZTRACK* track, int row, KeyframeRowDescriptor* descriptor, int64_t time);
// Orders the row by time; a tracked index follows its keyframe. TRUE when anything moved.
BOOL Track_SortKeyframeRow(QZTRACK* track, int row, KeyframeRowDescriptor* descriptor, int* tracked);
// TRUE when the track has a row (of the kind, or of any kind for 0).
BOOL Track_HasKeyframeRows(QZTRACK* track, int which);
// The FX window for plug-in rows, the track motion window for motion rows.
HRESULT Track_OpenKeyframeRowEditor(QZTRACK* track, int row, KeyframeRowDescriptor* descriptor, int64_t time);
// Points an open FX window of the row's kind at the row's plug-in; S_FALSE when nothing changed.
HRESULT Track_FocusKeyframeRowEditor(QZTRACK* track, int row, KeyframeRowDescriptor* descriptor);
// Video tracks: opens an undo step named after the row. S_FALSE for other tracks.
HRESULT Track_BeginKeyframeRowUndo(QZTRACK* track, int row, KeyframeRowDescriptor* descriptor, int opCode);

// Selects exactly the keyframes at start <= time < start + length, on every row.
HRESULT Track_SelectKeyframesInRange(QZTRACK* track, int64_t start, int64_t length);
// Video tracks: begins a keyframe shift over the ranges (none: the whole
// timeline); S_FALSE for other tracks.
HRESULT Track_SelectKeyframesInRanges(QZTRACK* track, const KeyframeTimeRange* ranges, int count);
// Moves the shift's keyframes by the offset from where the shift began;
// keyframes the moved ones pass over go behind all others. S_FALSE without a shift.
HRESULT Track_ShiftKeyframes(QZTRACK* track, int64_t offset, const KeyframeTimeRange* ranges, int count);
// Ends the shift: with cancel every keyframe gets back its time. Keyframes
// that moved keyframes passed over are deleted unless cancelled. S_FALSE without a shift.
HRESULT Track_FinishKeyframeShift(QZTRACK* track, BOOL cancel);
