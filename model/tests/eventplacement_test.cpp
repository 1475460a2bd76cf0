// Event placement: moves along and between tracks, shifts, detaching,
// duplicates and deletion, singly and in batches.
#include "audio/audioengine.h"
#include "model/edit/eventplacement.h"
#include "model/edit/eventsettings.h"
#include "model/tests/model_fixture.h"
#include "preview/videocache.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/lifecycle/eventfree.h"
#include "model/edit/takeedit.h"

namespace {

// Provides two audio tracks, so events can change track within a type, and a video track as the
// target that must be refused.
class EventPlacementTest : public ModelTest {
 protected:
  void SetUp() override {
    // Read before the base fixture is built, so the deletion test can require exactly this number
    // of envelopes again at its end.
    liveBefore = Envelope_LiveCount();
    ModelTest::SetUp();
    g_appPrefs.loopDefault = 0;
    audio = AddTrack(QZTRACK_AUDIO);
    other = AddTrack(QZTRACK_AUDIO);
    video = AddTrack(QZTRACK_VIDEO);
    media = Media(L"C:\\m\\tone.wav", 2, 60 * kSecond);
  }
  // Returns the change bits gathered so far and clears them; call it just before an edit to see
  // that edit's bits alone.
  LONG TakeChanges() { return InterlockedExchange(&project->changeWord, 0); }

