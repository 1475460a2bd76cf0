// The View commands on the frame's own layout: the status bar, minimising the
// dock area together with the track list, and the dock area's automatic
// minimising switch.
#include "shell/app/shellprefs.h"
#include "shell/dispatch/commandhandlers.h"
#include "shell/docking/dockframeops.h"
#include "shell/frame/frame.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/headers/tracklist.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/layout/trackviewtypes.h"
#include "timeline/view/trackviewwindow.h"

namespace {

// A call that carries no frame falls back to the program's frame; that can still be null, so
// callers test the result.
FrameContext* Context(CommandCall* call) { return call->frame ? call->frame : Frame_GetContext(); }

TrackListState* MainTrackList(FrameContext* context) {
  // The whole chain is tested here, so a non-null list also proves that context->timeline->ctx can
  // be used, which MinimizeAll relies on.
  if (!context || !context->timeline || !context->timeline->ctx) return nullptr;
  return TrackList_GetState(context->timeline->ctx);
}

}  // namespace

HRESULT ViewCommand_StatusBar(CommandCall* call) {
  FrameContext* context = Context(call);
  if (!context) return 1;
  Frame_ToggleStatusBar(context);
  return S_OK;
}

HRESULT ViewCommand_FocusToTrackView(CommandCall* call) {
  FrameContext* context = Context(call);
  if (!context || !context->timeline || !context->timeline->ctx) return 1;
  TrackView_SetFocusPane(context->timeline->ctx, kPaneEventArea);
  return S_OK;
}

BOOL ViewCommand_IsStatusBarShown() { return Frame_IsStatusBarShown(Frame_GetContext()); }

HRESULT ViewCommand_MinimizeAll(CommandCall* call) {
  FrameContext* context = Context(call);
  if (!context) return 1;
  TrackListState* list = MainTrackList(context);
  // With no track list this counts as not minimised.
  const bool listMinimized = list && list->minimized;
  // Both come back when both were minimised; otherwise both minimise.
  const bool minimize = !(listMinimized && context->layoutValues.dockMinimized);
  Frame_SetDockMinimized(context, minimize);
  // The track list offers a toggle, not a setter, so it is called only when its state differs from
  // the target. Example: list minimised, dock open gives minimize = true; the dock minimises and
  // the list is left alone.
  if (list && (list->minimized != FALSE) != minimize) TrackView_ToggleTrackListMinimized(context->timeline->ctx);
  return S_OK;
}

HRESULT ViewCommand_DockAutoMinimize(CommandCall* call) {
  FrameContext* context = Context(call);
  const bool wasOn = g_shellPrefs.dockAutoMinimize != 0;
  g_shellPrefs.dockAutoMinimize = wasOn ? 0 : 1;
  // Tests the value from before the flip: switching off restores a minimised dock, switching on
  // moves nothing yet.
  if (wasOn && context && context->layoutValues.dockMinimized) Frame_SetDockMinimized(context, false);
  return S_OK;
}
