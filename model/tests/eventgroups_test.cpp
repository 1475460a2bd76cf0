/*
 * Tests event groups, whose membership is recorded twice: a group lists the identities of its
 * events, and each event keeps a count of the groups that name it. The tests build groups with the
 * Group helper, change them by adding, removing, copying, splitting, deleting or repairing, and
 * then compare both records. Change bits gather in one project word that TakeChangeWord empties,
 * so a test must drain it before the call it wants to judge. Indexes follow the order of creation,
 * and later groups move down when an earlier one goes.
 */
#include "model/core/eventgroups.h"

#include <gtest/gtest.h>

#include "model/edit/eventedit.h"
#include "model/tests/model_fixture.h"
#include "model/core/timemapping.h"
#include "model/core/track.h"
#include "persistence/undobuffer.h"
#include "model/lifecycle/eventfree.h"
#include "model/edit/eventsplit.h"

namespace {

// A group without a member list counts as empty.
int MemberCount(const QZEVENTGROUP* group) { return group->members ? group->members->count : 0; }

// Lays out four audio events at 0 to 3 s and two video events at 0 and 1 s, each one second long,
// so neighbours touch without overlapping.
class EventGroupsTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    audio = AddTrack(QZTRACK_AUDIO);
    video = AddTrack(QZTRACK_VIDEO);
    for (int i = 0; i < 4; ++i) a[i] = AddEvent(audio, i * kSecond, kSecond);
    for (int i = 0; i < 2; ++i) v[i] = AddEvent(video, i * kSecond, kSecond);
  }
  // Failures are reported but do not stop the test, and an empty list gives a group without
  // members.
  QZEVENTGROUP* Group(std::initializer_list<QZEVENT*> events, int* index = nullptr) {
    QZEVENTGROUP* group = nullptr;
    EXPECT_EQ(S_OK, Project_CreateEventGroup(project, QZEVENTGROUP_DEFAULT_FLAGS, &group, index));
    for (QZEVENT* e : events) EXPECT_EQ(S_OK, EventGroup_AddEvent(project, group, e));
    return group;
  }
  // Swaps in zero, so each call returns just the bits raised since the previous one; reading is
  // also the reset.
  LONG TakeChangeWord() { return InterlockedExchange(project->changeWordPtr, 0); }
  // Every event's count equals the entries that name it.
  void ExpectCountsConsistent() {
    for (QZTRACK* track : {audio, video})
      for (int i = 0; i < track->events->count; ++i) {
        QZEVENT* e = EventAt(track, i);
        EXPECT_EQ(e->groupCount, Project_CountGroupsOfEvent(project, e));
      }
  }
  QZTRACK* audio = nullptr;
  QZTRACK* video = nullptr;
  QZEVENT* a[4] = {};
  QZEVENT* v[2] = {};
};

TEST_F(EventGroupsTest, IdentitiesCarryCounterAndType) {
  const uint64_t x = static_cast<uint64_t>(a[3]->identity);
  const uint64_t y = static_cast<uint64_t>(v[0]->identity);
  // The low 32 bits are a running counter shared by both track types: a[3] was the last audio
  // event created and v[0] the next event after it.
  EXPECT_EQ(static_cast<uint32_t>(x) + 1, static_cast<uint32_t>(y));
  // The type sits in the top four bits of the identity, which is why 3u << 28 in the high half
  // stands for type 3 below.
  EXPECT_EQ(EventIdentity_Type(a[3]->identity), 2);
  EXPECT_EQ(EventIdentity_Type(v[0]->identity), 3);
  EXPECT_EQ(Project_FindEventById(project, nullptr, EventIdentity_Low(v[1]->identity),
                                  EventIdentity_High(v[1]->identity)),
            v[1]);
  EXPECT_EQ(Project_FindEventById(project, audio, EventIdentity_Low(v[1]->identity), EventIdentity_High(v[1]->identity)),
            nullptr);
  // A search without a track skips tracks of another type than the identity's.
  a[0]->identity = EventIdentity_Make(99, 3u << 28);
  EXPECT_EQ(Project_FindEventById(project, nullptr, 99, 3u << 28), nullptr);
  // Naming the track drops the type test, so the audio event is found although its identity says
  // type 3.
  EXPECT_EQ(Project_FindEventById(project, audio, 99, 3u << 28), a[0]);
}

