/*
 * Passes the model's arming requests straight to the RecordArm functions and returns their results
 * unaltered, so S_FALSE for an unchanged track reaches the model.
 */
#include "timeline/modelservices/recordarmmodelservice.h"

#include "timeline/recordarm.h"

namespace {

class TimelineRecordArm final : public IModelRecordArm {
 public:
  HRESULT SetRecordArm(QZPROJECT* project, QZTRACK* track, BOOL arm) override {
    return RecordArm_SetTrack(project, track, arm);
  }
  HRESULT RefreshArmedInputs(QZPROJECT* project, void* view) override { return RecordArm_RefreshInputs(project, view); }
};

}  // namespace

IModelRecordArm* RecordArm_ModelService() {
  static TimelineRecordArm recordArm;
  return &recordArm;
}
