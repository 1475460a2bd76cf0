#include "model/services/importfollowup.h"

#include "kernel/base/qzservice.h"

namespace {
// Without an installed implementation an import is followed by nothing.
struct QuietFollowUp final : IImportFollowUp {
  void AfterImport(QZPROJECT*, const wchar_t*) override {}
};

QzService<IImportFollowUp, QuietFollowUp> g_followUp;
}  // namespace

IImportFollowUp* ModelServices_SetImportFollowUp(IImportFollowUp* service) { return g_followUp.Install(service); }

void Import_FollowUp(QZPROJECT* project, const wchar_t* file) {
  if (project) g_followUp->AfterImport(project, file);
}
