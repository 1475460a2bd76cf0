// The keyframe records of an event's pan/crop rows and the operations on the
// rows: finding, storing, adding, moving, sorting and deleting keyframes, the
// mask id registry, the event edits that keep the rows in step (time shifts,
// re-timing, source-size changes) and copying and freeing whole records.
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/core/motiondata.h"
#include "motion/masks/mask.h"
#include "kernel/vocabulary/results.h"

// The header every keyframe strip reads and writes as one block (24 bytes).
struct PanCropKeyframeHeader {
  int64_t time;  // event-relative, 100-ns units
  int32_t reserved[2];
  int32_t curveType;
  uint32_t flags;  // bit 0 selected, bit 1 pasted with the strip's mark
};
static_assert(sizeof(PanCropKeyframeHeader) == 24, "the strip copies the header as a block");

enum : uint32_t { kPanCropKeySelected = 0x1, kPanCropKeyPastedMark = 0x2 };
enum : int32_t { kRowPosition = 0, kRowMask = 1 };

struct PanCropPositionKeyframe {
  PanCropKeyframeHeader header;
  int32_t rowKind;  // 0
  Mask* mask;       // always null
  double width, height;  // negative: mirrored, flipped
  double centreX, centreY;
  double pivotX, pivotY;
  double rotation;    // radians, counter-clockwise in the source frame
  double smoothness;  // tension of the pivot's path here
};

struct PanCropMaskKeyframe {
  PanCropKeyframeHeader header;
  int32_t rowKind;  // 1
  Mask* mask;       // owned; null = no shape yet
};

struct PanCropIdEntry {
  int64_t pathId;
  int64_t nextAnchorId;
};

constexpr int64_t kPanCropNoStart = INT64_MIN, kPanCropNoEnd = INT64_MAX;

// Keyframe geometry.
void PanCropKeyframe_Init(PanCropPositionKeyframe* k, int width, int height, int64_t time);
bool PanCropKeyframe_IsDefault(const PanCropPositionKeyframe* k, int width, int height);
void PanCropMaskKeyframe_InitEmpty(PanCropMaskKeyframe* k, int64_t time);
// Deletes the mask and leaves the empty mask keyframe.
void PanCropMaskKeyframe_Release(PanCropMaskKeyframe* k);

// Record lifecycle (the model reaches these through its service).
HRESULT PanCropStore_Init(PanCropData* data, QZEVENT* event, BOOL matchOutputAspect);
void PanCropStore_Free(PanCropData* data);
HRESULT PanCropStore_Copy(PanCropData* dst, const PanCropData* src, QZEVENT* newOwner);
int PanCropStore_HasChanges(const PanCropData* data, BOOL ignoreSingleKeyframeValue);
int PanCropStore_NeedsSaving(const PanCropData* data);
HRESULT PanCropStore_SetSourceSize(PanCropData* data, int width, int height, double pixelAspect);
HRESULT PanCropStore_ScaleTimes(PanCropData* data, double factor);
HRESULT PanCropStore_ShiftKeyframes(PanCropData* data, int64_t shift, int64_t newStart, int64_t newEnd);

// Rows (row 0 position, 1 mask; another row means the current row).
tQZLIST* PanCropData_GetRow(const PanCropData* data, int row);
int PanCropData_GetKeyframeCount(const PanCropData* data, int row);
int PanCropData_RowItemSize(int row);
int PanCropData_FindKeyframe(const tQZLIST* list, int64_t time, int* prev, int* next, int* exact);
HRESULT PanCropData_StoreKeyframe(PanCropData* data, int row, int64_t time, const void* record, void* replacedOut);
int PanCropData_AddKeyframeAt(PanCropData* data, int row, int64_t time);
void PanCropData_DeleteKeyframe(PanCropData* data, int row, int index);
int PanCropData_MoveKeyframe(PanCropData* data, int row, int index, int64_t newTime);
void PanCropData_SortKeyframes(PanCropData* data, int row, BOOL selectedFirst);
HRESULT PanCropData_GetKeyframeHeader(PanCropKeyframeHeader* out, const PanCropData* data, int row, int index);
HRESULT PanCropData_SetKeyframeHeader(const PanCropKeyframeHeader* in, PanCropData* data, int row, int index);

// Mask ids: every path gets a stable id, every anchor one unique in its path.
Path* PanCropData_AddPath(PanCropData* data, Mask* mask);
Anchor* PanCropData_AddAnchor(const MaskPoint& point, Path* path, PanCropData* data, BOOL selected);
Anchor* PanCropData_InsertAnchor(Path* path, PanCropData* data, const MaskPoint& point, const MaskPoint& in,
                                 const MaskPoint& out, int32_t tangentType, int64_t afterId);
// Brings the registry up to date with a mask's path and anchor ids.
HRESULT PanCropData_RegisterMaskIds(PanCropData* data, const Mask* mask);
