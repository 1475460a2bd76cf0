// Random edge, fade and placement edits, checking after every step that the
// tracks stay in order, fades and snap offsets fit their events, takes stay
// consistent and media uses balance; at the end everything is freed.
#include <random>

#include "model/edit/eventedges.h"
#include "model/edit/eventplacement.h"
#include "model/edit/eventsettings.h"
#include "model/tests/model_fixture.h"
#include "model/lifecycle/eventfree.h"

namespace {

class EventEditFuzzBase : public ModelTest {
 protected:
  // Walks each event on the listed tracks, then weighs the takes' media against the project's
  // media list. A failed ASSERT leaves only this function, so a caller has to test HasFatalFailure
  // before it goes on.
  void Check(int step) {
    int takeUses = 0;
    for (QZTRACK* track : tracks) {
      for (int i = 0; i < track->events->count; ++i) {
        QZEVENT* event = EventAt(track, i);
        ASSERT_EQ(event->track, track) << "step " << step;
        // The comparison gets the addresses of the two list slots, not the events themselves. Zero
        // is allowed, so events that compare equal may stand either way round.
        if (i > 0) {
          ASSERT_GE(Event_CompareOrder(nullptr, QzList_Item<QZEVENT*>(track->events, i),
                                       QzList_Item<QZEVENT*>(track->events, i - 1)),
                    0)
              << "step " << step;
        }
        ASSERT_GT(event->length, 0) << "step " << step;
        ASSERT_GE(event->start, 0) << "step " << step;
        ASSERT_GE(event->fade.fadeIn, 0) << "step " << step;
        ASSERT_GE(event->fade.fadeOut, 0) << "step " << step;
        // The fades may meet inside the event but not overlap: with a length of 4 s, fades of 3 s
        // and 1 s pass, 3 s and 2 s fail.
        ASSERT_LE(event->fade.fadeIn + event->fade.fadeOut, event->length) << "step " << step;
        ASSERT_GE(event->snapOffset, 0) << "step " << step;
        ASSERT_LE(event->snapOffset, event->length) << "step " << step;
        ASSERT_GE(event->revision, 1);
        for (int k = 0; k < Event_GetTakeCount(event); ++k) {
          QZTAKE* take = Event_GetTake(event, k);
          ASSERT_NE(take, nullptr);
          ASSERT_EQ(take->event, event);
          ASSERT_GE(take->offset, 0) << "step " << step;
          ASSERT_GE(take->length, 0) << "step " << step;
          // A take without media counts as no use. Totals over all media are compared below, so
          // each edit that copies or drops a take must change the media list by the same number.
          takeUses += take->media != nullptr;
        }
      }
    }
    int listUses = 0;
    for (QZMEDIA* m : media) listUses += project->mediaList.GetRefCount(m);
    ASSERT_EQ(listUses, takeUses) << "step " << step;
  }

