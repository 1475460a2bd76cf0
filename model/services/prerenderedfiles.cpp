#include "model/services/prerenderedfiles.h"

#include "kernel/base/qzservice.h"

namespace {
// What the model gets without an installed implementation: each call
// answers as written here and changes nothing.
struct QuietPrerenderedFiles final : IModelPrerenderedFiles {
  void Invalidate(QZPROJECT*, QZTRACK*, DWORD) override {}
  void RecheckFiles(QZPROJECT*) override {}
};

QzService<IModelPrerenderedFiles, QuietPrerenderedFiles> g_service;
}  // namespace

void ModelServices_SetPrerenderedFiles(IModelPrerenderedFiles* service) { g_service.Install(service); }
IModelPrerenderedFiles* ModelServices_GetPrerenderedFiles() { return g_service.Installed(); }

void PrerenderedVideo_Invalidate(QZPROJECT* project, QZTRACK* track, DWORD flags) {
  g_service->Invalidate(project, track, flags);
}

void PrerenderedVideo_RecheckFiles(QZPROJECT* project) { g_service->RecheckFiles(project); }
