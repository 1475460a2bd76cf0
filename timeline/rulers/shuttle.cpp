#include "timeline/rulers/shuttle.h"

#include <algorithm>
#include <cmath>

#include "framework/appprefs.h"
#include "kernel/base/qzservice.h"
#include "model/services/transport.h"
#include "timeline/view/layout/eventkeyfocus.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/layout/timelineediting.h"
#include "timeline/rulers/markerripple.h"
#include "timeline/headers/tracklist.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/trackviewplayback.h"
#include "timeline/view/layout/trackviewrange.h"
#include "ui/keymap/shortcuttext.h"
#include "ui/toolbars/toolbarshortcuts.h"

namespace {

constexpr double kStepRates[kShuttleSpeedRows][kShuttleSteps] = {
    {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0},
    {0.25, 0.5, 1.0, 1.5, 2.0, 3.0, 4.0},
    {0.5, 1.0, 1.5, 2.0, 4.0, 10.0, 20.0},
};
constexpr double kMaximumRates[kShuttleSpeedRows] = {2.0, 4.0, 20.0};
constexpr DWORD kRepeatedJumpMs = 1000;

// Without an installed rate: nothing plays (S_FALSE).
struct NoRate final : ITimelineRate {
  HRESULT SetRate(double) override { return S_FALSE; }
};
QzService<ITimelineRate, NoRate> g_rate;
bool g_hold = false;
UINT g_scrubKey = 0;
DWORD g_lastBackJump = 0;
bool g_haveBackJump = false;

int Row() { return std::clamp(g_appPrefs.editing.shuttleSpeedRow, 0, kShuttleSpeedRows - 1); }

TrackListState* RateState() {
  return MainTimeline_Current ? TrackList_GetState(MainTimeline_Current->ctx) : nullptr;
}

bool RateControlsActive() {
  const TrackListState* state = RateState();
  return state && !(state->flags & kListRateInactive);
}

double Limit(double rate, double limit) { return limit > 0 ? std::clamp(rate, -limit, limit) : rate; }

void ApplyRate(TrackViewContext* ctx, double rate, bool mayStart) {
  ctx->state |= kStatePlayedByRate;
  if (mayStart && !TransportClient_IsPlayingAny()) {
    TrackView_HostPlay(ctx, 0);
    ctx->state |= kStatePlayedByRate;
  }
  g_rate->SetRate(rate);
  if (TrackListState* state = RateState()) state->rate = rate;
  if (MainTimeline_Current && MainTimeline_Current->ctx->window)
    TrackView_InvalidatePaneRect(MainTimeline_Current->ctx, kPaneTrackList);
}


}  // namespace

void Shuttle_InstallRate(ITimelineRate* service) { g_rate.Install(service); }

double Shuttle_MaximumRate(int row) { return kMaximumRates[std::clamp(row, 0, kShuttleSpeedRows - 1)]; }

double Shuttle_StepRate(int row, int step) {
  row = std::clamp(row, 0, kShuttleSpeedRows - 1);
  if (step >= kShuttleSteps) return kMaximumRates[row];
  return kStepRates[row][std::max(step, 0)];
}

double Shuttle_CurrentRate() {
  const TrackListState* state = RateState();
  return state ? state->rate : 0.0;
}

void TrackView_ShuttleClearHold() { g_hold = false; }

void TrackView_SetScrubKey(UINT key) { g_scrubKey = key; }

void TrackView_ShuttleStep(TrackViewContext* ctx, int d) {
  if (d == 0) {
    g_hold = false;
    return;
  }
  if (!ctx || !RateControlsActive()) return;
  d = d > 0 ? 1 : -1;
  double rate = Shuttle_CurrentRate();
  if (rate == 0) g_hold = false;
  if (g_scrubKey && (GetKeyState(static_cast<int>(g_scrubKey)) & 0x8000)) g_hold = true;
  if (!g_hold) {
    const double m = std::fabs(rate);
    if (rate != 0 && (rate > 0) == (d > 0)) {
      const double next = m < 1.5 ? 1.5 : m < 2.0 ? 2.0 : m < 4.0 ? 4.0 : m < 10.0 ? 10.0 : 20.0;
      rate = next * d;
    } else {
      rate = d;
    }
  } else {
    rate += kJogStep * d;
    if (rate == 0) rate += kJogStep * d;
  }
  rate = Limit(Limit(rate, Shuttle_MaximumRate(Row())), double(g_appPrefs.maxScrubSpeed));
  ApplyRate(ctx, rate, true);
}

void TrackView_ShuttleSetStep(TrackViewContext* ctx, int step, bool reverse) {
  if (!ctx || !RateControlsActive()) return;
  const double rate = Shuttle_StepRate(Row(), step);
  ApplyRate(ctx, reverse ? -rate : rate, true);
}

