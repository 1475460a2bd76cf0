#include "model/services/waitcursor.h"

#include "kernel/base/qzservice.h"

namespace {
// What the model gets without an installed implementation: the cursor stays
// as it is.
struct QuietWaitCursor final : IModelWaitCursor {
  void* Show() override { return nullptr; }
  void Restore(void*) override {}
};

QzService<IModelWaitCursor, QuietWaitCursor> g_waitCursor;
}  // namespace

void ModelServices_SetWaitCursor(IModelWaitCursor* service) { g_waitCursor.Install(service); }
IModelWaitCursor* ModelServices_GetWaitCursor() { return g_waitCursor.Installed(); }

ModelWaitCursor::ModelWaitCursor() : service_(&g_waitCursor.Get()) { previous_ = service_->Show(); }

ModelWaitCursor::~ModelWaitCursor() { service_->Restore(previous_); }
