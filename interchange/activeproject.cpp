/*
 * Switches the current project with the control surfaces suspended, then sends them one change
 * notice. Choosing the project that is already current returns S_FALSE and notifies nobody.
 */
#include "interchange/activeproject.h"

#include "controlsurface/manager/controlsurfaceentry.h"
#include "kernel/vocabulary/changecodes.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/project.h"
#include "framework/appprefs.h"
#include "model/services/controlsurfacefeed.h"

HRESULT App_SetActiveProject(QZPROJECT* project) {
  if (project && project->detachedLevel > 0) return E_INVALIDARG;  // nested projects stay detached
  QZPROJECT* previous = App_CurrentProject;
  if (previous == project) return S_FALSE;
  // The surfaces hear nothing of the switch itself, then that the project changed.
  ControlSurface_Suspend(true);
  if (previous) previous->changeWordPtr = &previous->changeWord;
  App_CurrentProject = project;
  if (project) {
    project->changeWordPtr = &RefreshFlags[REFRESH_WORD_PROJECT];
    // Changes noted while the project was not current are merged into the shared mask, atomically
    // and without clearing bits already set there.
    InterlockedOr(&RefreshFlags[REFRESH_WORD_PROJECT], static_cast<LONG>(project->changeWord));
  }
  ControlSurface_Suspend(false);
  ControlSurface_NotifyChange(kChangeKindProject, kChangeScopeNone, kChangeMaskNone, nullptr);
  return S_OK;
}
