// Multicamera tracks made from and spread back over tracks of the current
// project, through the command and the model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "media/medialist.h"
#include "mediapool/mediabinsmodelservice.h"
#include "model/services/mediabins.h"
#include "model/services/motiondata.h"
#include "motion/pancrop/pancropkeyframes.h"
#include "motion/pancrop/pancropmodelservice.h"
#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "shell/commands/multicam.h"
#include "shell/dispatch/commandtable.h"
#include "shell/tests/framefixture.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/edit/takeedit.h"

namespace {

// Times on the timeline and in the media are whole counts with ten million to the second, so 5 *
// kSecond is 50,000,000.
constexpr int64_t kSecond = 10000000;
constexpr UINT kCreateMulticamCommand = CMD_TOOLS_MULTICAMERA_CREATE_TRACK;
constexpr UINT kExpandMulticamCommand = CMD_TOOLS_MULTICAMERA_EXPAND_TRACK;

// The media pool's bins service with a root bin for the frame's project, as
// the program installs it at start-up; taken back with the bins at the end.
struct ScopedMediaPoolBins {
  // The root bin is made only where the project has none, and is written straight into
  // project->mediaBins. A null project gets the service alone.
  explicit ScopedMediaPoolBins(QZPROJECT* p) : project(p) {
    ModelServices_SetMediaBins(MediaBins_ModelService());
    if (project && !project->mediaBins) MediaBins_CreateBin(project, nullptr, L"Project Media", &project->mediaBins);
  }
  // Goes in reverse: the bins are deleted while their service is still registered, then the
  // service is withdrawn. A test that returns early from a failed ASSERT still gets this clean-up.
  ~ScopedMediaPoolBins() {
    if (project && project->mediaBins) MediaBins_DeleteBin(project, project->mediaBins);
    ModelServices_SetMediaBins(nullptr);
  }
  // Borrowed, not owned, and may be null. The project seen at construction must still exist when
  // the scope ends, so a test holding this object should not change projects inside it.
  QZPROJECT* project;
};

class MulticamTest : public framefixture::FrameTest {
 protected:
  // Reads the global at each call, so a test that has called App_NewProject gets the project now
  // current rather than a pointer kept from before.
  QZPROJECT* P() { return App_CurrentProject; }
  // Merging and expanding act on the selected tracks, so the flag is set or cleared outright, and
  // the outcome does not rest on the state in which Project_AddTrack leaves a new track.
  QZTRACK* Track(int type, const wchar_t* name, bool selected = true) {
    QZTRACK* track = nullptr;
    // EXPECT rather than ASSERT in these helpers: gtest's fatal checks return without a value, so
    // they compile only in functions returning void.
    EXPECT_TRUE(SUCCEEDED(Project_AddTrack(&track, P(), type, -1, name, FALSE)));
    if (selected) track->flags |= QZTRACK_F_SELECTED;
    else track->flags &= ~QZTRACK_F_SELECTED;
    return track;
  }
  // Asking twice for one path yields one record. The stream is added only while there is none, so
  // type and length count on the first call for a path and are ignored afterwards.
  QZMEDIA* Media(const wchar_t* path, int type, int64_t length) {
    QZMEDIA* media = nullptr;
    EXPECT_EQ(P()->mediaList.FindOrCreateByPath(path, &media), S_OK);
    if (!media->streamCount) media->AddStream(type, length);
    return media;
  }
  // The take is as long as the event. The offset is where in the medium the event begins to play,
  // and the segment checks below reckon from it.
  QZEVENT* Event(QZTRACK* track, int64_t start, int64_t length, QZMEDIA* media, int64_t offset = 0) {
    QZEVENT* event = nullptr;
    EXPECT_EQ(Track_AddEvent(&event, P(), track, start, length), S_OK);
    QZTAKE pattern{};
    pattern.offset = offset;
    pattern.length = length;
    EXPECT_EQ(Event_AddTake(P(), event, media, &pattern, TRUE, TRUE), S_OK);
    return event;
  }
  // The list holds track pointers, so an item is the address of a pointer and is dereferenced
  // once. The index is not checked here.
  QZTRACK* TrackAt(int i) { return *QzList_Item<QZTRACK*>(P()->tracks, i); }
  // A track may have no event list at all, which counts as zero events.
  int Events(QZTRACK* t) { return t->events ? t->events->count : 0; }
  QZEVENT* EventOf(QZTRACK* t, int i) { return *QzList_Item<QZEVENT*>(t->events, i); }
};

TEST_F(MulticamTest, TwoOverlappingCamerasGiveThreeSegmentsWithNoCameraTakesAtTheEnds) {
  ScopedMediaPoolBins bins(App_CurrentProject);
  QZMEDIA* a = Media(L"C:\\cams\\a.avi", 3, 60 * kSecond);
  QZMEDIA* b = Media(L"C:\\cams\\b.avi", 3, 60 * kSecond);
  // Cam A covers 0 to 10 s and Cam B 5 to 15 s, the latter starting 2 s into its medium. Their
  // edges at 0, 5, 10 and 15 s cut the merged track into three segments of 5 s.
  Event(Track(QZTRACK_VIDEO, L"Cam A"), 0, 10 * kSecond, a);
  Event(Track(QZTRACK_VIDEO, L"Cam B"), 5 * kSecond, 10 * kSecond, b, 2 * kSecond);
  EXPECT_EQ(Send(kCreateMulticamCommand).result, S_OK);
  ASSERT_EQ(Project_GetTrackCount(P()), 1) << "the sources are gone";
  QZTRACK* multi = TrackAt(0);
  ASSERT_EQ(Events(multi), 3);
  const int64_t starts[] = {0, 5 * kSecond, 10 * kSecond};
  for (int i = 0; i < 3; ++i) {
    QZEVENT* e = EventOf(multi, i);
    EXPECT_EQ(e->start, starts[i]);
    EXPECT_EQ(e->length, 5 * kSecond);
    EXPECT_TRUE(e->flags & kMulticamEventFlag);
    // Each segment carries one take per source track, in track order, so take 0 stands for Cam A
    // and take 1 for Cam B even where that camera has no event.
    ASSERT_EQ(Event_GetTakeCount(e), 2) << "segment " << i;
  }
  QZEVENT* first = EventOf(multi, 0);
  EXPECT_EQ(Event_GetTake(first, 0)->media, a);
  EXPECT_STREQ(Event_GetTake(first, 0)->name, L"Cam A");
  // The placeholder camera: one generated medium for the type, made with the
  // first segment that needed it.
  QZMEDIA* placeholder = Event_GetTake(first, 1)->media;
  ASSERT_NE(placeholder, nullptr);
  EXPECT_TRUE(placeholder->flags & QZMEDIA_F_GENERATED);
  // rfind with position 0 can match only at the very start, which makes this a prefix test;
  // whatever follows the prefix in the path is left open.
  EXPECT_EQ(std::wstring(placeholder->path).rfind(L"META:\\Video Generator\\{D9DD0DFC-274F-45A7-B874-3D2BCFA61FE9}", 0), 0u)
      << placeholder->path;
  // The medium is as long as the segment it was first made for. The last segment uses the same
  // one, as checked at the end.
  EXPECT_EQ(placeholder->streams[0].length, 5 * kSecond);
  EXPECT_STREQ(Event_GetTake(first, 1)->name, L"No Camera");
  // It is put into the media pool's current bin (the root bin here).
  const MediaBinEntry* root = App_CurrentProject->mediaBins;
  ASSERT_NE(root, nullptr);
  bool binned = false;
  binned = MediaBins_CountRefs(root, static_cast<uint32_t>(placeholder->id)) > 0;
  EXPECT_TRUE(binned);
  // Only Cam A has material here, so its take is the active one and not the placeholder.
  EXPECT_EQ(first->activeTake, Event_GetTake(first, 0));
  QZEVENT* middle = EventOf(multi, 1);
  // Cam A's event began at 0 with offset 0, and this segment starts 5 s into it. Cam B's event
  // begins with this segment, so its offset stays the 2 s it was given.
  EXPECT_EQ(Event_GetTake(middle, 0)->offset, 5 * kSecond);
  EXPECT_EQ(Event_GetTake(middle, 1)->media, b);
  EXPECT_EQ(Event_GetTake(middle, 1)->offset, 2 * kSecond);
  QZEVENT* last = EventOf(multi, 2);
  // Cam B is 5 s into its event by now: 2 + (10 - 5) = 7 s.
  EXPECT_EQ(Event_GetTake(last, 1)->offset, 7 * kSecond);
  // Cam A has ended, so activity passes to take 1.
  EXPECT_EQ(last->activeTake, Event_GetTake(last, 1));
  EXPECT_EQ(Event_GetTake(last, 0)->media, placeholder);
  EXPECT_STREQ(Event_GetTake(last, 0)->name, L"No Camera");
}

TEST_F(MulticamTest, ALoopedSourceShorterThanItsSegmentWrapsItsOffset) {
  QZMEDIA* shortClip = Media(L"C:\\cams\\short.wav", 2, 4 * kSecond);
  QZMEDIA* longClip = Media(L"C:\\cams\\long.wav", 2, 60 * kSecond);
  // The looped event covers 0 to 10 s over a medium of 4 s and starts 1 s into it. The second
  // event covers 6 to 10 s, so the only inner cut is at 6 s and two segments result.
  QZEVENT* looped = Event(Track(QZTRACK_AUDIO, L"Loop"), 0, 10 * kSecond, shortClip, 1 * kSecond);
  looped->flags |= QZEVENT_F_LOOP;
  Event(Track(QZTRACK_AUDIO, L"Room"), 6 * kSecond, 4 * kSecond, longClip);
  ASSERT_EQ(Multicam_CreateMulticamTrack(P(), FALSE), S_OK);
  QZTRACK* multi = TrackAt(0);
  ASSERT_EQ(Events(multi), 2);
  QZTAKE* wrapped = Event_GetTake(EventOf(multi, 1), 0);
  // Unwrapped, the offset would be 1 + 6 = 7 s, past the end of the medium. Modulo 4 s it is 3 s,
  // which leaves at most 1 s for the take before the medium ends.
  EXPECT_EQ(wrapped->offset, (1 + 6) * kSecond % (4 * kSecond));
  EXPECT_LE(wrapped->length, 4 * kSecond - wrapped->offset);
}

TEST_F(MulticamTest, CtrlKeepsTheSourcesAndFewerThanTwoSelectedDoesNothing) {
  QZMEDIA* a = Media(L"C:\\cams\\a.avi", 3, 60 * kSecond);
  Event(Track(QZTRACK_VIDEO, L"A"), 0, kSecond, a);
  // One selected track is too few: S_FALSE comes back and the track stays.
  EXPECT_EQ(Multicam_CreateMulticamTrack(P(), FALSE), S_FALSE);
  EXPECT_EQ(Project_GetTrackCount(P()), 1);
  Event(Track(QZTRACK_VIDEO, L"B"), 0, kSecond, a);
  // TRUE keeps the sources, so the two of them and the new track make three.
  ASSERT_EQ(Multicam_CreateMulticamTrack(P(), TRUE), S_OK);
  EXPECT_EQ(Project_GetTrackCount(P()), 3);
}

TEST_F(MulticamTest, WhatTheMergeWouldLoseIsAskedAndNoLeavesTheProject) {
  struct Case {
    const char* name;
    int type;
    // A plain function pointer, which the lambdas below convert to because they capture nothing.
    // Each makes its one change to the first track, its event or its medium before the merge.
    void (*change)(QZPROJECT* project, QZTRACK* track, QZEVENT* event, QZMEDIA* media);
    bool asked;
  };
  const Case cases[] = {
      {"nothing extra", QZTRACK_VIDEO, [](QZPROJECT*, QZTRACK*, QZEVENT*, QZMEDIA*) {}, false},
      {"two takes", QZTRACK_VIDEO,
       [](QZPROJECT* p, QZTRACK*, QZEVENT* e, QZMEDIA* m) {
         QZTAKE pattern{};
         pattern.length = kSecond;
         Event_AddTake(p, e, m, &pattern, TRUE, FALSE);
       },
       true},
      {"compositing child", QZTRACK_VIDEO, [](QZPROJECT*, QZTRACK* t, QZEVENT*, QZMEDIA*) { t->video.switches |= 0x20; }, true},
      {"composite mode", QZTRACK_VIDEO, [](QZPROJECT*, QZTRACK* t, QZEVENT*, QZMEDIA*) { t->video.blocks[0].mode = 2; }, true},
      {"composite level", QZTRACK_VIDEO, [](QZPROJECT*, QZTRACK* t, QZEVENT*, QZMEDIA*) { t->video.blocks[0].level = 0.5f; }, true},
      {"pan/crop keyframes", QZTRACK_VIDEO,
       [](QZPROJECT*, QZTRACK*, QZEVENT* e, QZMEDIA*) {
         PanCropData* data = &e->video.panCrop;
         // The keyframes below are built from the record's source size, so the record has to be
         // initialised before that size is read.
         if (!(data->flags & kPanCropInitialised)) PanCropData_Init(data, e, FALSE);
         // Two keyframes that differ: full width at 0 and half width at half a second.
         for (int64_t t : {int64_t(0), kSecond / 2}) {
           PanCropPositionKeyframe k;
           PanCropKeyframe_Init(&k, data->sourceWidth, data->sourceHeight, t);
           k.width = k.width / (t ? 2 : 1);
           PanCropData_StoreKeyframe(data, kRowPosition, t, &k, nullptr);
         }
       },
       true},
      {"audio volume", QZTRACK_AUDIO, [](QZPROJECT*, QZTRACK* t, QZEVENT*, QZMEDIA*) { t->audio.volume = 0.5f; }, true},
      {"audio track value", QZTRACK_AUDIO, [](QZPROJECT*, QZTRACK* t, QZEVENT*, QZMEDIA*) { t->audio.params[2] = 0.25f; }, true},
      {"audio effect send", QZTRACK_AUDIO, [](QZPROJECT*, QZTRACK* t, QZEVENT*, QZMEDIA*) { t->audio.fxSends[3].value = 0.7f; }, true},
      {"inverted phase", QZTRACK_AUDIO, [](QZPROJECT*, QZTRACK*, QZEVENT* e, QZMEDIA*) { e->audio.stretch |= 0x1; }, true},
      {"plain audio", QZTRACK_AUDIO, [](QZPROJECT*, QZTRACK*, QZEVENT*, QZMEDIA*) {}, false},
  };
  // The pan/crop records are the real ones while the cases run.
  ModelServices_SetMotionData(PanCrop_MotionDataService());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A case that merges replaces its tracks, so each case starts on a new project, with the list
    // of questions emptied too.
    App_NewProject(FALSE);
    questions.clear();
    QZMEDIA* m = Media(c.type == QZTRACK_VIDEO ? L"C:\\cams\\a.avi" : L"C:\\cams\\a.wav", c.type, 60 * kSecond);
    QZTRACK* first = Track(c.type, L"A");
    QZEVENT* e = Event(first, 0, kSecond, m);
    // The second track stays plain, so a question can come only from the change made to the first.
    Event(Track(c.type, L"B"), 0, kSecond, m);
    c.change(P(), first, e, m);
    // Set afresh for each case, because a case that asks nothing has no use for its answer.
    answers = {IDNO};
    EXPECT_EQ(Multicam_CreateMulticamTrack(P(), FALSE), c.asked ? S_FALSE : S_OK);
    EXPECT_EQ(questions, c.asked ? std::vector<UINT>{IDS_MULTICAM_LOSS_TEXT} : std::vector<UINT>{});
    EXPECT_EQ(Project_GetTrackCount(P()), c.asked ? 2 : 1) << "No leaves the tracks";
  }
  // The last case's project is replaced while the motion data service is still registered, and
  // only then is the service withdrawn.
  App_NewProject(FALSE);
  ModelServices_SetMotionData(nullptr);
}

