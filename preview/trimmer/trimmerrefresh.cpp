/*
 * Turns one word of refresh bits into work on the trimmer pane and a mask of strip bands to
 * repaint. The masks are tested one after another and do not exclude each other; some even share a
 * bit, so 0x80000 alone both shows the cursor's frame and updates the toolbar. The bands gathered
 * on the way lead to one invalidation at the end.
 */
#include "preview/trimmer/trimmerrefresh.h"

#include "framework/appprefs.h"
#include "media/mediarecord.h"
#include "preview/trimmer/trimmerhistory.h"
#include "preview/trimmer/trimmermarkers.h"
#include "preview/trimmer/trimmerpane.h"
#include "preview/trimmer/trimmerplayback.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/trackviewwindow.h"

uint32_t Trimmer_Refresh(TrimmerPane* pane, uint32_t ui, uint32_t, uint32_t, uint32_t) {
  if (!pane || !pane->ctx) return 0;
  uint32_t bands = 0;
  Trimmer_RelayoutIfMonitorChanged(pane);
  QZMEDIA* media = pane->area.media;
  if ((ui & kTrimmerRefreshWaveforms) && pane->area.audioSampleCount != 0) bands |= kBandsEverything;
  if ((ui & kTrimmerRefreshMediaChanged) && media && (media->flags & QZMEDIA_F_CHANGED)) {
    // Loaded again with the streams and view it has now.
    TrimmerHistoryEntry* entry = TrimmerHistory_Find(App_CurrentProject, media->path);
    // The view as it stands is stored first, because the load below is handed this same entry.
    // Without an entry the load gets null.
    if (entry) Trimmer_StoreViewState(pane, entry);
    int32_t audio = 0, video = 0;
    uint16_t first = 0, count = 2;
    Trimmer_GetStreamSelection(&audio, &first, &count, &video);
    Trimmer_LoadMedia(pane, media, audio, first, count, video, entry, TRUE);
    bands |= kBandsEverything;
  }
  if (ui & kTrimmerRefreshCommandState) {
    bands |= kTrimmerCommandStateBands;
    Trimmer_UpdateToolbar(pane);
  }
  if (ui & kTrimmerRefreshIdle) {
    if (!pane->playing) TrimmerPlayback_PopSource(pane);
    if (g_appPrefs.general.trimmerSavesRegions && pane->area.markersChanged) TrimmerMarkers_Save(pane, TRUE);
  }
  if ((ui & kTrimmerRefreshPreviewFrame) && !pane->playing) TrimmerPlayback_ShowCursorFrame(pane);
  if (ui & kTrimmerRefreshTimeFormat) {
    TrackViewContext* ctx = pane->ctx;
    ctx->timeFormat = g_appPrefs.defaultTime;
    TrackView_SetGridSpacing(ctx, g_appPrefs.editing.gridSpacing);
    Trimmer_ApplyTimeBase(pane);
    TrackView_RelayoutPanes(ctx);
    bands |= kBandsEverything;
  }
  if ((ui & kTrimmerRefreshShowFrame) && !pane->playing) TrimmerPlayback_ShowCursorFrame(pane);
  if (ui & kTrimmerRefreshToolbar) Trimmer_UpdateToolbar(pane);
  // Command state alone gives 0x8600 and repaints just those bands; a single band outside that
  // mask repaints the whole strip instead.
  if (bands & kBandsEverything & ~kTrimmerCommandStateBands)
    TrackView_InvalidateAll(pane->ctx, 0);
  else if (bands)
    TrackView_Invalidate(pane->ctx, bands);
  return bands;
}
