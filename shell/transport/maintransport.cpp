#include "shell/transport/maintransport.h"

#include <algorithm>

#include "audio/transportclient.h"
#include "framework/appprefs.h"
#include "audio/transportengine.h"
#include "audio/transportoperations.h"
#include "audio/transportpreview.h"
#include "audio/mixer/mixerwindow.h"
#include "kernel/transport/qztransportclock.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "preview/previewwindow/previewcalls.h"
#include "shell/transport/recorddevice.h"
#include "shell/transport/timedisplay.h"
#include "timeline/headers/playrate.h"
#include "timeline/headers/recordarmview.h"
#include "timeline/headers/trackmeters.h"
#include "timeline/headers/tracklist.h"
#include "timeline/edit/eventkeys.h"
#include "timeline/edit/timelinerouting.h"
#include "timeline/edit/transportbuttons.h"
#include "timeline/view/layout/eventkeyfocus.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/trackviewplayback.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace {

constexpr int kPlayFromStart = 1;
constexpr int kPlayInReverse = 2;
constexpr double kReverseRate = -1.0;
constexpr int64_t kPlayEndBackoff = 20000000;  // a play-from at the very end starts 2 s before it
constexpr uint32_t kMainTransportProjectCursorChanged = 0x4000000;
constexpr int64_t kMinimumPlayEnd = 0;

struct Loop {
  int64_t start = -1, length = -1;
  BOOL on = FALSE;
};

Loop LoopOf(const TrackViewContext* ctx) {
  Loop loop;
  if (TrackView_IsLoopOn(ctx) && ctx->loopLength > 0) {
    loop.start = ctx->loopStart;
    loop.length = ctx->loopLength;
    loop.on = TRUE;
  }
  return loop;
}

// The event edge the edge keys had chosen when a play began from a standing
// transport: the keys trim nothing while it plays, and it is chosen again at the stop.
struct KeyEdgeAtPlay {
  const TrackViewContext* ctx = nullptr;
  SavedKeyFocus focus;
};
KeyEdgeAtPlay g_keyEdgeAtPlay;

void SetKeyEdgeAside(TrackViewContext* ctx) {
  g_keyEdgeAtPlay.ctx = ctx;
  g_keyEdgeAtPlay.focus = TrackView_SaveKeyFocus(ctx);
  if (g_keyEdgeAtPlay.focus.edge == 0) return;
  TrackView_SelectEdgeForKeys(ctx, 0);
  TrackView_InvalidatePaneRect(ctx, kPaneEventArea);
}

void GiveKeyEdgeBack(TrackViewContext* ctx) {
  if (g_keyEdgeAtPlay.ctx != ctx) return;
  const SavedKeyFocus saved = g_keyEdgeAtPlay.focus;
  g_keyEdgeAtPlay = KeyEdgeAtPlay{};
  if (saved.edge == 0) return;
  TrackView_RestoreKeyFocus(ctx, saved);
  TrackView_InvalidatePaneRect(ctx, kPaneEventArea);
}

bool Playing() { return (TransportClient_GetState() & kTransportPlaying) != 0; }
bool Recording() { return (TransportClient_GetState() & kTransportRecording) || TransportState_IsRecording(); }

void PlayRange(TrackViewContext* ctx, int64_t start, int64_t end, int64_t loopStart, int64_t loopLength, int loop,
               double rate) {
  if (ctx && ctx->project)
    TransportClient_Play(ctx->project, start, end, loopStart, loopLength, QZTF_TIME, loop ? TRUE : FALSE, rate, nullptr);
}

}  // namespace

int64_t MainTransport_PlayEnd(const TrackViewContext* ctx) {
  int64_t start = 0, length = 0;
  TrackView_GetSelection(ctx, &start, &length);
  if (length > 0) return start + length;
  // Playback ends a little after the project; the transport's longer range
  // (the minimum display length) is for scrubbing and winding only.
  const int64_t projectLength = ctx->project ? Project_GetLength(ctx->project) : 0;
  return std::max(projectLength + g_appPrefs.playPastEndOfProject, kMinimumPlayEnd);
}

void MainTransport_Play(TrackViewContext* ctx, int mode) {
  if (!ctx || !ctx->project) return;
  const int64_t end = MainTransport_PlayEnd(ctx);
  int64_t selectionStart = 0, selectionLength = 0;
  TrackView_GetSelection(ctx, &selectionStart, &selectionLength);
  int64_t start = mode == kPlayFromStart ? 0 : ctx->cursor;
  if (start >= end) start = selectionStart;
  if (!TrackView_IsPlaying(ctx)) SetKeyEdgeAside(ctx);
  if (mode == kPlayInReverse) {
    // Backwards from the cursor to the project's start.
    if (FAILED(TransportClient_Play(ctx->project, ctx->cursor, -1, -1, -1, QZTF_TIME, FALSE, kReverseRate, nullptr)))
      GiveKeyEdgeBack(ctx);
    return;
  }
  if (Playing()) {
    MainTransport_PlayFrom(ctx, ctx->cursor);
    return;
  }
  const Loop loop = LoopOf(ctx);
  if (FAILED(TransportClient_Play(ctx->project, start, end, loop.start, loop.length, QZTF_TIME, loop.on,
                                  MainTransport_PlayRate(ctx), nullptr)))
    GiveKeyEdgeBack(ctx);
}

