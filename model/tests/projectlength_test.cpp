// The project length after every kind of edit, the transport length and the
// synchronization pass.
#include <algorithm>
#include <functional>

#include "audio/transportclient.h"
#include "kernel/transport/qztransport.h"
#include "model/edit/eventedges.h"
#include "model/edit/eventplacement.h"
#include "model/core/markers.h"
#include "model/core/playbacksegments.h"
#include "model/core/projectlength.h"
#include "model/storage/subrecordstream.h"
#include "model/tests/model_fixture.h"
#include "model/core/prerendered.h"
#include "model/tests/scopedvideoservice.h"
#include "render/prerenderedmodelservice.h"
#include "timeline/timelinelength.h"
#include "timeline/timelineservices.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/lifecycle/eventfree.h"
#include "model/edit/eventsplit.h"

namespace {

// A transport length no edit here gives: still there, the transport was not told.
constexpr int64_t kUntold = 7;

// The length depends on program-wide preferences, the transport state and the timeline, so SetUp
// gives all of them known values. Tracks `a` and `b` start out empty.
class ProjectLengthTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    g_appPrefs.loopDefault = 0;
    g_appPrefs.playPastEndOfProject = 0;
    g_appPrefs.minProjectDisplayLength = 0;
    g_appPrefs.enableSyncDetection = 1;
    TransportClient_SetState(0);
    TrackView_SetTimelineLength(nullptr, 0);
    a = AddTrack(QZTRACK_AUDIO);
    b = AddTrack(QZTRACK_AUDIO);
  }
  void TearDown() override {
    TransportClient_SetState(0);
    // One test stores a made-up window handle here; it must not reach the next test.
    Timeline_MainWindow = nullptr;
    ModelTest::TearDown();
  }

  // The end of the last event of every track.
  int64_t LastEventEnd() const {
    // Scans every event without using the stored endTime or the list order, so it can serve as an
    // independent check of the model's own result. Without events it is 0.
    int64_t end = 0;
    for (int t = 0; t < project->tracks->count; ++t) {
      QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
      for (int i = 0; i < track->events->count; ++i) {
        const QZEVENT* e = *QzList_Item<QZEVENT*>(track->events, i);
        end = std::max(end, e->start + e->length);
      }
    }
    return end;
  }
  // Reads and clears the change bits in one atomic step, so a later call shows just the bits
  // raised since this one. Tests also call it for the clearing alone.
  LONG TakeChanges() { return InterlockedExchange(&project->changeWord, 0); }

  QZTRACK* a = nullptr;
  QZTRACK* b = nullptr;
};

