#include "model/services/recordarm.h"

#include <atomic>

namespace {
std::atomic<IModelRecordArm*> g_recordArm{nullptr};
}  // namespace

void ModelServices_SetRecordArm(IModelRecordArm* service) { g_recordArm.store(service); }
IModelRecordArm* ModelServices_GetRecordArm() { return g_recordArm.load(); }

HRESULT Track_SetRecordArm(QZPROJECT* project, QZTRACK* track, BOOL arm) {
  IModelRecordArm* recordArm = g_recordArm.load();
  return recordArm ? recordArm->SetRecordArm(project, track, arm) : S_FALSE;
}

HRESULT Project_RefreshArmedInputs(QZPROJECT* project, void* view) {
  IModelRecordArm* recordArm = g_recordArm.load();
  return recordArm ? recordArm->RefreshArmedInputs(project, view) : S_FALSE;
}
