/*
 * Keeps the pan/crop record of a video event: a row of position keyframes, a row of mask
 * keyframes, and a registry of the ids given to mask paths and anchors. The lookup,
 * PanCropData_FindKeyframe, stops at the first later time, so edits depend on rows staying in time
 * order. New keyframes are sampled from the row's evaluation first and then go through
 * PanCropData_StoreKeyframe, which also registers mask ids. The mask row owns its masks through
 * raw pointers inside records that are moved as bytes, so each path that copies, overwrites or
 * drops a record must settle who frees the mask.
 */
#include "motion/pancrop/pancropkeyframes.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "kernel/dib/qzvideoextension.h"
#include "kernel/vocabulary/refreshflags.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/projectlock.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/video/stereolayout.h"
#include "model/video/videocontext.h"
#include "motion/pancrop/pancropeval.h"
#include "motion/trackmotion/newkeyframeprefs.h"

namespace {

constexpr int kPlaceholderWidth = 320, kPlaceholderHeight = 240;
// Pixel aspects below this count as unset and become 1.0, which also keeps the divisions by an
// aspect away from zero.
constexpr double kMinAspect = 0.001;
constexpr int32_t kDefaultGrid = 16;
constexpr double kZoomMin = 0.125, kZoomMax = 8.0;
constexpr int kEventTypeVideo = 3;

// What moved keyframes tell the views: the events' keyframe marks on the
// main timeline (its event area) and the picture the video preview shows
// (both hear a change of the events' playback).
constexpr uint32_t kMovedKeyframesRefresh = QZCHANGE_EVENT_PLAYBACK;
void RepaintTimeline() { RefreshFlags_Or(REFRESH_WORD_PROJECT, kMovedKeyframesRefresh); }

// Null as soon as a link from record to event to track is absent, so a record without an owner is
// edited without a lock.
QZPROJECT* ProjectOf(const PanCropData* data) {
  return data && data->owner && data->owner->track ? data->owner->track->project : nullptr;
}

// The owning project's lock, when there is one.
class RowLock {
 public:
  // The project is looked up once and kept, so the destructor unlocks exactly what was locked even
  // if the record's owner changes in between.
  RowLock(const PanCropData* data, int mode) : project_(ProjectOf(data)), mode_(mode) {
    if (project_) Project_Lock(project_, mode_);
  }
  ~RowLock() {
    if (project_) Project_Unlock(project_, mode_);
  }
  RowLock(const RowLock&) = delete;
  RowLock& operator=(const RowLock&) = delete;

 private:
  QZPROJECT* project_;
  int mode_;
};

// A value that names neither row stands for the record's current row. PanCropData_GetKeyframeCount
// and PanCropData_StoreKeyframe don't accept that shorthand and want an explicit row.
int ResolveRow(const PanCropData* data, int row) { return row == kRowPosition || row == kRowMask ? row : data->currentRow; }

PanCropPositionKeyframe* Position(tQZLIST* list, int i) { return QzList_Item<PanCropPositionKeyframe>(list, i); }
PanCropMaskKeyframe* MaskKey(tQZLIST* list, int i) { return QzList_Item<PanCropMaskKeyframe>(list, i); }
// Works on both rows because both record types begin with the header; a field placed ahead of it
// would break time lookups, sorting and moving.
PanCropKeyframeHeader* Header(tQZLIST* list, int i) { return QzList_Item<PanCropKeyframeHeader>(list, i); }

void ReleaseMaskRow(tQZLIST* list) {
  if (!list) return;
  for (int i = 0; i < list->count; ++i) PanCropMaskKeyframe_Release(MaskKey(list, i));
}

// Takes null for lists not yet created, so a half-finished Init or Copy can hand over whatever it
// has. The masks go before their list, since the records are the way to reach them.
void DestroyRows(tQZLIST* position, tQZLIST* mask, tQZLIST* ids) {
  if (position) QzList_Destroy(position);
  if (mask) {
    ReleaseMaskRow(mask);
    QzList_Destroy(mask);
  }
  if (ids) QzList_Destroy(ids);
}

// The source frame an event's geometry refers to, in order of preference: its
// active take's video stream, a placeholder for a take without a usable stream,
// the project's format for an event without takes, a placeholder without event.
void SourceFormat(QZEVENT* event, int* w, int* h, double* aspect, bool* fromMedia) {
  *w = kPlaceholderWidth, *h = kPlaceholderHeight, *aspect = 1.0, *fromMedia = false;
  if (!event) return;
  if (event->activeTake) {
    const MediaStream* stream = Take_GetStream(event->activeTake);
    // The placeholder values are already in the outputs, so each early return leaves a complete
    // result with fromMedia false.
    if (!stream || !stream->hasVideoFormat || stream->width <= 0 || stream->height <= 0) return;
    double a = stream->pixelAspect;
    StereoLayout_AdjustPixelAspect(stream->stereoLayout, &a);
    if (a < kMinAspect) a = 1.0;
    int sw = stream->width, sh = stream->height;
    // A quarter turn swaps the sides and inverts the pixel shape: 1440x1080 with aspect 1.333
    // becomes 1080x1440 with 0.75. The aspect has been raised to 1.0 if it was too small, so the
    // division holds.
    if (stream->rotation == 90 || stream->rotation == 270) std::swap(sw, sh), a = 1.0 / a;
    *w = sw, *h = sh, *aspect = a, *fromMedia = true;
    return;
  }
  // The project's format also sets fromMedia, so the flag tells a real size from the placeholder,
  // not a media file from a project.
  QZPROJECT* project = event->track ? event->track->project : nullptr;
  if (!project) return;
  tQZVIDEOEXTENSION ext{};
  int32_t size[2] = {0, 0};
  Project_GetVideoFormat(project, 0, nullptr, &ext, size, nullptr, nullptr, nullptr);
  if (size[0] <= 0 || size[1] <= 0) return;
  *w = size[0], *h = size[1], *aspect = ext.pixelAspect < kMinAspect ? 1.0 : ext.pixelAspect, *fromMedia = true;
}

// Copies the items as bytes, so pointers inside them are still shared with the source afterwards.
// A null or empty source gives an empty list; on failure out stays null.
HRESULT CopyList(tQZLIST* src, tQZLIST** out, int itemSize) {
  *out = nullptr;
  tQZLIST* list = nullptr;
  HRESULT hr = QzList_CreateExZ(&list, itemSize, -1, -1, 0, nullptr, nullptr, nullptr);
  if (FAILED(hr)) return hr;
  if (src && src->count) hr = QzList_InsertList(list, -1, src->items, src->count);
  if (FAILED(hr)) {
    QzList_Destroy(list);
    return hr;
  }
  *out = list;
  return S_OK;
}

}  // namespace

