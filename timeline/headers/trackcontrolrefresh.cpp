// Header controls that follow the play position: while the transport plays,
// automated volumes, pans and levels move with their envelopes, and each
// header repaints the sliders whose value changed.
#include "timeline/headers/trackcontrol.h"

#include <cmath>

#include "model/automation/automation.h"
#include "model/core/track.h"
#include "model/services/transport.h"
#include "timeline/headers/trackheader.h"
#include "timeline/headers/tracklist.h"
#include "timeline/headers/tracklistbusarea.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace {

bool Shown(const RECT& r) { return r.left < r.right && r.top < r.bottom; }

int64_t ControlTime(const TrackViewContext* ctx, int64_t time) {
  if (time >= 0) return time;
  return TransportClient_IsPlaying() ? TransportClient_GetPosition(0) : ctx->cursor;
}

void Repaint(const TrackViewContext* ctx, const RECT& slider, const RECT& label) {
  if (!ctx->window) return;
  if (Shown(slider)) InvalidateRect(ctx->window, &slider, FALSE);
  if (Shown(label)) InvalidateRect(ctx->window, &label, FALSE);
}

// Ends the touches of the track that have run out, and answers whether the
// control's parameter had a value stored since it was last shown (its touch
// released at the time).
bool ReleasedTouch(QZTRACK* track, int32_t control, int64_t time) {
  int32_t parameter = 0, index = 0;
  if (!track->automation || !TrackControl_GetParameter(track, control, &parameter, &index)) return false;
  return track->automation->ReleaseTouch(parameter, index, time) != FALSE;
}

}  // namespace

int TrackView_UpdateControlsAtTime(TrackViewContext* ctx, int64_t time, BOOL force) {
  TrackListState* state = TrackList_GetState(ctx);
  if (!state) return 0;
  const int64_t at = ControlTime(ctx, time);
  int repainted = 0;
  for (int i = 0; i < state->headerCount; ++i) {
    HeaderLayout& h = state->headers[i];
    if (!h.track || !Shown(h.body)) continue;
    const struct {
      const HeaderSlider* slider;
      const RECT* label;
    } controls[3] = {{&h.slider1, &h.label1}, {&h.slider2, &h.label2}, {&h.pan, &h.panLabel}};
    bool changed = false;
    // While a header slider is dragged its own change repaints it.
    const bool dragging = state->controlUndoOpen != FALSE;
    if (h.track->automation && !dragging) h.track->automation->ReleaseIdleTouches(at);
    for (int k = 0; k < 3; ++k) {
      const HeaderSlider& s = *controls[k].slider;
      if (!Shown(s.rect) && !Shown(*controls[k].label)) continue;
      int32_t value = TrackControl_GetSliderValueAt(s.control, h.track, at);
      // The fade slider shows hundredths.
      if (s.control == kControlFadeToColour) value = static_cast<int32_t>(std::lround(value / 10.0));
      const bool released = !dragging && ReleasedTouch(h.track, s.control, at);
      if (!force && !released && value == h.shownValue[k]) continue;
      h.shownValue[k] = value;
      Repaint(ctx, s.rect, *controls[k].label);
      changed = true;
    }
    // The mute button follows a released touch of the mute automation.
    if (h.track->type == QZTRACK_AUDIO && h.track->automation && !dragging &&
        h.track->automation->ReleaseTouch(TrackControl_ShowsAutomation(h.track) ? kParamMute : kParamMuteTrim, 0, at) &&
        ctx->window && Shown(h.mute))
      InvalidateRect(ctx->window, &h.mute, FALSE);
    if (changed) ++repainted;
  }
  // The bus rows' headers below the tracks follow theirs the same way.
  if (TrackList_BusAreaRefreshFromAutomation(ctx, at, force)) ++repainted;
  return repainted;
}

void TrackView_RefreshTrackControls(TrackViewContext* ctx, int32_t trackId) {
  TrackListState* state = TrackList_GetState(ctx);
  if (!state) return;
  for (int i = 0; i < state->headerCount; ++i) {
    const HeaderLayout& h = state->headers[i];
    if (!h.track || h.track->id != trackId) continue;
    Repaint(ctx, h.slider1.rect, h.label1);
    Repaint(ctx, h.slider2.rect, h.label2);
    Repaint(ctx, h.pan.rect, h.panLabel);
  }
}
