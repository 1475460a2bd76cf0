/*
 * Ends the automation touches that have run out on the bus rows and repaints the header parts
 * whose values changed with them. BusRows_RefreshFromAutomation settles the time once, walks the
 * rows and passes each to RefreshVideoRow or RefreshBusRow. Both release idle touches first, then
 * those of the row's own sliders and mute. The result reports changed values, not painting, so it
 * can be true when nothing was invalidated.
 */
#include "timeline/edit/busrows/busrowsautomation.h"

#include "framework/appprefs.h"
#include "model/automation/automation.h"
#include "model/automation/videobusautomation.h"
#include "model/mixer/busrowcontext.h"
#include "model/services/transport.h"
#include "timeline/edit/busrows/busheader.h"
#include "timeline/edit/busrows/busrowlookup.h"
#include "timeline/edit/busrows/busrowsstate.h"
#include "timeline/edit/busrows/videobusheader.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace {

// An empty or inverted rectangle counts as not shown: left 10 and right 10 fail the first test
// whatever the height.
bool BusRowsAutomationShown(const RECT& r) { return r.left < r.right && r.top < r.bottom; }

void Repaint(const TrackViewContext* ctx, const RECT& r) {
  if (ctx->window && BusRowsAutomationShown(r)) InvalidateRect(ctx->window, &r, FALSE);
}

// The touch of a slider's parameter let go at the time: whether its value
// was stored since it was last shown.
bool Released(CAutomationInterface* automation, int32_t parameter, int32_t index, int64_t time) {
  return automation->ReleaseTouch(parameter, index, time) != FALSE;
}

bool RefreshVideoRow(TrackViewContext* ctx, BusRowsState* s, int64_t time, BOOL full) {
  CAutomationInterface* automation = Project_GetVideoBusAutomation(ctx->project);
  if (!automation) return false;
  bool changed = automation->ReleaseIdleTouches(time) != FALSE;
  int32_t fade = 0, multi = 0;
  const bool hasFade = VideoBusHeader_SliderParameter(ctx, kBusPartFadeSlider, &fade);
  const bool hasMulti = VideoBusHeader_SliderParameter(ctx, kBusPartMultiSlider, &multi);
  // Each release is stored in its own variable because the call has an effect: written straight
  // into the || below, a first true would skip the others. The hasFade test keeps a slider without
  // a parameter from releasing parameter 0.
  const bool fadeChanged = hasFade && Released(automation, fade, 0, time);
  const bool multiChanged = hasMulti && Released(automation, multi, 0, time);
  const bool muteChanged = Released(automation, kParamMute, 0, time);
  changed = changed || fadeChanged || multiChanged || muteChanged;
  // Tested only after the releases, so a hidden video row still lets its touches go and still
  // reports the change.
  if (!g_appPrefs.editing.showVideoBusTrack) return changed;
  const VideoBusHeaderState& h = s->video;
  if (fadeChanged || full) {
    Repaint(ctx, h.fadeSlider.rect);
    Repaint(ctx, h.fadeLabel);
  }
  if (multiChanged || full) {
    Repaint(ctx, h.multiSlider.rect);
    Repaint(ctx, h.selectorBox);
  }
  if (muteChanged || full) Repaint(ctx, h.muteButton);
  return changed;
}

bool RefreshBusRow(TrackViewContext* ctx, STrackViewBusContext* context, int64_t time, BOOL full) {
  CAutomationInterface* automation = context ? context->automation : nullptr;
  if (!automation) return false;
  bool changed = automation->ReleaseIdleTouches(time) != FALSE;
  // Without a record the header stays null: the sliders are passed over, but idle touches and the
  // mute are still released.
  BusRowRecord* record = BusRows_RecordOfContext(context);
  const BusHeader* header = record ? &record->header : nullptr;
  const struct {
    uint32_t part;
    const RECT* slider;
    const RECT* label;
  } sliders[] = {{kBusPartFader, header ? &header->fader.rect : nullptr, header ? &header->volumeText : nullptr},
                 {kBusPartPanSlider, header ? &header->pan.rect : nullptr, header ? &header->panText : nullptr},
                 {kBusPartMultiSlider, header ? &header->slider.rect : nullptr, header ? &header->sliderLabel : nullptr}};
  for (const auto& k : sliders) {
    int32_t parameter = 0, index = 0;
    if (!header || !BusHeader_SliderParameter(context, *header, k.part, &parameter, &index)) continue;
    // Kept apart from the || that follows, which would skip the release once changed is true.
    const bool released = Released(automation, parameter, index, time);
    changed = changed || released;
    if (!released && !full) continue;
    Repaint(ctx, *k.slider);
    Repaint(ctx, *k.label);
  }
  const bool muteChanged = Released(automation, kParamMute, 0, time);
  changed = changed || muteChanged;
  if (header && (muteChanged || full)) Repaint(ctx, header->mute);
  return changed;
}

}  // namespace

bool BusRows_RefreshFromAutomation(TrackViewContext* ctx, int64_t time, BOOL full) {
  BusRowsState* s = ctx ? BusRows_State(ctx) : nullptr;
  if (!s || !ctx->project) return false;
  // Resolved before the loop so that every row is released at the same time.
  if (time < 0) time = TransportClient_IsPlaying() ? TransportClient_GetPosition(0) : ctx->cursor;
  bool changed = false;
  const int count = BusRows_Count(ctx, FALSE);
  for (int row = 0; row < count; ++row) {
    // The refresh stands left of the ||, so later rows are still visited after one has changed.
    if (BusRows_IsVideoRow(ctx, row, nullptr, FALSE)) changed = RefreshVideoRow(ctx, s, time, full) || changed;
    else changed = RefreshBusRow(ctx, BusRows_ContextForRow(ctx, row, FALSE), time, full) || changed;
  }
  return changed;
}
