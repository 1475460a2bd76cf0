// Stand-in until the track motion records and window are built: no block has
// a record of its own, so every record given counts as motion, none has
// keyframes or anything to free, and the window cannot open.
#include "motion/trackmotionmodelservice.h"

namespace {

class TrackMotionModelService final : public IModelTrackMotion {
 public:
  BOOL HasMotion(const void* motion, int /*mask*/) override { return motion != nullptr; }
  void ReleaseTrack(QZTRACK* /*track*/) override {}
  void FreeData(void* /*motion*/) override {}
  ITrackMotionKeyframes* GetKeyframes(void* /*motion*/) override { return nullptr; }
  HRESULT OpenWindow(QZTRACK* track, BOOL /*parentBlock*/, int64_t /*time*/) override {
    return track ? E_NOTIMPL : E_POINTER;
  }
};

TrackMotionModelService g_service;

}  // namespace

IModelTrackMotion* TrackMotion_ModelService() { return &g_service; }
