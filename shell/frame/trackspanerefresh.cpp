#include "shell/frame/trackspanerefresh.h"

#include "framework/appprefs.h"
#include "shell/app/refresh.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/edit/mainrefresh.h"

namespace {

void OnRefresh(void* context, const RefreshMasks& masks) {
  auto* timeline = static_cast<MainTimeline*>(context);
  if (!timeline || !timeline->ctx) return;
  const TimelineRefreshMasks given{masks.project, masks.projectExtra, masks.ui, masks.trackHeader};
  // What the refresh sets for the next round is taken on the next idle step.
  if (const uint32_t next = TrackView_OnRefresh(timeline->ctx, given)) RefreshFlags_Or(REFRESH_WORD_UI, next);
}

}  // namespace

void TracksPane_RegisterRefresh(MainTimeline* timeline) {
  if (timeline) Refresh_Register(REFRESH_ORDER_TIMELINE, &OnRefresh, timeline);
}

void TracksPane_UnregisterRefresh(MainTimeline* timeline) {
  if (timeline) Refresh_Unregister(&OnRefresh, timeline);
}
