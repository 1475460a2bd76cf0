#include "model/services/mediadatabase.h"

#include "kernel/base/qzservice.h"

namespace {
// What the model gets without an installed implementation: each call
// answers as written here and changes nothing.
struct QuietMediaDatabase final : IModelMediaDatabase {
  void NotifyMediaAdded(QZPROJECT*, QZMEDIA*) override {}
};

QzService<IModelMediaDatabase, QuietMediaDatabase> g_database;
}  // namespace

void ModelServices_SetMediaDatabase(IModelMediaDatabase* service) { g_database.Install(service); }
IModelMediaDatabase* ModelServices_GetMediaDatabase() { return g_database.Installed(); }

void VaultryMgr_NotifyMediaAdded(QZPROJECT* project, QZMEDIA* media) { g_database->NotifyMediaAdded(project, media); }
