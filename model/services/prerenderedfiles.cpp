#include "model/services/prerenderedfiles.h"

#include <atomic>

namespace {
std::atomic<IModelPrerenderedFiles*> g_service{nullptr};
}  // namespace

void ModelServices_SetPrerenderedFiles(IModelPrerenderedFiles* service) { g_service.store(service); }
IModelPrerenderedFiles* ModelServices_GetPrerenderedFiles() { return g_service.load(); }

void PrerenderedVideo_Invalidate(QZPROJECT* project, QZTRACK* track, DWORD flags) {
  if (IModelPrerenderedFiles* files = g_service.load()) files->Invalidate(project, track, flags);
}

void PrerenderedVideo_RecheckFiles(QZPROJECT* project) {
  if (IModelPrerenderedFiles* files = g_service.load()) files->RecheckFiles(project);
}
