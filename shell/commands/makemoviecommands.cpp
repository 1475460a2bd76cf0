// The File menu's Make Movie, Create CD, Web Page and E-mail wizards, and
// the Tools menu's data CD.
#include "framework/appprefs.h"
#include "model/core/projectaccessors.h"
#include "render/makemovie/renderwizsheet.h"
#include "shell/app/framecontext.h"
#include "shell/dispatch/commandhandlers.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/results.h"

namespace {

constexpr UINT kStringStartNewProject = 33244;  // not a command
constexpr UINT kStringAddMediaFirst = 33245;    // not a command

HWND MakeMovieCommandsFrameWindow(CommandCall* call) { return call->frame ? call->frame->frame : Frame_GetWindow(); }

// The wizard's result as the dispatch reports it: a run that ended however
// the user ended it is S_OK; a sheet that could not be made is its failure.
HRESULT Outcome(HRESULT hr) { return hr == QZ_S_NOTRUN ? 1 : hr; }

}  // namespace

// Make Movie runs only for a project with something to render: a project
// never saved (without the legacy paths) is told to start a new project
// first, an empty one to add media to the timeline.
HRESULT FileCommand_MakeMovie(CommandCall* call) {
  QZPROJECT* project = App_CurrentProject;
  if (!project) return 1;
  if (Project_IsUntitled(project) && !g_appPrefs.editing.legacyPathBehavior) {
    QzErrorHandler_ShowText(MakeMovieCommandsFrameWindow(call), nullptr, QzGetString(nullptr, kStringStartNewProject),
                            MB_OK | MB_ICONINFORMATION);
    return 1;
  }
  if (Project_GetLength(project) == 0 || Project_GetTrackCount(project) <= 0) {
    QzErrorHandler_ShowText(MakeMovieCommandsFrameWindow(call), nullptr, QzGetString(nullptr, kStringAddMediaFirst),
                            MB_OK | MB_ICONINFORMATION);
    return 1;
  }
  return Outcome(CRenderWizSheet::RunMakeMovie(project));
}

HRESULT FileCommand_CreateCd(CommandCall*) {
  if (!App_CurrentProject) return 1;
  return Outcome(CRenderWizSheet::RunCreateCd(App_CurrentProject));
}

HRESULT FileCommand_PublishWebPage(CommandCall*) {
  if (!App_CurrentProject) return 1;
  return Outcome(CRenderWizSheet::RunWebPage(App_CurrentProject));
}

HRESULT FileCommand_SendByEmail(CommandCall*) {
  if (!App_CurrentProject) return 1;
  return Outcome(CRenderWizSheet::RunEmail(App_CurrentProject));
}

