// The project object's edits of the main timeline and its event groups:
// inserting time (as Edit > Insert Time does) and the groups by index.
#include "model/core/eventgroups.h"
#include "model/core/project.h"
#include "model/services/timelineview.h"
#include "scripting/paths.h"
#include "scripting/project.h"
#include "scripting/scriptprogram.h"
#include "timeline/edit/clipboard/rangeedits.h"
#include "timeline/view/layout/trackviewtypes.h"
#include "timeline/view/layout/trackviewselection.h"

HRESULT ScriptProjectObject::InsertTime(const ScriptArgs& args) {
  int64_t start = 0, length = 0;
  bool allTracks = false;
  HRESULT hr = args.Int64(0, &start);
  if (SUCCEEDED(hr)) hr = args.Int64(1, &length);
  if (SUCCEEDED(hr) && args.Has(2)) hr = args.Bool(2, &allTracks);
  if (FAILED(hr)) return hr;
  auto* timeline = static_cast<TrackViewContext*>(TrackView_Current);
  if (!timeline) return E_FAIL;
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  if (timeline->project != change.Project()) return E_FAIL;
  TrackView_SyncSelectedEvents(timeline);
  // A negative start or length asks the user with the Insert Time dialog.
  const int done = TrackView_InsertTimeCommand(timeline, start, length, allTracks ? 1 : 0);
  if (done < 0) return E_FAIL;
  if (done > 0) return S_FALSE;  // nothing changed, or the user cancelled
  return NotifyChange();
}

HRESULT ScriptProjectObject::EventGroups(bool wantId, const ScriptArgs& args, VARIANT* result) {
  QZPROJECT* project = ScriptPath_CurrentProject();
  if (!project) return E_UNEXPECTED;
  const int count = Project_CountEventGroups(project);
  if (!wantId) return ScriptResult_Long(result, count);
  LONG index = 0;
  const HRESULT hr = args.Long(0, &index);
  if (FAILED(hr)) return hr;
  const QZEVENTGROUP* group = index >= 0 && index < count ? Project_GetEventGroup(project, index) : nullptr;
  if (!group) return E_UNEXPECTED;
  return ScriptResult_Long(result, group->id);
}

HRESULT ScriptProjectObject::ShowBusMapping(VARIANT* result) {
  QZPROJECT* project = ScriptPath_CurrentProject();
  if (!project) return E_UNEXPECTED;
  const HRESULT hr = ScriptProgram().ShowMultichannelBuses(nullptr, project);
  if (FAILED(hr)) return hr;
  return ScriptResult_Bool(result, hr == S_OK);
}
