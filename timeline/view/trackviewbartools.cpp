/*
 * Switches the event area between edit tools for the bar buttons and keeps the replaced tool in
 * the pane's rememberedTool field. Engaging a tool writes that field and restoring reads it; the
 * zoom toggle and the full zoom-out are built on these two. Each path that sets a tool also raises
 * the refresh flag.
 */
#include "timeline/view/trackviewbartools.h"

#include "kernel/vocabulary/refreshflags.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/layout/trackviewbars.h"
#include "timeline/view/layout/trackviewrange.h"
#include "timeline/view/trackviewwindow.h"

namespace {

TrackViewEventAreaData& BarToolArea(TrackViewContext* ctx) { return ctx->panes[kPaneEventArea]->data.eventArea; }

// Doubles as the test for "something is remembered": a value outside this range makes the restore
// report false.
bool IsBarTool(int tool) { return tool >= kToolNormal && tool <= kToolTransient; }

// The tool buttons show their state: the commands' and bars' views follow.
void BarToolViewsChanged() { RefreshFlags_Or(REFRESH_WORD_UI, REFRESH_UI_COMMAND_STATE); }

}  // namespace

bool TrackView_HasEditTool(const TrackViewContext* ctx, int tool) {
  // The bounds are checked before tool is used as an index, so callers may pass any integer or a
  // null context.
  return ctx && tool >= 0 && tool < kEditToolCount && ctx->panes[kPaneEventArea]->data.eventArea.toolTables[tool];
}

void TrackView_EngageBarTool(TrackViewContext* ctx, int tool) {
  if (!TrackView_HasEditTool(ctx, tool)) return;
  const int current = TrackView_GetEditTool(ctx);
  if (current == tool) return;
  TrackView_SetEditTool(ctx, tool);
  // Written after the set, so the field ends up holding the replaced tool whatever the set does to
  // it.
  BarToolArea(ctx).rememberedTool = current;
  BarToolViewsChanged();
}

bool TrackView_RestoreRememberedTool(TrackViewContext* ctx) {
  if (!ctx) return false;
  const int remembered = BarToolArea(ctx).rememberedTool;
  if (!IsBarTool(remembered)) return false;
  TrackView_SetEditTool(ctx, remembered);
  BarToolViewsChanged();
  return true;
}

void TrackView_ToggleBarZoomTool(TrackViewContext* ctx) {
  if (!TrackView_HasEditTool(ctx, kToolZoom)) return;
  if (TrackView_GetEditTool(ctx) != kToolZoom) {
    TrackView_EngageBarTool(ctx, kToolZoom);
    return;
  }
  // A zoom tool set without a remembered tool (from the Edit Tool menu) goes
  // back to the normal tool.
  if (!TrackView_RestoreRememberedTool(ctx)) {
    TrackView_SetEditTool(ctx, kToolNormal);
    BarToolViewsChanged();
  }
}

void TrackView_BarZoomAllOut(TrackViewContext* ctx) {
  if (!ctx) return;
  // The result is ignored: with nothing remembered the current tool stays and the zoom still goes
  // ahead.
  TrackView_RestoreRememberedTool(ctx);
  TrackView_RequestZoom(ctx, kZoomFullyOut, kZoomFullyOut);
  if (!(ctx->panes[kPaneHorizontalBar]->flags & kBarFlagZoomByLevel) && ctx->host && ctx->host->MinimizeAllRows)
    ctx->host->MinimizeAllRows(ctx);
}
