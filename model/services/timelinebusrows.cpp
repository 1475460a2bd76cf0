#include "model/services/timelinebusrows.h"

#include <atomic>

namespace {
std::atomic<IModelTimelineBusRows*> g_rows{nullptr};
}  // namespace

void ModelServices_SetTimelineBusRows(IModelTimelineBusRows* service) { g_rows.store(service); }
IModelTimelineBusRows* ModelServices_GetTimelineBusRows() { return g_rows.load(); }

int TrackView_GetBusRowCount(void* view, BOOL shown) {
  IModelTimelineBusRows* rows = g_rows.load();
  return rows ? rows->GetRowCount(view, shown) : 0;
}

STrackViewBusContext* TrackView_GetBusContextForRow(void* view, int row, BOOL shown) {
  IModelTimelineBusRows* rows = g_rows.load();
  return rows ? rows->GetContextForRow(view, row, shown) : nullptr;
}

BOOL TrackView_GetVideoBusForRow(void* view, int row, int* index, BOOL shown) {
  IModelTimelineBusRows* rows = g_rows.load();
  return rows ? rows->GetVideoBusForRow(view, row, index, shown) : FALSE;
}

HRESULT Timeline_InsertBusTrackRow(void* view, STrackViewBusContext* context, int row) {
  IModelTimelineBusRows* rows = g_rows.load();
  return rows ? rows->InsertRow(view, context, row) : S_FALSE;
}