// ---- Keyframe records ----

void PanCropKeyframe_Init(PanCropPositionKeyframe* k, int width, int height, int64_t time) {
  *k = PanCropPositionKeyframe{};
  // The crop starts as the whole frame with centre and pivot in its middle: 1920x1080 gives 960,
  // 540. The curve type and smoothness come from the current preferences for new keyframes.
  k->header.time = time;
  k->header.curveType = NewKeyframe_CurveType();
  k->rowKind = kRowPosition;
  k->width = width, k->height = height;
  k->centreX = k->pivotX = width / 2.0;
  k->centreY = k->pivotY = height / 2.0;
  k->smoothness = NewKeyframe_Smoothness(g_appPrefs.panCropSmoothness);
}

// Compares against a freshly built default, so the result depends on the smoothness preference in
// force now. Time, curve type and flags are left out; callers that care about time 0 test it
// themselves.
bool PanCropKeyframe_IsDefault(const PanCropPositionKeyframe* k, int width, int height) {
  PanCropPositionKeyframe d;
  PanCropKeyframe_Init(&d, width, height, 0);
  return k->width == d.width && k->height == d.height && k->centreX == d.centreX && k->centreY == d.centreY &&
         k->pivotX == d.pivotX && k->pivotY == d.pivotY && k->rotation == d.rotation && k->smoothness == d.smoothness;
}

void PanCropMaskKeyframe_InitEmpty(PanCropMaskKeyframe* k, int64_t time) {
  *k = PanCropMaskKeyframe{};
  k->header.time = time;
  k->header.curveType = NewKeyframe_CurveType();
  k->rowKind = kRowMask;
}

// Leaves an empty record with a null mask, so releasing it again deletes nothing. The time is
// reset to 0 as well, which can break the row's order, so callers remove or overwrite the record
// straight away.
void PanCropMaskKeyframe_Release(PanCropMaskKeyframe* k) {
  delete k->mask;
  PanCropMaskKeyframe_InitEmpty(k, 0);
}

// ---- Record lifecycle ----

