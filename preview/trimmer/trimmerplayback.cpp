#include "preview/trimmer/trimmerplayback.h"


#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/appprefs.h"
#include "audio/transportclient.h"
#include "audio/transportengine.h"
#include "audio/transportoperations.h"
#include "audio/transportpreview.h"
#include "kernel/fileio/qzreadinterfaces.h"
#include "kernel/transport/qztransportclock.h"
#include "kernel/vocabulary/commandids.h"
#include "media/mediarecord.h"
#include "media/mediastreamopen.h"
#include "preview/previewwindow/previewcalls.h"
#include "preview/previewwindow/previewwindow.h"
#include "preview/trimmer/trimmerpane.h"
#include "timeline/view/paint/thumbnailpaint.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/layout/trackviewrange.h"
#include "timeline/view/trackviewplayback.h"
#include "timeline/view/layout/trimmerview.h"

namespace {

constexpr int32_t kTrimmerOutput = 1;
constexpr int32_t kNoVideo = 0x7FFFFFFF;
constexpr int64_t kReplayBack = 20000000;  // 2 s
constexpr UINT kPlayTimerMs = 40;
constexpr UINT_PTR kPlayTimerId = 0x54524D50;
constexpr UINT_PTR kReplayTimerId = 0x54524D52;
constexpr int32_t kReplayTicks = 50;  // two seconds of follow ticks for a stopped play to end
constexpr DWORD kStopWaitMs = 2000;  // a block or two for the engine to end a stopped play, more when loaded

TrimmerPane* PaneOf(TrackViewContext* ctx) { return Trimmer_PaneOf(ctx); }

bool VideoWanted() { return g_trimmerSettings.videoPreviewOn || g_appPrefs.trimmer.showVideoMonitor; }

// A play goes on from its start (the engine may not have reported it playing
// yet) until the engine ends it or it is stopped.
bool PreviewRuns() { return TransportState_IsPreviewPlaying() || TransportState_IsPreviewStarting(); }

bool OursPlaying(const TrimmerPane* pane) {
  if (!pane || !pane->playing) return false;
  const TransportPreviewSaved* saved = TransportPreview_GetSaved();
  return PreviewRuns() && saved && saved->ownerView == pane->ctx;
}

void LoopRange(TrimmerPane* pane, int64_t* start, int64_t* length, bool* loop) {
  TrackViewContext* ctx = pane->ctx;
  *loop = (ctx->state & kStateLoopOn) != 0;
  if (!*loop) {
    *start = -1;
    *length = -1;
    return;
  }
  *start = ctx->loopStart;
  *length = ctx->loopLength;
  if (*length <= 0) {
    *start = 0;
    *length = TrackView_GetTimelineLengthOf(ctx);
  }
}

// While our preview plays the strip's play line follows its position; its end stops the strip.
void CALLBACK FollowTimer(HWND window, UINT, UINT_PTR, DWORD) {
  TrimmerPane* pane = Trimmer_GetPane();
  if (!pane || !pane->playing) {
    KillTimer(window, kPlayTimerId);
    return;
  }
  if (!PreviewRuns()) {
    // The preview has ended (its stop message may not have been handled yet).
    const double pending = pane->pendingRate;
    TrimmerPlayback_OnStopped(pane);
    if (pending != 0) TrimmerPlayback_PlayAtRate(pane, pending);
    return;
  }
  const int64_t position = Transport_GetPreviewPos();
  if (position >= 0) {
    // The play line moves and the strip follows it (page by page, or under a
    // line kept in its middle with smooth scrolling).
    TrackView_SetPlayPosition(pane->ctx, position);
    TrackView_InvalidateEventArea(pane->ctx);
    TrackView_RepaintDuringPlayback(pane->ctx);
  }
}

void Play(TrackViewContext* ctx, int mode) {
  if (TrimmerPane* pane = PaneOf(ctx)) TrimmerPlayback_Play(pane, mode != 0);
}
void PlayRange(TrackViewContext* ctx, int64_t start, int64_t end, int64_t loopStart, int64_t loopLength, int loop,
               double rate) {
  if (TrimmerPane* pane = PaneOf(ctx)) TrimmerPlayback_PlayRange(pane, start, end, loopStart, loopLength, loop, rate);
}
int Stop(TrackViewContext* ctx, int keep) {
  TrimmerPane* pane = PaneOf(ctx);
  return pane && TrimmerPlayback_Stop(pane, keep != 0) ? 1 : 0;
}
void PlayFrom(TrackViewContext* ctx, int64_t position) {
  TrimmerPane* pane = PaneOf(ctx);
  if (!pane || !OursPlaying(pane) || Trimmer_RowOfType(pane, 2) < 0) return;
  int64_t s = 0, l = 0;
  TrackView_GetSelection(ctx, &s, &l);
  const int64_t end = l > 0 ? s + l : Trimmer_MediaLength(pane);
  if (position < 0) return;
  if (position >= end) position = std::max(end - kReplayBack, l > 0 ? s : 0);
  int64_t loopStart = 0, loopLength = 0;
  bool loop = false;
  LoopRange(pane, &loopStart, &loopLength, &loop);
  TransportClient_UpdatePreviewRange(position, end, loopStart, loopLength, loop ? TRUE : FALSE);
}
void Step(TrackViewContext*, int) {}
void StepEnd(TrackViewContext*) {}
void PlaybackChanged(TrackViewContext*, int) {}
int64_t Position(TrackViewContext* ctx) { return TrimmerPlayback_Position(PaneOf(ctx)); }
void Record(TrackViewContext*, int) {}

const TrackViewTransport kTransport = {Play, PlayRange, Stop, PlayFrom, Step, StepEnd, PlaybackChanged, Position,
                                       Record};

}  // namespace

