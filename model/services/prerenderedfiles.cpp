#include "model/services/prerenderedfiles.h"

#include "kernel/base/qzservice.h"

namespace {
// What the model gets without an installed implementation: each call
// answers as written here and changes nothing.
struct QuietPrerenderedFiles final : IModelPrerenderedFiles {
  void Invalidate(QZPROJECT*, QZTRACK*, DWORD) override {}
  void RecheckFiles(QZPROJECT*) override {}
  const PrerenderedSegment* FindSegmentAt(QZPROJECT*, int64_t) override { return nullptr; }  // none
  void ReleaseSegment(PrerenderedSegment*, BOOL) override {}
  HRESULT DeleteSegment(QZPROJECT*, const PrerenderedSegment*) override { return E_NOTIMPL; }
};

QzService<IModelPrerenderedFiles, QuietPrerenderedFiles> g_prerenderedFilesService;
}  // namespace

void ModelServices_SetPrerenderedFiles(IModelPrerenderedFiles* service) { g_prerenderedFilesService.Install(service); }
IModelPrerenderedFiles* ModelServices_GetPrerenderedFiles() { return g_prerenderedFilesService.Installed(); }

void PrerenderedVideo_Invalidate(QZPROJECT* project, QZTRACK* track, DWORD flags) {
  g_prerenderedFilesService->Invalidate(project, track, flags);
}

void PrerenderedVideo_RecheckFiles(QZPROJECT* project) { g_prerenderedFilesService->RecheckFiles(project); }

const PrerenderedSegment* PrerenderedVideo_FindSegmentAt(QZPROJECT* project, int64_t time) {
  return g_prerenderedFilesService->FindSegmentAt(project, time);
}

void PrerenderedVideo_ReleaseSegment(PrerenderedSegment* segment, BOOL deleteFiles) {
  g_prerenderedFilesService->ReleaseSegment(segment, deleteFiles);
}

HRESULT PrerenderedVideo_DeleteSegment(QZPROJECT* project, const PrerenderedSegment* segment) {
  return g_prerenderedFilesService->DeleteSegment(project, segment);
}

bool PrerenderedVideo_CanDeleteSegments() { return ModelServices_GetPrerenderedFiles() != nullptr; }