TEST_F(MulticamTest, ExpandingKeepsTheActiveCameraOrEveryCameraMuted) {
  for (BOOL keepUnused : {FALSE, TRUE}) {
    App_NewProject(FALSE);
    QZMEDIA* a = Media(L"C:\\cams\\a.avi", 3, 60 * kSecond);
    QZMEDIA* b = Media(L"C:\\cams\\b.avi", 3, 60 * kSecond);
    Event(Track(QZTRACK_VIDEO, L"A"), 0, 10 * kSecond, a);
    Event(Track(QZTRACK_VIDEO, L"B"), 5 * kSecond, 10 * kSecond, b);
    ASSERT_EQ(Multicam_CreateMulticamTrack(P(), FALSE), S_OK);
    // Expanding works on the selected track, so the merged track is selected here explicitly.
    TrackAt(0)->flags |= QZTRACK_F_SELECTED;
    ASSERT_EQ(Multicam_ExpandMulticamTrack(P(), keepUnused, FALSE), S_OK);
    // No-camera takes are never copied.
    ASSERT_EQ(Project_GetTrackCount(P()), 2) << "keep unused " << keepUnused;
    QZTRACK* camA = TrackAt(0);
    QZTRACK* camB = TrackAt(1);
    if (!keepUnused) {
      // Active cameras: A on [0,5) and [5,10), B on [10,15).
      EXPECT_EQ(Events(camA), 2);
      EXPECT_EQ(Events(camB), 1);
    } else {
      // Cam A still has two events: its take on [10,15) is a placeholder. Cam B gains the one on
      // [5,10), where Cam A was active.
      EXPECT_EQ(Events(camA), 2);
      EXPECT_EQ(Events(camB), 2);
      EXPECT_TRUE(EventOf(camB, 0)->flags & QZEVENT_F_MUTE) << "B is not active on [5,10)";
      EXPECT_FALSE(EventOf(camB, 1)->flags & QZEVENT_F_MUTE);
    }
  }
}