HRESULT PanCropStore_Init(PanCropData* data, QZEVENT* event, BOOL matchOutputAspect) {
  if (!data) return E_POINTER;
  // A record already set up is left as it is, including its owner and keyframes; PanCropStore_Free
  // clears the flag and lets Init run again.
  if (data->flags & kPanCropInitialised) return 0;
  if (event && (event->tag != QZEVENT_TAG || event->type != kEventTypeVideo)) return E_INVALIDARG;
  int w, h;
  double aspect;
  bool fromMedia;
  SourceFormat(event, &w, &h, &aspect, &fromMedia);
  PanCropPositionKeyframe first;
  PanCropKeyframe_Init(&first, w, h, 0);
  QZPROJECT* project = event && event->track ? event->track->project : nullptr;
  if (matchOutputAspect && project) {
    tQZVIDEOEXTENSION ext{};
    int32_t size[2] = {0, 0};
    Project_GetVideoFormat(project, 0, nullptr, &ext, size, nullptr, nullptr, nullptr);
    double outAspect = ext.pixelAspect < kMinAspect ? 1.0 : ext.pixelAspect;
    if (size[1] > 0 && aspect > 0) {
      // The output's picture shape expressed in source pixels, so that differing pixel aspects
      // cancel out. For a 1920x1080 output and a 1440x1080 source, both with square pixels, r is
      // 1.778.
      double r = (size[0] * outAspect) / (size[1] * aspect);
      if (r > kMinAspect) {
        // Takes the largest crop of shape r that fits inside the source. With r 1.778 and a
        // 1440x1080 source, 1440 is below 1920, so the width stays and the height becomes 810. A
        // 1920x1080 source with r 1.333 keeps its height and gets width 1440. The centre stays in
        // the middle of the frame.
        if (w < r * h) first.width = w, first.height = w / r;
        else first.width = r * h, first.height = h;
      }
    }
  }
  PanCropMaskKeyframe empty;
  PanCropMaskKeyframe_InitEmpty(&empty, 0);
  // The lists are built in locals and the record is written only once all of them exist, so a
  // failure leaves it untouched. Each row starts with one keyframe at time 0.
  tQZLIST *position = nullptr, *mask = nullptr, *ids = nullptr;
  HRESULT hr = QzList_CreateExZ(&position, sizeof(PanCropPositionKeyframe), -1, -1, 0, nullptr, nullptr, nullptr);
  if (SUCCEEDED(hr)) hr = QzList_InsertList(position, -1, &first, 1);
  if (SUCCEEDED(hr)) hr = QzList_CreateExZ(&mask, sizeof(PanCropMaskKeyframe), -1, -1, 0, nullptr, nullptr, nullptr);
  if (SUCCEEDED(hr)) hr = QzList_InsertList(mask, -1, &empty, 1);
  if (SUCCEEDED(hr)) hr = QzList_CreateExZ(&ids, sizeof(PanCropIdEntry), -1, -1, 0, nullptr, nullptr, nullptr);
  if (FAILED(hr)) {
    DestroyRows(position, mask, ids);
    return hr;
  }
  *data = PanCropData{};
  data->kind = kPanCropKind;
  data->owner = event;
  data->sourceWidth = w, data->sourceHeight = h, data->sourcePixelAspect = aspect;
  data->revision = 1;
  data->zoomFitStamp = -1;
  data->flags = kPanCropStretchToFill | (fromMedia ? kPanCropSizeFromMedia : 0);
  data->zoom = 1.0;
  data->zoomMin = kZoomMin, data->zoomMax = kZoomMax;
  data->gridDivisions = kDefaultGrid;
  data->positionKeyframes = position, data->maskKeyframes = mask, data->idRegistry = ids;
  data->flags |= kPanCropInitialised;
  return S_OK;
}

// Zeroing drops the list pointers and the initialised flag together, so a second call finds
// nothing to destroy.
void PanCropStore_Free(PanCropData* data) {
  if (!data) return;
  DestroyRows(data->positionKeyframes, data->maskKeyframes, data->idRegistry);
  std::memset(data, 0, sizeof(*data));
}

