/*
 * Forwards packing and unpacking of the trimmer history to the installed store, or to QuietStore,
 * which keeps nothing.
 */
#include "model/services/trimmerhistorystore.h"

#include "kernel/base/qzservice.h"

namespace {
struct QuietStore final : IModelTrimmerHistoryStore {
  HRESULT Pack(QZPROJECT*, TrimmerHistoryRecords* records) override {
    // Emptied so that records left in the caller's vector from earlier use are not taken for this
    // project's history; null is accepted.
    if (records) records->clear();
    return S_FALSE;
  }
  HRESULT Unpack(QZPROJECT*, const TrimmerHistoryRecords&) override { return S_FALSE; }
};

QzService<IModelTrimmerHistoryStore, QuietStore> g_store;
}  // namespace

void ModelServices_SetTrimmerHistoryStore(IModelTrimmerHistoryStore* service) { g_store.Install(service); }
IModelTrimmerHistoryStore* ModelServices_GetTrimmerHistoryStore() { return g_store.Installed(); }

HRESULT TrimmerHistory_Pack(QZPROJECT* project, TrimmerHistoryRecords* records) {
  return g_store->Pack(project, records);
}
HRESULT TrimmerHistory_Unpack(QZPROJECT* project, const TrimmerHistoryRecords& records) {
  return g_store->Unpack(project, records);
}
