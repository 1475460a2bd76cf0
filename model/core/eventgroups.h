// Event groups: events tied together by their identities, kept on the
// project's group list, and the repair pass that runs after a project is read.
#pragma once

#include <windows.h>
#include <cstdint>

#include "kernel/base/qzlist.h"

struct QZPROJECT;
struct QZTRACK;
struct QZEVENT;

struct QZEVENTGROUPMEMBER {
  int64_t identity;
};
struct QZEVENTGROUP {
  tQZLIST* members;          // 8-byte member entries
  int32_t id;
  uint32_t flags;
};

// Group flags.
enum : uint32_t {
  QZEVENTGROUP_F_DEFAULT = 0x1,
  QZEVENTGROUP_F_SELECT_ALL = 0x2,  // selecting one member selects every member
  QZEVENTGROUP_F_VISITED = 0x4,     // transient, Project_MarkGroupedEvents
};
constexpr uint32_t QZEVENTGROUP_DEFAULT_FLAGS = 3;
// Second event flag word: the event shares a group with a marked event.
constexpr uint32_t QZEVENT_F2_GROUP_MARK = 0x200;

inline uint32_t EventIdentity_Low(int64_t identity) { return static_cast<uint32_t>(identity); }
inline uint32_t EventIdentity_High(int64_t identity) { return static_cast<uint32_t>(static_cast<uint64_t>(identity) >> 32); }
inline int64_t EventIdentity_Make(uint32_t low, uint32_t high) {
  return static_cast<int64_t>(static_cast<uint64_t>(high) << 32 | low);
}
// The event type an identity carries in its top four bits.
inline int EventIdentity_Type(int64_t identity) { return static_cast<int>(EventIdentity_High(identity) >> 28); }

HRESULT Project_CreateEventGroupList(QZPROJECT* project);
tQZLIST* Project_GetEventGroupList(const QZPROJECT* project);
int Project_CountEventGroups(const QZPROJECT* project);
// No bounds check: 0 <= index < count.
QZEVENTGROUP* Project_GetEventGroup(const QZPROJECT* project, int index);
QZEVENTGROUP* Project_FindEventGroupById(const QZPROJECT* project, int32_t id);

// A new empty group at the end of the list with a fresh program-wide id.
// E_UNEXPECTED (outputs null and -1) when the project has no group list.
HRESULT Project_CreateEventGroup(QZPROJECT* project, uint32_t flags, QZEVENTGROUP** group, int* index);
// Appends a group that takes over the source's member list (the source's
// pointer is cleared) and flags, with a fresh id. The source keeps its list on failure.
HRESULT Project_AppendEventGroup(QZPROJECT* project, QZEVENTGROUP* source);

// Appends the event's identity (no test for an entry already there); 0.
HRESULT EventGroup_AddEvent(QZPROJECT* project, QZEVENTGROUP* group, QZEVENT* event);
// Removes the first entry of the event; the group's new member count (the
// unchanged count when the event is not held). An emptied group is deleted
// when `deleteIfEmptied` is set.
int EventGroup_RemoveEvent(QZPROJECT* project, QZEVENTGROUP* group, QZEVENT* event, BOOL deleteIfEmptied);
// 1 when the event was in no group, else 0.
int Event_RemoveFromAllGroups(QZPROJECT* project, QZEVENT* event, BOOL deleteIfEmptied);
// Puts the target into every group of the source (after taking it out of its
// own); 1 when the target was in no group and the source is in none, else 0.
int Event_CopyGroupMembership(QZPROJECT* project, QZEVENT* source, QZEVENT* target);
// 1 when the group was listed and is deleted, 0 when not found.
int Project_DeleteEventGroup(QZPROJECT* project, QZEVENTGROUP* group);
// Deletes the groups of [first, first + count) that hold exactly one entry.
// E_INVALIDARG, deleting nothing, when the range passes the end.
HRESULT Project_DeleteSingleMemberGroups(QZPROJECT* project, int first, int count);
// Deletes every group and the list.
void Project_FreeEventGroups(QZPROJECT* project);

// The event of an identity: on the track, or on the project's tracks of the
// identity's type in track order. Null when none.
QZEVENT* Project_FindEventById(const QZPROJECT* project, const QZTRACK* track, uint32_t low, uint32_t high);
// The first group from *position (0 without one) that holds the event; the
// position then names the index after it. Null, position unchanged, when none.
QZEVENTGROUP* Project_FindGroupOfEvent(QZPROJECT* project, int* position, const QZEVENT* event);
// Entries equal to the event's identity over all groups.
int Project_CountGroupsOfEvent(const QZPROJECT* project, const QZEVENT* event);
// Marks (second flag bit 0x200) every event sharing a group with an event of
// the list (QZEVENT pointers, or null); earlier marks are cleared.
void Project_MarkGroupedEvents(QZPROJECT* project, const tQZLIST* events);
// After reading: renews duplicate identities, recounts group counts, drops
// entries of missing events and groups left with one member.
HRESULT Project_RepairEventGroups(QZPROJECT* project);
