#include "model/services/mediadatabase.h"

#include <atomic>

namespace {
std::atomic<IModelMediaDatabase*> g_database{nullptr};
}  // namespace

void ModelServices_SetMediaDatabase(IModelMediaDatabase* service) { g_database.store(service); }
IModelMediaDatabase* ModelServices_GetMediaDatabase() { return g_database.load(); }

void VaultryMgr_NotifyMediaAdded(QZPROJECT* project, QZMEDIA* media) {
  if (IModelMediaDatabase* database = g_database.load()) database->NotifyMediaAdded(project, media);
}
