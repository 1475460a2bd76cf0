#include "render/prerenderedmodelservice.h"

#include "render/prerenderedfiles.h"

namespace {

class PrerenderedFilesModelService final : public IModelPrerenderedFiles {
 public:
  void Invalidate(QZPROJECT* project, QZTRACK* track, DWORD flags) override {
    PrerenderedFiles_Invalidate(project, track, flags);
  }
  void RecheckFiles(QZPROJECT* project) override { PrerenderedFiles_RecheckFiles(project); }
};

PrerenderedFilesModelService g_service;

}  // namespace

IModelPrerenderedFiles* PrerenderedFiles_ModelService() { return &g_service; }
