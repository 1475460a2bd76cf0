/*
 * Keeps a project's event groups: a list of group records, each with its own list of member
 * events. Members are stored as 64-bit event identities, not pointers, and are turned back into
 * events by searching the tracks. Each event also carries groupCount, the number of entries that
 * name it; adding, removing and deleting must keep it in step, because lookups give up at once
 * when it is 0. Project_CreateEventGroupList has to run before a group can be created or appended.
 * Project_RepairEventGroups rebuilds identities, counts and entries when they may have drifted
 * apart.
 */
#include "model/core/eventgroups.h"

#include <unordered_map>

#include "kernel/vocabulary/results.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"

namespace {

constexpr DWORD kGroupListFlags = QZLIST_F_ZEROED | 2;
constexpr DWORD kMemberListFlags = QZLIST_F_ZEROED | 4;

// One counter for all projects; ids are never stored.
volatile LONG g_groupIdCounter = 0;

void Changed(QZPROJECT* project) { Project_SetChanged(project, QZCHANGE_TRACK_EVENTS); }

// Gives 0 for a missing group or member list, so loops bounded by it never reach MemberAt without
// a list.
int MemberCount(const QZEVENTGROUP* group) { return group && group->members ? group->members->count : 0; }

int64_t* MemberAt(const QZEVENTGROUP* group, int i) { return QzList_Item<int64_t>(group->members, i); }

// Returns the first entry only; an identity may stand in a group more than once.
int FindMember(const QZEVENTGROUP* group, int64_t identity) {
  const int n = MemberCount(group);
  for (int i = 0; i < n; ++i)
    if (*MemberAt(group, i) == identity) return i;
  return -1;
}

QZTRACK* TrackAt(const QZPROJECT* project, int i) { return *QzList_Item<QZTRACK*>(project->tracks, i); }
int TrackCount(const QZPROJECT* project) { return project && project->tracks ? project->tracks->count : 0; }
int EventCount(const QZTRACK* track) { return track->events ? track->events->count : 0; }
QZEVENT* EventAt(const QZTRACK* track, int i) { return *QzList_Item<QZEVENT*>(track->events, i); }

// Visits events in track order, then in list order. The callback may change an event's fields but
// must not add or remove events or tracks, as the walk goes by index.
template <typename F>
void ForEachEvent(const QZPROJECT* project, F&& f) {
  for (int t = 0; t < TrackCount(project); ++t) {
    const QZTRACK* track = TrackAt(project, t);
    for (int e = 0; e < EventCount(track); ++e) f(track, EventAt(track, e));
  }
}

QZEVENT* FindOnTrack(const QZTRACK* track, int64_t identity) {
  for (int e = 0; e < EventCount(track); ++e) {
    QZEVENT* event = EventAt(track, e);
    if (event->identity == identity) return event;
  }
  return nullptr;
}

// Searches without a track, so it sees only tracks whose type matches the one in the identity, and
// returns the first match.
QZEVENT* FindEvent(const QZPROJECT* project, int64_t identity) {
  return Project_FindEventById(project, nullptr, EventIdentity_Low(identity), EventIdentity_High(identity));
}

// Whether a search without a track can see events of the track.
bool Searchable(const QZTRACK* track, int64_t identity) { return track->type == EventIdentity_Type(identity); }

}  // namespace

// Calling it again is harmless: the existing list stays and the result is S_FALSE.
HRESULT Project_CreateEventGroupList(QZPROJECT* project) {
  if (!project) return E_POINTER;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  if (project->eventGroups) return S_FALSE;
  return QzList_CreateEx(&project->eventGroups, sizeof(void*), 0, 16, kGroupListFlags);
}

tQZLIST* Project_GetEventGroupList(const QZPROJECT* project) { return project ? project->eventGroups : nullptr; }

int Project_CountEventGroups(const QZPROJECT* project) {
  return project && project->eventGroups ? project->eventGroups->count : 0;
}