TEST_F(ProjectLengthTest, LengthFollowsEveryEdit) {
  QZMEDIA* media = Media(L"C:\\m\\len.wav", 2, 600 * kSecond);
  QZEVENT* e1 = AddEvent(a, 0, 10 * kSecond, media);
  QZEVENT* e2 = AddEvent(a, 20 * kSecond, 10 * kSecond, media);
  QZEVENT* e3 = AddEvent(b, 5 * kSecond, 10 * kSecond, media);
  QZEVENT* split = nullptr;
  QZEVENT* copy = nullptr;
  int64_t start = 0, length = 0;
  // The steps build on each other and must keep their order. The lambdas capture by reference
  // because the table is built before any step runs: `split` and `copy` are still null then and
  // are filled by the split and duplicate steps. In seconds, e2 goes from 20-30 to 40-50, 12-22,
  // 12-18 and 14-18, while e3 goes from 5-15 to 5-35 and 50-55.
  const struct {
    const char* name;
    std::function<HRESULT()> edit;
  } steps[] = {
      {"create", [&] { return S_OK; }},
      {"move later", [&] { return Event_Move(project, e2, 40 * kSecond, nullptr, FALSE); }},
      {"move earlier", [&] { return Event_Move(project, e2, 12 * kSecond, nullptr, FALSE); }},
      {"trim end", [&] { return Event_TrimEndTo(project, e2, 18 * kSecond); }},
      {"trim start", [&] { return Event_TrimStartTo(project, e2, 14 * kSecond); }},
      {"lengthen", [&] {
         length = 30 * kSecond;
         // A null start leaves the start as it is, so e3 keeps 5 s and ends at 35 s.
         return Event_SetStartAndLength(e3, nullptr, &length, 0, nullptr, FALSE, FALSE);
       }},
      {"move and resize", [&] {
         start = 50 * kSecond;
         length = 5 * kSecond;
         return Event_SetStartAndLength(e3, &start, &length, 0, nullptr, FALSE, FALSE);
       }},
      {"split", [&] { return Event_SplitAt(project, e3, 52 * kSecond, 0, TRUE, &split, 0, 1); }},
      {"shift after split", [&] { return Track_ShiftEventsFrom(project, b, 1, 7 * kSecond); }},
      {"join", [&] {
         // The previous step pushed the right half 7 s away; it goes back to 52 s, where e3 ends,
         // before the two are joined.
         Event_Move(project, split, 52 * kSecond, nullptr, FALSE);
         return Event_Join(project, e3, split);
       }},
      {"duplicate", [&] { return Event_Duplicate(e1, &copy, a, 70 * kSecond); }},
      {"move to track", [&] { return Event_MoveToTrack(project, b, copy, 80 * kSecond, 0); }},
      {"delete last", [&] { return Track_DeleteEvent(project, copy, 0); }},
      {"delete all", [&] { return Track_DeleteAllEvents(project, b); }},
      {"batch delete", [&] {
         // The list holds event pointers, so its items have pointer size. It belongs to this step
         // and is destroyed after the deletion.
         tQZLIST* list = nullptr;
         QzList_CreateEx(&list, sizeof(void*), 0, 4, QZLIST_F_ZEROED);
         QzList_InsertList(list, -1, &e2, 1);
         HRESULT hr = Project_DeleteObjects(project, list);
         QzList_Destroy(list);
         return hr;
       }},
      {"delete everything", [&] { return Track_DeleteAllEvents(project, a); }},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    ASSERT_TRUE(SUCCEEDED(step.edit()));
    // SUCCEEDED and not S_OK, because a step such as the split may leave the length as it was, and
    // an update with nothing to do returns S_FALSE.
    ASSERT_TRUE(SUCCEEDED(Project_UpdateLength(project, FALSE, TRUE)));
    EXPECT_EQ(project->length, LastEventEnd());
    // The update also refreshes the end stored in each track, which must agree with a fresh
    // measurement.
    EXPECT_EQ(a->endTime, Track_GetEnd(project, a));
    EXPECT_EQ(b->endTime, Track_GetEnd(project, b));
    EXPECT_EQ(a->flags & QZTRACK_F_DIRTY, 0u);
  }
  EXPECT_EQ(project->length, 0);
}

TEST_F(ProjectLengthTest, OnlyChangedTracksAreRebuilt) {
  AddEvent(a, 0, 10 * kSecond);
  AddEvent(b, 0, 20 * kSecond);
  EXPECT_EQ(Project_UpdateLength(project, FALSE, FALSE), S_OK);
  EXPECT_EQ(project->length, 20 * kSecond);
  EXPECT_EQ(Project_UpdateLength(project, FALSE, FALSE), S_FALSE);  // nothing changed
  // A track changed behind the model's back is seen only with `all`.
  EventAt(b, 0)->length = 5 * kSecond;
  // Track b still has its stored end of 20 s, as the direct write did not mark it as changed.
  EXPECT_EQ(Project_UpdateLength(project, FALSE, FALSE), S_FALSE);
  EXPECT_EQ(project->length, 20 * kSecond);
  EXPECT_EQ(Project_UpdateLength(project, TRUE, TRUE), S_OK);
  // Both tracks are measured again: b now ends at 5 s, so a's 10 s decides.
  EXPECT_EQ(project->length, 10 * kSecond);
}

