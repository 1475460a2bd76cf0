#include "preview/trimmer/trimmershuttle.h"

#include <algorithm>
#include <cmath>

#include "framework/appprefs.h"
#include "preview/trimmer/trimmerpane.h"
#include "preview/trimmer/trimmerplayback.h"
#include "timeline/rulers/shuttle.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "ui/keymap/keybinding.h"
#include "ui/keymap/keycontexts.h"
#include "ui/keymap/shortcuttext.h"

namespace {

int Row() { return std::clamp(g_appPrefs.editing.shuttleSpeedRow, 0, kShuttleSpeedRows - 1); }

double Limit(double rate) {
  rate = std::clamp(rate, -Shuttle_MaximumRate(Row()), Shuttle_MaximumRate(Row()));
  const double most = g_appPrefs.maxScrubSpeed;
  return most > 0 ? std::clamp(rate, -most, most) : rate;
}

// The next rung of the ladder in the key's direction; the other direction
// (or nothing playing) starts at the normal rate.
double Climb(double rate, int d) {
  if (rate == 0 || (rate > 0) != (d > 0)) return d;
  const double m = std::fabs(rate);
  const double next = m < 1.5 ? 1.5 : m < 2.0 ? 2.0 : m < 4.0 ? 4.0 : m < 10.0 ? 10.0 : 20.0;
  return next * d;
}

void Stop(TrimmerPane* pane) { TrimmerPlayback_Stop(pane, true); }

// The key the trimmer's bindings give the scrub pause that is down now (the
// first bound one when none is).
UINT ScrubPauseKey() {
  const tQZLIST* lists[] = {KeyMap_BuiltInList(QZKEYCTX_TRIMMER)};
  if (!lists[0]) return 0;
  UINT first = 0;
  for (int n = 0;; ++n) {
    const KeyBinding* binding = KeyMap_FindBindingForCommand(lists, 1, kCmdScrubPause, n);
    if (!binding) break;
    if (!first) first = binding->key;
    if (GetKeyState(static_cast<int>(binding->key)) & 0x8000) return binding->key;
  }
  return first;
}

// A scrub key's rate: a climb of the ladder, or with the scrub-hold key
// held (and from then on until the preview stops) a quarter step over zero.
double ScrubRate(TrimmerPane* pane, int d) {
  double rate = TrimmerPlayback_Rate(pane);
  if (rate == 0) pane->scrubHold = 0;
  if (pane->scrubHoldKey && (GetKeyState(static_cast<int>(pane->scrubHoldKey)) & 0x8000)) pane->scrubHold = 1;
  if (!pane->scrubHold) return Climb(rate, d);
  rate += kJogStep * d;
  if (rate == 0) rate += kJogStep * d;
  return rate;
}

}  // namespace

bool TrimmerShuttle_OnCommand(TrimmerPane* pane, UINT id, bool ctrl) {
  if (!pane) return false;
  if (id >= kCmdStepForwardFirst && id < kCmdStepForwardFirst + kShuttleStepCommands) {
    TrimmerPlayback_PlayAtRate(pane, Limit(Shuttle_StepRate(Row(), static_cast<int>(id - kCmdStepForwardFirst))));
    return true;
  }
  if (id >= kCmdStepReverseFirst && id < kCmdStepReverseFirst + kShuttleStepCommands) {
    TrimmerPlayback_PlayAtRate(pane, -Limit(Shuttle_StepRate(Row(), static_cast<int>(id - kCmdStepReverseFirst))));
    return true;
  }
  switch (id) {
    case kCmdScrubLeft:
    case kCmdScrubRight:
      TrimmerPlayback_PlayAtRate(pane, Limit(ScrubRate(pane, id == kCmdScrubLeft ? -1 : 1)));
      return true;
    case kCmdScrubPause:
      pane->scrubHoldKey = ScrubPauseKey();
      pane->scrubHold = 0;
      Stop(pane);
      return true;
    case kCmdShuttleStop:
      Stop(pane);
      return true;
    case kCmdJogReverse:
    case kCmdJogForward: {
      const bool reverse = id == kCmdJogReverse;
      const double rate = TrimmerPlayback_Rate(pane);
      if (rate == 0) {
        TrackView_NudgeCursor(pane->ctx, reverse ? -1 : 1, 0, ctrl ? 1 : 0);
        return true;
      }
      const double moved = std::round((rate + (reverse ? -kJogStep : kJogStep)) / kJogStep) * kJogStep;
      if (moved == 0) Stop(pane);
      else TrimmerPlayback_PlayAtRate(pane, Limit(moved));
      return true;
    }
    default:
      return false;
  }
}
