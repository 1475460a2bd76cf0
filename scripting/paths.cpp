#include "scripting/paths.h"

#include "framework/appprefs.h"
#include "model/core/project.h"
#include "model/services/undorecorder.h"

namespace {

LONG g_allowOutsideUndo = 0;

}  // namespace

void ScriptEdits_AllowOutsideUndo(bool allow) { InterlockedExchange(&g_allowOutsideUndo, allow ? 1 : 0); }
bool ScriptEdits_AllowedOutsideUndo() { return InterlockedCompareExchange(&g_allowOutsideUndo, 0, 0) != 0; }

QZPROJECT* ScriptPath_CurrentProject() { return App_CurrentProject; }

bool ScriptPath_UndoOpen(const QZPROJECT* project) {
  return project && project->undoBuffer && project->undoBuffer->depth > 0;
}

ScriptProjectChange::ScriptProjectChange() {
  QZPROJECT* project = ScriptPath_CurrentProject();
  if (!project) return;
  if (!ScriptEdits_AllowedOutsideUndo() && !ScriptPath_UndoOpen(project)) {
    result_ = E_UNEXPECTED;
    return;
  }
  lock_.emplace(project, QZLOCK_MODIFY);
  result_ = FAILED(lock_->Result()) ? lock_->Result() : S_OK;
  if (SUCCEEDED(result_)) project_ = project;
}
