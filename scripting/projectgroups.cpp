#include "scripting/projectgroups.h"

#include <iterator>

#include "kernel/vocabulary/results.h"
#include "model/core/project.h"
#include "model/services/timelineview.h"
#include "scripting/paths.h"
#include "timeline/headers/trackgroup.h"
#include "timeline/trackgroupstate.h"
#include "timeline/view/layout/trackviewtypes.h"

// Named, not anonymous: the library compiles its files in batches, and these
// names are short.
namespace project_groups {

enum : DISPID {
  kTrackGroupCount = kScriptProjectGroupsFirstId,
  kTrackGroupId,
  kGroupSelectedTracks,
  kUngroupSelectedTracks,
  kLastId = kUngroupSelectedTracks,
};

constexpr ScriptMember kMembers[] = {
    {L"TrackGroupCount", kTrackGroupCount},
    {L"TrackGroupId", kTrackGroupId},
    {L"GroupSelectedTracks", kGroupSelectedTracks},
    {L"UngroupSelectedTracks", kUngroupSelectedTracks},
};

// The track-list indexes of the group headers; E_FAIL for a hole in the list.
HRESULT Headers(QZPROJECT* project, LONG wanted, LONG* count, QZTRACK** found) {
  *count = 0;
  const int tracks = project->tracks ? project->tracks->count : 0;
  for (int i = 0; i < tracks; ++i) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
    if (!track) return E_FAIL;
    if (!TrackGroup_IsHeader(project, i)) continue;
    if (*count == wanted) *found = track;
    ++*count;
  }
  return S_OK;
}

HRESULT CountOrId(bool wantId, const ScriptArgs& args, VARIANT* result) {
  LONG index = -1;
  if (wantId) {
    const HRESULT hr = args.Long(0, &index);
    if (FAILED(hr)) return hr;
  }
  QZPROJECT* project = ScriptPath_CurrentProject();
  if (!project) return E_INVALIDARG;
  LONG count = 0;
  QZTRACK* header = nullptr;
  const HRESULT hr = Headers(project, index, &count, &header);
  if (FAILED(hr)) return hr;
  if (!wantId) return ScriptResult_Long(result, count);
  ScriptResult_Long(result, header ? header->id : 0);
  return header ? S_OK : S_FALSE;  // past the last group
}

HRESULT Regroup(bool group, VARIANT* result, bool* changed) {
  auto* timeline = static_cast<TrackViewContext*>(TrackView_Current);
  if (!timeline) return E_UNEXPECTED;
  if (!ScriptPath_CurrentProject()) return E_INVALIDARG;
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  QZTRACK* header = nullptr;
  const HRESULT hr = group ? TrackGroup_GroupSelected(change.Project(), timeline, true, &header)
                           : TrackGroup_UngroupSelectedEach(change.Project(), timeline, true);
  if (hr == QZ_E_GROUPNOTCONTIGUOUS || hr == S_FALSE) return S_FALSE;  // nothing to group or ungroup
  if (FAILED(hr)) return hr;
  *changed = true;
  return group ? ScriptResult_Long(result, header ? header->id : 0) : S_OK;
}

}  // namespace project_groups

const ScriptMember* ScriptProjectGroups_Members(int* count) {
  using namespace project_groups;
  *count = static_cast<int>(std::size(kMembers));
  return kMembers;
}

bool ScriptProjectGroups_Owns(DISPID id) {
  using namespace project_groups;
  return id >= kScriptProjectGroupsFirstId && id <= kLastId;
}

HRESULT ScriptProjectGroups_Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result, bool* changed) {
  using namespace project_groups;
  *changed = false;
  if (flags == DISPATCH_PROPERTYPUT) return DISP_E_MEMBERNOTFOUND;
  switch (id) {
    case kTrackGroupCount:
      return CountOrId(false, args, result);
    case kTrackGroupId:
      return CountOrId(true, args, result);
    case kGroupSelectedTracks:
      return Regroup(true, result, changed);
    default:
      return Regroup(false, result, changed);
  }
}
