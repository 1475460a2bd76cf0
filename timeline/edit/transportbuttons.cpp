/*
 * Recomputes the enabled bit of the step, wind and Record buttons from the recording state and the
 * project's input ports, and repaints the bottom toolbar at most once per call.
 */
#include "timeline/edit/transportbuttons.h"

#include "kernel/vocabulary/commandids.h"
#include "model/mixer/audioproperties.h"
#include "model/services/transport.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/trackviewtoolbar.h"

namespace {

// Takes in every command id from rewind through fast forward, so an id added between them would be
// greyed while recording as well.
bool StepsOrWinds(int32_t command) {
  return command == CMD_CURSOR_TO_LEFT_BY_FRAME || command == CMD_CURSOR_TO_RIGHT_BY_FRAME ||
         (command >= CMD_TRANSPORT_REWIND && command <= CMD_TRANSPORT_FAST_FORWARD);
}

}  // namespace

void TrackView_UpdateTransportButtons(TrackViewContext* ctx) {
  if (!ctx) return;
  const bool recording = TransportClient_IsRecording() != FALSE;
  const bool inputs = ctx->project && Project_GetInputPortCount(ctx->project) > 0;
  bool changed = false;
  TrackViewToolbar& bar = ctx->toolbar;
  for (int i = 0; i < bar.buttonCount; ++i) {
    TrackViewToolbarButton& b = bar.buttons[i];
    bool enabled;
    // Record depends on the inputs alone and so stays enabled during a recording; without a
    // project it is greyed.
    if (StepsOrWinds(b.command)) enabled = !recording;
    else if (b.command == CMD_TRANSPORT_RECORD) enabled = inputs;
    else continue;
    const uint8_t state = enabled ? (b.state | kButtonEnabled) : (b.state & ~kButtonEnabled);
    if (state == b.state) continue;
    b.state = state;
    changed = true;
  }
  if (changed) TrackView_InvalidatePaneRect(ctx, kPaneBottomToolbar);
}