TEST_F(EventGroupsTest, CreateAddRemoveAndDelete) {
  // Neither a valid index nor the -1 of a failed creation, so the 0 below proves that the call
  // wrote it.
  int index = -2;
  QZEVENTGROUP* g0 = Group({a[0], v[0]}, &index);
  EXPECT_EQ(index, 0);
  QZEVENTGROUP* g1 = Group({a[1]});
  QZEVENTGROUP* g2 = Group({a[2], a[3]});
  EXPECT_NE(g0->id, g1->id);
  EXPECT_EQ(Project_FindEventGroupById(project, g2->id), g2);
  EXPECT_EQ(a[0]->groupCount, 1);
  // Also drains the bits raised by building the groups, which the next check relies on.
  EXPECT_NE(TakeChangeWord() & QZCHANGE_TRACK_EVENTS, 0);

  // Not a member: unchanged count, no change bit.
  EXPECT_EQ(EventGroup_RemoveEvent(project, g1, a[0], TRUE), 1);
  EXPECT_EQ(TakeChangeWord() & QZCHANGE_TRACK_EVENTS, 0);

  // The last member with the flag clear: the empty group stays.
  EXPECT_EQ(EventGroup_RemoveEvent(project, g1, a[1], FALSE), 0);
  EXPECT_EQ(Project_CountEventGroups(project), 3);
  EXPECT_EQ(a[1]->groupCount, 0);
  // With the flag set the emptied group goes and later groups move down.
  ASSERT_EQ(S_OK, EventGroup_AddEvent(project, g1, a[1]));
  // This removal ends g1, so its pointer must not be used afterwards; g2 moves from index 2 to 1.
  EXPECT_EQ(EventGroup_RemoveEvent(project, g1, a[1], TRUE), 0);
  ASSERT_EQ(Project_CountEventGroups(project), 2);
  EXPECT_EQ(Project_GetEventGroup(project, 1), g2);

  // Deleting a group decrements only its members' counts.
  EXPECT_EQ(Project_DeleteEventGroup(project, g0), 1);
  // The group is no longer in the list, so a second deletion answers 0 and lowers no count again.
  EXPECT_EQ(Project_DeleteEventGroup(project, g0), 0);
  EXPECT_EQ(a[0]->groupCount, 0);
  EXPECT_EQ(v[0]->groupCount, 0);
  EXPECT_EQ(a[2]->groupCount, 1);
  EXPECT_EQ(MemberCount(g2), 2);
  ExpectCountsConsistent();
}

TEST_F(EventGroupsTest, NoListGivesUnexpected) {
  Project_FreeEventGroups(project);
  // A non-null marker that is never dereferenced; together with index 5 it shows that a failing
  // call resets both outputs, to null and -1.
  QZEVENTGROUP* group = reinterpret_cast<QZEVENTGROUP*>(1);
  int index = 5;
  EXPECT_EQ(E_UNEXPECTED, Project_CreateEventGroup(project, 3, &group, &index));
  EXPECT_EQ(group, nullptr);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(Project_CountEventGroups(project), 0);
  EXPECT_EQ(S_OK, Project_CreateEventGroupList(project));
}