// Builds the new rows before touching dst, so a failure keeps dst's old content. dst must be
// zeroed or hold a valid record, because its lists are freed just before the new content goes in.
// Copying a record onto itself returns early, as that free would destroy the source.
HRESULT PanCropStore_Copy(PanCropData* dst, const PanCropData* src, QZEVENT* newOwner) {
  if (!dst || !src) return E_POINTER;
  if (dst == src) return S_OK;
  tQZLIST *position = nullptr, *mask = nullptr, *ids = nullptr;
  HRESULT hr = S_OK;
  if (src->positionKeyframes) hr = CopyList(src->positionKeyframes, &position, sizeof(PanCropPositionKeyframe));
  if (SUCCEEDED(hr) && src->maskKeyframes) {
    hr = CopyList(src->maskKeyframes, &mask, sizeof(PanCropMaskKeyframe));
    // The copied records still point at the source's masks: each gets its own.
    int cloned = 0;
    for (; SUCCEEDED(hr) && cloned < (mask ? mask->count : 0); ++cloned) {
      PanCropMaskKeyframe* k = MaskKey(mask, cloned);
      // On a failed clone the assignment has already put null in this record, so cleanup won't
      // free the source's mask through it.
      if (k->mask && !(k->mask = k->mask->Clone())) hr = E_OUTOFMEMORY;
    }
    if (FAILED(hr) && mask) {
      // Records past the failed one still hold the source's pointers. They are cleared so that
      // DestroyRows deletes only the clones made here. The loop's increment has run for the failed
      // record, so this starts at the next one.
      for (int i = cloned; i < mask->count; ++i) MaskKey(mask, i)->mask = nullptr;  // not ours
    }
  }
  if (SUCCEEDED(hr) && src->idRegistry) hr = CopyList(src->idRegistry, &ids, sizeof(PanCropIdEntry));
  if (FAILED(hr)) {
    DestroyRows(position, mask, ids);
    return hr;
  }
  PanCropData out = *src;
  out.positionKeyframes = position, out.maskKeyframes = mask, out.idRegistry = ids;
  out.owner = newOwner;
  // With a new owner the remembered switch is dropped. If the source only had a placeholder size,
  // the new owner's format is looked up and adopted when it is a real one. Keyframes that aren't
  // the lone default keep their numbers here; they are not rescaled.
  if (newOwner) {
    out.flags &= ~kPanCropRememberedAspectSwitch;
    if (!(src->flags & kPanCropSizeFromMedia) && (src->flags & kPanCropInitialised)) {
      int w, h;
      double aspect;
      bool fromMedia;
      SourceFormat(newOwner, &w, &h, &aspect, &fromMedia);
      if (fromMedia) {
        // A lone default keyframe of the old size becomes the default of the new one.
        if (position && position->count == 1 && Position(position, 0)->header.time == 0 &&
            PanCropKeyframe_IsDefault(Position(position, 0), src->sourceWidth, src->sourceHeight))
          PanCropKeyframe_Init(Position(position, 0), w, h, 0);
        out.sourceWidth = w, out.sourceHeight = h, out.sourcePixelAspect = aspect;
        out.flags |= kPanCropSizeFromMedia;
      }
    }
  } else if (src->owner) {
    out.flags = (out.flags & ~kPanCropRememberedAspectSwitch) |
                ((src->owner->video.switches & 1) ? kPanCropRememberedAspectSwitch : 0);
  }
  out.revision = std::max(src->revision, 1);
  PanCropStore_Free(dst);
  *dst = out;
  return S_OK;
}

// ignoreSingle affects the position row only: a lone position keyframe is then no change, however
// it is set. A lone mask keyframe still counts if it has a mask and either sits off time 0 or
// holds at least one path.
int PanCropStore_HasChanges(const PanCropData* data, BOOL ignoreSingle) {
  if (!data || !(data->flags & kPanCropInitialised)) return 0;
  if (tQZLIST* p = data->positionKeyframes) {
    if (p->count > 1) return 1;
    if (p->count == 1 && !ignoreSingle &&
        (Position(p, 0)->header.time != 0 ||
         !PanCropKeyframe_IsDefault(Position(p, 0), data->sourceWidth, data->sourceHeight)))
      return 1;
  }
  if (tQZLIST* m = data->maskKeyframes) {
    if (m->count > 1) return 1;
    if (m->count == 1) {
      const PanCropMaskKeyframe* k = MaskKey(m, 0);
      if (k->mask && (k->header.time != 0 || k->mask->PathCount() > 0)) return 1;
    }
  }
  return 0;
}

int PanCropStore_NeedsSaving(const PanCropData* data) {
  if (!data || !(data->flags & kPanCropInitialised)) return 0;
  // View settings such as zoom, offset and grid are worth saving even when the keyframes are
  // untouched. The values tested are the ones PanCropStore_Init sets, so a default changed there
  // must change here too.
  if (data->zoom != 1.0 || data->offsetX != 0 || data->offsetY != 0 || data->gridDivisions != kDefaultGrid ||
      (data->flags & kPanCropMaskRowEnabled) || !(data->flags & kPanCropStretchToFill))
    return 1;
  return PanCropStore_HasChanges(data, FALSE);
}