void TrackView_JogKey(TrackViewContext* ctx, int count, bool reverse, bool ctrl, bool alt, bool shift, bool frames) {
  if (!ctx) return;
  if (!TransportClient_IsPlayingAny()) {
    // Stopped, a jog trims the edge that has the key focus, else moves the cursor.
    QZEVENT* event = nullptr;
    const int edge = TrackView_GetFocusEvent(ctx, &event);
    if (edge != 0 && event) {
      TimelineEditing_KeyTrimEdge(ctx, event, edge, reverse ? -count : count, ctrl, alt, frames);
      return;
    }
    TrackView_NudgeCursor(ctx, reverse ? -count : count, shift ? 1 : 0, frames ? 1 : 0);
    return;
  }
  if (!RateControlsActive()) return;
  const double moved = Shuttle_CurrentRate() + (reverse ? -kJogStep : kJogStep);
  const double rate = Limit(std::round(moved / kJogStep) * kJogStep, Shuttle_MaximumRate(Row()));
  ApplyRate(ctx, rate, false);
}

void TrackView_ShuttleStop(TrackViewContext* ctx) {
  if (ctx && ctx->transport && ctx->transport->Stop) ctx->transport->Stop(ctx, 1);
}

void TrackView_CursorPreview(TrackViewContext* ctx, int64_t length) {
  if (!ctx) return;
  if (ctx->transport && ctx->transport->Stop && ctx->transport->Stop(ctx, 0)) return;
  const int64_t start = TrackView_QuantizeToFrame(ctx, ctx->cursor - length / 2);
  const int64_t end = TrackView_QuantizeToFrame(ctx, ctx->cursor + length / 2);
  ctx->returnCursor = ctx->cursor;
  TrackView_SetSelection(ctx, std::max<int64_t>(start, 0), end - std::max<int64_t>(start, 0));
  if (ctx->transport && ctx->transport->Play) ctx->transport->Play(ctx, 0);
}

void TrackView_CursorToCDMarker(TrackViewContext* ctx, int d, bool extend, bool tracksOnly) {
  if (!ctx) return;
  const bool playing = TransportClient_IsPlaying() != FALSE;
  const int64_t from = playing ? ctx->playPosition : ctx->cursor;
  int64_t found = CDLayout_FindBoundary(ctx, from, d, !tracksOnly);
  if (playing) {
    if (d < 0) {
      const DWORD now = GetTickCount();
      if (g_haveBackJump && now - g_lastBackJump < kRepeatedJumpMs)
        found = CDLayout_FindBoundary(ctx, found, d, !tracksOnly);
      g_lastBackJump = now;
      g_haveBackJump = true;
    }
    if (ctx->transport && ctx->transport->PlayFrom) ctx->transport->PlayFrom(ctx, found);
    return;
  }
  TrackView_SetCursorAndSelection(ctx, found, 0, extend ? kSelectExtend : 0);
  TrackView_ScrollToCursor(ctx, kScrollKeepVisible);
}

// The key bound to the scrub-pause command that is down now (the first bound
// one when none is): held while scrubbing, it makes the scrub keys step finely.
UINT ScrubPauseKey() {
  const tQZLIST* const* lists = Toolbar_ShortcutKeyLists();
  UINT first = 0;
  for (int n = 0;; ++n) {
    const KeyBinding* binding = KeyMap_FindBindingForCommand(lists, kToolbarShortcutListCount, kCmdScrubPause, n);
    if (!binding) break;
    if (!first) first = binding->key;
    if (GetKeyState(binding->key) & 0x8000) return binding->key;
  }
  return first;
}

LRESULT Shuttle_OnCommand(TrackViewContext* ctx, UINT id) {
  const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0, ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0,
             alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
  if (id >= kCmdStepForwardFirst && id < kCmdStepForwardFirst + kShuttleStepCommands) {
    TrackView_ShuttleSetStep(ctx, static_cast<int>(id - kCmdStepForwardFirst), false);
    return 0;
  }
  if (id >= kCmdStepReverseFirst && id < kCmdStepReverseFirst + kShuttleStepCommands) {
    TrackView_ShuttleSetStep(ctx, static_cast<int>(id - kCmdStepReverseFirst), true);
    return 0;
  }
  switch (id) {
    case kCmdScrubLeft: TrackView_ShuttleStep(ctx, -1); return 0;
    case kCmdScrubRight: TrackView_ShuttleStep(ctx, 1); return 0;
    case kCmdShuttleStop: TrackView_ShuttleStop(ctx); return 0;
    case kCmdScrubPause:
      TrackView_SetScrubKey(ScrubPauseKey());
      TrackView_ShuttleStop(ctx);
      return 0;
    case kCmdJogReverse:
    case kCmdJogForward:
      TrackView_JogKey(ctx, 1, id == kCmdJogReverse, ctrl, alt, shift, ctrl);
      return 0;
    case kCmdCursorPreview: TrackView_CursorPreview(ctx, g_appPrefs.editing.cursorPreviewLength); return 0;
    default: return 1;
  }
}
