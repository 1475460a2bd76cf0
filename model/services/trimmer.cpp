/*
 * Holds the global slot for the trimmer service; the free functions forward through it, and
 * QuietTrimmer answers while nothing is installed, so callers need no check of their own.
 */
#include "model/services/trimmer.h"

#include "kernel/base/qzservice.h"

namespace {
// What the model gets without an installed implementation: each call
// answers as written here and changes nothing.
struct QuietTrimmer final : IModelTrimmer {
  // S_FALSE passes a SUCCEEDED test, so a caller that must know whether media was really handled
  // has to compare with S_OK.
  HRESULT SaveRestoreMedia(QZPROJECT*, int) override { return S_FALSE; }
  QZMEDIA* GetMedia() override { return nullptr; }
  BOOL IsPrivateTrack(const QZTRACK*) override { return FALSE; }
  BOOL IsVideoInPreview() override { return FALSE; }
};

QzService<IModelTrimmer, QuietTrimmer> g_trimmer;
}  // namespace

void ModelServices_SetTrimmer(IModelTrimmer* service) { g_trimmer.Install(service); }
IModelTrimmer* ModelServices_GetTrimmer() { return g_trimmer.Installed(); }

HRESULT Trimmer_SaveRestoreMedia(QZPROJECT* project, int flag) { return g_trimmer->SaveRestoreMedia(project, flag); }

QZMEDIA* Trimmer_GetMedia() { return g_trimmer->GetMedia(); }

BOOL Trimmer_IsPrivateTrack(const QZTRACK* track) { return g_trimmer->IsPrivateTrack(track); }

BOOL Shell_IsTrimmerVideoInPreview() { return g_trimmer->IsVideoInPreview(); }