HRESULT PanCropStore_SetSourceSize(PanCropData* data, int width, int height, double pixelAspect) {
  if (!data) return E_POINTER;
  if (!(data->flags & kPanCropInitialised)) return S_FALSE;
  // A size with a zero or negative side is ignored, but the pixel aspect below is still taken.
  if ((width != data->sourceWidth || height != data->sourceHeight) && width > 0 && height > 0) {
    tQZLIST* p = data->positionKeyframes;
    if (!(data->flags & kPanCropSizeFromMedia) && p && p->count == 1 && Position(p, 0)->header.time == 0 &&
        PanCropKeyframe_IsDefault(Position(p, 0), data->sourceWidth, data->sourceHeight)) {
      // The placeholder's whole frame becomes the media's whole frame.
      PanCropKeyframe_Init(Position(p, 0), width, height, 0);
    } else if (data->sourceWidth > 0 && data->sourceHeight > 0) {
      // The render fits the record's frame to the picture, so the geometry
      // keeps what it shows when it follows the new size (a placeholder's too).
      double sx = static_cast<double>(width) / data->sourceWidth, sy = static_cast<double>(height) / data->sourceHeight;
      // Going from 320x240 to 1920x1080 scales x by 6 and y by 4.5, for each position keyframe and
      // each mask alike, so crop and mask stay aligned.
      for (int i = 0; p && i < p->count; ++i) PanCropKeyframe_Scale(Position(p, i), sx, sy);
      if (tQZLIST* m = data->maskKeyframes)
        for (int i = 0; i < m->count; ++i)
          if (Mask* mask = MaskKey(m, i)->mask) {
            mask->Scale(sx, sy);
            mask->RecalculateBox();
          }
    }
    data->sourceWidth = width, data->sourceHeight = height;
  }
  // The size is the media's from now on: later changes of it move the geometry.
  if (width > 0 && height > 0) data->flags |= kPanCropSizeFromMedia;
  // An aspect of 0 means unknown and keeps the stored one.
  if (pixelAspect != 0) data->sourcePixelAspect = pixelAspect;
  return S_OK;
}

HRESULT PanCropStore_ScaleTimes(PanCropData* data, double factor) {
  if (!data) return E_POINTER;
  // A zero or negative factor would collapse or reverse the times and so break the ascending order
  // lookups rely on.
  if (factor <= 0) return E_INVALIDARG;
  if (factor == 1.0) return S_OK;
  RowLock lock(data, QZLOCK_MODIFY);
  bool moved = false;
  for (tQZLIST* list : {data->positionKeyframes, data->maskKeyframes}) {
    if (!list) continue;
    for (int i = 0; i < list->count; ++i) {
      PanCropKeyframeHeader* h = Header(list, i);
      // Times go through double and the fraction is cut off: 101 scaled by 0.5 becomes 50.
      h->time = static_cast<int64_t>(factor * static_cast<double>(h->time));
      moved = true;
    }
  }
  if (moved) RepaintTimeline();
  return S_OK;
}

// Moves both rows by shift and trims them to newStart..newEnd, which are given in times after the
// shift. Keyframes are first added at the cut points, so the values there survive the trimming.
// With keyframes at 0, 100 and 200, shift -50 and range 0..100, new ones go in at 50 and 150;
// after the shift 0, 50 and 100 remain.
HRESULT PanCropStore_ShiftKeyframes(PanCropData* data, int64_t shift, int64_t newStart, int64_t newEnd) {
  if (!data) return E_POINTER;
  if (!(data->flags & kPanCropInitialised)) return S_OK;
  RowLock lock(data, QZLOCK_MODIFY);
  bool moved = false;
  for (int row = kRowPosition; row <= kRowMask; ++row) {
    tQZLIST* list = PanCropData_GetRow(data, row);
    if (!list || list->count == 0) continue;
    moved = true;
    int prev, next, exact;
    if (newStart != kPanCropNoStart) {
      // The row still holds unshifted times here, so the limit is converted back by subtracting
      // shift.
      PanCropData_FindKeyframe(list, newStart - shift, &prev, &next, &exact);
      if (!exact) PanCropData_AddKeyframeAt(data, row, newStart - shift);
    }
    if (newEnd != kPanCropNoEnd) {
      PanCropData_FindKeyframe(list, newEnd - shift, &prev, &next, &exact);
      bool later = false;
      // An end keyframe is added only when a later one exists, since otherwise nothing beyond the
      // end is about to be cut off.
      for (int i = 0; i < list->count && !later; ++i) later = Header(list, i)->time > newEnd - shift;
      if (!exact && later) PanCropData_AddKeyframeAt(data, row, newEnd - shift);
    }
    // Runs backwards so that deleting an item doesn't move those still to be visited.
    for (int i = list->count - 1; i >= 0; --i) {
      PanCropKeyframeHeader* h = Header(list, i);
      h->time += shift;
      if (h->time < newStart || h->time > newEnd) {
        if (row == kRowMask) PanCropMaskKeyframe_Release(MaskKey(list, i));
        QzList_DeleteList(list, i, 1, 0);
      }
    }
  }
  if (moved) RepaintTimeline();
  return S_OK;
}

// ---- Rows ----

