/*
 * Answers script calls on the event groups of the current project. Call picks the method by member
 * id, and each one that takes a group id resolves it again through FindGroup, so no project or
 * group pointer is kept between calls. The edits share one order: check the arguments, open a
 * ScriptProjectChange, record undo if a step is open, alter the groups, set the change bit, then
 * call NotifyChange. Reads skip all of that and write straight into the result.
 */
#include "scripting/objects/group.h"

#include <new>

#include "kernel/vocabulary/refreshflags.h"
#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/services/undorecorder.h"
#include "scripting/objectkeys.h"
#include "scripting/paths.h"

namespace {

enum : DISPID {
  kGroupMemberCount = kFirstMemberId,
  kMemberTrackId,
  kMemberEventId,
  kCreate,
  kDelete,
  kGroupAddEvent,
  kRemoveEvent,
  kMemberType,
};

// Pairs each script name with the id that Call switches on. A new member needs an id, a row here
// and a case in Call; without the case it ends as DISP_E_MEMBERNOTFOUND.
constexpr ScriptMember kGroupMembersId[] = {
    {L"MemberCount", kGroupMemberCount}, {L"MemberTrackId", kMemberTrackId}, {L"MemberEventId", kMemberEventId},
    {L"Create", kCreate},           {L"Delete", kDelete},               {L"AddEvent", kGroupAddEvent},
    {L"RemoveEvent", kRemoveEvent},     {L"MemberType", kMemberType},
};

// The project change word's bit for the event groups.
constexpr uint32_t kChangeEventGroups = 0x10;

// A group without a list counts as empty, so the range check in Member turns away every index
// before the list is read.
int MemberCount(const QZEVENTGROUP* group) { return group->members ? group->members->count : 0; }

// A group id that names no group: E_UNEXPECTED, as for a missing project.
HRESULT FindGroup(const ScriptArgs& args, QZPROJECT** project, QZEVENTGROUP** group) {
  *group = nullptr;
  LONG id = 0;
  const HRESULT hr = args.Long(0, &id);
  if (FAILED(hr)) return hr;
  *project = ScriptPath_CurrentProject();
  if (!*project) return E_UNEXPECTED;
  *group = Project_FindEventGroupById(*project, id);
  return *group ? S_OK : E_UNEXPECTED;
}

}  // namespace

ScriptGroupObject* ScriptGroupObject::Create(ScriptRoot* root) { return new (std::nothrow) ScriptGroupObject(root); }

const ScriptMember* ScriptGroupObject::Members(int* count) const {
  *count = static_cast<int>(sizeof(kGroupMembersId) / sizeof(kGroupMembersId[0]));
  return kGroupMembersId;
}

// Takes the group id and a zero-based member index, and serves MemberTrackId, MemberEventId and
// MemberType, which differ only in the value handed back.
HRESULT ScriptGroupObject::Member(MemberPart part, const ScriptArgs& args, VARIANT* result) {
  QZPROJECT* project = nullptr;
  QZEVENTGROUP* group = nullptr;
  HRESULT hr = FindGroup(args, &project, &group);
  if (FAILED(hr)) return hr;
  LONG index = 0;
  if (FAILED(hr = args.Long(1, &index))) return hr;
  // With three members, 0 to 2 pass and 3 gives E_INVALIDARG.
  if (index < 0 || index >= MemberCount(group)) return E_INVALIDARG;
  // A member holds the event's 64-bit identity, not a pointer, so the event is looked up by the
  // two halves on every call.
  const int64_t identity = QzList_Item<QZEVENTGROUPMEMBER>(group->members, index)->identity;
  const QZEVENT* event =
      Project_FindEventById(project, nullptr, EventIdentity_Low(identity), EventIdentity_High(identity));
  // A member whose event went.
  if (!event || !event->track) return E_UNEXPECTED;
  switch (part) {
    case MemberPart::Track:
      return ScriptResult_Long(result, event->track->id);
    case MemberPart::Type:
      return ScriptResult_Long(result, static_cast<LONG>(event->type));
    default:
      return ScriptResult_EventId(result, identity);
  }
}

