#include "model/tests/model_fixture.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/eventfree.h"

#include <string>

namespace {

class EventTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    track = AddTrack(QZTRACK_AUDIO);
  }
  QZTRACK* track = nullptr;
};

TEST_F(EventTest, NewEventsTakeTheirDefaults) {
  QZEVENT* event = nullptr;
  ASSERT_EQ(Track_CreateEvent(&event, project, track, 2, 5 * kSecond, L"Take one", 0), S_OK);
  EXPECT_EQ(event->tag, QZEVENT_TAG);
  EXPECT_EQ(event->length, 0);
  EXPECT_EQ(event->rate, 1.0);
  EXPECT_EQ(event->persistedWord, -1);
  EXPECT_EQ(event->revision, 1);
  EXPECT_EQ(event->flags, 0x30000000u | QZEVENT_F_AUTOFADES | QZEVENT_F_LOOP);
  EXPECT_EQ(event->audio.kind, 38);
  EXPECT_EQ(event->audio.channelMode, 1000);
  EXPECT_EQ(event->fade.flags, QZFADE_F_CREATED);
  EXPECT_EQ(event->fade.gain, 1.0f);
  EXPECT_STREQ(event->name, L"Take one");
  EXPECT_EQ(static_cast<uint64_t>(event->identity) >> 60, 2u);
  EXPECT_NE(project->changeWord & (QZCHANGE_EVENTS_ADDED | QZCHANGE_TRACK_EVENTS), 0);
  g_appPrefs.loopDefault = 0;
  EXPECT_EQ(Event_GetDefaultFlags(5), 0x30000000u);
  EXPECT_EQ(Event_GetDefaultFlags(4), 0x30000000u | QZEVENT_F_AUTOFADES);
}

TEST_F(EventTest, WrongTypeOrBadInputCreatesNothing) {
  QZEVENT* event = nullptr;
  EXPECT_EQ(Track_CreateEvent(&event, project, track, 3, 0, nullptr, 0), E_FAIL);
  EXPECT_EQ(Track_CreateEvent(&event, nullptr, track, 2, 0, nullptr, 0), E_POINTER);
  EXPECT_EQ(Track_CreateEvent(&event, project, nullptr, 2, 0, nullptr, 0), E_POINTER);
  QZPROJECT* other = Project_Create(FALSE, 1);
  EXPECT_EQ(Track_CreateEvent(&event, other, track, 2, 0, nullptr, 0), E_INVALIDARG);
  Project_Destroy(other, TRUE, FALSE);
  EXPECT_EQ(event, nullptr);
  EXPECT_EQ(track->events->count, 0);
}

TEST_F(EventTest, VideoEventsDropTheExtentsFlag) {
  QZTRACK* video = AddTrack(QZTRACK_VIDEO);
  QZEVENT* event = AddEvent(video, 0, kSecond);
  EXPECT_EQ(event->flags & QZEVENT_F_EXTENTS, 0u);
  EXPECT_EQ(event->video.kind, 39);
  EXPECT_EQ(event->video.undersample, 1.0);
  EXPECT_EQ(event->video.motion.kind, 66);
}

TEST_F(EventTest, ListStaysInStartOrderLongerFirst) {
  AddEvent(track, 3 * kSecond, kSecond);
  AddEvent(track, kSecond, kSecond);
  QZEVENT* shortOne = AddEvent(track, 2 * kSecond, kSecond);
  QZEVENT* longOne = AddEvent(track, 2 * kSecond, 5 * kSecond);  // found with length 0: goes after
  EXPECT_EQ(EventAt(track, 1), shortOne);
  EXPECT_EQ(EventAt(track, 2), longOne);
  Track_SortEvents(track);
  EXPECT_EQ(EventAt(track, 1), longOne);
  EXPECT_TRUE(InOrder(track));
  QZEVENT* moved = EventAt(track, 0);
  Event_Move(project, moved, 10 * kSecond, nullptr, FALSE);
  EXPECT_EQ(EventAt(track, 3), moved);
  EXPECT_TRUE(InOrder(track));
  Event_Move(project, moved, 0, nullptr, FALSE);
  EXPECT_EQ(EventAt(track, 0), moved);
  EXPECT_TRUE(InOrder(track));
}

TEST_F(EventTest, AddEventWithoutLengthUsesTheDefault) {
  EXPECT_EQ(AddEvent(track, 0, 0)->length, Project_GetDefaultEventLength(project));
  EXPECT_EQ(AddEvent(track, 0, -5)->length, Project_GetDefaultEventLength(project));
}

