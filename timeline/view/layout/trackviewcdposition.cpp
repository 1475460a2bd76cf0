// The CD text of a position, apart from the time-format text: the CD layout
// keeps its own CD frame constants.
#include "model/core/cdlayout.h"
#include "model/core/project.h"
#include "timeline/view/layout/trackviewcursor.h"

bool TrackView_FormatCdPosition(const TrackViewContext* ctx, int64_t time, wchar_t* out, size_t capacity) {
  const tQZLIST* layout = ctx && ctx->project ? ctx->project->cdTracks : nullptr;
  return layout && layout->count > 0 && CdLayout_FormatCdTime(layout, time, out, capacity) != 0;
}