TEST_F(MulticamTest, MergedAudioAndVideoEventsAreGroupedByTheirBestOverlaps) {
  QZMEDIA* a = Media(L"C:\\cams\\a.avi", 3, 60 * kSecond);
  QZMEDIA* b = Media(L"C:\\cams\\b.avi", 3, 60 * kSecond);
  QZMEDIA* s = Media(L"C:\\cams\\s.wav", 2, 60 * kSecond);
  Event(Track(QZTRACK_VIDEO, L"Cam A"), 0, 10 * kSecond, a);
  Event(Track(QZTRACK_VIDEO, L"Cam B"), 5 * kSecond, 10 * kSecond, b);
  Event(Track(QZTRACK_AUDIO, L"Mic A"), 0, 10 * kSecond, s);
  Event(Track(QZTRACK_AUDIO, L"Mic B"), 0, 10 * kSecond, s);
  // One call merges both types, giving one multicamera track for video and one for audio.
  ASSERT_EQ(Multicam_CreateMulticamTrack(P(), FALSE), S_OK);
  ASSERT_EQ(Project_GetTrackCount(P()), 2);
  QZTRACK* video = TrackAt(0);
  QZTRACK* audio = TrackAt(1);
  ASSERT_EQ(video->type, QZTRACK_VIDEO);
  ASSERT_EQ(Events(video), 3);  // [0,5) [5,10) [10,15)
  // Both microphones cover the same span, so there is no edge inside it and a single segment
  // results.
  ASSERT_EQ(Events(audio), 1);  // [0,10)
  // [0,5) and the audio event choose each other (the earliest of equal
  // overlaps); [5,10) then joins their group; [10,15) overlaps no audio.
  EXPECT_EQ(Project_CountEventGroups(P()), 1);
  int position = 0;
  QZEVENTGROUP* group = Project_FindGroupOfEvent(P(), &position, EventOf(audio, 0));
  ASSERT_NE(group, nullptr);
  for (int i = 0; i < 2; ++i) {
    // The position is passed by address, so it is set back to 0 to start each lookup from the same
    // place.
    position = 0;
    EXPECT_EQ(Project_FindGroupOfEvent(P(), &position, EventOf(video, i)), group) << "video event " << i;
  }
  EXPECT_EQ(Project_CountGroupsOfEvent(P(), EventOf(video, 2)), 0);
}