double MainTransport_PlayRate(const TrackViewContext* ctx) {
  // The normal rate set in the track list's rate controls, unless something records.
  const TrackListState* list = ctx ? TrackList_GetState(ctx) : nullptr;
  if (!list || Recording() || !(list->normalRate > 0.0)) return 1.0;
  return list->normalRate;
}

void MainTransport_OnStateChanged(TrackViewContext* ctx, int started) {
  if (!ctx) return;
  if (started) {
    // A play starts with the meters at rest: no peak or clip held from before.
    MixerWindow_ClearMeters();
    TrackHeader_ResetAllMeters(ctx);
    TrackView_SetPlaybackRate(ctx, TransportClient_GetRate());
  } else {
    // Back at rest: the rate controls at rest unless a media preview still plays.
    if (!(TransportClient_GetState() & kTransportPreviewPlaying)) TrackView_SetPlaybackRate(ctx, 0.0);
    VideoPreview_Invalidate(0, 0);
    GiveKeyEdgeBack(ctx);
  }
  TimeDisplay_Refresh(TRUE);
  // Recording greys the frame steps and winds of the timeline's toolbar.
  TrackView_UpdateTransportButtons(ctx);
  TrackView_InvalidatePaneRect(ctx, kPaneBottomToolbar);
}

int MainTransport_Stop(TrackViewContext* ctx, int placeAtPlayPosition) {
  if (!ctx || !ctx->project) return 0;
  const bool recording = Recording();
  if (!recording && !Playing()) return 0;
  int64_t position = -1;
  if (placeAtPlayPosition) {
    position = TrackView_QuantizeToFrame(ctx, TransportClient_GetPositionAs(nullptr));
  } else {
    TrackView_MoveCursor(ctx, TrackView_QuantizeToFrame(ctx, ctx->cursor), 0);
    Project_SetChanged(ctx->project, kMainTransportProjectCursorChanged);
  }
  if (recording) TransportClient_StopRecording(ctx->project, TRUE, TRUE);
  else TransportClient_Stop(ctx->project, position, QZTF_TIME);
  if (placeAtPlayPosition && position >= 0) TrackView_MoveCursor(ctx, position, 0);
  return 1;
}

void MainTransport_PlayFrom(TrackViewContext* ctx, int64_t time) {
  if (!ctx || !ctx->project || (ctx->state & kStateDragSelecting)) return;
  if (!Playing()) {
    if (time >= 0) TransportClient_Locate(time, QZTF_TIME);
    return;
  }
  const int64_t end = MainTransport_PlayEnd(ctx);
  int64_t selectionStart = 0, selectionLength = 0;
  TrackView_GetSelection(ctx, &selectionStart, &selectionLength);
  int64_t start = time < 0 ? -1 : time;
  if (start == end) start = end - kPlayEndBackoff < selectionStart ? selectionStart : end - kPlayEndBackoff;
  const Loop loop = LoopOf(ctx);
  TransportClient_Relocate(ctx->project, start, end, loop.start, loop.length, QZTF_TIME, loop.on, nullptr);
}

void MainTransport_Record(TrackViewContext* ctx, int fromStart) {
  if (!ctx || !ctx->project) return;
  if (Recording()) {
    if (TransportClient_IsPunchedIn()) TransportClient_PunchOut(ctx->project, 0);
    else TransportClient_StopRecording(ctx->project, TRUE, TRUE);
    return;
  }
  const bool punchIn = Playing();
  if (TransportClient_GetState() & kTransportPreviewPlaying) TransportClient_StopPreview(0);
  int64_t start = 0, length = 0;
  TrackView_GetSelection(ctx, &start, &length);
  int64_t end = -1;
  if (length > 0) end = start + length;
  else start = fromStart ? 0 : ctx->cursor;
  const Loop loop = LoopOf(ctx);
  // Without a recording device nothing is asked or added: the box says so.
  if (!RecordDevice_CheckBeforeRecording(TransportClient_GetFrameWindow(), ctx->project)) return;
  // A recording from a standing transport needs an armed track: a new one is
  // added and armed when none is (a cancelled folder question records nothing).
  if (!punchIn && FAILED(TrackView_ArmNewTrackIfNoneArmed(ctx))) return;
  if (punchIn) TransportClient_PunchIn(ctx->project, end, loop.on);
  else TransportClient_Record(ctx->project, start, end, loop.start, loop.length, QZTF_TIME, loop.on, 0);
}

void MainTransport_Pause(TrackViewContext* ctx) {
  if (!MainTransport_Stop(ctx, 1)) MainTransport_Play(ctx, 0);
}

void MainTransport_Install(BOOL on) {
  static const TrackViewTransport table = {&MainTransport_Play, &PlayRange, &MainTransport_Stop,
                                           &MainTransport_PlayFrom, nullptr, nullptr, &MainTransport_OnStateChanged, nullptr,
                                           &MainTransport_Record};
  MainTimeline_InstallTransport(on ? &table : nullptr);
}