TEST_F(ProjectLengthTest, TransportLengthAndChangeBit) {
  AddEvent(a, 0, 100 * kSecond);
  // The transport gets the largest of three values: the project's end plus playPast, the minimum
  // display length and the timeline's length. For the 100 s project the rows give max(110, 300, 0)
  // = 300, max(110, 0, 0) = 110 and max(100, 50, 400) = 400.
  const struct {
    int64_t playPast, minDisplay, timeline, want;
  } cases[] = {
      {10 * kSecond, 300 * kSecond, 0, 300 * kSecond},
      {10 * kSecond, 0, 0, 110 * kSecond},
      {0, 50 * kSecond, 400 * kSecond, 400 * kSecond},
  };
  for (const auto& c : cases) {
    g_appPrefs.playPastEndOfProject = c.playPast;
    g_appPrefs.minProjectDisplayLength = c.minDisplay;
    TrackView_SetTimelineLength(nullptr, c.timeline);
    // The transport is told when the project's length changes, and it would be 100 s in every
    // round. An impossible old length makes each round count as a change.
    project->length = -1;  // force a change
    TakeChanges();
    ASSERT_EQ(Project_UpdateLength(project, TRUE, FALSE), S_OK);
    EXPECT_EQ(Transport_GetLength(), c.want);
    // The additions are for the transport alone; the project keeps its own 100 s.
    EXPECT_EQ(project->length, 100 * kSecond);
    EXPECT_NE(TakeChanges() & QZCHANGE_LENGTH, 0);
  }
  // An unchanged length tells nobody.
  ASSERT_EQ(Transport_SetLength(kUntold), S_OK);
  ASSERT_EQ(Project_UpdateLength(project, TRUE, FALSE), S_OK);
  // The marker value is still there, so the update made no call to the transport.
  EXPECT_EQ(Transport_GetLength(), kUntold);
  EXPECT_EQ(TakeChanges() & QZCHANGE_LENGTH, 0);
}

TEST_F(ProjectLengthTest, WhileRecordingTheTransportIsNotTold) {
  QZEVENT* e = AddEvent(a, 0, 10 * kSecond);
  ASSERT_EQ(Project_UpdateLength(project, FALSE, FALSE), S_OK);
  TransportClient_SetState(kTransportRecording);
  // Replaces the length set by the first update, so that any later call to the transport would be
  // seen.
  ASSERT_EQ(Transport_SetLength(kUntold), S_OK);
  TakeChanges();
  ASSERT_EQ(Event_Move(project, e, 20 * kSecond, nullptr, FALSE), S_OK);
  ASSERT_EQ(Project_UpdateLength(project, FALSE, FALSE), S_OK);
  // Recording holds back the transport alone: the project's length and its change bit still follow
  // the move.
  EXPECT_EQ(project->length, 30 * kSecond);
  EXPECT_NE(TakeChanges() & QZCHANGE_LENGTH, 0);
  EXPECT_EQ(Transport_GetLength(), kUntold);
  // Told again on its own (a play's start), it follows a preference changed meanwhile; not while recording.
  g_appPrefs.playPastEndOfProject = 3 * kSecond;
  EXPECT_EQ(Project_TellTransportLength(project), S_FALSE);
  EXPECT_EQ(Transport_GetLength(), kUntold);
  TransportClient_SetState(0);
  EXPECT_EQ(Project_TellTransportLength(project), S_OK);
  // The moved event ends at 30 s, and the changed preference adds 3 s.
  EXPECT_EQ(Transport_GetLength(), 33 * kSecond);
  EXPECT_EQ(Project_TellTransportLength(nullptr), E_POINTER);
}

TEST_F(ProjectLengthTest, MarkersOfTheMainTimelineExtendTheLength) {
  AddEvent(a, 0, 10 * kSecond);
  // No such window exists; the value merely serves to tie the marker times to Timeline_MainWindow.
  HWND timeline = reinterpret_cast<HWND>(static_cast<intptr_t>(0x1234));
  // The later time stands first, so taking the last entry would give 5 s and fail.
  const int64_t times[] = {40 * kSecond, 5 * kSecond};
  ASSERT_EQ(Timeline_SetMarkerTimes(timeline, times, 2), S_OK);
  Timeline_MainWindow = timeline;
  ASSERT_EQ(Project_UpdateLength(project, TRUE, FALSE), S_OK);
  EXPECT_EQ(project->length, 40 * kSecond);
  // No times for the window: its markers are gone and the length falls back to the event's end.
  Timeline_SetMarkerTimes(timeline, nullptr, 0);
  ASSERT_EQ(Project_UpdateLength(project, TRUE, FALSE), S_OK);
  EXPECT_EQ(project->length, 10 * kSecond);
}