TEST_F(MulticamTest, TheExpandCommandAsksWhetherToKeepUnusedTakes) {
  struct Case {
    int answer;
    int tracks;      // after the command
    // Checked only when the command leaves two tracks. Cancel leaves the merged track alone, and
    // its 0 is never compared.
    int cameraBEvents;
  } cases[] = {{IDCANCEL, 1, 0}, {IDNO, 2, 1}, {IDYES, 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    App_NewProject(FALSE);
    QZMEDIA* a = Media(L"C:\\cams\\a.avi", 3, 60 * kSecond);
    QZMEDIA* b = Media(L"C:\\cams\\b.avi", 3, 60 * kSecond);
    Event(Track(QZTRACK_VIDEO, L"A"), 0, 10 * kSecond, a);
    Event(Track(QZTRACK_VIDEO, L"B"), 5 * kSecond, 10 * kSecond, b);
    ASSERT_EQ(Multicam_CreateMulticamTrack(P(), FALSE), S_OK);
    TrackAt(0)->flags |= QZTRACK_F_SELECTED;
    // Emptied after the merge, so that what is compared below is the expand command's question
    // alone.
    questions.clear();
    answers = {c.answer};
    Send(kExpandMulticamCommand);
    EXPECT_EQ(questions, std::vector<UINT>{IDS_MULTICAM_KEEP_UNUSED});
    ASSERT_EQ(Project_GetTrackCount(P()), c.tracks);
    if (c.tracks == 2) {
      EXPECT_EQ(Events(TrackAt(1)), c.cameraBEvents);
    }
  }
}

TEST_F(MulticamTest, TheLargestOverlapWinsAndTheEarliestOfEqualOnes) {
  QZMEDIA* a = Media(L"C:\\cams\\a.avi", 3, 60 * kSecond);
  QZTRACK* t = Track(QZTRACK_VIDEO, L"A");
  QZEVENT* e1 = Event(t, 0, 4 * kSecond, a);
  QZEVENT* e2 = Event(t, 4 * kSecond, 4 * kSecond, a);
  Event(t, 20 * kSecond, kSecond, a);
  // From 3 to 9 s the first event overlaps by 1 s and the second by its whole 4 s, so the second
  // wins.
  EXPECT_EQ(Multicam_FindOverlappingEvent(t, 3 * kSecond, 9 * kSecond), e2);
  // From 2 to 6 s both overlap by 2 s, and the earlier one is taken.
  EXPECT_EQ(Multicam_FindOverlappingEvent(t, 2 * kSecond, 6 * kSecond), e1);
  // This span lies in the gap between 8 and 20 s, so there is nothing to find.
  EXPECT_EQ(Multicam_FindOverlappingEvent(t, 10 * kSecond, 12 * kSecond), nullptr);
}

}  // namespace

