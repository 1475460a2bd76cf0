// The disc commands of the File and Tools menus, handed to disc output.
#include "disc/disccommands.h"
#include "framework/appprefs.h"
#include "kernel/vocabulary/results.h"
#include "shell/app/framecontext.h"
#include "shell/dispatch/commandhandlers.h"
#include "shell/jobs/jobmanager.h"

HRESULT ToolsCommand_Disc(CommandCall* call) {
  HWND owner = call->frame ? call->frame->frame : Frame_GetWindow();
  const HRESULT hr = Disc_OnCommand(owner, App_CurrentProject, call->id);
  return hr == QZ_E_CANCELLED ? S_OK : hr;
}

BOOL DiscCommand_NoJobRunning() { return !JobManager_IsBusy(); }