TEST_F(EventTest, NamesAreCutTo259AndEmptyLeavesNone) {
  QZEVENT* event = AddEvent(track, 0, kSecond);
  ASSERT_EQ(Event_SetName(project, track, event, std::wstring(300, L'e').c_str()), S_OK);
  EXPECT_EQ(lstrlenW(event->name), 259);
  project->changeWord = 0;
  ASSERT_EQ(Event_SetName(project, track, event, L""), S_OK);
  EXPECT_EQ(event->name, nullptr);
  EXPECT_NE(project->changeWord & QZCHANGE_EVENT_CONTENT, 0);
}

TEST_F(EventTest, FindsByTimeAndRange) {
  AddEvent(track, 0, kSecond);
  QZEVENT* b = AddEvent(track, 2 * kSecond, kSecond);
  QZEVENT* zero = AddEvent(track, 5 * kSecond, 0);
  zero->length = 0;
  int64_t overlap[2] = {};
  EXPECT_EQ(Track_FindEventInRange(project, track, 0, kSecond + 1, kSecond, overlap), 1);
  EXPECT_EQ(overlap[0], 2 * kSecond);
  EXPECT_EQ(overlap[1], 1);
  EXPECT_EQ(Track_FindEventInRange(project, track, 0, kSecond, kSecond, overlap), -1);  // half-open
  EXPECT_EQ(Track_FindEventInRange(project, track, 0, 4 * kSecond, kSecond, overlap), -1);  // zero length at the end
  EXPECT_EQ(Track_FindEventInRange(project, track, 0, 4 * kSecond, kSecond + 1, overlap), 2);
  EXPECT_EQ(overlap[1], 0);
  EXPECT_EQ(Track_FindEventInRange(project, track, 0, 0, 0, overlap), -1);
  track->endTime = 10 * kSecond;
  EXPECT_EQ(Track_FindEventInRange(project, track, 1, 0, -1, overlap), 1);
  EXPECT_EQ(Track_FindEventAtTime(track, 2 * kSecond + 5), b);
  EXPECT_EQ(Track_FindEventAtTime(track, 3 * kSecond), nullptr);
  EXPECT_EQ(Track_FindEventAtTime(track, -1), nullptr);
  EXPECT_EQ(Track_FindEventIndex(project, b), 1);
}

TEST_F(EventTest, TrackEndSkipsUnboundedEvents) {
  QZEVENT* event = AddEvent(track, kSecond, kSecond);
  event->length = QZEVENT_UNBOUNDED;
  EXPECT_EQ(Track_GetEnd(project, track), 0);
  AddEvent(track, 0, 3 * kSecond);
  EXPECT_EQ(Track_GetEnd(project, track), 3 * kSecond);
}

TEST_F(EventTest, PredecessorAndSuccessor) {
  QZEVENT* a = AddEvent(track, 0, 4 * kSecond);
  QZEVENT* b = AddEvent(track, 3 * kSecond, 4 * kSecond);
  QZEVENT* c = AddEvent(track, 8 * kSecond, kSecond);
  EXPECT_EQ(Event_FindPredecessor(a), nullptr);
  EXPECT_EQ(Event_FindPredecessor(b), a);
  EXPECT_EQ(Event_FindPredecessor(c), b);
  EXPECT_EQ(Event_FindSuccessor(a), b);
  EXPECT_EQ(Event_FindSuccessor(c), nullptr);
}

TEST_F(EventTest, FindByPlaceOrName) {
  QZTRACK* second = AddTrack(QZTRACK_AUDIO);
  AddEvent(second, 0, kSecond);
  AddEvent(second, kSecond, kSecond);
  QZEVENT* third = AddEvent(second, 2 * kSecond, kSecond);
  Event_SetName(project, second, third, L"Chorus");
  EXPECT_EQ(Project_FindEvent(project, L"$2$3"), third);
  EXPECT_EQ(Project_FindEvent(project, L"$0$1"), nullptr);
  EXPECT_EQ(Project_FindEvent(project, L"$2$4"), nullptr);
  EXPECT_EQ(Project_FindEvent(project, L"$3$1"), nullptr);
  EXPECT_EQ(Project_FindEvent(project, L"chorus"), third);
  EXPECT_EQ(Project_FindEvent(project, L"verse"), nullptr);
  EXPECT_EQ(Project_FindEvent(nullptr, L"chorus"), nullptr);
}

