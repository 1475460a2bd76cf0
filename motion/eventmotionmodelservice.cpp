// Stand-in until the pan/crop and video motion windows are built: no window
// holds an event, so there is nothing to let go of.
#include "motion/eventmotionmodelservice.h"

namespace {

class EventMotionModelService final : public IModelEventMotion {
 public:
  void ReleasePanCropTarget(void* /*event*/) override {}
  void ReleaseVideoMotionTarget(void* /*event*/) override {}
};

EventMotionModelService g_service;

}  // namespace

IModelEventMotion* EventMotion_ModelService() { return &g_service; }
