// Commands the main timeline carries out: they reach its window as the
// same WM_COMMAND. While there is no timeline window they are not available;
// those the timeline does not carry out yet count as not built.
#include "model/services/timelineview.h"
#include "shell/dispatch/commandhandlers.h"
#include "timeline/edit/timelinerouting.h"

BOOL TimelineCommand_HasTimeline() { return Timeline_MainWindow && IsWindow(Timeline_MainWindow); }

BOOL TimelineCommand_IsBuilt(UINT id) { return MainTimeline_RunsCommand(id) ? TRUE : FALSE; }

HRESULT TimelineCommand_Forward(CommandCall* call) {
  if (!TimelineCommand_HasTimeline()) return 1;
  SendMessageW(Timeline_MainWindow, WM_COMMAND, MAKEWPARAM(call->id, call->code),
               reinterpret_cast<LPARAM>(call->source));
  return S_OK;
}
