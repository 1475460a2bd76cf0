/*
 * Turns a keyframe of a motion set into a stored preset record and back, choosing the list by row,
 * set kind and dimension. Store and Recall mirror each other: horizontal Position values of an own
 * set are divided by its aspect on the way out and multiplied on the way in.
 */
#include "motion/trackmotionwindow/trackmotionpresets.h"

#include <vector>

#include "model/core/track.h"
#include "motion/presets/keyframepresets.h"
#include "motion/trackmotion/trackmotionpersist.h"

namespace {

// The horizontal values of an own set's Position box times the aspect, or divided by it.
void ScaleHorizontal(TrackMotionKeyframeHead* k, double aspect, bool divide) {
  // With an aspect of 1.5 a width of 1.5 is stored as 1.0, and a set of aspect 2.0 recalls it as
  // 2.0.
  double* values[3] = {&k->box.centreOffset.x, &k->box.position.x, &k->box.size.x};
  for (double* v : values) *v = divide ? *v / aspect : *v * aspect;
}

// A zero aspect turns scaling off, which also keeps the division in ScaleHorizontal from dividing
// by zero.
bool Scaled(const TrackMotionData* set, int row) {
  return !TrackMotion_IsParent(set) && row == kTrackMotionRowPosition && set->aspect != 0;
}

}  // namespace

// Shadow and glow rows are tested first because their lists do not depend on the set's kind or
// dimension.
int TrackMotionPresets_Base(const TrackMotionData* set, int row) {
  if (row == kTrackMotionRowShadow) return kTmPresetsShadow;
  if (row == kTrackMotionRowGlow) return kTmPresetsGlow;
  const bool threeD = TrackMotion_Is3D(set);
  if (TrackMotion_IsParent(set)) return threeD ? kTmPresetsParent3D : kTmPresetsParent2D;
  return threeD ? kTmPresetsOwn3D : kTmPresetsOwn2D;
}

HRESULT TrackMotionPresets_Recall(HQZMETRIC store, const TrackMotionData* set, int row, int n, int64_t time,
                                  void* keyframe) {
  if (!set || !keyframe) return E_POINTER;
  const QZPROJECT* project = set->track ? set->track->project : nullptr;
  if (n == 0) {
    TrackMotion_InitKeyframe(keyframe, row, time, TrackMotion_IsParent(set) ? TRUE : FALSE, project);
    return S_OK;
  }
  std::vector<uint8_t> record;
  HRESULT hr = KeyframePresets_Read(store, TrackMotionPresets_Base(set, row), n, &record);
  // The conversion runs even after a failed read, so the keyframe is still filled; the read's own
  // error is the one returned.
  const HRESULT converted = TrackMotion_FromRecord(record.data(), static_cast<uint32_t>(record.size()), row, keyframe);
  if (SUCCEEDED(hr)) hr = converted;
  auto* k = static_cast<TrackMotionKeyframeHead*>(keyframe);
  if (Scaled(set, row)) ScaleHorizontal(k, set->aspect, false);
  // The time comes from the caller, whatever the record held.
  k->time = time;
  return hr;
}

HRESULT TrackMotionPresets_Store(HQZMETRIC store, const TrackMotionData* set, int row, int n, int64_t time,
                                 const wchar_t* name) {
  if (!set) return E_POINTER;
  TrackMotionAnyKeyframe k;
  TrackMotion_GetKeyframeAt(set, row, time, &k);
  if (Scaled(set, row)) ScaleHorizontal(&k.head, set->aspect, true);
  uint8_t record[kTrackMotionPositionRecordSize];
  TrackMotion_ToRecord(&k, row, record);
  return KeyframePresets_Write(store, TrackMotionPresets_Base(set, row), n, name, record,
                               TrackMotion_RecordSize(row));
}