TEST_F(EventTest, ChangeFlagsRulesAndLoopRefit) {
  g_appPrefs.loopDefault = 0;
  QZMEDIA* media = Media(L"C:\\m\\four.wav", 2, 4 * kSecond);
  QZEVENT* event = AddEvent(track, 0, 2 * kSecond, media, 10 * kSecond);
  EXPECT_EQ(Event_ChangeFlags(event, 0, QZEVENT_F_LOOP), S_FALSE);
  project->changeWord = 0;
  ASSERT_EQ(Event_ChangeFlags(event, QZEVENT_F_LOOP, QZEVENT_F_LOOP), S_OK);
  EXPECT_EQ(event->activeTake->offset, 2 * kSecond);
  EXPECT_EQ(event->activeTake->length, 2 * kSecond);
  EXPECT_NE(project->changeWord & (QZCHANGE_EVENT_PLAYBACK | QZCHANGE_TRACK_EVENTS), 0);
  EXPECT_EQ(project->changeWord & QZCHANGE_EVENT_EXTENTS, 0);
  track->flags |= QZTRACK_F_EVENT_EXTENTS;
  Event_ChangeFlags(event, QZEVENT_F_MUTE, QZEVENT_F_MUTE);
  EXPECT_NE(project->changeWord & QZCHANGE_EVENT_EXTENTS, 0);

  int32_t revision = event->revision;
  Event_ChangeFlagsAndTouch(event, QZEVENT_F_MUTE, TRUE);  // already muted: still bumped
  EXPECT_EQ(event->revision, revision + 1);
  Event_ChangeFlagsAndTouch(event, QZEVENT_F_LOCKED, TRUE);
  EXPECT_EQ(event->revision, revision + 1);
  event->revision = 0x7FFFFFFF;
  Event_ChangeFlagsAndTouch(event, QZEVENT_F_MUTE, FALSE);
  EXPECT_EQ(event->revision, 1);
}

TEST_F(EventTest, ChangeFlagsOfMixedObjects) {
  QZEVENT* event = AddEvent(track, 0, kSecond);
  tQZLIST* list = nullptr;
  ASSERT_EQ(QzList_CreateEx(&list, sizeof(void*), 2, 2, 0), S_OK);
  void* objects[] = {event, track};
  QzList_InsertList(list, -1, objects, 2);
  EXPECT_EQ(Project_ChangeFlagsOfObjects(project, list, 0x10, 0x10), S_OK);
  EXPECT_NE(event->flags & 0x10, 0u);
  EXPECT_NE(track->flags & 0x10, 0u);
  QzList_Destroy(list);
}

TEST_F(EventTest, SortSelectionByTrackAndStart) {
  QZTRACK* second = AddTrack(QZTRACK_AUDIO);
  QZEVENT* a = AddEvent(second, 0, kSecond);
  QZEVENT* b = AddEvent(track, 5 * kSecond, kSecond);
  QZEVENT* c = AddEvent(track, kSecond, kSecond);
  tQZLIST* list = nullptr;
  ASSERT_EQ(QzList_CreateEx(&list, sizeof(void*), 3, 3, 0), S_OK);
  void* items[] = {a, b, c};
  QzList_InsertList(list, -1, items, 3);
  Events_SortByTrackAndStart(list, TRUE);
  EXPECT_EQ(*QzList_Item<QZEVENT*>(list, 0), c);
  EXPECT_EQ(*QzList_Item<QZEVENT*>(list, 2), a);
  Events_SortByTrackAndStart(list, FALSE);
  EXPECT_EQ(*QzList_Item<QZEVENT*>(list, 0), a);
  QzList_Destroy(list);
}

TEST_F(EventTest, ShiftAndDeleteKeepOrder) {
  for (int i = 0; i < 5; ++i) AddEvent(track, i * kSecond, kSecond);
  EventAt(track, 3)->flags |= QZEVENT_F_LOCKED;
  EXPECT_EQ(Track_ShiftEventsFrom(project, track, 2, -3 * kSecond), 0);
  EXPECT_TRUE(InOrder(track));
  EXPECT_EQ(Track_ShiftEventsFrom(project, track, 9, kSecond), 1);
  EXPECT_EQ(Track_DeleteEventAt(project, track, 9, 0, FALSE), E_INVALIDARG);
  EXPECT_EQ(track->events->count, 5);
  ASSERT_EQ(Track_DeleteEvent(project, EventAt(track, 0), 0), S_OK);
  EXPECT_EQ(track->events->count, 4);
  EXPECT_TRUE(InOrder(track));
}

}  // namespace

namespace {

// The insertion place for a time agrees with the kernel's sorted search, for
// evenly spread, clustered and equal starts.
TEST_F(EventTest, InsertIndexForTimeMatchesTheSortedSearch) {
  const int64_t starts[] = {0, 0, 0, 1, 2, 2, 50, 51, 52, 1000, 1000, 1001, 99999, 100000};
  for (int64_t start : starts) AddEvent(track, start * 1000, 500);
  auto reference = [&](int64_t time) {
    int i = 0;
    while (i < track->events->count && EventAt(track, i)->start <= time) ++i;
    return i;
  };
  for (int64_t time = -2000; time <= 100001000; time += 997) ASSERT_EQ(Track_FindInsertIndexForTime(track, time), reference(time)) << time;
  for (int64_t start : starts)
    for (int64_t delta : {-1, 0, 1}) {
      int64_t time = start * 1000 + delta;
      ASSERT_EQ(Track_FindInsertIndexForTime(track, time), reference(time)) << time;
    }
}

}  // namespace
