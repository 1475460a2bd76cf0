/*
 * Remembers the last nudge in one program-wide context, which a new record overwrites. A later
 * nudge continues it only while project, event identity, kind and the current undo stamp still
 * match.
 */
#include "timeline/edit/trims/editcontext.h"

#include "model/core/event.h"
#include "model/core/projectaccessors.h"
#include "model/services/undorecorder.h"

namespace {

struct Context {
  const QZPROJECT* project = nullptr;
  int64_t identity = 0;
  int kind = 0;
  int32_t stamp = -1;
};
Context g_last;

}  // namespace

int32_t EditContext_Stamp(const QZPROJECT* project) {
  const UndoBuffer* buffer = project ? Project_GetUndoBuffer(project) : nullptr;
  return buffer ? buffer->stamp.Value() : -1;
}

void EditContext_Record(const QZPROJECT* project, const QZEVENT* event, int kind) {
  const int32_t stamp = EditContext_Stamp(project);
  // A nudge without a project, event or undo buffer can't be continued, so the older context goes
  // too instead of matching later.
  if (!project || !event || stamp < 0) {
    EditContext_Forget();
    return;
  }
  g_last = Context{project, event->identity, kind, stamp};
}

bool EditContext_Continues(const QZPROJECT* project, const QZEVENT* event, int kind) {
  return project && event && g_last.project == project && g_last.identity == event->identity && g_last.kind == kind &&
         g_last.stamp >= 0 && g_last.stamp == EditContext_Stamp(project);
}

void EditContext_Forget() { g_last = Context{}; }
