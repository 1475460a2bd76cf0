/*
 * Gives scripts the timeline's track groups by way of their header track. A call turns the
 * header's id into a fresh list of member tracks, taken from a consecutive run of the project's
 * track list with the header in front. Reads answer from that list; rename, mute and solo open a
 * project change, record undo per track and flag the project. The changed flag tells the caller
 * whether a notice is due, and it can be true together with a failure.
 */
#include "scripting/objects/trackgroups.h"

#include <iterator>
#include <string>
#include <vector>

#include "kernel/vocabulary/refreshflags.h"
#include "model/automation/automation.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/core/tracksettings.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "scripting/bstr.h"
#include "scripting/objectkeys.h"
#include "scripting/paths.h"
#include "timeline/trackgroupstate.h"

namespace {

// The ids are consecutive and as many as the rows of kGroupMembers, because ScriptTrackGroups_Owns
// derives its range from the row count.
enum : DISPID {
  kMemberCount = kScriptTrackGroupsFirstId,
  kMember,
  kGroupName,
  kGroupMuted,
  kMuteGroup,
  kNoMemberSoloed,
  kSoloGroup,
};

constexpr ScriptMember kGroupMembers[] = {
    {L"GroupMemberCount", kMemberCount}, {L"GroupMember", kMember},
    {L"GroupName", kGroupName},          {L"GroupMuted", kGroupMuted},
    {L"MuteGroup", kMuteGroup},          {L"NoGroupMemberSoloed", kNoMemberSoloed},
    {L"SoloGroup", kSoloGroup},
};

constexpr int32_t kGroupWriteKind = 8;  // how a script's write reaches the automation
constexpr int32_t kGroupMuteValue = 20;       // the automation's mute value, 1.0 muted

// The tracks of the group the header track of argument 0 heads, the header first.
HRESULT FindTrackGroup(const ScriptArgs& args, std::vector<QZTRACK*>* members) {
  members->clear();
  LONG id = 0;
  const HRESULT hr = args.Long(0, &id);
  if (FAILED(hr)) return hr;
  QZPROJECT* project = ScriptPath_CurrentProject();
  QZTRACK* header = ScriptKey_Track(project, id);
  if (!header) return E_INVALIDARG;
  const int index = Project_FindTrackIndex(project, header);
  if (!TrackGroup_IsHeader(project, index)) return E_INVALIDARG;
  const int last = TrackGroup_GetLastTrackIndex(project, index);
  // With the header at index 4 and the last track at 7, four tracks are listed, and GroupMember
  // reaches them as 0 to 3.
  for (int i = index; i <= last; ++i) members->push_back(*QzList_Item<QZTRACK*>(project->tracks, i));
  return S_OK;
}

// A member without automation counts as not muted, which makes GroupMuted false for the whole
// group.
bool GroupMemberMuted(QZTRACK* track) { return track->automation && track->automation->GetValueAtCursor(kGroupMuteValue, 0) != 0.0f; }

HRESULT MemberAt(const std::vector<QZTRACK*>& members, const ScriptArgs& args, VARIANT* result) {
  LONG index = 0;
  const HRESULT hr = args.Long(1, &index);
  if (FAILED(hr)) return hr;
  if (index < 0 || index >= static_cast<LONG>(members.size())) return E_FAIL;
  return ScriptResult_Long(result, members[static_cast<size_t>(index)]->id);
}

HRESULT RenameGroup(QZTRACK* header, const ScriptArgs& args) {
  std::wstring name;
  HRESULT hr = ScriptArgs_CutText(args, 1, &name);
  if (FAILED(hr)) return hr;
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  UndoRecordTrack(change.Project(), header, kUndoKindTrackHeader, 0);
  // An empty name gives the group the header's default text again.
  if (FAILED(hr = Track_SetGroupName(change.Project(), header, name.empty() ? nullptr : name.c_str()))) return hr;
  Project_SetChanged(change.Project(), QZCHANGE_NAMES);
  RefreshFlags_Or(REFRESH_WORD_TRACK_HEADER, 1);
  return S_OK;
}

// Every member muted or not, or soloed or not; solo stops at the first failure.
HRESULT SetEveryMember(DISPID id, const std::vector<QZTRACK*>& members, const ScriptArgs& args, bool* changed) {
  bool on = false;
  HRESULT hr = args.Bool(1, &on);
  if (FAILED(hr)) return hr;
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  for (QZTRACK* track : members) {
    if (id == kMuteGroup) {
      // Skipped without a failure: there is no automation to hold the mute value, and the
      // remaining members are still handled.
      if (!track->automation) continue;
      // Mute is recorded as track data, whose undo kind depends on the track's type; solo is a
      // flag and goes under the track header.
      UndoRecordTrack(change.Project(), track,
                      track->type == QZTRACK_VIDEO ? kUndoKindVideoTrackData : kUndoKindAudioTrackData, 0);
      hr = track->automation->SetValueAtCursor(kGroupMuteValue, 0, kGroupWriteKind, on ? 1.0f : 0.0f, FALSE);
    } else {
      UndoRecordTrack(change.Project(), track, kUndoKindTrackHeader, 0);
      hr = Track_SetFlags(track, on ? static_cast<uint32_t>(QZTRACK_F_SOLO) : 0u, QZTRACK_F_SOLO);
    }
    // Ends the loop for mute as well as solo: with four members and a failure on the third, the
    // first two stay changed and the fourth is not tried.
    if (FAILED(hr)) break;
    *changed = true;  // the members before a failure stay changed (the run's step takes them back)
  }
  // With nothing altered there is nothing to announce. hr is then the first failure, or a success
  // when no member had automation to mute.
  if (!*changed) return hr;
  Project_SetChanged(change.Project(), QZCHANGE_MUTE_SOLO);
  RefreshFlags_Or(REFRESH_WORD_TRACK_HEADER, 1);
  return hr;
}

}  // namespace

