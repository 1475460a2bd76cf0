/*
 * Exercises the takes of an event: adding, selecting, deleting, renaming, reversing and measuring
 * them, plus the reference counts of the media behind them. An event with one take holds it in
 * `activeTake` alone; a list in `takes` appears once a second take exists or the single take stops
 * being the active one. Much of what follows checks that these two places agree, so that a take
 * stays reachable until it is deleted. The tests share an audio track and two media, 10 and 20
 * seconds long, and the expected spans are derived from those lengths.
 */
#include "media/usedranges.h"
#include "model/tests/model_fixture.h"
#include "model/edit/takeedit.h"

namespace {

class TakeTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    // A process-wide preference, so it is set for each test rather than left to what an earlier
    // one chose. The clamping cases below rely on new events not looping.
    g_appPrefs.loopDefault = 0;
    track = AddTrack(QZTRACK_AUDIO);
    ten = Media(L"C:\\m\\ten.wav", 2, 10 * kSecond);
    other = Media(L"C:\\m\\other.wav", 2, 20 * kSecond);
  }
  // Only the span is filled in; the media is passed to Event_AddTake separately.
  QZTAKE Pattern(int64_t offset, int64_t length) {
    QZTAKE take{};
    take.offset = offset;
    take.length = length;
    return take;
  }
  QZTRACK* track = nullptr;
  QZMEDIA* ten = nullptr;
  QZMEDIA* other = nullptr;
};

TEST_F(TakeTest, OneTakeHasNoList) {
  QZEVENT* event = AddEvent(track, 0, kSecond, ten);
  EXPECT_EQ(Event_GetTakeCount(event), 1);
  EXPECT_EQ(Event_GetTake(event, 0), event->activeTake);
  EXPECT_EQ(Event_GetTake(event, 1), nullptr);
  // Index -1 reads the active take here, while past the end gives null. In Event_SetActiveTake the
  // same -1 means that no take plays.
  EXPECT_EQ(Event_GetTake(event, -1), event->activeTake);
  EXPECT_EQ(event->takes, nullptr);
  EXPECT_EQ(Event_GetActiveTakeIndex(event), 0);
  EXPECT_EQ(project->mediaList.GetRefCount(ten), 1);
}

// The take the event started with keeps index 0 when the list is made, and the added one gets
// index 1.
TEST_F(TakeTest, SecondTakeMakesAListThatGoesAgain) {
  QZEVENT* event = AddEvent(track, 0, kSecond, ten);
  QZTAKE* first = event->activeTake;
  QZTAKE pattern = Pattern(0, kSecond);
  ASSERT_EQ(Event_AddTake(project, event, other, &pattern, TRUE, FALSE), S_OK);
  ASSERT_NE(event->takes, nullptr);
  EXPECT_EQ(Event_GetTake(event, 0), first);
  EXPECT_EQ(Event_GetTakeCount(event), 2);
  ASSERT_EQ(Event_SetActiveTake(project, event, 1), S_OK);
  EXPECT_EQ(Event_GetActiveTakeIndex(event), 1);
  EXPECT_EQ(Event_SetActiveTake(project, event, 5), E_FAIL);
  // The take left over is the active one, so `activeTake` is enough to hold it and the list can
  // go. The deleted take gives up its reference to its media, which is why `ten` drops to 0.
  ASSERT_EQ(Event_DeleteTake(project, event, first), S_OK);
  EXPECT_EQ(event->takes, nullptr);
  EXPECT_EQ(Event_GetTakeCount(event), 1);
  EXPECT_EQ(project->mediaList.GetRefCount(ten), 0);
  EXPECT_EQ(project->mediaList.GetRefCount(other), 1);
}

// The counterpart of the test above: here the remaining take is not active. No other take is
// promoted in place of the deleted one, so the list has to stay, even with a single entry, or
// nothing would point to that take.
TEST_F(TakeTest, DeletingTheActiveOfTwoKeepsTheList) {
  QZEVENT* event = AddEvent(track, 0, kSecond, ten);
  QZTAKE pattern = Pattern(0, kSecond);
  Event_AddTake(project, event, other, &pattern, TRUE, FALSE);
  // Cleared first, so that finding the flag set afterwards proves that the deletion set it.
  event->flags &= ~QZEVENT_F_AUTOFADES;
  ASSERT_EQ(Event_DeleteTake(project, event, event->activeTake), S_OK);
  EXPECT_EQ(event->activeTake, nullptr);
  ASSERT_NE(event->takes, nullptr);
  EXPECT_EQ(event->takes->count, 1);
  EXPECT_NE(event->flags & QZEVENT_F_AUTOFADES, 0u);
  // A take is recognised by its address, so one that does not belong to the event is refused.
  QZTAKE stranger{};
  EXPECT_EQ(Event_DeleteTake(project, event, &stranger), E_FAIL);
}

