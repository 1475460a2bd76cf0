/*
 * Turns a list that was already read into project events, under the modify lock and inside one
 * undo step. The unlocked events go first, then the rows are added in list order, and the step is
 * either rolled back on a cancel or kept.
 */
#include "interchange/edl/edllist.h"

#include "interchange/edl/edltable.h"
#include "kernel/text/qzerrortext.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "kernel/vocabulary/results.h"
#include "model/core/projectlength.h"
#include "model/core/projectlock.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"

namespace {

constexpr wchar_t kLineNotParsedFallback[] = L"Line #%i cannot be parsed: \"%s\"";
constexpr size_t kPercent = 100;

}  // namespace

void EdlList_AddParseError(int lineNumber, const std::wstring& line) {
  const wchar_t* format = QzGetString(nullptr, IDS_EDL_LINE_NOT_PARSED);
  QzErrorHandler_DetailsAddString(EDL_E_LINENOTPARSED,
                                  QzFormat(format && *format ? format : kLineNotParsedFallback, lineNumber, line.c_str()).c_str());
}

HRESULT EdlList_Apply(QZPROJECT* project, const EdlList& list, const wchar_t* fileName, EdlJobControl* control) {
  if (!project) return E_POINTER;
  // EDL_S_PARSEERROR passes this test, so the rows read before the bad line are still imported.
  if (list.result == 1 || list.result == QZ_E_CANCELLED || FAILED(list.result)) return list.result;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  const HRESULT step = UndoBegin(project, kUndoOpEdlImport, Edl_FileNameOf(fileName).c_str());
  if (FAILED(step)) return step;
  UndoRecordMedia(project, kUndoKindMediaPool, nullptr);
  Edl_DeleteUnlockedEvents(project);
  HRESULT result = S_OK;
  std::unordered_set<std::wstring> opened;  // each file is tried once an import
  const size_t count = list.rows.size();
  // Only a step of its own can be taken back whole (none while undo is off).
  const bool stoppable = step == S_OK;
  for (size_t i = 0; i < count; ++i) {
    if (control && i > 0 && i % kEdlRowsBetweenChecks == 0) {
      // With 1000 rows the checks come at rows 256, 512 and 768 and report 25, 51 and 76 percent.
      control->Progress(static_cast<int>(i * kPercent / count));
      if (stoppable && control->Cancelled()) {
        // Half a list is no import: the step goes back, the events that went with it.
        UndoEnd(project, TRUE);
        return QZ_E_CANCELLED;
      }
    }
    const EdlListRow& item = list.rows[i];
    if (EdlRow_AddToProject(project, item.row, &opened) == 1 || !list.refusedRowStops) continue;
    EdlList_AddParseError(item.lineNumber, item.lineText);
    result = EDL_S_PARSEERROR;
    break;
  }
  // A refused row comes from a line ahead of the one where reading stopped, so its error stands
  // and this one is not added to it.
  if (result == S_OK && list.result == EDL_S_PARSEERROR) {
    EdlList_AddParseError(list.errorLine, list.errorText);
    result = EDL_S_PARSEERROR;
  }
  // Runs after a parse error too, since the rows added so far stay.
  Project_UpdateLength(project, TRUE, list.prerenderedLength ? TRUE : FALSE);
  UndoMarkModified(project);
  UndoEnd(project, FALSE);
  return result;
}
