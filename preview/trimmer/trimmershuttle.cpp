#include "preview/trimmer/trimmershuttle.h"

#include <algorithm>
#include <cmath>

#include "framework/appprefs.h"
#include "preview/trimmer/trimmerpane.h"
#include "preview/trimmer/trimmerplayback.h"
#include "timeline/rulers/shuttle.h"
#include "timeline/view/layout/trackviewcursor.h"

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
      TrimmerPlayback_PlayAtRate(pane, Limit(Climb(TrimmerPlayback_Rate(pane), id == kCmdScrubLeft ? -1 : 1)));
      return true;
    case kCmdScrubPause:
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
