#include "model/services/foldersummary.h"

#include <atomic>

namespace {
std::atomic<IModelFolderSummary*> g_folderSummary{nullptr};
}  // namespace

void ModelServices_SetFolderSummary(IModelFolderSummary* service) { g_folderSummary.store(service); }
IModelFolderSummary* ModelServices_GetFolderSummary() { return g_folderSummary.load(); }

HRESULT ProjectFolders_BuildSummary(HQZSUMMARY* summary, QZPROJECT* project) {
  if (summary) *summary = nullptr;
  IModelFolderSummary* service = g_folderSummary.load();
  return service ? service->Build(project, summary) : E_NOTIMPL;
}

HRESULT ProjectFolders_ApplySummary(QZPROJECT* project, HQZSUMMARY summary) {
  IModelFolderSummary* service = g_folderSummary.load();
  return service ? service->Apply(project, summary) : E_NOTIMPL;
}
