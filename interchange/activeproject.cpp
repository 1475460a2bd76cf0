#include "interchange/activeproject.h"

#include "kernel/vocabulary/refreshflags.h"
#include "model/core/project.h"
#include "framework/appprefs.h"

HRESULT App_SetActiveProject(QZPROJECT* project) {
  if (project && project->detachedLevel > 0) return E_INVALIDARG;  // nested projects stay detached
  QZPROJECT* previous = App_CurrentProject;
  if (previous == project) return S_FALSE;
  if (previous) previous->changeWordPtr = &previous->changeWord;
  App_CurrentProject = project;
  if (project) {
    project->changeWordPtr = &RefreshFlags[REFRESH_WORD_PROJECT];
    InterlockedOr(&RefreshFlags[REFRESH_WORD_PROJECT], static_cast<LONG>(project->changeWord));
  }
  return S_OK;
}
