// The motion subsystem's answers to the model about the event windows: the
// Event Pan/Crop window opens on an event and lets go of one that changes.
// There is no video motion window, so nothing holds such an event.
#include "motion/eventmotionmodelservice.h"

#include "motion/pancropwindow/pancropwindow.h"

namespace {

class EventMotionModelService final : public IModelEventMotion {
 public:
  void ReleasePanCropTarget(void* event) override {
    EventPanCropWindow* w = EventPanCrop_GetWindow();
    if (w && event && w->event == event) EventPanCrop_ReleaseTargetOf(w);
  }
  void ReleaseVideoMotionTarget(void* /*event*/) override {}
  HRESULT ShowPanCrop(QZEVENT* event, const RECT* from) override {
    if (!event) return E_POINTER;
    return EventPanCrop_Show(event, from) ? S_OK : E_FAIL;
  }
};

EventMotionModelService g_eventMotionModelServiceService;

}  // namespace

IModelEventMotion* EventMotion_ModelService() { return &g_eventMotionModelServiceService; }
