// The frame's Transport commands, carried out on the main timeline's strip
// through its transport slots (shell/transport/maintransport.h), and Tools > Render in
// Real Time.
#include "model/core/projectaccessors.h"
#include "framework/appprefs.h"
#include "kernel/vocabulary/refreshflags.h"
#include "scripting/editor/scripteditor.h"
#include "shell/dispatch/commandhandlers.h"
#include "kernel/vocabulary/commandids.h"
#include "shell/dispatch/commandtable.h"
#include "shell/transport/maintransport.h"
#include "shell/transport/realtimerender.h"
#include "shell/app/refresh.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/trackviewplayback.h"
#include "timeline/view/layout/trackviewrange.h"
#include "timeline/view/layout/trackviewsettings.h"

namespace {

constexpr int kPlayFromCursor = 0;
constexpr int kTransportCommandsPlayFromStart = 1;
constexpr int kTransportCommandsPlayInReverse = 2;
constexpr int kWindStep = 100;         // thousandths of the visible duration per step
constexpr uint32_t kRefreshTransport = REFRESH_UI_COMMAND_STATE;
// Notification codes of a stepping button: pressed or repeating, released.
constexpr UINT kStepPressed = 2, kStepRepeated = 42, kStepReleased = 3;

// Rewind and fast forward: a menu or key steps once, a toolbar button steps
// while it is held and ends the step when released.
void Wind(TrackViewContext* ctx, const CommandCall* call, int direction) {
  const bool fromMenu = call->code == 0 && !call->source;
  if (fromMenu || call->code == kStepPressed || call->code == kStepRepeated) {
    TrackView_StepCursor(ctx, direction * kWindStep, 0, 0);
  } else if (call->code == kStepReleased) {
    TrackView_StepCursor(ctx, 0, 0, 1);
  }
}

}  // namespace

HRESULT TransportCommand_Run(CommandCall* call) {
  TrackViewContext* ctx = MainTimeline_Current ? MainTimeline_Current->ctx : nullptr;
  if (!ctx) return 1;
  switch (call->id) {
    case CMD_TRANSPORT_PLAY:
      // With the script editor focused, Play runs its script in place of playback.
      if (ScriptEditor_TakesRunCommand(call->id)) return S_OK;
      TrackView_HostPlay(ctx, kPlayFromCursor);
      break;
    case CMD_TRANSPORT_STOP: TrackView_HostStop(ctx, 0); break;
    case CMD_TRANSPORT_PAUSE: MainTransport_Pause(ctx); break;
    case CMD_TRANSPORT_REWIND: Wind(ctx, call, -1); return S_OK;
    case CMD_TRANSPORT_FAST_FORWARD: Wind(ctx, call, 1); return S_OK;
    case CMD_TRANSPORT_STEP_BACK:
      TrackView_MoveCursor(ctx, 0, 0);
      TrackView_EnsureCursorVisible(ctx, 0);
      return S_OK;
    case CMD_TRANSPORT_STEP_FORWARD:
      TrackView_MoveCursor(ctx, ctx->project ? Project_GetLength(ctx->project) : 0, 0);
      TrackView_EnsureCursorVisible(ctx, 0);
      return S_OK;
    case CMD_TRANSPORT_PLAY_FROM_START: TrackView_HostPlay(ctx, kTransportCommandsPlayFromStart); break;
    case CMD_TRANSPORT_RECORD: TrackView_HostRecord(ctx, 0); break;
    case CMD_TRANSPORT_LOOP_PLAYBACK: TrackView_ToggleLoop(ctx); break;
    case CMD_TRANSPORT_PLAY_IN_REVERSE: TrackView_HostPlay(ctx, kTransportCommandsPlayInReverse); break;
    case CMD_TRANSPORT_PLAY_TOGGLE:
      TrackView_TogglePlay(ctx, (GetKeyState(VK_SHIFT) & 0x8000) ? kTransportCommandsPlayFromStart : kPlayFromCursor);
      break;
    default: return 1;
  }
  RefreshFlags_Or(REFRESH_WORD_UI, kRefreshTransport);
  return S_OK;
}

HRESULT ToolsCommand_RenderInRealTime(CommandCall*) { return RealTimeRender_Start(App_CurrentProject); }