// Does no checks, so the project must have a group list and the index must be below
// Project_CountEventGroups.
QZEVENTGROUP* Project_GetEventGroup(const QZPROJECT* project, int index) {
  return *QzList_Item<QZEVENTGROUP*>(project->eventGroups, index);
}

QZEVENTGROUP* Project_FindEventGroupById(const QZPROJECT* project, int32_t id) {
  for (int i = 0; i < Project_CountEventGroups(project); ++i) {
    QZEVENTGROUP* group = Project_GetEventGroup(project, i);
    if (group->id == id) return group;
  }
  return nullptr;
}

// The outputs are reset first, so after a failure they read null and -1. The new group has no
// members yet.
HRESULT Project_CreateEventGroup(QZPROJECT* project, uint32_t flags, QZEVENTGROUP** out, int* index) {
  if (out) *out = nullptr;
  if (index) *index = -1;
  if (!project) return E_POINTER;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  if (!project->eventGroups) return E_UNEXPECTED;
  tQZLIST* members = nullptr;
  // The member list is made before the group record, so a failure never leaves a record without
  // its list in the project. If the record fails instead, the list belongs to nobody and is
  // destroyed here.
  HRESULT hr = QzList_CreateEx(&members, sizeof(int64_t), 0, 8, kMemberListFlags);
  void* item = nullptr;
  if (SUCCEEDED(hr)) {
    hr = QzList_AllocItem(project->eventGroups, sizeof(QZEVENTGROUP), &item);
    if (FAILED(hr)) QzList_Destroy(members);
  }
  if (SUCCEEDED(hr)) {
    auto* group = static_cast<QZEVENTGROUP*>(item);
    group->flags = flags;
    group->id = InterlockedIncrement(&g_groupIdCounter);
    group->members = members;
    if (index) *index = project->eventGroups->count - 1;
    if (out) *out = group;
  }
  Changed(project);
  return hr;
}

// Moves the members into a new group with a fresh id; the source keeps its record but loses its
// list. No event's groupCount is changed, so the counts must already include these entries or be
// rebuilt by Project_RepairEventGroups.
HRESULT Project_AppendEventGroup(QZPROJECT* project, QZEVENTGROUP* source) {
  if (!project || !source) return E_POINTER;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  HRESULT hr = project->eventGroups ? S_OK : E_UNEXPECTED;
  void* item = nullptr;
  if (SUCCEEDED(hr)) hr = QzList_AllocItem(project->eventGroups, sizeof(QZEVENTGROUP), &item);
  if (SUCCEEDED(hr)) {
    auto* group = static_cast<QZEVENTGROUP*>(item);
    group->members = source->members;
    group->flags = source->flags;
    group->id = InterlockedIncrement(&g_groupIdCounter);
    source->members = nullptr;  // the list now belongs to the new group
  }
  Changed(project);
  return hr;
}

// Does not look for an existing entry: an event added twice has two entries and counts twice,
// which matches how Project_CountGroupsOfEvent counts.
HRESULT EventGroup_AddEvent(QZPROJECT* project, QZEVENTGROUP* group, QZEVENT* event) {
  if (!project || !group || !event) return E_POINTER;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  if (!group->members) {
    HRESULT hr = QzList_CreateEx(&group->members, sizeof(int64_t), 0, 8, kMemberListFlags);
    if (FAILED(hr)) return hr;
  }
  // The count goes up only after the insertion worked, so a failure leaves the entries and the
  // count in agreement.
  HRESULT hr = QzList_InsertList(group->members, -1, &event->identity, 1);
  if (FAILED(hr)) return hr;
  ++event->groupCount;
  Changed(project);
  return S_OK;
}

