// The part of a media stream an event plays, with handles, loops, reverse
// playback and snapping, and the per-stream list of used ranges.
#pragma once

#include <windows.h>
#include <cstdint>

#include "kernel/base/qzlist.h"
#include "media/usedranges.h"

struct QZEVENT;
struct MediaStream;

// Whether copy-and-trim must take the stream whole.
typedef BOOL (*UsedRangeWholeCallback)(MediaStream* stream);

// Relations of a new range b to an existing range a.
enum : int {
  QZRANGE_INSIDE = 0,
  QZRANGE_COVERS = 1,
  QZRANGE_BEFORE = 2,
  QZRANGE_AFTER = 3,
  QZRANGE_OVERLAPS_START = 4,
  QZRANGE_OVERLAPS_END = 5,
};

// 0 with the range in media time, 1 when the event has nothing to measure.
HRESULT Event_GetUsedMediaRange(const QZEVENT* event, int64_t* start, int64_t* length, int32_t* whole, int64_t handle,
                                BOOL snap);
HRESULT Event_GetUsedMediaRangeEx(const QZEVENT* event, int64_t* start, int64_t* length, int32_t* whole,
                                  int64_t handle, BOOL snap, UsedRangeWholeCallback callback);
// Adds the event's range to its media stream's list: 0, 1 when nothing was added, or an error.
HRESULT Event_AddUsedMediaRange(const QZEVENT* event, int64_t handle, UsedRangeWholeCallback callback);

HRESULT RangeList_Add(tQZLIST* list, int64_t start, int64_t length, uint32_t flags);
UsedRange* RangeList_FindOverlap(const tQZLIST* list, int64_t start, int64_t length);
int Range_Relate(int64_t aStart, int64_t aLength, int64_t bStart, int64_t bLength);