const TrackViewTransport* TrimmerPlayback_TransportTable() { return &kTransport; }

namespace {

// The play from the cursor (or the start) over the selection or the media;
// kTransportNotDone while another preview is still playing or ending.
HRESULT StartPlay(TrimmerPane* pane, bool fromStart) {
  if (!pane->area.media) return S_FALSE;
  TrackViewContext* ctx = pane->ctx;
  const int64_t length = TrackView_GetTimelineLengthOf(ctx);
  int64_t start = fromStart ? 0 : ctx->cursor;
  int64_t s = 0, l = 0;
  TrackView_GetSelection(ctx, &s, &l);
  int64_t end = l > 0 ? s + l : length;
  int64_t loopStart = -1, loopLength = -1;
  bool loop = false;
  LoopRange(pane, &loopStart, &loopLength, &loop);
  if (l > 0 && !fromStart) start = s;
  if (start >= length) start = loop && loopStart + loopLength >= length ? loopStart : 0;
  if (start >= end) end = length;
  return TrimmerPlayback_PlayRange(pane, start, end, loopStart, loopLength, loop, 1.0);
}

// A play stopped a moment ago ends in the engine a little later: the Play
// pressed over it starts once the engine takes a new preview.
void CALLBACK ReplayTimer(HWND window, UINT, UINT_PTR id, DWORD) {
  TrimmerPane* pane = Trimmer_GetPane();
  if (!pane || pane->replay == kTrimmerReplayNone || --pane->replayTries < 0 ||
      StartPlay(pane, pane->replay == kTrimmerReplayFromStart) != kTransportNotDone) {
    if (pane) pane->replay = kTrimmerReplayNone;
    KillTimer(window, id);
  }
}

// A play of ours stopped a moment ago (K just before L) ends in the engine
// at its next block and on the GUI thread after that; until then no preview
// can start. A shuttle key pressed over it waits for that end, so that the
// press plays rather than being lost.
void FinishOurStop(const TrimmerPane* pane) {
  const TransportPreviewSaved* saved = TransportPreview_GetSaved();
  if (pane->playing || !saved || saved->ownerView != pane->ctx || !TransportState_HasPreview()) return;
  TransportClient_FinishPreviewStop(kStopWaitMs);
}

}  // namespace

void TrimmerPlayback_Play(TrimmerPane* pane, bool fromStart) {
  if (!pane) return;
  const bool stopped = TrimmerPlayback_Stop(pane, false);
  if (StartPlay(pane, fromStart) != kTransportNotDone || !stopped || !pane->ctx->window) return;
  pane->replay = fromStart ? kTrimmerReplayFromStart : kTrimmerReplayFromCursor;
  pane->replayTries = kReplayTicks;
  SetTimer(pane->ctx->window, kReplayTimerId, kPlayTimerMs, &ReplayTimer);
}

