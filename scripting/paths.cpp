/*
 * Gates script edits of the current project: the constructor of the change object decides whether
 * an edit may start and takes the lock, and its destructor finishes edits made without an undo
 * step.
 */
#include "scripting/paths.h"

#include "framework/appprefs.h"
#include "model/core/project.h"
#include "model/services/prerenderedfiles.h"
#include "model/services/undorecorder.h"

namespace {

LONG g_allowOutsideUndo = 0;

}  // namespace

void ScriptEdits_AllowOutsideUndo(bool allow) { InterlockedExchange(&g_allowOutsideUndo, allow ? 1 : 0); }
// Comparing with 0 and exchanging for 0 leaves the value as it is, so this is an atomic read.
bool ScriptEdits_AllowedOutsideUndo() { return InterlockedCompareExchange(&g_allowOutsideUndo, 0, 0) != 0; }

QZPROJECT* ScriptPath_CurrentProject() { return App_CurrentProject; }

bool ScriptPath_UndoOpen(const QZPROJECT* project) {
  return project && project->undoBuffer && project->undoBuffer->depth > 0;
}

ScriptProjectChange::ScriptProjectChange() {
  QZPROJECT* project = ScriptPath_CurrentProject();
  if (!project) return;
  outsideUndo_ = !ScriptPath_UndoOpen(project);
  if (!ScriptEdits_AllowedOutsideUndo() && outsideUndo_) {
    result_ = E_UNEXPECTED;
    return;
  }
  lock_.emplace(project, QZLOCK_MODIFY);
  result_ = FAILED(lock_->Result()) ? lock_->Result() : S_OK;
  // Set last, so a refused or unlocked change leaves the destructor nothing to do.
  if (SUCCEEDED(result_)) project_ = project;
}

ScriptProjectChange::~ScriptProjectChange() {
  if (!project_ || !outsideUndo_) return;
  // Members are destroyed after this body, so without the reset the invalidation would run under
  // the modify lock.
  lock_.reset();
  // The segments whose picture the change touched go stale now: an undo
  // step would have checked them at its end.
  PrerenderedVideo_Invalidate(project_, nullptr, 0);
}