TEST_F(TakeTest, PlayingNothingKeepsTheTakeOwned) {
  QZEVENT* event = AddEvent(track, 0, kSecond, ten);
  QZTAKE* take = event->activeTake;
  // Deselecting moves the only take from `activeTake` into a new list. Without that the event
  // would lose its last pointer to the take.
  ASSERT_EQ(Event_SetActiveTake(project, event, -1), S_OK);
  EXPECT_EQ(event->activeTake, nullptr);
  ASSERT_NE(event->takes, nullptr);
  EXPECT_EQ(Event_GetTake(event, 0), take);
  EXPECT_EQ(Event_GetActiveTakeIndex(event), -1);
}

// The placeholder text is stored as a null name, and the comparison is exact: the lower-case
// spelling counts as a real name.
TEST_F(TakeTest, UnnamedTakeTextIsNotStored) {
  QZEVENT* event = AddEvent(track, 0, kSecond, ten);
  Take_SetName(event->activeTake, L"<Untitled Take>");
  EXPECT_EQ(event->activeTake->name, nullptr);
  Take_SetName(event->activeTake, L"<untitled take>");
  EXPECT_STREQ(event->activeTake->name, L"<untitled take>");
}

// Against 10 seconds of media, a looping offset wraps: 25 becomes 5 and -3 becomes 7, and a length
// of 0 becomes the rest of the media, 5 and 3. Without looping, an offset of 12 stops one unit
// before the end, which leaves a length of 1, and a length of 20 from offset 2 is cut to 8.
TEST_F(TakeTest, SpanIsClampedOrWrapped) {
  struct Case {
    bool loop;
    double rate;
    int64_t offset, length;
    int64_t wantOffset, wantLength;
  } cases[] = {
      {true, 1.0, 25 * kSecond, 0, 5 * kSecond, 5 * kSecond},
      {true, 1.0, -3 * kSecond, 0, 7 * kSecond, 3 * kSecond},
      {false, 1.0, 12 * kSecond, 4 * kSecond, 10 * kSecond - 1, 1},
      {false, 1.0, 2 * kSecond, 20 * kSecond, 2 * kSecond, 8 * kSecond},
      {false, 2.0, 0, 20 * kSecond, 0, 5 * kSecond},  // rate 2 halves the span
  };
  for (const Case& c : cases) {
    QZEVENT* event = AddEvent(track, 0, kSecond, ten);
    event->rate = c.rate;
    if (c.loop) event->flags |= QZEVENT_F_LOOP;
    int64_t offset = c.offset, length = c.length;
    // A null take means the active one. Offset and length go in as wishes and come back as the
    // values in force, and the offset is also stored in the take.
    ASSERT_EQ(Event_SetTakeRange(event, nullptr, &offset, &length), S_OK);
    EXPECT_EQ(offset, c.wantOffset) << c.offset;
    EXPECT_EQ(length, c.wantLength) << c.offset;
    EXPECT_EQ(event->activeTake->offset, c.wantOffset);
  }
  QZEVENT* bare = AddEvent(track, 0, kSecond);
  int64_t offset = 0;
  EXPECT_EQ(Event_SetTakeRange(bare, nullptr, &offset, nullptr), S_FALSE);
}

TEST_F(TakeTest, GetRangeFromTakeOrMedia) {
  QZEVENT* event = AddEvent(track, 0, kSecond, ten, 3 * kSecond);
  int64_t offset = 0, length = 0;
  ASSERT_EQ(Event_GetTakeRange(project, event, nullptr, &offset, &length, FALSE), S_OK);
  EXPECT_EQ(offset, 3 * kSecond);
  EXPECT_EQ(length, kSecond);
  event->rate = 2.0;
  // TRUE asks for the whole media instead of the take's own span: it starts at 0 and its 10
  // seconds last 5 at rate 2.
  ASSERT_EQ(Event_GetTakeRange(project, event, nullptr, &offset, &length, TRUE), S_OK);
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(length, 5 * kSecond);
  QZEVENT* bare = AddEvent(track, 0, kSecond);
  // Having no span is not an error: the call succeeds and reports -1 for both values.
  ASSERT_EQ(Event_GetTakeRange(project, bare, nullptr, &offset, &length, FALSE), S_OK);
  EXPECT_EQ(offset, -1);
  EXPECT_EQ(length, -1);
  event->audio.stretch |= 0xC;  // time stretch: the span ignores the rate
  // The rate of this event was never changed from its default by the test, so only the stretch
  // bits differ here.
  EXPECT_EQ(Event_GetEffectiveRate(event), 1.0);
}

TEST_F(TakeTest, FirstTakeGivesAnEmptyEventItsLength) {
  QZEVENT* event = nullptr;
  ASSERT_EQ(Track_CreateEvent(&event, project, track, 2, 0, nullptr, 0), S_OK);
  QZTAKE pattern = Pattern(0, 4 * kSecond);
  // The event takes the 4 seconds of the pattern, not the 10 seconds of the media.
  ASSERT_EQ(Event_AddTake(project, event, ten, &pattern, TRUE, TRUE), S_OK);
  EXPECT_EQ(event->length, 4 * kSecond);
}