  std::vector<QZMEDIA*> media;
  std::vector<QZTRACK*> tracks;
};

class EventEditFuzzTest : public EventEditFuzzBase {
 protected:
  void RunSeed(uint32_t seed);
};

void EventEditFuzzTest::RunSeed(uint32_t seed) {
  // Baseline for the leak check at the end of the run, taken before any event or envelope of this
  // seed exists.
  const int32_t live = Envelope_LiveCount();
  g_appPrefs.audioQuickFadeOn = 1;
  std::mt19937 random(seed);
  for (int i = 0; i < 3; ++i) {
    wchar_t path[32];
    wsprintfW(path, L"C:\\m\\fuzz%d.wav", i);
    media.push_back(Media(path, 2, (i + 1) * 4 * kSecond));
  }
  tracks = {AddTrack(QZTRACK_AUDIO), AddTrack(QZTRACK_AUDIO)};
  // Gives a multiple of a quarter second from 0 up to (range - 1) / 4 s, so time(48) ends at 11.75
  // s. The coarse grid makes equal starts and lengths frequent, which is where ordering is hardest
  // to keep.
  auto time = [&](int range) { return static_cast<int64_t>(random() % static_cast<uint32_t>(range)) * kSecond / 4; };
  int most = 0;
  for (int step = 0; step < 1500; ++step) {
    QZTRACK* track = tracks[random() % 2];
    int count = track->events->count;
    most = count > most ? count : most;
    QZEVENT* event = count ? EventAt(track, static_cast<int>(random() % count)) : nullptr;
    switch (random() % 11) {
      case 0:
      case 1: {
        // The added 1 keeps the length above zero when time(40) yields 0, as Check demands.
        QZEVENT* added = AddEvent(track, time(120), time(40) + 1, media[random() % 3], time(12));
        Track_KeepEventInOrder(project, added);
        if (random() % 3 == 0) Event_ChangeFlags(added, QZEVENT_F_LOOP, QZEVENT_F_LOOP);
        if (random() % 2) Event_AddEnvelope(project, added, random() % 2 ? kEnvVelocity : 199);
        break;
      }
      case 2:
        if (event) {
          // The target lies between 6 s before the start and 5.75 s after it, so it can fall
          // before time zero or beyond the event's end.
          Event_TrimStartTo(project, event, event->start + time(48) - 6 * kSecond);
          Track_KeepEventInOrder(project, event);
        }
        break;
      case 3:
        if (event) {
          // Asks for an end from 1 s before the start to 10.75 s after it; the trim must still
          // leave a positive length.
          Event_TrimEndTo(project, event, event->start + time(48) - kSecond);
          Track_KeepEventInOrder(project, event);
        }
        break;
      case 4:
        if (event) {
          // The length runs from -1 s to 8.75 s, and each pointer is null about half the time, so
          // calls with neither value occur too.
          int64_t start = time(120), length = time(40) - kSecond;
          Event_SetStartAndLength(event, random() % 2 ? &start : nullptr, random() % 2 ? &length : nullptr,
                                  static_cast<int>(random() % 4), nullptr, FALSE, random() % 2);
          Track_KeepEventInOrder(project, event);
        }
        break;
      case 5:
        if (event) {
          // Starts from the event's own record so that only the two fades change. Each lies
          // between -1 s and 13.75 s, often more than the event can hold.
          QZFADERECORD record = event->fade;
          record.fadeIn = time(60) - kSecond;
          record.fadeOut = time(60) - kSecond;
          Event_SetFadeRecord(event, &record);
          event->snapOffset = time(20);
          int64_t length = event->length;
          Event_SetStartAndLength(event, nullptr, &length, 0, nullptr, FALSE, FALSE);  // clamps the snap offset
        }
        break;
      case 6:
        // The target can be the track the event is already on, and the start can be -1 s.
        if (event) Event_MoveToTrack(project, tracks[random() % 2], event, time(120) - kSecond, 0);
        break;
      case 7:
        if (event) {
          QZEVENT* copy = nullptr;
          Event_Duplicate(event, &copy, tracks[random() % 2], time(120));
        }
        break;
      case 8:
        // A detached event is on no track, so Check would miss its takes while the media list
        // still counts them, and the final deletion would not reach it. It therefore goes back
        // within the same step.
        if (event && Track_DetachEvent(project, event, 0) == S_OK) {
          ASSERT_EQ(Event_MoveToTrack(project, tracks[random() % 2], event, event->start, 0), S_OK);
        }
        break;
      case 9:
        if (count) {
          tQZLIST* objects = nullptr;
          ASSERT_EQ(QzList_CreateEx(&objects, sizeof(void*), 0, 8, 0), S_OK);
          // Picks are independent, so one event can stand in the list two or three times and must
          // still be deleted just once.
          for (int k = 0; k < 3; ++k) {
            QZEVENT* pick = EventAt(track, static_cast<int>(random() % count));
            QzList_InsertList(objects, -1, &pick, 1);
          }
          Project_DeleteObjects(project, objects);
          QzList_Destroy(objects);
        }
        break;
      case 10:
        // Shifts from -2 s to 1.75 s; negative ones can push several events against time zero.
        if (count) Track_ShiftEventsFrom(project, track, static_cast<int>(random() % count), time(16) - 2 * kSecond);
        break;
    }
    Check(step);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(most, 8);  // the edits worked on crowded tracks
  for (QZTRACK* track : tracks) ASSERT_EQ(Track_DeleteAllEvents(project, track), S_OK);
  for (QZMEDIA* m : media) EXPECT_EQ(project->mediaList.GetRefCount(m), 0);
  // Envelopes waiting for a deferred free still count as live, so they are flushed before the
  // comparison.
  Envelope_FlushDeferred();
  EXPECT_EQ(Envelope_LiveCount(), live);
}

// A table of seeds, the first the one this test ran alone; a failure names its seed and step.
TEST_F(EventEditFuzzTest, RandomEdgeFadeAndPlacementEdits) {
  for (uint32_t seed : {4711u, 1u, 2u, 3u, 97u, 2024u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    RunSeed(seed);
    if (HasFatalFailure()) return;
    // The old pointers must go before the next seed: RunSeed appends its media and picks among the
    // first three entries. The closing SetUp leaves a fresh fixture for the framework's own
    // TearDown.
    media.clear();
    tracks.clear();
    TearDown();
    SetUp();
  }
}

}  // namespace