TEST_F(ProjectLengthTest, DetachedProjectsReachTheirLastMarkerOrRegionEnd) {
  // A second project beside the fixture's, so the test has to destroy it itself.
  QZPROJECT* nested = Project_Create(TRUE, 1);
  ASSERT_NE(nested, nullptr);
  QZTRACK* track = nullptr;
  ASSERT_EQ(Project_AddTrack(&track, nested, QZTRACK_AUDIO, -1, nullptr, FALSE), S_OK);
  QZEVENT* e = nullptr;
  ASSERT_EQ(Track_AddEvent(&e, nested, track, 0, 10 * kSecond), S_OK);
  // The marks pile up, as none is removed between rows. This is why the second row still wants 12
  // s from the first row's marker, though its own stands at 11 s. A region adds its length: 8 + 6
  // = 14 and 13 + 4 = 17.
  const struct {
    tQZLIST* list;
    int64_t position, length, want;
  } marks[] = {
      {nested->markers, 12 * kSecond, 0, 12 * kSecond},             // a marker ends at its position
      {nested->commandMarkers, 11 * kSecond, 0, 12 * kSecond},
      {nested->cdTracks, 8 * kSecond, 6 * kSecond, 14 * kSecond},   // a region at its end
      {nested->markers, 13 * kSecond, 4 * kSecond, 17 * kSecond},
  };
  for (const auto& m : marks) {
    // The marker lists hold records of Marker_Create, freed with the project.
    _qzmarker* marker = nullptr;
    // The flags are 0 in every row, yet the expected lengths include m.length, so here the length
    // alone makes a region.
    ASSERT_EQ(Marker_Create(&marker, m.position, m.length, 0, nullptr, nullptr), S_OK);
    ASSERT_EQ(QzList_InsertList(m.list, m.list->count, &marker, 1), S_OK);
    ASSERT_TRUE(SUCCEEDED(Project_UpdateLength(nested, FALSE, FALSE)));
    EXPECT_EQ(nested->length, m.want);
  }
  Project_Destroy(nested, TRUE, TRUE);
}

TEST_F(ProjectLengthTest, FullUpdateDropsPrerenderedFilesWhoseDateChanged) {
  ScopedVideoService<IModelPrerenderedFiles> renderer(ModelServices_SetPrerenderedFiles, PrerenderedFiles_ModelService());
  wchar_t folder[MAX_PATH], path[MAX_PATH];
  ASSERT_NE(GetTempPathW(MAX_PATH, folder), 0u);
  // With 0 as its number argument this call also creates the file, which gives it a real write
  // time to compare.
  ASSERT_NE(GetTempFileNameW(folder, L"prr", 0, path), 0u);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_TRUE(GetFileAttributesExW(path, GetFileExInfoStandard, &data));
  FILETIME local{};
  WORD date = 0, time = 0;
  // DOS dates are compared in local time, so the UTC file time is converted before it is packed.
  ASSERT_TRUE(FileTimeToLocalFileTime(&data.ftLastWriteTime, &local));
  ASSERT_TRUE(FileTimeToDosDateTime(&local, &date, &time));
  // One record matches the file, one differs in its date and one names a file that does not exist.
  // The first alone may survive the full update.
  const struct {
    const wchar_t* path;
    WORD date, time;
  } files[] = {{path, date, time}, {path, static_cast<WORD>(date - 1), time}, {L"C:\\missing\\seg.avi", date, time}};
  for (const auto& f : files) {
    void* block = nullptr;
    ASSERT_EQ(QzList_AllocAndInsertItem(project->prerendered[0], -1, sizeof(PrerenderedSegment), &block), S_OK);
    auto* segment = static_cast<PrerenderedSegment*>(block);
    lstrcpyW(segment->path, f.path);
    segment->dosDate = f.date;
    segment->dosTime = f.time;
  }
  ASSERT_TRUE(SUCCEEDED(Project_UpdateLength(project, TRUE, FALSE)));
  // With the second flag FALSE even the stale records stay.
  EXPECT_EQ(project->prerendered[0]->count, 3);  // only with both flags
  ASSERT_TRUE(SUCCEEDED(Project_UpdateLength(project, TRUE, TRUE)));
  // An ASSERT, because the next line reads item 0.
  ASSERT_EQ(project->prerendered[0]->count, 1);
  EXPECT_EQ((*QzList_Item<PrerenderedSegment*>(project->prerendered[0], 0))->dosDate, date);
  DeleteFileW(path);
}

