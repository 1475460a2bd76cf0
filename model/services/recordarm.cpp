#include "model/services/recordarm.h"

#include "kernel/base/qzservice.h"

namespace {
// What the model gets without an installed implementation: each call
// answers as written here and changes nothing.
struct QuietRecordArm final : IModelRecordArm {
  HRESULT SetRecordArm(QZPROJECT*, QZTRACK*, BOOL) override { return S_FALSE; }
  HRESULT RefreshArmedInputs(QZPROJECT*, void*) override { return S_FALSE; }
};

QzService<IModelRecordArm, QuietRecordArm> g_recordArm;
}  // namespace

void ModelServices_SetRecordArm(IModelRecordArm* service) { g_recordArm.Install(service); }
IModelRecordArm* ModelServices_GetRecordArm() { return g_recordArm.Installed(); }

HRESULT Track_SetRecordArm(QZPROJECT* project, QZTRACK* track, BOOL arm) {
  return g_recordArm->SetRecordArm(project, track, arm);
}

HRESULT Project_RefreshArmedInputs(QZPROJECT* project, void* view) {
  return g_recordArm->RefreshArmedInputs(project, view);
}