tQZLIST* PanCropData_GetRow(const PanCropData* data, int row) {
  if (!data) return nullptr;
  row = ResolveRow(data, row);
  return row == kRowPosition ? data->positionKeyframes : (row == kRowMask ? data->maskKeyframes : nullptr);
}

int PanCropData_GetKeyframeCount(const PanCropData* data, int row) {
  if (!data || (row != kRowPosition && row != kRowMask)) return 0;
  tQZLIST* list = PanCropData_GetRow(data, row);
  return list ? list->count : 0;
}

int PanCropData_RowItemSize(int row) {
  return row == kRowPosition ? sizeof(PanCropPositionKeyframe) : (row == kRowMask ? sizeof(PanCropMaskKeyframe) : 0);
}

// Returns the index of an exact hit, otherwise the place where a keyframe at this time would be
// inserted. With times 0, 100, 200, looking for 150 gives prev 1, next 2 and returns 2. Looking
// for 100 gives prev 1, exact 1 and returns 1. A null or empty list gives -1 for both neighbours
// and returns 0.
int PanCropData_FindKeyframe(const tQZLIST* list, int64_t time, int* prev, int* next, int* exact) {
  int p = -1, n = -1, e = 0, hit = -1;
  for (int i = 0; list && i < list->count; ++i) {
    int64_t t = QzList_Item<PanCropKeyframeHeader>(list, i)->time;
    if (t <= time) {
      p = i;
      if (t == time) e = 1, hit = i;
    } else {
      n = i;
      break;
    }
  }
  // An exact hit reports no next keyframe, even if later ones exist.
  if (e) n = -1;
  if (prev) *prev = p;
  if (next) *next = n;
  if (exact) *exact = e;
  return e ? hit : p + 1;
}

// Writes a record at the given time, replacing one already there. On success the mask row takes
// over the record's mask; on failure it stays with the caller. With replacedOut the old record is
// handed out, and its mask with it; if nothing was replaced, it holds a default or empty keyframe.
HRESULT PanCropData_StoreKeyframe(PanCropData* data, int row, int64_t time, const void* record, void* replacedOut) {
  if (!data || !record) return E_POINTER;
  if (row != kRowPosition && row != kRowMask) return E_INVALIDARG;
  tQZLIST* list = PanCropData_GetRow(data, row);
  if (!list) return QZ_E_PANCROP_NOLIST;
  RowLock lock(data, QZLOCK_MODIFY);
  if (replacedOut) {
    if (row == kRowPosition) PanCropKeyframe_Init(static_cast<PanCropPositionKeyframe*>(replacedOut), data->sourceWidth, data->sourceHeight, time);
    else PanCropMaskKeyframe_InitEmpty(static_cast<PanCropMaskKeyframe*>(replacedOut), time);
  }
  HRESULT hr = S_OK;
  if (row == kRowMask) {
    const Mask* mask = static_cast<const PanCropMaskKeyframe*>(record)->mask;
    // Registering comes before the row is changed, so a failure here leaves the row as it was.
    if (mask) hr = PanCropData_RegisterMaskIds(data, mask);
    if (FAILED(hr)) return hr;
  }
  int exact = 0;
  int index = PanCropData_FindKeyframe(list, time, nullptr, nullptr, &exact);
  const int size = PanCropData_RowItemSize(row);
  if (exact) {
    void* slot = QzList_Item<uint8_t>(list, index);
    if (replacedOut) std::memcpy(replacedOut, slot, static_cast<size_t>(size));
    else if (row == kRowMask) {
      PanCropMaskKeyframe* old = static_cast<PanCropMaskKeyframe*>(slot);
      // Storing back a record with the same mask must not delete that mask, as the new record
      // still points to it.
      if (old->mask != static_cast<const PanCropMaskKeyframe*>(record)->mask) delete old->mask;
    }
    std::memcpy(slot, record, static_cast<size_t>(size));
  } else {
    hr = QzList_InsertList(list, index, record, 1);
    if (FAILED(hr)) return hr;
  }
  // The time argument wins over the one inside the record; the slot was chosen by it, so this
  // keeps the row in order.
  QzList_Item<PanCropKeyframeHeader>(list, index)->time = time;
  return S_OK;
}