  int32_t liveBefore = 0;
  QZTRACK* audio = nullptr;
  QZTRACK* other = nullptr;
  QZTRACK* video = nullptr;
  QZMEDIA* media = nullptr;
};

TEST_F(EventPlacementTest, MovesKeepTheListInOrder) {
  // The moved event is 5 s long; the others are 8 s at 10 s and 2 s at 30 s. Landing on 10 s puts
  // it behind the longer one, landing on 30 s ahead of the shorter one, so the index is 1 both
  // times. The order bit is expected just where the index changes.
  const struct {
    const char* name;
    int64_t moveTo;
    int wantIndex;
    LONG orderBit;
  } cases[] = {
      {"past the second", 20 * kSecond, 1, 0x20},
      {"still first", 2 * kSecond, 0, 0},
      {"onto a longer event", 10 * kSecond, 1, 0x20},  // after it: longer first among equal starts
      {"onto a shorter event", 30 * kSecond, 1, 0x20},  // before it
  };
  for (const auto& c : cases) {
    QZEVENT* moving = AddEvent(audio, 0, 5 * kSecond);
    AddEvent(audio, 10 * kSecond, 8 * kSecond);
    AddEvent(audio, 30 * kSecond, 2 * kSecond);
    TakeChanges();
    int index = -5;
    int32_t revision = moving->revision;
    ASSERT_EQ(Event_Move(project, moving, c.moveTo, &index, FALSE), S_OK) << c.name;
    EXPECT_EQ(index, c.wantIndex) << c.name;
    EXPECT_EQ(EventAt(audio, c.wantIndex), moving) << c.name;
    EXPECT_TRUE(InOrder(audio)) << c.name;
    // Event_Move takes the envelopes' start along and raises the revision; shifting and moving
    // between tracks leave the envelopes' start as it was.
    EXPECT_EQ(moving->envelopes.start, c.moveTo);
    EXPECT_EQ(moving->revision, revision + 1);
    EXPECT_EQ(TakeChanges(), 0x80 | 0x10000 | c.orderBit) << c.name;
    // A move to the present start does nothing: S_FALSE, index -1, no change bits.
    EXPECT_EQ(Event_Move(project, moving, c.moveTo, &index, FALSE), S_FALSE);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(TakeChanges(), 0);
    // Empties the track so that the next case again finds its moving event at index 0.
    ASSERT_EQ(Track_DeleteAllEvents(project, audio), S_OK);
  }
}

TEST_F(EventPlacementTest, ShiftingResortsAfterNegativeDeltasAndLockedEvents) {
  QZEVENT* a = AddEvent(audio, 1 * kSecond, kSecond);
  QZEVENT* b = AddEvent(audio, 2 * kSecond, kSecond);
  QZEVENT* c = AddEvent(audio, 3 * kSecond, kSecond);
  const int64_t ownerStart = a->envelopes.start;
  TakeChanges();
  // Shifts by -2.5 s with 10,000,000 units to the second. Starts of 1 and 2 s stop at zero instead
  // of turning negative, and 3 s becomes 0.5 s, so the gaps between events are not kept.
  EXPECT_EQ(Track_ShiftEventsFrom(project, audio, 0, -25000000), S_OK);
  EXPECT_EQ(a->start, 0);
  EXPECT_EQ(b->start, 0);
  EXPECT_EQ(c->start, 5000000);
  EXPECT_EQ(a->envelopes.start, ownerStart);  // owner starts stay
  EXPECT_TRUE(InOrder(audio));
  EXPECT_EQ(TakeChanges() & 0x20, 0x20);

  QZEVENT* locked = AddEvent(other, kSecond, kSecond);
  locked->flags |= QZEVENT_F_LOCKED;
  TakeChanges();
  EXPECT_EQ(Track_ShiftEventsFrom(project, other, 0, kSecond), S_FALSE);
  EXPECT_EQ(locked->start, kSecond);
  EXPECT_EQ(TakeChanges(), 0x20);  // re-sorted all the same
  // An index beyond the last event is no error; there is just nothing to shift.
  EXPECT_EQ(Track_ShiftEventsFrom(project, other, 5, kSecond), S_FALSE);
  EXPECT_EQ(Track_ShiftEventsFrom(project, nullptr, 0, kSecond), E_POINTER);
}

TEST_F(EventPlacementTest, MovingToAnotherTrack) {
  QZEVENT* event = AddEvent(audio, 5 * kSecond, kSecond, media);
  event->flags |= QZEVENT_F_EXTENTS;
  AddEvent(other, 0, kSecond);
  AddEvent(other, 2 * kSecond, kSecond);
  int32_t revision = event->revision;
  const int64_t ownerStart = event->envelopes.start;

  // On its own track the event is not moved at all: the new start of 9 s is ignored, and
  // Event_Move is the call for that.
  EXPECT_EQ(Event_MoveToTrack(project, audio, event, 9 * kSecond, 0), S_FALSE);
  EXPECT_EQ(event->start, 5 * kSecond);
  // The type mismatch is found before the event leaves its track, so a refusal changes nothing.
  EXPECT_EQ(Event_MoveToTrack(project, video, event, 0, 0), E_FAIL);
  EXPECT_EQ(event->track, audio);
  EXPECT_EQ(Event_MoveToTrack(project, other, nullptr, 0, 0), E_POINTER);

  // Cleared first so that the later check proves the move marks the source track as well.
  audio->flags &= ~QZTRACK_F_DIRTY;
  TakeChanges();
  // The start of -1 s becomes 0, where it ties with an event of equal length already on the track.
  ASSERT_EQ(Event_MoveToTrack(project, other, event, -kSecond, 0), S_OK);
  EXPECT_EQ(event->track, other);
  EXPECT_EQ(event->start, 0);
  EXPECT_TRUE(InOrder(other));
  EXPECT_EQ(audio->events->count, 0);
  EXPECT_TRUE(audio->flags & QZTRACK_F_DIRTY);
  EXPECT_EQ(TakeChanges(), 0x4 | 0x10000 | 0x20 | 0x80 | 0x80000);
  EXPECT_EQ(event->revision, revision);
  EXPECT_EQ(event->envelopes.start, ownerStart);
  // The take travels with its event, so its media use is neither added nor dropped.
  EXPECT_EQ(project->mediaList.GetRefCount(media), 1);

  // Tracks of another project are refused: their media list does not hold the takes.
  QZPROJECT* second = Project_Create(TRUE, 0);
  ASSERT_NE(second, nullptr);
  QZTRACK* foreign = nullptr;
  ASSERT_EQ(Project_AddTrack(&foreign, second, QZTRACK_AUDIO, -1, nullptr, FALSE), S_OK);
  EXPECT_EQ(Event_MoveToTrack(project, foreign, event, 0, 0), E_INVALIDARG);
  EXPECT_EQ(event->track, other);
  Project_Destroy(second, TRUE, TRUE);
}

TEST_F(EventPlacementTest, DetachingHandsTheEventToTheCaller) {
  QZEVENT* event = AddEvent(audio, 0, kSecond, media);
  event->audio.fxGraph = reinterpret_cast<void*>(1);  // a graph: the reader caches are flushed
  // The converter may be absent; the flush count is compared only when there is one.
  CQzReaderDataConverter* converter = audio->converters[0];
  int flushes = converter ? converter->Flushes() : 0;
  TakeChanges();
  ASSERT_EQ(Track_DetachEvent(project, event, 0), S_OK);
  // The marker is no real graph, so it is taken out before any later call could use it as one.
  event->audio.fxGraph = nullptr;
  EXPECT_EQ(event->track, nullptr);
  EXPECT_EQ(audio->events->count, 0);
  if (converter) {
    EXPECT_EQ(converter->Flushes(), flushes + 1);
  }
  EXPECT_EQ(TakeChanges(), 0x4 | 0x10000);
  // With no track left there is nothing to detach, which is a no-op rather than an error.
  EXPECT_EQ(Track_DetachEvent(project, event, 0), S_FALSE);

  // A track pointer whose list lacks the event: E_FAIL, and bit 0x4 still.
  event->track = audio;
  TakeChanges();
  EXPECT_EQ(Track_DetachEvent(project, event, 0), E_FAIL);
  EXPECT_EQ(TakeChanges() & 0x4, 0x4);
  // Undoes the forged track pointer, so the event counts as detached again for the move below.
  event->track = nullptr;

  // The detached event goes back on a track, keeping its take.
  ASSERT_EQ(Event_MoveToTrack(project, other, event, kSecond, 0), S_OK);
  EXPECT_EQ(event->activeTake->media, media);
  // One use throughout: detaching did not release it, and placing the event again did not add a
  // second.
  EXPECT_EQ(project->mediaList.GetRefCount(media), 1);
}

TEST_F(EventPlacementTest, DuplicateIsAFreshCopyAtTheStart) {
  QZEVENT* event = AddEvent(audio, 2 * kSecond, 3 * kSecond, media, kSecond);
  ASSERT_EQ(Event_SetName(project, audio, event, L"Take one"), S_OK);
  ASSERT_EQ(Event_AddEnvelope(project, event, kEnvVelocity), S_OK);
  // No group holds this event; the count is set by hand to show that a copy starts at 0. It is
  // reset at the end of the test.
  event->groupCount = 2;
  event->fade.fadeIn = kSecond / 2;
  event->audio.pitch = 3;
  const int64_t identity = event->identity;
  // A plain structure copy that shares the event's pointers. It serves only for comparing values
  // and must not be freed as an event.
  QZEVENT before = *event;

  QZEVENT* copy = nullptr;
  ASSERT_EQ(Event_Duplicate(event, &copy, other, 7 * kSecond), S_OK);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->track, other);
  EXPECT_EQ(copy->start, 7 * kSecond);
  EXPECT_EQ(copy->length, 3 * kSecond);
  EXPECT_NE(copy->identity, identity);
  // The top four bits, the type, are the same while the rest of the identity is new.
  EXPECT_EQ(copy->identity >> 60, identity >> 60);
  EXPECT_EQ(copy->groupCount, 0);
  EXPECT_EQ(copy->revision, 1);
  EXPECT_STREQ(copy->name, L"Take one");
  EXPECT_EQ(copy->activeTake->offset, kSecond);
  // The copy owns a separate take with the same offset, hence the second media use checked below.
  EXPECT_NE(copy->activeTake, event->activeTake);
  EXPECT_EQ(copy->fade.fadeIn, kSecond / 2);
  EXPECT_EQ(copy->audio.pitch, 3);
  EXPECT_NE(EnvelopeList_Find(&copy->envelopes, kEnvVelocity), nullptr);
  EXPECT_EQ(copy->envelopes.start, 7 * kSecond);
  EXPECT_EQ(project->mediaList.GetRefCount(media), 2);

