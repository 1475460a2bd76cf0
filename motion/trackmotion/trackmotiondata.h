// The motion sets of a video track: its own motion (where the track's picture
// goes) and its parent motion (where the composite of its child tracks goes),
// each with a Position row and, in 2-D, a shadow row and a glow row. The
// keyframe records, defaults, the row rules, search, insertion, the switch
// between 2-D and 3-D, the aspect rescale and the has-motion test.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/maths/qzeditbox.h"

struct tQZLIST;
struct QZTRACK;
struct QZPROJECT;

// Flags of a set.
enum : uint32_t {
  kTrackMotionPresent = 0x1,
  kTrackMotionParent = 0x4,
  kTrackMotionShadowOn = 0x8,
  kTrackMotionGlowOn = 0x10,
};

// Keyframe flags (what the keyframe strip reads and writes).
enum : uint32_t {
  kTrackMotionKeySelected = 0x1,
  kTrackMotionKeyPinned = 0x2,
  kTrackMotionKeyMoved = 0x4,
};

enum : int { kTrackMotionRowPosition = 0, kTrackMotionRowShadow = 1, kTrackMotionRowGlow = 2, kTrackMotionRows = 3 };

// Has-motion masks.
enum : uint32_t { kTrackMotionAskShadow = 2, kTrackMotionAskGlow = 4, kTrackMotionAskTransform = 8 };

constexpr int32_t kCompositing3DSourceAlpha = 12;
constexpr double kTrackMotionOwnDepth = 0.05;  // depth of an own set's full-frame box
constexpr double kTrackMotionParentDepth = 1.0;
constexpr uint32_t kTrackMotionListFlags = 0x40000004;

struct TrackMotionKeyframeExtras {
  uint32_t mode;  // bits 0-1 one of 0, 1, 2; bit 2 a switch
  double vector[3];
  double last;
};

struct TrackMotionFxColour {
  float colour[4];
  double blur;
  double intensity;
};

// The shadow or glow parameters as delivered.
struct TrackMotionFxParams {
  float colour[4];
  double blur;
  double intensity;
  int32_t row;
};

struct TrackMotionKeyframeHead {
  int64_t time;  // 100-ns units from the timeline start
  int64_t reserved;
  int32_t curve;  // KeyframeCurveType of the segment starting here
  double smoothness;
  int32_t scriptId;
  uint32_t flags;
  tBOUNDINGEDITBOX box;
};

// Row 0 items.
struct TrackMotionKeyframe : TrackMotionKeyframeHead {
  TrackMotionKeyframeExtras extras;
};

// Row 1 and 2 items.
struct TrackMotionFxKeyframe : TrackMotionKeyframeHead {
  TrackMotionFxColour fx;
};

// Big enough for a keyframe of any row.
union TrackMotionAnyKeyframe {
  TrackMotionKeyframeHead head;
  TrackMotionKeyframe position;
  TrackMotionFxKeyframe fx;
};

struct TrackMotionData {
  uint32_t flags;
  QZTRACK* track;
  int32_t revision;
  tQZLIST* rows[kTrackMotionRows];
  int32_t selectedRow;
  int64_t cursor;
  double aspect;  // horizontal values of a 2-D own set are stored times this
  int32_t lastKeyframeId;
};

int TrackMotion_RowItemSize(int row);
bool TrackMotion_IsPresent(const TrackMotionData* set);
bool TrackMotion_IsParent(const TrackMotionData* set);
// The compositing mode that governs the set (the track's own or parent mode); 0 without a track.
int32_t TrackMotion_GoverningMode(const TrackMotionData* set);
bool TrackMotion_Is3D(const TrackMotionData* set);

// The project's display aspect: pixel aspect x width / height of the active video context; 1 without one.
double TrackMotion_ProjectAspect(const QZPROJECT* project);
void TrackMotion_DefaultBox(tBOUNDINGEDITBOX* box, int row, BOOL parent, const QZPROJECT* project);
// A zeroed keyframe of the row with its defaults at `time` (`out` holds TrackMotion_RowItemSize(row) bytes).
void TrackMotion_InitKeyframe(void* out, int row, int64_t time, BOOL parent, const QZPROJECT* project);

HRESULT TrackMotion_Init(TrackMotionData* set, QZTRACK* track, double aspect, BOOL parent, BOOL lock);
void TrackMotion_Free(TrackMotionData* set);
// A copy with lists of its own; script ids cleared.
HRESULT TrackMotion_Copy(TrackMotionData* dst, const TrackMotionData* src, QZTRACK* track);

int TrackMotion_GetRow(const TrackMotionData* set, int32_t governingMode, int requested);
tQZLIST* TrackMotion_RowList(const TrackMotionData* set, int row);
int TrackMotion_FindKeyframe(const tQZLIST* list, int64_t time);
int TrackMotion_FindAtOrBefore(const tQZLIST* list, int64_t time);
int TrackMotion_FindAfter(const tQZLIST* list, int64_t time);

// The keyframe the row would have at `time` (`out` holds the row's item size).
void TrackMotion_GetKeyframeAt(const TrackMotionData* set, int row, int64_t time, void* out);
int TrackMotion_InsertKeyframe(TrackMotionData* set, int row, int64_t time, BOOL unique);
int TrackMotion_SetKeyframeBox(TrackMotionData* set, int row, int64_t time, const tBOUNDINGEDITBOX* box,
                               BOOL relative);
int TrackMotion_SetKeyframeExtras(const TrackMotionKeyframeExtras* extras, TrackMotionData* set, int row,
                                  int64_t time);
int TrackMotion_SetKeyframeFx(const TrackMotionFxParams* params, TrackMotionData* set, int row, int64_t time);
void TrackMotion_SortRow(tQZLIST* list, BOOL selectedFirst);
void TrackMotion_SetMode3D(TrackMotionData* set, BOOL to3D);
void TrackMotion_RescaleAspect(TrackMotionData* set, double aspect);
int TrackMotion_HasMotion(const TrackMotionData* set, uint32_t what);
int TrackMotion_IsRowOn(const TrackMotionData* set, int row);