// Returns the index of the keyframe at time, adding one if needed, or -1 on failure. An empty row
// is no failure: evaluation then returns 1, and its default keyframe is stored.
int PanCropData_AddKeyframeAt(PanCropData* data, int row, int64_t time) {
  if (!data) return -1;
  row = ResolveRow(data, row);
  tQZLIST* list = PanCropData_GetRow(data, row);
  if (!list) return -1;
  int exact = 0;
  int index = PanCropData_FindKeyframe(list, time, nullptr, nullptr, &exact);
  if (exact) return index;
  if (row == kRowPosition) {
    PanCropPositionKeyframe k;
    if (FAILED(PanCropData_EvaluateAt(data, time, nullptr, nullptr, &k))) return -1;
    // The new keyframe starts with no flags, so it isn't selected even if evaluation filled them
    // in.
    k.header.flags = 0;
    if (FAILED(PanCropData_StoreKeyframe(data, row, time, &k, nullptr))) return -1;
  } else {
    PanCropMaskKeyframe k;
    if (FAILED(PanCropData_GetMaskAt(data, time, nullptr, &k, nullptr, nullptr))) return -1;
    k.header.flags = 0;
    if (FAILED(PanCropData_StoreKeyframe(data, row, time, &k, nullptr))) {
      // The evaluated mask is this function's own until the store succeeds, so it is freed here.
      delete k.mask;
      return -1;
    }
  }
  return PanCropData_FindKeyframe(list, time, nullptr, nullptr, nullptr);
}

void PanCropData_DeleteKeyframe(PanCropData* data, int row, int index) {
  tQZLIST* list = PanCropData_GetRow(data, row);
  if (!list || index < 0 || index >= list->count) return;
  if (ResolveRow(data, row) == kRowMask) PanCropMaskKeyframe_Release(MaskKey(list, index));
  QzList_DeleteList(list, index, 1, 0);
}

// Returns the new index, which may differ from the old one as the row is kept in order. A keyframe
// already at newTime is replaced. While the record is out of the list, the byte buffer holds the
// only pointer to its mask.
int PanCropData_MoveKeyframe(PanCropData* data, int row, int index, int64_t newTime) {
  tQZLIST* list = PanCropData_GetRow(data, row);
  if (!list || index < 0 || index >= list->count) return -1;
  const bool maskRow = ResolveRow(data, row) == kRowMask;
  const int size = list->itemSize;
  std::vector<uint8_t> item(static_cast<size_t>(size));
  std::memcpy(item.data(), QzList_Item<uint8_t>(list, index), static_cast<size_t>(size));
  // Taken out before the search, so the keyframe can't find itself as the exact hit when the time
  // is unchanged.
  QzList_DeleteList(list, index, 1, 0);
  reinterpret_cast<PanCropKeyframeHeader*>(item.data())->time = newTime;
  int exact = 0;
  int at = PanCropData_FindKeyframe(list, newTime, nullptr, nullptr, &exact);
  if (exact) {
    if (maskRow) PanCropMaskKeyframe_Release(MaskKey(list, at));
    std::memcpy(QzList_Item<uint8_t>(list, at), item.data(), static_cast<size_t>(size));
    return at;
  }
  if (FAILED(QzList_InsertList(list, at, item.data(), 1))) {
    if (maskRow) delete reinterpret_cast<PanCropMaskKeyframe*>(item.data())->mask;
    return -1;
  }
  return at;
}

// Restores ascending order after times were edited in place, then makes them strictly ascending.
// With selectedFirst, a selected keyframe goes ahead of an unselected one at the same time; other
// ties keep their order.
void PanCropData_SortKeyframes(PanCropData* data, int row, BOOL selectedFirst) {
  tQZLIST* list = PanCropData_GetRow(data, row);
  if (!list || list->count < 2) return;
  const int size = list->itemSize;
  std::vector<int> order(static_cast<size_t>(list->count));
  for (int i = 0; i < list->count; ++i) order[static_cast<size_t>(i)] = i;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const PanCropKeyframeHeader *x = Header(list, a), *y = Header(list, b);
    if (x->time != y->time) return x->time < y->time;
    if (!selectedFirst) return false;
    return (x->flags & kPanCropKeySelected) && !(y->flags & kPanCropKeySelected);
  });
  // The order refers to the old positions, so the records are gathered in a separate buffer before
  // the list is overwritten. Mask pointers travel with the bytes, so no mask is cloned or freed.
  std::vector<uint8_t> sorted(static_cast<size_t>(size) * list->count);
  for (size_t i = 0; i < order.size(); ++i)
    std::memcpy(&sorted[i * size], QzList_Item<uint8_t>(list, order[i]), static_cast<size_t>(size));
  std::memcpy(list->items, sorted.data(), sorted.size());
  for (int i = 1; i < list->count; ++i) {
    PanCropKeyframeHeader* h = Header(list, i);
    // Pushes equal times apart by one unit, each measured against its already corrected
    // predecessor: 100, 100, 101 becomes 100, 101, 102.
    h->time = std::max(h->time, Header(list, i - 1)->time + 1);
  }
}