  EXPECT_EQ(event->start, before.start);
  EXPECT_EQ(event->revision, before.revision);
  EXPECT_EQ(event->groupCount, 2);
  EXPECT_EQ(event->activeTake, before.activeTake);

  EXPECT_EQ(Event_Duplicate(event, &copy, video, 0), E_FAIL);  // a track of another type
  // A failed duplication clears the output, so the pointer to the earlier copy is not left behind.
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(video->events->count, 0);
  EXPECT_EQ(Event_Duplicate(nullptr, &copy, other, 0), E_POINTER);

  // A copy that fails part way goes again: the target track and the media uses are as before.
  Envelope_FlushDeferred();  // envelopes earlier tests left for a deferred free do not count
  const int32_t live = Envelope_LiveCount();
  const int otherCount = other->events->count;
  const int32_t streams = media->streamCount;
  // Makes the take copy fail after work on the duplicate has begun. The real value returns before
  // the results are checked, because the same media is still in use.
  media->streamCount = 0;  // the take copy cannot be made
  EXPECT_EQ(Event_Duplicate(event, &copy, other, 0), E_OUTOFMEMORY);
  media->streamCount = streams;
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(other->events->count, otherCount);
  EXPECT_EQ(project->mediaList.GetRefCount(media), 2);
  // Envelopes released by the failed copy may still wait for their free and would otherwise be
  // counted.
  Envelope_FlushDeferred();
  EXPECT_EQ(Envelope_LiveCount(), live);
  EXPECT_EQ(Event_Duplicate(event, &copy, nullptr, 0), E_POINTER);
  event->groupCount = 0;
}

