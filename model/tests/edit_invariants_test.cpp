// Random edit sequences over a project, checking the model's invariants after
// every step: events in start order, takes consistent, media uses balanced.
#include "model/tests/model_fixture.h"

#include <random>

namespace {

class EditInvariantsTest : public ModelTest {
 protected:
  void Check(int step) {
    int takeUses = 0;
    for (int t = 0; t < project->tracks->count; ++t) {
      QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
      // Start order always; the longer-first tie-break may wait for a sort after
      // Track_AddEvent, which places a new event after those with its start.
      for (int i = 0; i < track->events->count; ++i) {
        QZEVENT* event = EventAt(track, i);
        if (i > 0) {
          ASSERT_LE(EventAt(track, i - 1)->start, event->start) << "step " << step;
        }
        ASSERT_EQ(event->track, track);
        ASSERT_GT(event->length, 0) << "step " << step;
        ASSERT_GE(event->fade.fadeIn, 0);
        ASSERT_LE(event->fade.fadeIn + event->fade.fadeOut, event->length) << "step " << step;
        if (event->takes) {
          ASSERT_TRUE(event->takes->count >= 2 || (event->takes->count == 1 && !event->activeTake));
        }
        for (int k = 0; k < Event_GetTakeCount(event); ++k) {
          QZTAKE* take = Event_GetTake(event, k);
          ASSERT_NE(take, nullptr);
          ASSERT_EQ(take->event, event);
          ASSERT_GE(take->offset, 0);
          ASSERT_GE(take->length, 0);
          takeUses += take->media != nullptr;
        }
      }
    }
    int listUses = 0;
    for (QZMEDIA* media : media_) listUses += project->mediaList.GetRefCount(media);
    ASSERT_EQ(listUses, takeUses) << "step " << step;
  }

  std::vector<QZMEDIA*> media_;
};

TEST_F(EditInvariantsTest, RandomEdits) {
  g_appPrefs.audioQuickFadeOn = 1;
  std::mt19937 random(1234);
  for (int i = 0; i < 3; ++i) {
    wchar_t path[32];
    wsprintfW(path, L"C:\\m\\%d.wav", i);
    media_.push_back(Media(path, 2, (i + 2) * 3 * kSecond));
  }
  QZTRACK* tracks[] = {AddTrack(QZTRACK_AUDIO), AddTrack(QZTRACK_AUDIO)};
  for (int step = 0; step < 1500; ++step) {
    QZTRACK* track = tracks[random() % 2];
    int count = track->events->count;
    QZEVENT* event = count ? EventAt(track, static_cast<int>(random() % count)) : nullptr;
    switch (random() % 8) {
      case 0:
      case 1: {
        int64_t start = static_cast<int64_t>(random() % 60) * kSecond / 2;
        QZEVENT* added = AddEvent(track, start, (1 + random() % 8) * kSecond, media_[random() % 3],
                                  static_cast<int64_t>(random() % 4) * kSecond);
        if (random() % 3 == 0) Event_ChangeFlags(added, QZEVENT_F_LOOP, QZEVENT_F_LOOP);
        break;
      }
      case 2:
        if (event) {
          QZEVENT* right = nullptr;
          int64_t at = event->start + static_cast<int64_t>(random() % static_cast<uint32_t>(event->length + 1));
          Event_SplitAt(project, event, at, 0, TRUE, &right, 0, 1);
        }
        break;
      case 3:
        if (event) Event_Move(project, event, static_cast<int64_t>(random() % 60) * kSecond / 2, nullptr, FALSE);
        break;
      case 4:
        if (event) Track_DeleteEvent(project, event, 0);
        break;
      case 5:
        if (event) {
          QZTAKE pattern{};
          pattern.length = kSecond;
          Event_AddTake(project, event, media_[random() % 3], &pattern, random() % 2, random() % 2);
        }
        break;
      case 6:
        if (event && Event_GetTakeCount(event) > 0)
          Event_DeleteTake(project, event, Event_GetTake(event, static_cast<int>(random() % Event_GetTakeCount(event))));
        break;
      case 7:
        if (event) {
          QZEVENT* next = Event_FindSuccessor(event);
          if (next && Event_Join(project, event, next) == S_OK) Track_DeleteEvent(project, next, 0);
        }
        break;
    }
    Check(step);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