TEST_F(EventGroupsTest, CopyMembershipAndRemoveFromAll) {
  QZEVENTGROUP* g0 = Group({a[0], a[1]});
  QZEVENTGROUP* g1 = Group({a[0]});
  Group({a[2], a[3]});
  // The target leaves its own group (emptied groups go) and joins both of the source's.
  EXPECT_EQ(Event_CopyGroupMembership(project, a[0], a[2]), 0);
  EXPECT_EQ(a[2]->groupCount, 2);
  EXPECT_EQ(MemberCount(g0), 3);
  EXPECT_EQ(MemberCount(g1), 2);
  // 1 only when the target was in no group and the source is in none.
  EXPECT_EQ(Event_CopyGroupMembership(project, v[0], a[1]), 0);
  EXPECT_EQ(a[1]->groupCount, 0);
  EXPECT_EQ(Event_CopyGroupMembership(project, v[0], a[1]), 1);
  // Answers 1 for an event in no group and 0 once memberships were removed.
  EXPECT_EQ(Event_RemoveFromAllGroups(project, a[1], TRUE), 1);
  EXPECT_EQ(Event_RemoveFromAllGroups(project, a[0], FALSE), 0);
  EXPECT_EQ(a[0]->groupCount, 0);
  ExpectCountsConsistent();
}

TEST_F(EventGroupsTest, DeleteSingleMemberGroups) {
  Group({a[0]});
  Group({a[1], a[2]});
  Group({});
  Group({a[3]});
  // The arguments are a first index and a count: 2 + 3 reaches past the four groups, so the call
  // is refused whole and deletes nothing.
  EXPECT_EQ(E_INVALIDARG, Project_DeleteSingleMemberGroups(project, 2, 3));
  EXPECT_EQ(Project_CountEventGroups(project), 4);
  // Covers groups 1 to 3 with two, zero and one members; only the one holding a[3] goes.
  EXPECT_EQ(S_OK, Project_DeleteSingleMemberGroups(project, 1, 3));
  ASSERT_EQ(Project_CountEventGroups(project), 3);  // the first is outside the range, the empty one stays
  EXPECT_EQ(MemberCount(Project_GetEventGroup(project, 2)), 0);
  EXPECT_EQ(a[3]->groupCount, 0);
}

TEST_F(EventGroupsTest, MarkVisitsEachGroupOnce) {
  Group({a[0], a[1], v[0]});
  Group({a[2], a[3]});
  tQZLIST* list = nullptr;
  ASSERT_EQ(S_OK, QzList_CreateEx(&list, sizeof(void*), 0, 4, QZLIST_F_ZEROED));
  QzList_InsertList(list, -1, &a[2], 1);
  Project_MarkGroupedEvents(project, list);
  EXPECT_NE(a[3]->flags2 & QZEVENT_F2_GROUP_MARK, 0u);
  QzList_DeleteList(list, 0, -1, 0);
  QzList_InsertList(list, -1, &a[0], 1);
  QzList_InsertList(list, -1, &v[0], 1);
  v[1]->groupCount = 3;  // stale: no group holds it
  QzList_InsertList(list, -1, &v[1], 1);
  // Marks from the first call must be cleared first, or a[2] and a[3] would still carry theirs.
  // a[0] and v[0] lead to the same group, whose visited flag stays set after the call.
  Project_MarkGroupedEvents(project, list);
  for (QZEVENT* e : {a[0], a[1], v[0]}) EXPECT_NE(e->flags2 & QZEVENT_F2_GROUP_MARK, 0u);
  for (QZEVENT* e : {a[2], a[3], v[1]}) EXPECT_EQ(e->flags2 & QZEVENT_F2_GROUP_MARK, 0u);
  EXPECT_NE(Project_GetEventGroup(project, 0)->flags & QZEVENTGROUP_F_VISITED, 0u);
  EXPECT_EQ(Project_GetEventGroup(project, 1)->flags & QZEVENTGROUP_F_VISITED, 0u);
  // Finding no group for the event corrects its stale count to zero.
  EXPECT_EQ(v[1]->groupCount, 0);
  QzList_Destroy(list);
}

