#include "timeline/modelservices/busrowsmodelservice.h"

#include "framework/appprefs.h"
#include "model/video/videooutputfx.h"
#include "timeline/busrows.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "model/services/timelineview.h"
#include "timeline/view/trackviewwindow.h"

namespace {

class TimelineBusRows final : public IModelTimelineBusRows {
 public:
  int GetRowCount(void* view, BOOL shown) override { return BusRows_GetCount(view, shown); }
  STrackViewBusContext* GetContextForRow(void* view, int row, BOOL shown) override {
    return BusRows_GetContext(view, row, shown);
  }
  BOOL GetVideoBusForRow(void* view, int row, int* index, BOOL shown) override {
    return BusRows_GetVideoBus(view, row, index, shown);
  }
  HRESULT InsertRow(void* view, STrackViewBusContext* context, int row) override {
    return BusRows_InsertRow(view, context, row);
  }
};

}  // namespace

IModelTimelineBusRows* TimelineBusRows_ModelService() {
  static TimelineBusRows rows;
  return &rows;
}

namespace {

// The bus rows follow a context's changes: the strip that shows them paints
// its bus rows and headers again (they read the bus's values as they paint);
// keyframe rows are as high as the interface font's text rows.
class TimelineBusRowViews final : public IBusRowViews {
 public:
  void OnContextChange(STrackViewBusContext* context, int32_t) override {
    auto* strip = context && context->view ? static_cast<TrackViewContext*>(context->view) : static_cast<TrackViewContext*>(TrackView_Current);
    if (!strip) return;
    strip->interaction |= kInteractHitStale;
    TrackView_Invalidate(strip, kBandTrackList | kBandBusRows);
  }
  int KeyframeRowHeight(BOOL full) override {
    const int font = OutputFXRows_GetFontHeight();
    return full ? TextRow_Full(font) : TextRow_Half(font);
  }
  int DefaultRowHeight() override { return g_appPrefs.defaultAudioTrackHeight; }
};

}  // namespace

IBusRowViews* BusRowViews_ModelService() {
  static TimelineBusRowViews views;
  return &views;
}