TEST_F(ProjectLengthTest, BadInputChangesNothing) {
  EXPECT_EQ(Project_UpdateLength(nullptr, TRUE, TRUE), E_POINTER);
  EXPECT_EQ(Project_DetectEventSync(nullptr), E_POINTER);
}

// Adds a video track and a medium with a further stream, so that events on video and audio tracks
// can come from one file. The tracks and preferences of the base fixture stay in use.
class EventSyncTest : public ProjectLengthTest {
 protected:
  void SetUp() override {
    ProjectLengthTest::SetUp();
    video = AddTrack(QZTRACK_VIDEO);
    clipAudio = Media(L"C:\\m\\clip.avi", 2, 60 * kSecond);
    clipAudio->AddStream(3, 60 * kSecond);
  }
  QZTRACK* video = nullptr;
  QZMEDIA* clipAudio = nullptr;
};

TEST_F(EventSyncTest, PartnersOfOneFileOnTwoTracks) {
  QZEVENT* v = AddEvent(video, 10 * kSecond, 20 * kSecond, clipAudio);
  QZEVENT* s = AddEvent(a, 10 * kSecond + kSecond / 2, 20 * kSecond, clipAudio);
  // Adding the events may have raised change bits; they are dropped so that the bit tested below
  // comes from the sync pass.
  TakeChanges();
  ASSERT_EQ(Project_DetectEventSync(project), S_OK);
  // The offset is the event's own position minus its partner's: 10 - 10.5 = -0.5 s for the video
  // and +0.5 s for the audio.
  EXPECT_EQ(v->syncOffset, -kSecond / 2);
  EXPECT_EQ(v->syncPartner, s->identity);
  EXPECT_EQ(s->syncOffset, kSecond / 2);
  EXPECT_EQ(s->syncPartner, v->identity);
  EXPECT_NE(v->flags2 & QZEVENT_F2_SYNC_COMPUTED, 0u);
  EXPECT_NE(TakeChanges() & QZCHANGE_EVENT_PLAYBACK, 0);
  // Nothing changed: the offsets stay and no change bit is set.
  ASSERT_EQ(Project_DetectEventSync(project), S_OK);
  EXPECT_EQ(v->syncOffset, -kSecond / 2);
  EXPECT_EQ(TakeChanges() & QZCHANGE_EVENT_PLAYBACK, 0);
  // Aligned events are in sync and name no partner.
  ASSERT_EQ(Event_Move(project, s, 10 * kSecond, nullptr, FALSE), S_OK);
  ASSERT_EQ(Project_DetectEventSync(project), S_OK);
  EXPECT_EQ(v->syncOffset, 0);
  EXPECT_EQ(v->syncPartner, 0);
  // Losing the partner is a change for playback too, so the bit is raised although the new offset
  // is 0.
  EXPECT_NE(TakeChanges() & QZCHANGE_EVENT_PLAYBACK, 0);
}

TEST_F(EventSyncTest, NoOffsetForDifferentRatesOfflineMediaOrThePreferenceOff) {
  QZEVENT* v = AddEvent(video, 10 * kSecond, 20 * kSecond, clipAudio);
  QZEVENT* s = AddEvent(a, 11 * kSecond, 20 * kSecond, clipAudio);
  // The events start a second apart, but at different rates no single offset could describe them.
  s->rate = 2.0;
  ASSERT_EQ(Project_DetectEventSync(project), S_OK);
  EXPECT_EQ(v->syncOffset, 0);
  EXPECT_EQ(s->syncOffset, 0);
  s->rate = 1.0;
  // With equal rates the offset appears, which shows that the rate alone had held it back.
  ASSERT_EQ(Project_DetectEventSync(project), S_OK);
  EXPECT_EQ(s->syncOffset, -(-kSecond));  // (0 + 10) - (0 + 11) stored negated
  g_appPrefs.enableSyncDetection = 0;
  ASSERT_EQ(Project_DetectEventSync(project), S_OK);
  EXPECT_EQ(s->syncOffset, 0);
  EXPECT_EQ(s->syncPartner, 0);
  // The flag tells that the pass has dealt with the event, not that an offset was found.
  EXPECT_NE(s->flags2 & QZEVENT_F2_SYNC_COMPUTED, 0u);
  // Switched on again so that the offline medium is the one reason left for a zero offset.
  g_appPrefs.enableSyncDetection = 1;
  clipAudio->flags |= QZMEDIA_F_OFFLINE;
  ASSERT_EQ(Project_DetectEventSync(project), S_OK);
  EXPECT_EQ(s->syncOffset, 0);
}