// Removes one entry and returns how many remain, or the unchanged number when the event is not a
// member. With deleteIfEmptied, removing the last member also deletes the group, and the caller's
// group pointer is then no longer valid.
int EventGroup_RemoveEvent(QZPROJECT* project, QZEVENTGROUP* group, QZEVENT* event, BOOL deleteIfEmptied) {
  if (!project || !group || !event) return 0;
  Project_Lock(project, QZLOCK_MODIFY);
  const int n = MemberCount(group);
  const int at = FindMember(group, event->identity);
  if (at < 0) {
    Project_Unlock(project, QZLOCK_MODIFY);
    return n;
  }
  QzList_DeleteList(group->members, at, 1, 0);
  if (event->groupCount > 0) --event->groupCount;
  Changed(project);
  Project_Unlock(project, QZLOCK_MODIFY);
  // n was read before the removal, so 1 means the group is empty now. The deletion takes the lock
  // for itself.
  if (deleteIfEmptied && n == 1) Project_DeleteEventGroup(project, group);
  return n - 1;
}

// Returns 0 when the groups were walked and 1 when there was nothing to do. The walk ends as soon
// as groupCount reaches 0, so a count that is too low would leave entries behind.
int Event_RemoveFromAllGroups(QZPROJECT* project, QZEVENT* event, BOOL deleteIfEmptied) {
  if (!project || !event || event->groupCount == 0) return 1;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  for (int i = Project_CountEventGroups(project) - 1; i >= 0 && event->groupCount != 0; --i) {
    // A deletion shifts only the groups after i; the walk goes downwards.
    if (i >= Project_CountEventGroups(project)) continue;
    EventGroup_RemoveEvent(project, Project_GetEventGroup(project, i), event, deleteIfEmptied);
  }
  Changed(project);
  return 0;
}

// Takes the target out of its own groups, then adds it to each group of the source. A group that
// both share still holds the source and so is not deleted as empty. The result is 1 only when the
// target was in no group and joined none.
int Event_CopyGroupMembership(QZPROJECT* project, QZEVENT* source, QZEVENT* target) {
  if (!project || !source || !target) return 1;
  int result = Event_RemoveFromAllGroups(project, target, TRUE);
  int position = 0;
  // The position moves past each group found, so every group is met once. Adding a member changes
  // only that group's list, not the list of groups, and the position stays right.
  while (QZEVENTGROUP* group = Project_FindGroupOfEvent(project, &position, source)) {
    if (SUCCEEDED(EventGroup_AddEvent(project, group, target))) result = 0;
  }
  return result;
}

// Compares by address and returns 0 when the group is not in this project's list. Otherwise the
// record is gone afterwards and the pointer must not be used.
int Project_DeleteEventGroup(QZPROJECT* project, QZEVENTGROUP* group) {
  if (!project || !group || !project->eventGroups) return 0;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  const int at = QzList_FindSpecificItemRange(project->eventGroups, 0, -1, group);
  if (at < 0) return 0;
  // The counts have to go down before the member list is destroyed, because that list is the only
  // record of which events belong to the group. An event with two entries is lowered twice.
  for (int i = 0; i < MemberCount(group); ++i)
    if (QZEVENT* event = FindEvent(project, *MemberAt(group, i)); event && event->groupCount > 0) --event->groupCount;
  if (group->members) QzList_Destroy(group->members);
  group->members = nullptr;
  QzList_DeleteList(project->eventGroups, at, 1, 0);  // frees the record
  Changed(project);
  return 1;
}

// Deletes only groups with exactly one member; empty ones stay. Going downwards means a deletion
// shifts only groups already checked, so the indexes still to come remain right.
HRESULT Project_DeleteSingleMemberGroups(QZPROJECT* project, int first, int count) {
  if (!project) return E_POINTER;
  if (first < 0 || count < 0 || first + count > Project_CountEventGroups(project)) return E_INVALIDARG;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  for (int i = first + count - 1; i >= first; --i) {
    QZEVENTGROUP* group = Project_GetEventGroup(project, i);
    if (MemberCount(group) == 1) Project_DeleteEventGroup(project, group);
  }
  return S_OK;
}