HRESULT ScriptGroupObject::CreateGroup(VARIANT* result) {
  ScriptProjectChange change;
  // E_FAIL becomes E_UNEXPECTED, the code FindGroup gives without a project; other failures pass
  // through unchanged.
  if (FAILED(change.Result())) return change.Result() == E_FAIL ? E_UNEXPECTED : change.Result();
  // Recorded before the group is made, so that undo has the state without it.
  if (ScriptPath_UndoOpen(change.Project())) UndoRecordEventGroups(change.Project());
  QZEVENTGROUP* group = nullptr;
  int index = -1;
  HRESULT hr = Project_CreateEventGroup(change.Project(), 1, &group, &index);
  if (FAILED(hr)) return hr;
  if (!group) return E_UNEXPECTED;
  // Copied out before NotifyChange, so the result does not depend on the group pointer afterwards.
  const LONG id = group->id;
  Project_SetChanged(change.Project(), kChangeEventGroups);
  if (FAILED(hr = NotifyChange())) return hr;
  return ScriptResult_Long(result, id);
}

HRESULT ScriptGroupObject::Delete(const ScriptArgs& args) {
  QZPROJECT* project = nullptr;
  QZEVENTGROUP* group = nullptr;
  // An unknown id returns here, before a change is opened or undo recorded.
  HRESULT hr = FindGroup(args, &project, &group);
  if (FAILED(hr)) return hr;
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  if (ScriptPath_UndoOpen(project)) UndoRecordEventGroups(project);
  // Zero ends the call as a success, but with no change bit set and no notification.
  if (Project_DeleteEventGroup(project, group) == 0) return S_OK;
  Project_SetChanged(project, kChangeEventGroups);
  return NotifyChange();
}

// Takes the group id, track id and event id. All three are resolved before the change opens, so a
// bad one leaves the project untouched.
HRESULT ScriptGroupObject::AddOrRemove(bool add, const ScriptArgs& args, VARIANT* result) {
  QZPROJECT* project = nullptr;
  QZEVENTGROUP* group = nullptr;
  HRESULT hr = FindGroup(args, &project, &group);
  if (FAILED(hr)) return hr;
  LONG trackId = 0;
  int64_t eventId = 0;
  if (FAILED(hr = args.Long(1, &trackId)) || FAILED(hr = ScriptArgs_EventId(args, 2, &eventId))) return hr;
  QZEVENT* event = ScriptKey_Event(project, trackId, eventId);
  if (!event) return E_UNEXPECTED;
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  if (ScriptPath_UndoOpen(project)) {
    // Both the groups and the event list of the event's track are recorded, ahead of the first
    // edit.
    UndoRecordEventGroups(project);
    UndoRecordTrack(project, event->track, kUndoKindEventList, 0);
  }
  if (add) {
    // An event is in one group at a time here: it leaves the others first.
    Event_RemoveFromAllGroups(project, event, FALSE);
    if (FAILED(hr = EventGroup_AddEvent(project, group, event))) return hr;
  } else {
    EventGroup_RemoveEvent(project, group, event, FALSE);
  }
  Project_SetChanged(project, kChangeEventGroups);
  if (FAILED(hr = NotifyChange())) return hr;
  // The member count after the add, less one: an add that leaves four members gives 3. A removal
  // writes no result.
  return add ? ScriptResult_Long(result, MemberCount(group) - 1) : S_OK;
}

HRESULT ScriptGroupObject::Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) {
  // No member here can be assigned, so a put is refused before the id is looked at.
  if (flags == DISPATCH_PROPERTYPUT) return DISP_E_MEMBERNOTFOUND;
  switch (id) {
    case kGroupMemberCount: {
      QZPROJECT* project = nullptr;
      QZEVENTGROUP* group = nullptr;
      const HRESULT hr = FindGroup(args, &project, &group);
      if (FAILED(hr)) return hr;
      return ScriptResult_Long(result, MemberCount(group));
    }
    case kMemberTrackId:
      return Member(MemberPart::Track, args, result);
    case kMemberEventId:
      return Member(MemberPart::Event, args, result);
    case kMemberType:
      return Member(MemberPart::Type, args, result);
    case kCreate:
      return CreateGroup(result);
    case kDelete:
      return Delete(args);
    case kGroupAddEvent:
      return AddOrRemove(true, args, result);
    case kRemoveEvent:
      return AddOrRemove(false, args, result);
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}
