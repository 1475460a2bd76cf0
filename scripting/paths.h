// The way every script change reaches the current project: found again at
// each call, refused with E_UNEXPECTED while no undo step is open and edits
// outside undo are not allowed, and changed under the project's modify lock,
// which is released when the change object goes away (on every path). A
// change made outside an undo step has no step end to check the prerendered
// video against, so the change object checks it as it goes.
#pragma once

#include <windows.h>

#include <optional>

#include "model/core/projectlock.h"

struct QZPROJECT;

// The program-wide switch that lets scripts change the project without an
// open undo step.
void ScriptEdits_AllowOutsideUndo(bool allow);
bool ScriptEdits_AllowedOutsideUndo();

// The current project, or null.
QZPROJECT* ScriptPath_CurrentProject();
// An undo step is open on the project.
bool ScriptPath_UndoOpen(const QZPROJECT* project);

class ScriptProjectChange {
 public:
  // E_FAIL without a current project; E_UNEXPECTED outside an undo step
  // (unless allowed); else the modify lock's result.
  ScriptProjectChange();
  ~ScriptProjectChange();
  ScriptProjectChange(const ScriptProjectChange&) = delete;
  ScriptProjectChange& operator=(const ScriptProjectChange&) = delete;
  HRESULT Result() const { return result_; }
  QZPROJECT* Project() const { return project_; }

 private:
  QZPROJECT* project_ = nullptr;
  HRESULT result_ = E_FAIL;
  bool outsideUndo_ = false;
  std::optional<ProjectLockGuard> lock_;
};