TEST_F(EventPlacementTest, BatchDeletionSkipsLockedAndExemptObjects) {
  QZTRACK* lockedTrack = AddTrack(QZTRACK_AUDIO);
  lockedTrack->flags |= QZTRACK_F_LOCKED;
  QZEVENT* locked = AddEvent(audio, 0, kSecond);
  locked->flags |= QZEVENT_F_LOCKED;
  QZEVENT* exempt = AddEvent(audio, 2 * kSecond, kSecond);
  // This flag alone exempts the event from batch deletion; it is not locked.
  exempt->flags2 |= 0x8;
  QZEVENT* ordinary = AddEvent(audio, 4 * kSecond, kSecond, media);
  QZEVENT* kept = AddEvent(other, 0, kSecond, media);
  int trackCount = project->tracks->count;
  int globalBefore = MediaList_GetGlobal()->GetRefCount(media);

  tQZLIST* objects = nullptr;
  ASSERT_EQ(QzList_CreateEx(&objects, sizeof(void*), 0, 8, 0), S_OK);
  // The list mixes tracks, events and a take as bare pointers, and the callee has to tell them
  // apart. It also holds a repeated event, which must be deleted once, and a null entry, which
  // must be passed over.
  void* items[] = {lockedTrack, locked, exempt, ordinary, ordinary, other, nullptr, kept->activeTake};
  ASSERT_EQ(QzList_InsertList(objects, -1, items, 8), S_OK);
  ASSERT_EQ(Project_DeleteObjects(project, objects), S_OK);
  QzList_Destroy(objects);

  EXPECT_EQ(audio->events->count, 2);
  EXPECT_EQ(EventAt(audio, 0), locked);
  EXPECT_EQ(EventAt(audio, 1), exempt);
  EXPECT_EQ(project->tracks->count, trackCount - 1);  // only the unlocked track went
  // Removing a track shifts the later ones, so the stored index must again match the position in
  // the list.
  EXPECT_EQ(QzList_FindSpecificItemRange(project->tracks, 0, -1, lockedTrack), lockedTrack->listIndex);
  ASSERT_EQ(project->removedTracks->count, 1);
  EXPECT_EQ(*QzList_Item<QZTRACK*>(project->removedTracks, 0), other);
  EXPECT_TRUE(other->flags & QZTRACK_F_REMOVED);
  EXPECT_EQ(kept->track, other);  // a removed track keeps its events
  // The removed track's take moved its media use to the global list.
  EXPECT_EQ(project->mediaList.GetRefCount(media), 0);
  // Compared with the count from before, since the global list can hold uses that this test did
  // not make.
  EXPECT_EQ(MediaList_GetGlobal()->GetRefCount(media), globalBefore + 1);
  // Any pause of the video cache taken for the deletion must have been released again.
  EXPECT_EQ(VideoCache_PauseCount(), 0);
  EXPECT_EQ(Project_DeleteObjects(project, nullptr), E_POINTER);
}

