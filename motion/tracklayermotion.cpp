/*
 * Answers three questions about a track's motion at a given time: its box, its 3D extras, and its
 * shadow or glow. The motion arrives as an untyped pointer that SetOf turns into a usable set or
 * null, and null ends the call with false. The service keeps no state of its own, so one shared
 * object can answer for different tracks.
 */
#include "motion/tracklayermotion.h"

#include "motion/trackmotion/trackmotiondata.h"
#include "motion/trackmotion/trackmotioneval.h"

namespace {

// The kind must match as well: a track's own set asked for as a parent's gives null, just as a set
// that is not present does.
const TrackMotionData* SetOf(const void* motion, bool parent) {
  const auto* set = static_cast<const TrackMotionData*>(motion);
  if (!TrackMotion_IsPresent(set) || TrackMotion_IsParent(set) != parent) return nullptr;
  return set;
}

class TrackLayerMotion final : public ITrackLayerMotion {
 public:
  bool GetBox(QZPROJECT* project, const void* motion, bool parent, int64_t time, double aspect,
              tBOUNDINGEDITBOX* box) override {
    const TrackMotionData* set = SetOf(motion, parent);
    if (!set || !box) return false;
    TrackMotion_GetBoxAt(box, project, set, parent ? TRUE : FALSE, kTrackMotionRowPosition, time, TRUE, aspect);
    return true;
  }
  bool GetExtras(QZPROJECT* project, const void* motion, int64_t time, MotionLayer3DExtras* extras) override {
    const TrackMotionData* set = SetOf(motion, false);
    TrackMotionKeyframeExtras k{};
    if (!set || !extras || !TrackMotion_GetExtrasAt(&k, project, set, kTrackMotionRowPosition, time)) return false;
    *extras = MotionLayer3DExtras{};
    // Cleared first, so that fields not copied below don't keep the caller's old values.
    extras->flags = k.mode;
    for (int i = 0; i < 3; ++i) extras->light[i] = k.vector[i];
    return true;
  }
  bool GetShade(QZPROJECT* project, const void* motion, bool parent, int row, int64_t time, double aspect,
                tBOUNDINGEDITBOX* box, float colour[4], double* blur, double* intensity) override {
    const TrackMotionData* set = SetOf(motion, parent);
    if (!set || TrackMotion_Is3D(set) || (row != kTrackMotionRowShadow && row != kTrackMotionRowGlow) ||
        !TrackMotion_IsRowOn(set, row))
      return false;
    TrackMotionFxParams fx{};
    // The box may already be filled when the effect lookup fails, so the outputs count only when
    // true is returned.
    if (!TrackMotion_Evaluate(box, nullptr, nullptr, project, set, parent ? TRUE : FALSE, row, time, TRUE, aspect) ||
        !TrackMotion_GetFxAt(&fx, project, set, row, time))
      return false;
    for (int i = 0; i < 4; ++i) colour[i] = fx.colour[i];
    *blur = fx.blur;
    *intensity = fx.intensity;
    return true;
  }
};

TrackLayerMotion g_trackLayerMotionService;

}  // namespace

ITrackLayerMotion* TrackLayerMotion_Service() { return &g_trackLayerMotionService; }