void Project_FreeEventGroups(QZPROJECT* project) {
  if (!project || !project->eventGroups) return;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  // As deleting each group would, in one walk over the events.
  std::unordered_map<int64_t, int> entries;
  // Counts the entries for each identity while releasing the member lists, so the events need not
  // be searched once per entry.
  for (int g = 0; g < Project_CountEventGroups(project); ++g) {
    QZEVENTGROUP* group = Project_GetEventGroup(project, g);
    for (int i = 0; i < MemberCount(group); ++i) ++entries[*MemberAt(group, i)];
    if (group->members) QzList_Destroy(group->members);
    group->members = nullptr;
  }
  if (!entries.empty()) {
    // emplace keeps the first event seen for an identity. The walk has the same order as a search
    // without a track, so this is the very event that FindEvent would return.
    std::unordered_map<int64_t, QZEVENT*> first;
    ForEachEvent(project, [&](const QZTRACK* track, QZEVENT* event) {
      if (Searchable(track, event->identity)) first.emplace(event->identity, event);
    });
    // Lowers each count by the entries found, but not below 0: a count of 3 with 2 entries becomes
    // 1, and a count of 1 with 2 entries becomes 0.
    for (const auto& [identity, n] : entries)
      if (auto it = first.find(identity); it != first.end())
        it->second->groupCount = it->second->groupCount > n ? it->second->groupCount - n : 0;
  }
  Changed(project);
  QzList_Destroy(project->eventGroups);
  // With the pointer null the project reads as having no groups, and Project_CreateEventGroupList
  // can make a new list.
  project->eventGroups = nullptr;
}

// With a track given, only that track is searched, whatever its type. Without one, tracks of
// another type than the identity's are left out, so an event on such a track is not found.
QZEVENT* Project_FindEventById(const QZPROJECT* project, const QZTRACK* track, uint32_t low, uint32_t high) {
  const int64_t identity = EventIdentity_Make(low, high);
  if (track) return FindOnTrack(track, identity);
  for (int t = 0; t < TrackCount(project); ++t) {
    const QZTRACK* candidate = TrackAt(project, t);
    if (!Searchable(candidate, identity)) continue;
    if (QZEVENT* event = FindOnTrack(candidate, identity)) return event;
  }
  return nullptr;
}

// The position is a cursor: it says where to start and is set behind the group found. If groups 0
// and 2 hold the event, calls starting from 0 leave it at 1, then 3, then return null. Without a
// position the first group is returned.
QZEVENTGROUP* Project_FindGroupOfEvent(QZPROJECT* project, int* position, const QZEVENT* event) {
  if (!project || !event || event->groupCount == 0) return nullptr;
  const int count = Project_CountEventGroups(project);
  for (int i = position ? *position : 0; i < count; ++i) {
    QZEVENTGROUP* group = Project_GetEventGroup(project, i);
    if (FindMember(group, event->identity) >= 0) {
      if (position) *position = i + 1;
      return group;
    }
  }
  return nullptr;
}

// Counts the entries themselves instead of trusting groupCount, so it also works when that count
// is stale.
int Project_CountGroupsOfEvent(const QZPROJECT* project, const QZEVENT* event) {
  if (!event) return 0;
  int n = 0;
  for (int g = 0; g < Project_CountEventGroups(project); ++g) {
    const QZEVENTGROUP* group = Project_GetEventGroup(project, g);
    for (int i = 0; i < MemberCount(group); ++i)
      if (*MemberAt(group, i) == event->identity) ++n;
  }
  return n;
}