TEST_F(EventPlacementTest, DeletingEventsFreesEverythingTheyOwn) {
  for (int i = 0; i < 4; ++i) {
    QZEVENT* sound = AddEvent(audio, i * kSecond, kSecond, media);
    ASSERT_EQ(Event_AddEnvelope(project, sound, kEnvVelocity), S_OK);
    ASSERT_EQ(Event_AddEnvelope(project, sound, 199), S_OK);
    // Serves as the pattern for a second take on the same media, so each audio event holds two
    // uses.
    QZTAKE pattern{};
    pattern.length = kSecond;
    ASSERT_EQ(Event_AddTake(project, sound, media, &pattern, TRUE, FALSE), S_OK);
    QZEVENT* clip = AddEvent(video, i * kSecond, kSecond, Media(L"C:\\m\\pic.avi", 3, 10 * kSecond));
    ASSERT_EQ(Event_AddEnvelope(project, clip, kEnvTransition), S_OK);
    ASSERT_EQ(Event_SetName(project, video, clip, L"clip"), S_OK);
  }
  QZEVENT* copy = nullptr;
  ASSERT_EQ(Event_Duplicate(EventAt(video, 0), &copy, video, 20 * kSecond), S_OK);
  // Four audio events at two envelopes each and five video events, the copy included, at two each
  // make 8 + 10 = 18 above the baseline. Only one per video event is added by name here.
  EXPECT_EQ(Envelope_LiveCount(), liveBefore + 4 * 2 + 5 * 2);
  EXPECT_EQ(project->mediaList.GetRefCount(media), 8);

  // One event goes with both its takes, so the uses fall from 8 to 6.
  ASSERT_EQ(Track_DeleteEventAt(project, audio, 0, 0, TRUE), S_OK);
  EXPECT_EQ(project->mediaList.GetRefCount(media), 6);
  // Three events are left, so index 7 is out of range and is refused without deleting anything.
  EXPECT_EQ(Track_DeleteEventAt(project, audio, 7, 0, TRUE), E_INVALIDARG);
  ASSERT_EQ(Track_DeleteAllEvents(project, audio), S_OK);
  ASSERT_EQ(Track_DeleteAllEvents(project, video), S_OK);
  EXPECT_EQ(audio->events->count, 0);
  EXPECT_EQ(video->events->count, 0);
  EXPECT_EQ(project->mediaList.GetRefCount(media), 0);
  EXPECT_EQ(VideoCache_PauseCount(), 0);
  // Deleting events can leave envelopes for a later free; without this flush the count could still
  // be above the baseline.
  Envelope_FlushDeferred();
  EXPECT_EQ(Envelope_LiveCount(), liveBefore);
}

}  // namespace
