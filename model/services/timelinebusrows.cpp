/*
 * Routes the model's questions about a view's bus rows, and the insertion of a row, through the
 * shared g_rows to the timeline's implementation. Arguments pass through unchecked, and the result
 * comes back unaltered. With nothing installed a view looks as if it had no bus rows.
 */
#include "model/services/timelinebusrows.h"

#include "kernel/base/qzservice.h"

namespace {
// What the model gets without an installed implementation: each call
// answers as written here and changes nothing.
struct QuietTimelineBusRows final : IModelTimelineBusRows {
  // A loop over rows below this count then runs zero times and asks for no context.
  int GetRowCount(void*, BOOL) override { return 0; }
  STrackViewBusContext* GetContextForRow(void*, int, BOOL) override { return nullptr; }
  // The index is left unwritten here, so it means something only after a TRUE result.
  BOOL GetVideoBusForRow(void*, int, int*, BOOL) override { return FALSE; }
  HRESULT InsertRow(void*, STrackViewBusContext*, int) override { return S_FALSE; }
};

QzService<IModelTimelineBusRows, QuietTimelineBusRows> g_rows;
}  // namespace

void ModelServices_SetTimelineBusRows(IModelTimelineBusRows* service) { g_rows.Install(service); }
IModelTimelineBusRows* ModelServices_GetTimelineBusRows() { return g_rows.Installed(); }

int TrackView_GetBusRowCount(void* view, BOOL shown) { return g_rows->GetRowCount(view, shown); }

STrackViewBusContext* TrackView_GetBusContextForRow(void* view, int row, BOOL shown) {
  return g_rows->GetContextForRow(view, row, shown);
}

BOOL TrackView_GetVideoBusForRow(void* view, int row, int* index, BOOL shown) {
  return g_rows->GetVideoBusForRow(view, row, index, shown);
}

HRESULT Timeline_InsertBusTrackRow(void* view, STrackViewBusContext* context, int row) {
  return g_rows->InsertRow(view, context, row);
}