TEST_F(TakeTest, ReplaceMediaFallsBackToStreamZero) {
  QZEVENT* event = AddEvent(track, 0, kSecond, other);
  event->activeTake->streamIndex = 1;
  // The stream index and the length both belong to the old media, so they are reset: index 1
  // becomes 0 and the one-second take grows to the 10 seconds of `ten`. The reference moves along
  // with the media.
  ASSERT_EQ(Take_ReplaceMedia(event->activeTake, ten), S_OK);
  EXPECT_EQ(event->activeTake->streamIndex, 0);
  EXPECT_EQ(event->activeTake->media, ten);
  EXPECT_EQ(event->activeTake->length, 10 * kSecond);
  EXPECT_EQ(project->mediaList.GetRefCount(other), 0);
  EXPECT_EQ(project->mediaList.GetRefCount(ten), 1);
  EXPECT_EQ(Take_ReplaceMedia(nullptr, ten), E_POINTER);
}

// Reversing adds a second take on a new media and makes it active, leaving the forward take in the
// event. Playback begins where the forward span ended, so the distance from that end to the end of
// the media becomes the new offset.
TEST_F(TakeTest, ReverseStartsWhereTheForwardSpanEnded) {
  QZEVENT* event = AddEvent(track, 0, 3 * kSecond, ten, 2 * kSecond);
  ASSERT_EQ(Event_Reverse(project, event), S_OK);
  EXPECT_EQ(Event_GetTakeCount(event), 2);
  ASSERT_NE(event->activeTake, nullptr);
  EXPECT_NE(event->activeTake->media, ten);
  EXPECT_EQ(event->activeTake->offset, 5 * kSecond);  // 10 - (2 + 3)
  ten->flags |= QZMEDIA_F_OFFLINE;
  QZEVENT* offline = AddEvent(track, 0, kSecond, ten);
  // Offline media cannot be reversed; S_FALSE tells this apart from a failure.
  EXPECT_EQ(Event_Reverse(project, offline), S_FALSE);
}

// A reference count of its own, for the interfaces a media's stream holds open.
struct CountedStreamInterface : IUnknown {
  // Starts with the one reference that the source stream will hold. Release only counts and never
  // deletes, since the object is static.
  LONG references = 1;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++references); }
  ULONG STDMETHODCALLTYPE Release() override { return ULONG(--references); }
};

TEST_F(TakeTest, AReversedCopyHoldsItsOwnReferencesAndNothingItsSourceOwns) {
  MediaStream& source = ten->streams[0];
  static CountedStreamInterface typed;  // outlives the fixture's media, whatever the test ends with
  // A static keeps its count if the test is run again in the same process, so it is reset.
  typed.references = 1;
  ASSERT_EQ(nullptr, source.typedInterface);
  source.typedInterface = &typed;
  // The source needs a list of its own, otherwise two null pointers would compare equal below.
  if (!source.usedRanges) ASSERT_EQ(S_OK, UsedRangeList_Create(&source.usedRanges));
  QZEVENT* event = AddEvent(track, 0, 3 * kSecond, ten, 2 * kSecond);
  ASSERT_EQ(Event_Reverse(project, event), S_OK);
  QZMEDIA* reversed = event->activeTake->media;
  ASSERT_NE(reversed, ten);
  MediaStream& copy = reversed->streams[0];
  EXPECT_EQ(copy.typedInterface, &typed);
  EXPECT_EQ(typed.references, 2) << "the copy holds a reference of its own";
  EXPECT_NE(copy.usedRanges, source.usedRanges) << "each media frees its own used ranges";
  EXPECT_EQ(copy.audioSide, nullptr);
  // Releasing the copy's interface leaves the source's open.
  copy.typedInterface->Release();
  // Cleared by hand, here and in the source, so that the teardown of the media does not release
  // the same reference again.
  copy.typedInterface = nullptr;
  EXPECT_EQ(typed.references, 1);
  source.typedInterface = nullptr;
}

TEST_F(TakeTest, VideoFormatOfATake) {
  QZTRACK* video = AddTrack(QZTRACK_VIDEO);
  QZMEDIA* clip = Media(L"C:\\m\\clip.avi", 3, 10 * kSecond);
  clip->streams[0].rotation = 90;
  clip->streams[0].stereoLayout = 3;
  QZEVENT* event = AddEvent(video, 0, kSecond, clip);
  SIZE size{};
  int pixelType = 0;
  EXPECT_EQ(Event_GetTakeVideoFormat(project, event, 0, &pixelType, nullptr, &size), 25.0);
  EXPECT_EQ(size.cx, 576);
  EXPECT_EQ(size.cy, 360);
  QZEVENT* bare = AddEvent(video, 0, kSecond);
  bare->activeTake = nullptr;
  // Without an active take the call still answers, with default values for the rate, the pixel
  // type and the size.
  EXPECT_EQ(Event_GetTakeVideoFormat(project, bare, 0, &pixelType, nullptr, &size), 15.0);
  EXPECT_EQ(pixelType, 27);
  EXPECT_EQ(size.cx, 320);
}

}  // namespace