const ScriptMember* ScriptTrackGroups_Members(int* count) {
  *count = static_cast<int>(std::size(kGroupMembers));
  return kGroupMembers;
}

bool ScriptTrackGroups_Owns(DISPID id) {
  // With seven rows the range runs from the first id to the first id plus 6.
  return id >= kScriptTrackGroupsFirstId && id < kScriptTrackGroupsFirstId + static_cast<DISPID>(std::size(kGroupMembers));
}

HRESULT ScriptTrackGroups_Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result, bool* changed) {
  *changed = false;
  const bool put = flags == DISPATCH_PROPERTYPUT;
  // GroupName is the one member that can be assigned; MuteGroup and SoloGroup are calls that take
  // on or off as argument 1.
  if (put && id != kGroupName) return DISP_E_MEMBERNOTFOUND;
  std::vector<QZTRACK*> members;
  HRESULT hr = FindTrackGroup(args, &members);
  if (FAILED(hr)) return hr;
  switch (id) {
    case kMemberCount:
      return ScriptResult_Long(result, static_cast<LONG>(members.size()));
    case kMember:
      return MemberAt(members, args, result);
    case kGroupName:
      if (!put) return ScriptResult_Text(result, Track_GetGroupName(members[0]));
      hr = RenameGroup(members[0], args);
      break;
    case kGroupMuted: {
      // One member that is not muted is enough to make the answer false.
      bool all = true;
      for (QZTRACK* track : members) all = all && GroupMemberMuted(track);
      return ScriptResult_Bool(result, all);
    }
    case kNoMemberSoloed: {
      bool none = true;
      for (const QZTRACK* track : members) none = none && !(track->flags & QZTRACK_F_SOLO);
      return ScriptResult_Bool(result, none);
    }
    case kMuteGroup:
    case kSoloGroup:
      return SetEveryMember(id, members, args, changed);
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
  // Reached after a rename alone; the mute and solo calls return above, having set changed
  // themselves.
  if (SUCCEEDED(hr)) *changed = true;
  return hr;
}