// Marks every member of the first group of each listed event, after clearing all earlier marks.
// Passing null for the events only clears them.
void Project_MarkGroupedEvents(QZPROJECT* project, const tQZLIST* events) {
  if (!project) return;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  ForEachEvent(project, [](const QZTRACK*, QZEVENT* event) { event->flags2 &= ~QZEVENT_F2_GROUP_MARK; });
  // Visited flags left from an earlier call would make the loop below skip groups whose members
  // have just lost their marks.
  for (int g = 0; g < Project_CountEventGroups(project); ++g)
    Project_GetEventGroup(project, g)->flags &= ~QZEVENTGROUP_F_VISITED;
  for (int k = 0; events && k < events->count; ++k) {
    QZEVENT* listed = *QzList_Item<QZEVENT*>(events, k);
    if (!listed || listed->groupCount == 0) continue;
    QZEVENTGROUP* group = Project_FindGroupOfEvent(project, nullptr, listed);
    if (!group) {
      listed->groupCount = 0;  // the count was stale
      continue;
    }
    // Several listed events may share a group; its members need to be looked up only once.
    if (group->flags & QZEVENTGROUP_F_VISITED) continue;
    for (int i = 0; i < MemberCount(group); ++i)
      if (QZEVENT* member = FindEvent(project, *MemberAt(group, i))) member->flags2 |= QZEVENT_F2_GROUP_MARK;
    group->flags |= QZEVENTGROUP_F_VISITED;
  }
}

// The order of the passes matters. Identities are made unique first, because entries refer to
// events by identity; then the counts are taken from the entries, entries without an event are
// dropped, and finally groups left with one member are deleted.
HRESULT Project_RepairEventGroups(QZPROJECT* project) {
  if (!project) return E_POINTER;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);

  // Events a search without a track finds, by identity. An event is renewed
  // when such a search finds another event with its identity.
  std::unordered_map<int64_t, int> visible;
  ForEachEvent(project, [&](const QZTRACK* track, QZEVENT* event) {
    if (Searchable(track, event->identity)) ++visible[event->identity];
  });
  ForEachEvent(project, [&](const QZTRACK* track, QZEVENT* event) {
    // Runs again after each renewal, so a new identity is checked against the others too before it
    // is accepted.
    for (;;) {
      const bool self = Searchable(track, event->identity);
      auto it = visible.find(event->identity);
      // The event itself is not counted as another. When two searchable events share an identity,
      // the first one in the walk sees 2 - 1 = 1 other and is renewed; the second then sees 0 and
      // keeps the identity.
      const int others = (it == visible.end() ? 0 : it->second) - (self ? 1 : 0);
      if (others <= 0) return;
      // Has to come before the identity changes, since entries are found by the old one. FALSE
      // keeps emptied groups in the list for now.
      Event_RemoveFromAllGroups(project, event, FALSE);
      if (self) --it->second;
      event->identity = Project_NewEventIdentity(project, event->type);
      event->groupCount = 0;
      if (Searchable(track, event->identity)) ++visible[event->identity];
    }
  });

  // Group counts from the entries.
  std::unordered_map<int64_t, int> entries;
  for (int g = 0; g < Project_CountEventGroups(project); ++g) {
    const QZEVENTGROUP* group = Project_GetEventGroup(project, g);
    for (int i = 0; i < MemberCount(group); ++i) ++entries[*MemberAt(group, i)];
  }
  // Overwrites every count, so an event with no entries goes to 0 whatever it held before.
  ForEachEvent(project, [&](const QZTRACK*, QZEVENT* event) {
    auto it = entries.find(event->identity);
    event->groupCount = it == entries.end() ? 0 : it->second;
  });

  // Entries whose event a search cannot find.
  bool dropped = false;
  for (int g = 0; g < Project_CountEventGroups(project); ++g) {
    QZEVENTGROUP* group = Project_GetEventGroup(project, g);
    // Goes downwards so that deleting an entry does not shift those still to be checked.
    for (int i = MemberCount(group) - 1; i >= 0; --i) {
      auto it = visible.find(*MemberAt(group, i));
      if (it != visible.end() && it->second > 0) continue;
      QzList_DeleteList(group->members, i, 1, 0);
      dropped = true;
    }
  }
  if (dropped) Changed(project);
  // Comes last, as dropping entries may have left a group with a single member.
  return Project_DeleteSingleMemberGroups(project, 0, Project_CountEventGroups(project));
}