HRESULT PanCropData_GetKeyframeHeader(PanCropKeyframeHeader* out, const PanCropData* data, int row, int index) {
  tQZLIST* list = PanCropData_GetRow(data, row);
  if (!list) return QZ_E_PANCROP_NOLIST;
  if (index < 0 || index >= list->count) return E_INVALIDARG;
  *out = *Header(list, index);
  return S_OK;
}

// Overwrites the whole header, time included, without reordering. After changing times this way,
// call PanCropData_SortKeyframes before the next lookup.
HRESULT PanCropData_SetKeyframeHeader(const PanCropKeyframeHeader* in, PanCropData* data, int row, int index) {
  tQZLIST* list = PanCropData_GetRow(data, row);
  if (!list) return QZ_E_PANCROP_NOLIST;
  if (index < 0 || index >= list->count) return E_INVALIDARG;
  *Header(list, index) = *in;
  return S_OK;
}

// ---- Mask ids ----

namespace {
PanCropIdEntry* FindId(const PanCropData* data, int64_t pathId) {
  tQZLIST* ids = data->idRegistry;
  for (int i = 0; ids && i < ids->count; ++i)
    if (QzList_Item<PanCropIdEntry>(ids, i)->pathId == pathId) return QzList_Item<PanCropIdEntry>(ids, i);
  return nullptr;
}
}  // namespace

// Raises the id counters above the ids the mask already uses, so later paths and anchors don't
// repeat them. A new path with id 4 and anchors 0 and 2 brings nextPathId to at least 5 and that
// path's nextAnchorId to 3. Counters are never lowered here.
HRESULT PanCropData_RegisterMaskIds(PanCropData* data, const Mask* mask) {
  if (!data->idRegistry) {
    HRESULT hr = QzList_CreateExZ(&data->idRegistry, sizeof(PanCropIdEntry), -1, -1, 0, nullptr, nullptr, nullptr);
    if (FAILED(hr)) return hr;
  }
  for (int i = 0; i < mask->PathCount(); ++i) {
    const Path* p = mask->PathAt(i);
    PanCropIdEntry* e = FindId(data, p->id);
    if (!e) {
      PanCropIdEntry fresh{p->id, 0};
      HRESULT hr = QzList_InsertList(data->idRegistry, -1, &fresh, 1);
      if (FAILED(hr)) return hr;
      // Looked up again because the list holds its own copy; raising the counter in the local
      // entry would be lost.
      e = FindId(data, p->id);
      data->nextPathId = std::max(data->nextPathId, p->id + 1);
    }
    for (int a = 0; a < p->AnchorCount(); ++a) e->nextAnchorId = std::max(e->nextAnchorId, p->AnchorAt(a)->id + 1);
  }
  return S_OK;
}

// Registers the id first, since PanCropData_AddAnchor finds no counter for an unregistered path.
// If the mask can't add the path, the entry is taken out again, and nextPathId advances only once
// both steps have worked.
Path* PanCropData_AddPath(PanCropData* data, Mask* mask) {
  if (!data || !mask) return nullptr;
  if (!data->idRegistry &&
      FAILED(QzList_CreateExZ(&data->idRegistry, sizeof(PanCropIdEntry), -1, -1, 0, nullptr, nullptr, nullptr)))
    return nullptr;
  PanCropIdEntry entry{data->nextPathId, 0};
  if (FAILED(QzList_InsertList(data->idRegistry, -1, &entry, 1))) return nullptr;
  Path* p = mask->AddPath(entry.pathId);
  if (!p) {
    QzList_DeleteList(data->idRegistry, data->idRegistry->count - 1, 1, 0);
    return nullptr;
  }
  ++data->nextPathId;
  return p;
}

// Anchor ids are counted per path, so anchors in different paths may share an id. A path not in
// the registry gives null, and the counter moves on only after the anchor exists.
Anchor* PanCropData_AddAnchor(const MaskPoint& point, Path* path, PanCropData* data, BOOL selected) {
  if (!path || !data) return nullptr;
  PanCropIdEntry* e = FindId(data, path->id);
  if (!e) return nullptr;
  Anchor* a = path->AddAnchorAtPoint(e->nextAnchorId, point);
  if (!a) return nullptr;
  ++e->nextAnchorId;
  a->selected = selected != FALSE;
  return a;
}

Anchor* PanCropData_InsertAnchor(Path* path, PanCropData* data, const MaskPoint& point, const MaskPoint& in,
                                 const MaskPoint& out, int32_t tangentType, int64_t afterId) {
  if (!path || !data) return nullptr;
  PanCropIdEntry* e = FindId(data, path->id);
  if (!e) return nullptr;
  Anchor* a = path->AddAnchorAfter(e->nextAnchorId, point, in, out, tangentType, afterId);
  if (a) ++e->nextAnchorId;
  return a;
}
