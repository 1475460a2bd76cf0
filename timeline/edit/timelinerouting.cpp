#include "timeline/edit/timelinerouting.h"

#include "framework/appprefs.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/services/transport.h"
#include "timeline/edit/eventcommands.h"
#include "timeline/edit/eventeditmessages.h"
#include "timeline/edit/eventmove.h"
#include "timeline/edit/eventselection.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/rulers/timerulermouse.h"
#include "timeline/headers/tracklistlayout.h"
#include "timeline/headers/trackmenuitems.h"
#include "timeline/view/thumbnailcache.h"
#include "timeline/view/thumbnailpaint.h"
#include "timeline/view/trackviewwindow.h"

namespace {

constexpr uint32_t kRefreshSelectionViews = REFRESH_UI_COMMAND_STATE;

bool FrameBound(UINT id) {
  return id == CMD_CURSOR_TO_LEFT_BY_FRAME || id == CMD_CURSOR_TO_RIGHT_BY_FRAME || (id >= CMD_TRANSPORT_PLAY && id <= CMD_TRANSPORT_PLAY_IN_REVERSE) || (id >= CMD_SCRIPT_FIRST && id <= CMD_SCRIPT_LAST);
}

int64_t Position(TrackViewContext*) { return TransportClient_GetPosition(0); }

LRESULT HostCommand(TrackViewContext* ctx, WPARAM wparam, LPARAM lparam) {
  return TrackView_OnCommand(ctx, wparam, lparam);
}

// The track menus' colour and fade type items are drawn by the track list.
LRESULT HostOwnerDraw(TrackViewContext* ctx, UINT message, WPARAM, LPARAM lparam) {
  return TrackHeader_DrawMenuItem(ctx, message, lparam);
}

}  // namespace

bool MainTimeline_RunsCommand(UINT id) {
  switch (id) {
    case kCmdNudgeLeftByPixels:
    case kCmdNudgeLeftByFrames:
    case kCmdNudgeRightByPixels:
    case kCmdNudgeRightByFrames:
    case kCmdNudgeDown:
    case kCmdNudgeUp:
    case kCmdSelectAll:
    case kCmdSelectToEnd:
    case kCmdNextTool:
    case kCmdPreviousTool:
      return true;
    default:
      return (id >= kCmdToolNormal && id <= kCmdToolZoom) || TrackView_EventCommandIsBuilt(id);
  }
}

LRESULT TrackView_OnCommand(TrackViewContext* ctx, WPARAM wparam, LPARAM lparam) {
  const UINT id = LOWORD(wparam);
  MainTimeline* timeline = MainTimeline_FromContext(ctx);
  if (FrameBound(id)) {
    HWND frame = timeline ? GetAncestor(ctx->window, GA_ROOT) : nullptr;
    if (frame && frame != ctx->window) SendMessageW(frame, WM_COMMAND, wparam, lparam);
    return 0;
  }
  if (TimelineRulers_OnCommand(ctx, id) == 0) return 0;
  switch (id) {
    case kCmdNudgeLeftByPixels:
      TrackView_NudgeSelectedEvents(ctx, -1, kNudgePixels);
      return 0;
    case kCmdNudgeRightByPixels:
      TrackView_NudgeSelectedEvents(ctx, 1, kNudgePixels);
      return 0;
    case kCmdNudgeLeftByFrames:
      TrackView_NudgeSelectedEvents(ctx, -1, kNudgeFrames);
      return 0;
    case kCmdNudgeRightByFrames:
      TrackView_NudgeSelectedEvents(ctx, 1, kNudgeFrames);
      return 0;
    case kCmdNudgeDown:
      TrackView_NudgeEventsToRow(ctx, 1);
      return 0;
    case kCmdNudgeUp:
      TrackView_NudgeEventsToRow(ctx, -1);
      return 0;
    case kCmdThumbnailsReady:
      TrackView_OnThumbnailsReady(ctx, lparam);
      return 0;
    case kCmdSelectAll:
      TrackView_SelectAllEvents(ctx);
      return 0;
    case kCmdSelectToEnd:
      TrackView_SelectToEnd(ctx);
      MainTimeline_InvalidateEvents(ctx);
      return 0;
    case kCmdNextTool:
    case kCmdPreviousTool:
      TrackView_CycleEditTool(ctx, id == kCmdNextTool);
      RefreshFlags_Or(REFRESH_WORD_UI, kRefreshSelectionViews);
      return 0;
    default:
      break;
  }
  if (id >= kCmdToolNormal && id <= kCmdToolZoom) {
    TrackView_SetEditTool(ctx, static_cast<int>(id - kCmdToolNormal));
    RefreshFlags_Or(REFRESH_WORD_UI, kRefreshSelectionViews);
    return 0;
  }
  return TrackView_OnEventCommand(ctx, ctx->panes[kPaneEventArea], id, nullptr);
}

namespace {
// The strip asks the position here; play, stop and record are the program's
// transport's (installed by its owner).
TrackViewTransport g_mainTransport = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, Position, nullptr};
}  // namespace

const TrackViewTransport* MainTimeline_TransportTable() { return &g_mainTransport; }

void MainTimeline_InstallTransport(const TrackViewTransport* table) {
  TrackViewTransport next = table ? *table : TrackViewTransport{};
  if (!next.GetPosition) next.GetPosition = Position;
  g_mainTransport = next;
}

namespace {
// The vertical bar's zoom slider sets the level of the track heights.
void SetTrackHeightLevel(TrackViewContext* ctx, int32_t, int32_t level) { TrackList_SetVerticalLevel(ctx, level); }
}  // namespace

const TrackViewHost* MainTimeline_HostTable() {
  // The track list owns the vertical view: its zoom is the track heights.
  static const TrackViewHost table = {nullptr, HostCommand, nullptr, nullptr, TrackView_OnEditMessage, nullptr, nullptr,
                                      HostOwnerDraw, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, TrackList_ZoomView, TrackList_StepSecondLevel, TrackList_SetVerticalView,
                                      SetTrackHeightLevel};
  return &table;
}