HRESULT TrimmerPlayback_PlayRange(TrimmerPane* pane, int64_t start, int64_t end, int64_t loopStart,
                                  int64_t loopLength, bool loop, double rate) {
  if (!pane || !pane->area.media) return S_FALSE;
  TrimmerPlayback_ShowCursorFrame(pane);
  TransportPreviewRequest request{pane->area.media, start, end - start};
  const int a = Trimmer_RowOfType(pane, 2), v = Trimmer_RowOfType(pane, 3);
  const int32_t audioIndex = a >= 0 ? pane->area.rows[a].streamIndex : kNoVideo;
  const int32_t videoIndex = v >= 0 && VideoWanted() ? pane->area.rows[v].streamIndex : kNoVideo;
  const HRESULT hr = TransportClient_PlayPreview(&request, audioIndex, videoIndex, pane->ctx, start, end - start,
                                                 loopStart, loopLength, loop ? TRUE : FALSE, rate != 0 ? rate : 1.0,
                                                 nullptr, 0);
  if (hr != S_OK) return hr;
  pane->playing = 1;
  TrackViewContext* ctx = pane->ctx;
  if (g_appPrefs.trimmer.smoothScroll)
    ctx->state |= kStateCentredFollow;
  else
    ctx->state &= ~kStateCentredFollow;
  TrackView_OnPlaybackStarted(ctx, start);
  Trimmer_SetViewPlayRate(rate != 0 ? std::fabs(rate) : 1.0);
  TrackView_SetPlayPosition(ctx, start);
  if (videoIndex != kNoVideo) VideoPreview_PlayMediaOutput(1);
  if (pane->ctx->window) SetTimer(pane->ctx->window, kPlayTimerId, kPlayTimerMs, &FollowTimer);
  return S_OK;
}

HRESULT TrimmerPlayback_PlayAtRate(TrimmerPane* pane, double rate) {
  if (!pane || !pane->area.media || rate == 0) return S_FALSE;
  // Started and not yet reported playing counts as playing: the rate goes to that preview.
  if (pane->playing) {
    // Ended a moment ago and its stop not handled yet: the rate plays anew
    // once the follow timer sees the end.
    if (TransportState_IsPreviewEndPending()) {
      pane->pendingRate = rate;
      return S_OK;
    }
    const HRESULT hr = TransportClient_SetPreviewRate(pane->ctx, rate);
    if (hr == S_OK) Trimmer_SetViewPlayRate(std::fabs(rate));
    // A preview that ended on its own before the follow timer saw it takes
    // no rate: the press plays anew rather than being lost.
    if (hr != kTransportNotDone || TransportState_IsPreviewPlaying()) return hr;
  }
  TrimmerPlayback_Stop(pane, false);
  FinishOurStop(pane);
  const int64_t length = Trimmer_MediaLength(pane);
  int64_t start = std::clamp<int64_t>(pane->ctx->cursor, 0, length);
  if (rate > 0 && start >= length) start = 0;
  if (rate < 0 && start <= 0) return S_FALSE;
  int64_t loopStart = -1, loopLength = -1;
  bool loop = false;
  LoopRange(pane, &loopStart, &loopLength, &loop);
  return TrimmerPlayback_PlayRange(pane, start, length, loopStart, loopLength, loop && rate > 0, rate);
}

double TrimmerPlayback_Rate(TrimmerPane* pane) {
  const TransportPreviewSaved* saved = TransportPreview_GetSaved();
  return pane && pane->playing && saved && saved->ownerView == pane->ctx ? saved->rate : 0.0;
}

bool TrimmerPlayback_Stop(TrimmerPane* pane, bool keepPosition) {
  if (!pane) return false;
  pane->replay = kTrimmerReplayNone;  // a Play still waiting is taken back
  const bool was = pane->playing != 0;
  if (!OursPlaying(pane)) {
    if (was) TrimmerPlayback_OnStopped(pane);
    return was;
  }
  if (keepPosition) {
    const int64_t position = Transport_GetPreviewPos();
    if (position >= 0) TrackView_MoveCursor(pane->ctx, TrackView_QuantizeToFrame(pane->ctx, position), 0);
  }
  TransportClient_StopPreviewOf(pane->ctx);
  TrimmerPlayback_OnStopped(pane);
  return was;
}

