/*
 * Gives the model an interface to the renderer's prerendered-file functions, passing each call
 * straight to the function behind it and its result back unchanged.
 */
#include "render/prerenderedmodelservice.h"

#include "render/prerenderedfiles.h"

namespace {

class PrerenderedFilesModelService final : public IModelPrerenderedFiles {
 public:
  void Invalidate(QZPROJECT* project, QZTRACK* track, DWORD flags) override {
    PrerenderedFiles_Invalidate(project, track, flags);
  }
  void RecheckFiles(QZPROJECT* project) override { PrerenderedFiles_RecheckFiles(project); }
  const PrerenderedSegment* FindSegmentAt(QZPROJECT* project, int64_t time) override {
    return PrerenderedFiles_FindSegmentAt(project, time);
  }
  void ReleaseSegment(PrerenderedSegment* segment, BOOL deleteFiles) override {
    PrerenderedFiles_ReleaseSegment(segment, deleteFiles);
  }
  HRESULT DeleteSegment(QZPROJECT* project, const PrerenderedSegment* segment) override {
    return PrerenderedFiles_DeleteSegment(project, segment);
  }
};

// Stateless and shared: PrerenderedFiles_ModelService lends this object's address, so callers must
// not delete it.
PrerenderedFilesModelService g_service;

}  // namespace

IModelPrerenderedFiles* PrerenderedFiles_ModelService() { return &g_service; }
