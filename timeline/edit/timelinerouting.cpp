#include "timeline/edit/timelinerouting.h"

#include "framework/appprefs.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/services/transport.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "timeline/edit/envelopetoolmouse.h"
#include "timeline/edit/eventcommands.h"
#include "timeline/edit/eventeditmessages.h"
#include "timeline/edit/eventmove.h"
#include "timeline/edit/eventselection.h"
#include "timeline/rulers/timerulermouse.h"
#include "timeline/headers/trackcommands.h"
#include "timeline/headers/trackheight.h"
#include "timeline/headers/tracklistfocus.h"
#include "timeline/headers/tracklistlayout.h"
#include "timeline/headers/trackmenuitems.h"
#include "timeline/view/paint/thumbnailcache.h"
#include "timeline/view/paint/thumbnailpaint.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/layout/trackviewselection.h"
#include "timeline/view/trackviewtoolbar.h"
#include "timeline/view/trackviewwindow.h"

namespace {

constexpr uint32_t kRefreshSelectionViews = REFRESH_UI_COMMAND_STATE;
// The high word of a key's WM_COMMAND: bit 0 says a key sent it, bits 1 to 3
// are its Shift, Ctrl and Alt.
constexpr UINT kFromKeyBit = 0x1, kKeyModifierBits = 0xE;

// A key's command while the bus rows have the keys is the focused row's
// first (the rows answer the ones they take).
bool BusRowsTakeKey(TrackViewContext* ctx, WPARAM wparam) {
  if (!(HIWORD(wparam) & kFromKeyBit) || ctx->focusPane != kPaneBusRows) return false;
  TrackViewPane* rows = ctx->panes[kPaneBusRows];
  if (!rows || !rows->handlers || !rows->handlers->OnNotify) return false;
  const WPARAM key = MAKELONG(LOWORD(wparam), HIWORD(wparam) & kKeyModifierBits);
  return rows->handlers->OnNotify(ctx, rows, kNotifyKeyCommand, key, 0) != 0;
}

bool FrameBound(UINT id) {
  return id == CMD_CURSOR_TO_LEFT_BY_FRAME || id == CMD_CURSOR_TO_RIGHT_BY_FRAME || (id >= CMD_TRANSPORT_PLAY && id <= CMD_TRANSPORT_PLAY_IN_REVERSE) || (id >= CMD_SCRIPT_FIRST && id <= CMD_SCRIPT_LAST);
}

// A notice of one of the strip's own controls, not a command: the in-place
// rename boxes tell their focus and their changes as WM_COMMAND with their
// id (1001, which as a command would choose the event's second take) and a
// code; the strip's buttons tell their clicks with codes of their own.
bool ControlNotice(const TrackViewContext* ctx, WPARAM wparam, LPARAM lparam) {
  const WORD code = HIWORD(wparam);
  HWND control = reinterpret_cast<HWND>(lparam);
  return ctx && control && code != 0 && code != kButtonNotifyClick && code != kButtonNotifyRepeat && ctx->window &&
         IsChild(ctx->window, control);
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
    case CMD_VIEW_MINIMIZE_ALL_TRACKS:
      return true;
    default:
      // The ruler's time formats come from the frame too (a key mapped to one).
      return (id >= kCmdToolNormal && id <= kCmdToolZoom) || (id >= kCmdRulerFormatFirst && id <= kCmdRulerFormatLast) ||
             TrackView_EventCommandIsBuilt(id);
  }
}

LRESULT TrackView_OnCommand(TrackViewContext* ctx, WPARAM wparam, LPARAM lparam) {
  if (ControlNotice(ctx, wparam, lparam)) return 0;
  const UINT id = LOWORD(wparam);
  MainTimeline* timeline = MainTimeline_FromContext(ctx);
  if (FrameBound(id)) {
    HWND frame = timeline ? GetAncestor(ctx->window, GA_ROOT) : nullptr;
    if (frame && frame != ctx->window) SendMessageW(frame, WM_COMMAND, wparam, lparam);
    return 0;
  }
  if (TimelineRulers_OnCommand(ctx, id) == 0) return 0;
  if (BusRowsTakeKey(ctx, wparam)) return 0;
  if (id == CMD_BUS_HIDE_IN_MIXER) {
    // Hiding in the mixer works on the focused bus row while the bus rows have
    // the keys (they answer), else on the focus track (each with the selection with it).
    TrackViewPane* rows = ctx->panes[kPaneBusRows];
    if (rows && rows->handlers && rows->handlers->OnNotify && rows->handlers->OnNotify(ctx, rows, kNotifyKeyCommand, id, 0))
      return 0;
    QZTRACK* track = TrackView_GetFocusTrackRecord(ctx);
    return track ? TrackView_OnTrackCommand(ctx, ctx->panes[kPaneTrackList], id, 0, track) : 1;
  }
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
    case CMD_VIEW_MINIMIZE_ALL_TRACKS:
      // View > Minimize All Tracks: every track minimised, or each given its own state back.
      TrackView_SetAllTracksMinimized(ctx, TRUE);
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

void MinimizeAllTracks(TrackViewContext* ctx) {
  if (!TrackView_AreAllTracksMinimized(ctx)) TrackView_SetAllTracksMinimized(ctx, TRUE);
}

// The timeline's own slots. The track list owns the vertical view: its zoom is the track heights.
const TrackViewHost kOwnHost = {MainTimeline_OnHelp, HostCommand, nullptr, nullptr, TrackView_OnEditMessage, nullptr,
                                nullptr, HostOwnerDraw, MainTimeline_OnControllerMessage, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, TrackList_ZoomView, TrackList_StepSecondLevel,
                                TrackList_SetVerticalView, SetTrackHeightLevel, nullptr, MinimizeAllTracks};
TrackViewHost g_host = kOwnHost;

template <typename Slot>
void Over(Slot* own, Slot installed) {
  if (installed) *own = installed;
}

}  // namespace

