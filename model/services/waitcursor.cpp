#include "model/services/waitcursor.h"

#include <atomic>

namespace {
std::atomic<IModelWaitCursor*> g_waitCursor{nullptr};
}  // namespace

void ModelServices_SetWaitCursor(IModelWaitCursor* service) { g_waitCursor.store(service); }
IModelWaitCursor* ModelServices_GetWaitCursor() { return g_waitCursor.load(); }

ModelWaitCursor::ModelWaitCursor() : service_(g_waitCursor.load()) {
  if (service_) previous_ = service_->Show();
}

ModelWaitCursor::~ModelWaitCursor() {
  if (service_) service_->Restore(previous_);
}
