// Track Motion presets: a list per set kind, dimension and row in the
// settings store (motion/presets/keyframepresets.h), each preset one
// keyframe record with an own set's horizontal Position values divided by
// the set's aspect (so a preset fits any frame aspect).
#pragma once

#include <windows.h>

#include "kernel/base/qzmetric.h"
#include "motion/trackmotion/trackmotiondata.h"

// Base metric ids of the lists.
enum : int {
  kTmPresetsOwn2D = 4800,
  kTmPresetsShadow = 5000,
  kTmPresetsGlow = 5200,
  kTmPresetsOwn3D = 5400,
  kTmPresetsParent2D = 5600,
  kTmPresetsParent3D = 5800,
};

// The list of the set's row.
int TrackMotionPresets_Base(const TrackMotionData* set, int row);
// The keyframe the preset gives the set's row at `time` (preset 0: the
// row's default keyframe). E_FAIL (the keyframe then has the record
// defaults) for a record that does not read back whole.
HRESULT TrackMotionPresets_Recall(HQZMETRIC store, const TrackMotionData* set, int row, int n, int64_t time,
                                  void* keyframe);
// Stores the keyframe the row has at `time` as preset n under `name`.
HRESULT TrackMotionPresets_Store(HQZMETRIC store, const TrackMotionData* set, int row, int n, int64_t time,
                                 const wchar_t* name);