const TrackViewHost* MainTimeline_HostTable() { return &g_host; }

void MainTimeline_InstallHost(const TrackViewHost* slots) {
  TrackViewHost next = kOwnHost;
  if (slots) {
    Over(&next.OnHelp, slots->OnHelp);
    Over(&next.OnCommand, slots->OnCommand);
    Over(&next.OnAppCommand, slots->OnAppCommand);
    Over(&next.OnNotify, slots->OnNotify);
    Over(&next.OnEditMessage, slots->OnEditMessage);
    Over(&next.OnSettingChange, slots->OnSettingChange);
    Over(&next.OnPalette, slots->OnPalette);
    Over(&next.OnOwnerDraw, slots->OnOwnerDraw);
    Over(&next.OnPrivate, slots->OnPrivate);
    Over(&next.OnFocusPane, slots->OnFocusPane);
    Over(&next.OnCursorSet, slots->OnCursorSet);
    Over(&next.OnLoopChanged, slots->OnLoopChanged);
    Over(&next.GetDisplayState, slots->GetDisplayState);
    Over(&next.OnVisibleRangeChanging, slots->OnVisibleRangeChanging);
    Over(&next.FilterSelection, slots->FilterSelection);
    Over(&next.Zoom, slots->Zoom);
    Over(&next.VerticalZoomStep, slots->VerticalZoomStep);
    Over(&next.SetVerticalRange, slots->SetVerticalRange);
    Over(&next.OnVerticalZoomSlider, slots->OnVerticalZoomSlider);
    Over(&next.OnMarkersEdited, slots->OnMarkersEdited);
    Over(&next.MinimizeAllRows, slots->MinimizeAllRows);
  }
  g_host = next;
  // A main timeline made before the install takes the whole table now.
  if (MainTimeline_Current && MainTimeline_Current->ctx) MainTimeline_Current->ctx->host = EnvelopeTool_WrapHost(&g_host);
}

LRESULT MainTimeline_OnHelp(TrackViewContext* ctx, UINT, WPARAM, LPARAM lparam) {
  const auto* info = reinterpret_cast<const HELPINFO*>(lparam);
  if (!ctx || !ctx->window || !info) return 0;
  const LRESULT topic = MainTimeline_HelpTopicAt(ctx, info->MousePos);
  if (topic <= 0) return 0;
  // The frame opens help: it reads the topic as the window's help context.
  HWND frame = GetAncestor(ctx->window, GA_ROOT);
  if (!frame || frame == ctx->window) return 0;
  HELPINFO forwarded = *info;
  forwarded.iContextType = HELPINFO_WINDOW;
  forwarded.iCtrlId = 0;
  forwarded.hItemHandle = ctx->window;
  forwarded.dwContextId = static_cast<DWORD_PTR>(topic);
  SendMessageW(frame, WM_HELP, 0, reinterpret_cast<LPARAM>(&forwarded));
  return 1;
}

LRESULT MainTimeline_HelpTopicAt(TrackViewContext* ctx, POINT screen) {
  if (!ctx || !ctx->window) return 0;
  POINT at = screen;
  ScreenToClient(ctx->window, &at);
  for (int i = 0; i < kTrackViewPaneCount; ++i) {
    TrackViewPane* pane = ctx->panes[i];
    if (!pane || !PtInRect(&pane->rect, at)) continue;
    if (!pane->handlers || !pane->handlers->OnHelp) return 0;
    return pane->handlers->OnHelp(ctx, pane, static_cast<WPARAM>(at.x), static_cast<LPARAM>(at.y));
  }
  return 0;
}

LRESULT MainTimeline_OnControllerMessage(TrackViewContext* ctx, UINT message, WPARAM wparam, LPARAM) {
  if (!ctx || !ctx->project || message != kMsgControllerButton) return 0;
  if (wparam != kControllerPreviousTrack && wparam != kControllerNextTrack) return 0;
  tQZLIST* tracks = Project_GetTrackList(ctx->project);
  const int count = tracks ? tracks->count : 0;
  const int focus = TrackView_GetFocusTrack(ctx);
  if (count <= 0 || focus < 0 || focus >= count) return 0;
  const int type = (*QzList_Item<QZTRACK*>(tracks, focus))->type;
  const int step = wparam == kControllerNextTrack ? 1 : -1;
  for (int n = 1; n < count; ++n) {
    const int index = ((focus + step * n) % count + count) % count;
    if ((*QzList_Item<QZTRACK*>(tracks, index))->type != type) continue;
    TrackView_SetFocusTrack(ctx, index, 0, TRUE);
    return 1;
  }
  return 1;
}
