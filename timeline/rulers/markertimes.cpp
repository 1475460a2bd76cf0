#include "timeline/rulers/markertimes.h"

#include <vector>

#include "kernel/base/qzlist.h"
#include "model/core/markers.h"
#include "model/core/projectlength.h"
#include "model/services/timelineview.h"
#include "timeline/rulers/markerbar.h"
#include "timeline/timelinelength.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace {

void AddTimes(std::vector<int64_t>* times, const tQZLIST* list) {
  for (int i = 0; list && i < list->count; ++i) {
    const _qzmarker* m = *QzList_Item<_qzmarker*>(list, i);
    if (!m) continue;
    times->push_back(m->position);
    if ((m->flags & QZMARKER_F_REGION) && m->length > 0) times->push_back(m->position + m->length);
  }
}

bool IsMainTimeline(const TrackViewContext* ctx) {
  return ctx && ctx->window && ctx->window == Timeline_MainWindow;
}

}  // namespace

void MarkerTimes_Publish(TrackViewContext* ctx) {
  if (!IsMainTimeline(ctx)) return;
  std::vector<int64_t> times;
  AddTimes(&times, ctx->markerList);
  if (const MarkerBarState* commands = MarkerBar_State(ctx->panes[kPaneCommandBar])) AddTimes(&times, commands->list);
  const int64_t before = TimelineLength_GetLastMarkerTime(ctx->window);
  if (FAILED(Timeline_SetMarkerTimes(ctx->window, times.data(), static_cast<int>(times.size())))) return;
  if (ctx->project && TimelineLength_GetLastMarkerTime(ctx->window) != before) Project_UpdateLength(ctx->project, FALSE, FALSE);
}

void MarkerTimes_Withdraw(TrackViewContext* ctx) {
  if (ctx && ctx->window) Timeline_SetMarkerTimes(ctx->window, nullptr, 0);
}
