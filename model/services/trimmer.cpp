#include "model/services/trimmer.h"

#include <atomic>

namespace {
std::atomic<IModelTrimmer*> g_trimmer{nullptr};
}  // namespace

void ModelServices_SetTrimmer(IModelTrimmer* service) { g_trimmer.store(service); }
IModelTrimmer* ModelServices_GetTrimmer() { return g_trimmer.load(); }

HRESULT Trimmer_SaveRestoreMedia(QZPROJECT* project, int flag) {
  IModelTrimmer* trimmer = g_trimmer.load();
  return trimmer ? trimmer->SaveRestoreMedia(project, flag) : S_FALSE;
}

QZMEDIA* Trimmer_GetMedia() {
  IModelTrimmer* trimmer = g_trimmer.load();
  return trimmer ? trimmer->GetMedia() : nullptr;
}

BOOL Trimmer_IsPrivateTrack(const QZTRACK* track) {
  IModelTrimmer* trimmer = g_trimmer.load();
  return trimmer ? trimmer->IsPrivateTrack(track) : FALSE;
}

BOOL Shell_IsTrimmerVideoInPreview() {
  IModelTrimmer* trimmer = g_trimmer.load();
  return trimmer ? trimmer->IsVideoInPreview() : FALSE;
}