TEST_F(EventSyncTest, LongestOverlapWinsAndOwnTrackIsSkipped) {
  QZEVENT* v = AddEvent(video, 0, 10 * kSecond, clipAudio);
  QZEVENT* closer = AddEvent(a, 8 * kSecond, 10 * kSecond, clipAudio);   // overlaps 2 s
  QZEVENT* longer = AddEvent(b, 3 * kSecond, 10 * kSecond, clipAudio);    // overlaps 7 s
  QZEVENT* same = AddEvent(video, 20 * kSecond, 5 * kSecond, clipAudio);
  ASSERT_EQ(Project_DetectEventSync(project), S_OK);
  EXPECT_EQ(v->syncPartner, longer->identity);
  EXPECT_EQ(v->syncOffset, -3 * kSecond);
  // Partnership need not be mutual: the video event prefers the longer overlap, while this audio
  // event still has it as its own partner.
  EXPECT_EQ(closer->syncPartner, v->identity);
  EXPECT_EQ(same->syncPartner, 0);  // overlaps no audio event
  EXPECT_EQ(same->syncOffset, 0);
}

// The events lie 5 s apart, so they can pair through a shared group but not through overlap.
TEST_F(EventSyncTest, GroupMembersPairAcrossGaps) {
  QZEVENT* v = AddEvent(video, 0, 10 * kSecond, clipAudio);
  QZEVENT* s = AddEvent(a, 15 * kSecond, 10 * kSecond, clipAudio, 2 * kSecond);
  ASSERT_EQ(Project_DetectEventSync(project), S_OK);
  EXPECT_EQ(v->syncPartner, 0);  // no overlap, no group
  // One group with both events.
  QZEVENTGROUP* group = nullptr;
  ASSERT_EQ(QzList_AllocAndInsertItem(project->eventGroups, -1, sizeof(QZEVENTGROUP), reinterpret_cast<void**>(&group)),
            S_OK);
  ASSERT_EQ(QzList_CreateEx(&group->members, sizeof(QZEVENTGROUPMEMBER), 0, 4, QZLIST_F_ZEROED), S_OK);
  for (QZEVENT* e : {v, s}) {
    QZEVENTGROUPMEMBER member{e->identity};
    ASSERT_EQ(QzList_InsertList(group->members, -1, &member, 1), S_OK);
  }
  ASSERT_EQ(Project_DetectEventSync(project), S_OK);
  // Membership in the group now makes them partners.
  EXPECT_EQ(v->syncGroup, 1);
  EXPECT_EQ(s->syncGroup, 1);
  EXPECT_EQ(v->syncPartner, s->identity);
  // The take offsets count as well. The second event's media would begin at 15 - 2 = 13 s and the
  // first one's at 0, so the video's offset is -13 s.
  EXPECT_EQ(v->syncOffset, -((0 + 15 * kSecond) - (2 * kSecond + 0)));
  // The test made this member list by hand and frees it itself; the null keeps later code from
  // reaching the freed list.
  QzList_Destroy(group->members);
  group->members = nullptr;
}

TEST_F(EventSyncTest, UpdateLengthRunsTheSyncPass) {
  QZEVENT* v = AddEvent(video, 10 * kSecond, 20 * kSecond, clipAudio);
  AddEvent(a, 12 * kSecond, 20 * kSecond, clipAudio);
  // No separate detection call is needed, and neither flag has to be set.
  ASSERT_EQ(Project_UpdateLength(project, FALSE, FALSE), S_OK);
  EXPECT_EQ(v->syncOffset, -2 * kSecond);
  // The audio event ends last, at 12 + 20 = 32 s, and its sync offset does not alter that.
  EXPECT_EQ(project->length, 32 * kSecond);
}

}  // namespace