TEST_F(EventGroupsTest, RepairAfterReading) {
  QZEVENTGROUP* g0 = Group({a[0], a[1]});
  Group({a[2]});
  Group({a[3], v[1]});
  // As read from a file: a[1] and a[2] share an identity, the third group
  // names an event that is gone, counts are stale.
  const int64_t twin = a[1]->identity;
  // The second group still holds the identity a[2] had before, which now names no event. The
  // shared identity is also added to the third group, so it is listed in two groups.
  a[2]->identity = twin;
  QzList_InsertList(Project_GetEventGroup(project, 2)->members, -1, &twin, 1);
  const int64_t missing = EventIdentity_Make(0x7777, 2u << 28);
  QzList_InsertList(Project_GetEventGroup(project, 2)->members, -1, &missing, 1);
  a[0]->groupCount = 9;
  v[0]->groupCount = 4;
  const int64_t counterBefore = project->eventIdentityCounter;
  EXPECT_EQ(S_OK, Project_RepairEventGroups(project));

  EXPECT_NE(a[1]->identity, a[2]->identity);
  // The replacement identity is drawn from the project's counter, so the counter must have risen.
  EXPECT_GT(project->eventIdentityCounter, counterBefore);
  for (int g = 0; g < Project_CountEventGroups(project); ++g) {
    const QZEVENTGROUP* group = Project_GetEventGroup(project, g);
    // Dropping dead entries can leave a group with one member; such groups must not survive, while
    // empty ones are not ruled out here.
    EXPECT_NE(MemberCount(group), 1);
    for (int i = 0; i < MemberCount(group); ++i) {
      const int64_t id = *QzList_Item<int64_t>(group->members, i);
      EXPECT_NE(Project_FindEventById(project, nullptr, EventIdentity_Low(id), EventIdentity_High(id)), nullptr);
    }
  }
  EXPECT_EQ(Project_GetEventGroup(project, 0), g0);
  ExpectCountsConsistent();
}

TEST_F(EventGroupsTest, FreeReleasesGroupsAndCounts) {
  Group({a[0], a[1]});
  Group({a[0]});
  Project_FreeEventGroups(project);
  EXPECT_EQ(project->eventGroups, nullptr);
  EXPECT_EQ(a[0]->groupCount, 0);
  EXPECT_EQ(a[1]->groupCount, 0);
}

TEST_F(EventGroupsTest, SplitJoinsTheGroupsAndDeletingLeavesThem) {
  QZEVENTGROUP* g0 = Group({a[0], a[1]});
  QZEVENTGROUP* g1 = Group({a[0], v[0]});
  QZEVENT* right = nullptr;
  // Cuts a[0], which covers 0 to 1 s, in the middle. The right part is a new event with its own
  // identity and must be entered in both groups, taking each from 2 to 3 members.
  ASSERT_EQ(Event_SplitAt(project, a[0], kSecond / 2, 0, TRUE, &right, 0, 1), S_OK);
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(right->groupCount, 2);
  EXPECT_EQ(MemberCount(g0), 3);
  EXPECT_EQ(MemberCount(g1), 3);
  int position = 0;
  // a[0] and its right part are in both groups; the search returns the first in list order.
  EXPECT_EQ(Project_FindGroupOfEvent(project, &position, right), g0);
  ExpectCountsConsistent();

  // Deleting the right part takes it out of both groups.
  ASSERT_EQ(Track_DeleteEventAt(project, audio, Track_IndexOfEvent(audio, right), 0, FALSE), S_OK);
  EXPECT_EQ(MemberCount(g0), 2);
  EXPECT_EQ(MemberCount(g1), 2);
  ExpectCountsConsistent();

  // While undo applies its records only the count goes; the groups keep their entries.
  InterlockedExchange(&Undo_ProgramState, 1);
  ASSERT_EQ(Track_DeleteEventAt(project, video, Track_IndexOfEvent(video, v[0]), 0, FALSE), S_OK);
  // The state is global, so it goes back to 0 before anything else runs.
  InterlockedExchange(&Undo_ProgramState, 0);
  EXPECT_EQ(MemberCount(g1), 2);

  // An event split out of no group joins none.
  QZEVENT* free = nullptr;
  // The split time is a position on the timeline, not an offset into the event: a[3] covers 3 to 4
  // s and is cut at 3.5 s.
  ASSERT_EQ(Event_SplitAt(project, a[3], 3 * kSecond + kSecond / 2, 0, TRUE, &free, 0, 1), S_OK);
  EXPECT_EQ(free->groupCount, 0);
  EXPECT_EQ(Project_CountEventGroups(project), 2);
}

}  // namespace