void TrimmerPlayback_OnStopped(TrimmerPane* pane) {
  if (!pane) return;
  pane->playing = 0;
  // The engine's report of the stop takes the preview's source off output 1:
  // the frame at the cursor is shown after it, whichever half came first.
  FinishOurStop(pane);
  pane->pendingRate = 0;
  if (pane->ctx->state & kStatePlaying) TrackView_OnPlaybackStopped(pane->ctx);
  Trimmer_SetViewPlayRate(0.0);
  if (pane->ctx->window) KillTimer(pane->ctx->window, kPlayTimerId);
  VideoPreview_PlayMediaOutput(0);
  TrackView_Invalidate(pane->ctx, kBandsEverything);
  TrimmerPlayback_ShowCursorFrame(pane);
}

int64_t TrimmerPlayback_Position(TrimmerPane* pane) {
  if (!OursPlaying(pane)) return 0;
  const int64_t position = Transport_GetPreviewPos();
  return position >= 0 ? position : 0;
}

void TrimmerPlayback_ShowCursorFrame(TrimmerPane* pane) {
  if (!pane || !VideoWanted() || !VideoPreview_Get()) return;
  if (TransportClient_GetState() & (kTransportPlaying | kTransportRecording)) return;
  QZMEDIA* media = pane->area.media;
  if (!media || (media->flags & QZMEDIA_F_OFFLINE)) return;
  MediaStream* video = nullptr;
  Trimmer_GetRowStreams(pane, nullptr, &video);
  if (!video) return;
  IQzReadVideoStream* reader = nullptr;
  if (FAILED(MediaStream_GetVideoStream(video, &reader)) || !reader) return;
  VideoPreview_PushMediaSource(reader, video, 1);
  reader->Release();
  if (!TransportState_IsPreviewPlaying())
    VideoPreview_ShowFrameAt(std::max<int64_t>(pane->ctx->cursor, 0), kTrimmerOutput, 0, 1);
}

void TrimmerPlayback_PopSource(TrimmerPane* pane) {
  (void)pane;
  if (!TransportState_IsPlayingAny() && VideoPreview_Get()) VideoPreview_PopMediaSource(0, 0);
}

namespace {

// Looping on or off, kept for the next pane.
void SetLooping(TrackViewContext* ctx, bool on) {
  if (on) ctx->state |= kStateLoopOn;
  else ctx->state &= ~kStateLoopOn;
  g_appPrefs.trimmer.loopPlayback = on ? 1 : 0;
  TrackView_Invalidate(ctx, kBandsEverything);
}

}  // namespace

bool TrimmerPlayback_OnCommand(TrimmerPane* pane, UINT id) {
  TrackViewContext* ctx = pane->ctx;
  switch (id) {
    case CMD_TRANSPORT_PLAY:
      // As a toggle, Play stops a play: where it stands when Space plays and
      // pauses, else back where it began.
      if (g_appPrefs.trimmer.togglePlay && pane->playing)
        TrimmerPlayback_Stop(pane, g_appPrefs.general.spacebarPlayPause != 0);
      else
        TrimmerPlayback_Play(pane, false);
      return true;
    case CMD_TRANSPORT_STOP:
      TrimmerPlayback_Stop(pane, false);
      return true;
    case CMD_TRANSPORT_PAUSE:
      if (pane->playing) TrimmerPlayback_Stop(pane, true);
      else TrimmerPlayback_Play(pane, false);
      return true;
    case CMD_TRANSPORT_PLAY_FROM_START:
      TrimmerPlayback_Play(pane, true);
      return true;
    case CMD_TRANSPORT_TOGGLE_PLAY_FROM_START:
      if (pane->playing) TrimmerPlayback_Stop(pane, false);
      else TrimmerPlayback_Play(pane, true);
      return true;
    case CMD_TRANSPORT_STEP_BACK:
    case CMD_TRANSPORT_STEP_FORWARD:
      // The strip's cursor to the media's start or end, scrolled into view.
      TrackView_SetCursorAndSelection(ctx, id == CMD_TRANSPORT_STEP_BACK ? 0 : TrackView_GetTimelineLengthOf(ctx), 0, 0);
      TrackView_ScrollToCursor(ctx, kScrollKeepVisible);
      return true;
    case CMD_TRANSPORT_PLAY_LOOPED:
      if (!(ctx->state & kStateLoopOn)) SetLooping(ctx, true);
      if (!pane->playing) TrimmerPlayback_Play(pane, false);
      return true;
    case CMD_TRANSPORT_LOOP_PLAYBACK:
      SetLooping(ctx, !(ctx->state & kStateLoopOn));
      return true;
    default:
      return false;
  }
}