// Tools > Multicamera offers Create for two selected tracks or more and
// Expand for one selected track with an event of several takes.
TEST_F(MulticamTest, TheMenuOffersCreateAndExpandOnlyWhereTheyDoSomething) {
  QZMEDIA* a = Media(L"C:\\cams\\a.avi", 3, 60 * kSecond);
  QZMEDIA* b = Media(L"C:\\cams\\b.avi", 3, 60 * kSecond);
  QZTRACK* first = Track(QZTRACK_VIDEO, L"A", false);
  QZTRACK* second = Track(QZTRACK_VIDEO, L"B", false);
  QZEVENT* event = Event(first, 0, kSecond, a);
  Event(second, 0, kSecond, b);
  auto enabled = [](UINT id) { return CommandTable_State(id) == COMMAND_ENABLED; };
  struct Case {
    const char* what;
    // The first three columns set the state up and the last two give the expected menu. Two
    // selected tracks rule out Expand even where one of them has a second take.
    bool selectFirst, selectSecond, secondTake;
    bool create, expand;
  } const cases[] = {
      {"nothing selected", false, false, false, false, false},
      {"one track of one take", true, false, false, false, false},
      {"two tracks", true, true, false, true, false},
      {"one track with two takes", true, false, true, false, true},
      {"two tracks, one with two takes", true, true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the selection bit changes; the track's other flags are kept.
    first->flags = c.selectFirst ? first->flags | QZTRACK_F_SELECTED : first->flags & ~QZTRACK_F_SELECTED;
    second->flags = c.selectSecond ? second->flags | QZTRACK_F_SELECTED : second->flags & ~QZTRACK_F_SELECTED;
    // The second take is added once and never removed, so cases that need a single take on a
    // selected first track must come before those with two.
    if (c.secondTake && Event_GetTakeCount(event) < 2) ASSERT_EQ(Event_AddTake(P(), event, b, event->activeTake, TRUE, FALSE), S_OK);
    EXPECT_EQ(c.create, enabled(kCreateMulticamCommand));
    EXPECT_EQ(c.expand, enabled(kExpandMulticamCommand));
  }
  // No Project Media window: the layouts wait for its selection.
  EXPECT_FALSE(enabled(CMD_TOOLS_LAY_OUT_TRACKS_BY_MEDIA));
  EXPECT_FALSE(enabled(CMD_TOOLS_LAY_OUT_TRACKS_BY_MEDIA_2));
}
