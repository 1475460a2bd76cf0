#include "model/services/foldersummary.h"

#include "kernel/base/qzservice.h"

namespace {
// What the model gets without an installed implementation: each call
// answers as written here and changes nothing.
struct QuietFolderSummary final : IModelFolderSummary {
  HRESULT Build(QZPROJECT*, HQZSUMMARY*) override { return E_NOTIMPL; }
  HRESULT Apply(QZPROJECT*, HQZSUMMARY) override { return E_NOTIMPL; }
};

QzService<IModelFolderSummary, QuietFolderSummary> g_folderSummary;
}  // namespace

void ModelServices_SetFolderSummary(IModelFolderSummary* service) { g_folderSummary.Install(service); }
IModelFolderSummary* ModelServices_GetFolderSummary() { return g_folderSummary.Installed(); }

HRESULT ProjectFolders_BuildSummary(HQZSUMMARY* summary, QZPROJECT* project) {
  if (summary) *summary = nullptr;
  return g_folderSummary->Build(project, summary);
}

HRESULT ProjectFolders_ApplySummary(QZPROJECT* project, HQZSUMMARY summary) {
  return g_folderSummary->Apply(project, summary);
}
