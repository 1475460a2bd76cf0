/*
 * Checks a project through its life: the state it starts with, what happens when it becomes the
 * current one, and what destroying it leaves behind. Most tests work on the fixture's `project`,
 * or create their own with Project_Create and end it with Project_Destroy. Several rely on
 * process-wide state such as g_appPrefs, RefreshFlags and App_LastProjectPath, which they set
 * before the call that reads it. The largest test counts live records before and after a full
 * create, fill and destroy cycle. The last ones check derived values: tempo, event identities and
 * default event length.
 */
#include "model/tests/model_fixture.h"

#include <cstdlib>
#include <ostream>

#include "interchange/activeproject.h"
#include "kernel/base/qzlist.h"
#include "model/core/envelope.h"
#include "model/core/eventgroups.h"
#include "model/core/markers.h"
#include "mediapool/mediabins.h"
#include "model/core/modelsettings.h"
#include "model/lifecycle/projectlifecycle.h"

namespace {

using ProjectTest = ModelTest;

TEST_F(ProjectTest, NewProjectHasItsDefaults) {
  EXPECT_EQ(project->untitled, 1);
  EXPECT_STREQ(project->path, L"Untitled");
  EXPECT_EQ(project->length, 0);
  EXPECT_EQ(project->version, QZPROJECT_VERSION);
  ASSERT_NE(project->videoBusTrack, nullptr);
  EXPECT_EQ(project->videoBusTrack->type, QZTRACK_VIDEO);
  EXPECT_STREQ(Track_GetName(project->videoBusTrack), L"Video Bus");
  // The literal is unsigned, so the cast gives the lowest int32_t. The bus track is not in the
  // track list, whose count is still 0, so this index cannot match a real position.
  EXPECT_EQ(project->videoBusTrack->listIndex, static_cast<int32_t>(0x80000000));
  EXPECT_EQ(project->tracks->count, 0);
  EXPECT_EQ(project->markers->count, 0);
  ASSERT_NE(Project_GetMediaBins(project), nullptr);
  EXPECT_STREQ(Project_GetMediaBins(project)->name, L"Media Bins");
  // Until it becomes current, a project records changes in its own word.
  EXPECT_EQ(project->changeWordPtr, &project->changeWord);
  EXPECT_EQ(project->videoContexts->count, 2);
  EXPECT_EQ(project->lock.ownerThread, GetCurrentThreadId());
  EXPECT_EQ(project->lock.retryCount, 10000);
  EXPECT_EQ(project->lock.sleepInterval, 10);
  EXPECT_EQ(project->envelopeOwnerTag, 73);
  EXPECT_EQ(project->cdFirstTrack, 1);
  EXPECT_EQ(project->previewOverride.time, -1);
  EXPECT_NE(RefreshFlags[2] & 0x20000000, 0);
}

TEST_F(ProjectTest, SummaryItemsComeFromThePreferences) {
  // The preference must be set before Project_Create, which takes the summary from it when the
  // first argument is TRUE.
  lstrcpyW(g_appPrefs.summaryArtist, L"Studio Nine");
  QZPROJECT* with = Project_Create(TRUE, 1);
  QZPROJECT* without = Project_Create(FALSE, 1);
  EXPECT_STREQ(QzSummary_GetItem(with->summary, QzSummaryCode("IART")), L"Studio Nine");
  EXPECT_EQ(QzSummary_GetCount(without->summary), 0);
  Project_Destroy(with, TRUE, FALSE);
  Project_Destroy(without, TRUE, FALSE);
}

TEST_F(ProjectTest, BecomingCurrentRedirectsTheChangeWord) {
  ASSERT_EQ(App_SetActiveProject(project), S_OK);
  EXPECT_EQ(project->changeWordPtr, &RefreshFlags[0]);
  // Clearing the shared word first means the track list bit checked below can only come from
  // AddTrack.
  InterlockedExchange(&RefreshFlags[0], 0);
  AddTrack(QZTRACK_AUDIO);
  EXPECT_NE(RefreshFlags[0] & QZCHANGE_TRACK_LIST, 0);
  QZPROJECT* other = Project_Create(FALSE, 0);
  ASSERT_EQ(App_SetActiveProject(other), S_OK);
  // Making another project current sends the first one back to its own change word.
  EXPECT_EQ(project->changeWordPtr, &project->changeWord);
  Project_Destroy(other, TRUE, FALSE);
  EXPECT_EQ(App_CurrentProject, nullptr);
}

TEST_F(ProjectTest, DestroyRemembersOnlyAnExistingSavedProject) {
  lstrcpyW(App_LastProjectPath, L"C:\\before.tav");
  QZPROJECT* detached = Project_Create(FALSE, 1);
  ASSERT_NE(detached, nullptr);
  Project_Destroy(detached, TRUE, FALSE);
  EXPECT_STREQ(App_LastProjectPath, L"C:\\before.tav");  // detached projects leave it

  // An attached project that was never saved clears the remembered path instead of leaving the
  // earlier one.
  QZPROJECT* untitled = Project_Create(FALSE, 0);
  Project_Destroy(untitled, TRUE, FALSE);
  EXPECT_STREQ(App_LastProjectPath, L"");

  wchar_t path[MAX_PATH];
  GetTempPathW(MAX_PATH, path);
  lstrcatW(path, L"model_test.tav");
  // The path must name a file on disk, so an empty one is created and its handle closed before the
  // project is destroyed.
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  QZPROJECT* saved = Project_Create(FALSE, 0);
  lstrcpyW(saved->path, path);
  saved->untitled = 0;
  Project_Destroy(saved, TRUE, FALSE);
  EXPECT_STREQ(App_LastProjectPath, path);
  DeleteFileW(path);
}

TEST_F(ProjectTest, DestroyFreesTracksEventsAndMediaReferences) {
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  QZMEDIA* media = Media(L"C:\\media\\a.wav", 2, 10 * kSecond);
  AddEvent(track, 0, kSecond, media);
  AddEvent(track, kSecond, kSecond, media);
  // Two events use the same media, and each holds one reference.
  EXPECT_EQ(project->mediaList.GetRefCount(media), 2);
  QZPROJECT* doomed = project;
  // The fixture gets a fresh project first, so its member never points to the destroyed one.
  project = Project_Create(FALSE, 0);
  Project_Destroy(doomed, TRUE, TRUE);
  QZMEDIA* found = nullptr;
  EXPECT_EQ(MediaList_GetGlobal()->FindByPath(L"C:\\media\\a.wav", &found), QZ_E_NOTFOUND);
}

// Live records of every kind a project owns, in the whole process.
struct LiveRecords {
  int32_t tracks, events, takes, markers, envelopes, lists;
  LONG blocks;
  // Compares all seven counts, so one EXPECT_EQ covers every kind of record. The stream operator
  // below lets a failure print them by name.
  bool operator==(const LiveRecords&) const = default;
};
std::ostream& operator<<(std::ostream& out, const LiveRecords& r) {
  return out << r.tracks << " tracks, " << r.events << " events, " << r.takes << " takes, " << r.markers
             << " markers, " << r.envelopes << " envelopes, " << r.lists << " lists, " << r.blocks << " blocks";
}
LiveRecords CountLiveRecords() {
  // Deferred envelopes are flushed before counting, so ones still waiting do not blur the
  // comparison.
  Envelope_FlushDeferred();
  return {Track_LiveCount(),    Event_LiveCount(),  Take_LiveCount(),    Marker_LiveCount(),
          Envelope_LiveCount(), QzList_LiveCount(), App_LiveBlockCount()};
}

// A project holding a record of every kind, destroyed: nothing it made is
// left, the markers of all four marker lists among them.
TEST_F(ProjectTest, DestroyFreesEveryRecordItOwns) {
  auto fill = [this](QZPROJECT* p) {
    QZMEDIA* media = Media(L"C:\\media\\owned.wav", 2, 100 * kSecond);
    for (int type : {QZTRACK_AUDIO, QZTRACK_VIDEO}) {
      QZTRACK* track = nullptr;
      ASSERT_EQ(Project_AddTrack(&track, p, type, -1, L"track", FALSE), S_OK);
      tQZENVELOPE_PT points[2] = {{0, 1.0f, 1, {}, 0}, {kSecond, 0.5f, 1, {}, 0}};
      ASSERT_EQ(EnvelopeList_Add(&track->envelopes, 0, kEnvelopeEndless, 0, 2, 1, kEnvVolume, 2, points), S_OK);
      for (int i = 0; i < 3; ++i) {
        QZEVENT* event = nullptr;
        // Events start at 0, 2 and 4 seconds and last one second each, so they never overlap.
        ASSERT_EQ(Track_AddEvent(&event, p, track, i * 2 * kSecond, kSecond), S_OK);
        QZTAKE pattern{};
        pattern.length = kSecond;
        if (type == QZTRACK_AUDIO) {
          // Only audio events get takes, two each, with the last argument TRUE just for the first.
          for (int k = 0; k < 2; ++k) ASSERT_EQ(Event_AddTake(p, event, media, &pattern, TRUE, k == 0), S_OK);
        }
        tQZENVELOPE_PT point{0, 1.0f, 1, {}, 0};
        ASSERT_EQ(EnvelopeList_Add(&event->envelopes, event->start, event->length, 0, 2, 1, kEnvVolume, 1, &point),
                  S_OK);
      }
    }
    QZEVENTGROUP* group = nullptr;
    ASSERT_EQ(Project_CreateEventGroup(p, 0, &group, nullptr), S_OK);
    for (int t = 0; t < 2; ++t)
      ASSERT_EQ(EventGroup_AddEvent(p, group, EventAt(*QzList_Item<QZTRACK*>(p->tracks, t), 0)), S_OK);
    int n = 0;
    for (tQZLIST* list : {p->markers, p->commandMarkers, p->keyframeMarkers, p->cdTracks}) {
      // Splits 42 markers over four lists: 10 each, plus the remainder of 2 in p->markers, so 12 +
      // 10 + 10 + 10. The running n gives each marker its own start time.
      for (int i = 0; i < 42 / 4 + (list == p->markers ? 42 % 4 : 0); ++i, ++n) {
        _qzmarker* marker = nullptr;
        ASSERT_EQ(Marker_Create(&marker, n * kSecond, list == p->cdTracks ? kSecond : 0, 0, L"name", L"comment"), S_OK);
        if (list == p->cdTracks) {
          marker->tag = QZMARKER_TAG_CDTRACK;
          // Nothing here frees this block; it stays with the marker, which also records its size.
          marker->extra = std::calloc(1, sizeof(QZCDTRACKEXTRA));
          marker->extraSize = sizeof(QZCDTRACKEXTRA);
        }
        ASSERT_EQ(QzList_InsertList(list, -1, &marker, 1), S_OK);
      }
    }
    ASSERT_EQ(n, 42);
  };
  // A first project makes what lives on for the process (media, caches).
  QZPROJECT* first = Project_Create(TRUE, 0);
  ASSERT_NE(first, nullptr);
  fill(first);
  Project_Destroy(first, TRUE, FALSE);
  // The baseline is taken after one full cycle, so records that outlive the first project are
  // already counted.
  const LiveRecords before = CountLiveRecords();
  for (int cycle = 0; cycle < 3; ++cycle) {
    SCOPED_TRACE(cycle);
    QZPROJECT* p = Project_Create(TRUE, 0);
    ASSERT_NE(p, nullptr);
    fill(p);
    // A failed ASSERT inside the lambda leaves only the lambda, so the test has to stop here
    // itself.
    if (HasFatalFailure()) return;
    const LiveRecords full = CountLiveRecords();
    EXPECT_EQ(full.tracks - before.tracks, 3);  // with the video bus track
    // Two tracks with three events each; the three audio events with two takes each also make 6
    // takes.
    EXPECT_EQ(full.events - before.events, 6);
    EXPECT_EQ(full.takes - before.takes, 6);
    EXPECT_EQ(full.markers - before.markers, 42);
    // One envelope per track and one per event gives 2 + 6 = 8. It is a lower bound, so envelopes
    // the project makes itself are allowed.
    EXPECT_GE(full.envelopes - before.envelopes, 8);
    Project_Destroy(p, TRUE, FALSE);
    EXPECT_EQ(CountLiveRecords(), before);
  }
}

TEST_F(ProjectTest, TempoIsClampedToTheMidiEngineLimits) {
  struct Case {
    int lower, upper;
    double tempo, expected;
  } cases[] = {{30, 300, 500, 165}, {30, 300, 120, 120}, {500, 10, 120, 210}, {500, 10, 300, 210}};
  MIDIEngineTempoLimits saved = g_modelSettings.tempoLimits;
  for (const Case& c : cases) {
    g_modelSettings.tempoLimits = {c.lower, c.upper, 0};
    g_appPrefs.defaultTime.tempo = c.tempo;
    QZPROJECT* p = Project_Create(FALSE, 1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->time.tempo, c.expected) << c.lower << " " << c.upper << " " << c.tempo;
    // Adding 0.5 before the cast rounds to the nearest microsecond: 165 gives 363636 and 120 gives
    // 500000.
    EXPECT_EQ(p->tempoMicrosecondsPerQuarter, static_cast<int32_t>(60000000.0 / c.expected + 0.5));
    Project_Destroy(p, TRUE, FALSE);
  }
  g_modelSettings.tempoLimits = saved;
}

TEST_F(ProjectTest, EventIdentitiesCarryTheTypeInTheTopBits) {
  int64_t a = Project_NewEventIdentity(project, 2);
  int64_t b = Project_NewEventIdentity(project, 3);
  // The type sits in the top four bits, and the counter fills the 60 below.
  EXPECT_EQ(static_cast<uint64_t>(a) >> 60, 2u);
  EXPECT_EQ(static_cast<uint64_t>(b) >> 60, 3u);
  EXPECT_EQ((b & 0xFFFFFFFF) - (a & 0xFFFFFFFF), 1);
  // With the low 32 bits full, the next identity must carry into bit 32 without disturbing the
  // type.
  project->eventIdentityCounter = 0xFFFFFFFF;
  int64_t c = Project_NewEventIdentity(project, 2);
  EXPECT_EQ(c & 0x0FFFFFFFFFFFFFFFLL, 0x100000000LL);  // carried into the high word
}

TEST_F(ProjectTest, DefaultEventLengthSnapsToFrames) {
  g_appPrefs.defaultEventLength = 100100000;  // 10.01 s
  project->time.frameRate = 25.0;
  // At 25 frames per second a frame is 400000 units, so 100100000 is 250.25 frames and becomes 250
  // whole ones.
  EXPECT_EQ(Project_GetDefaultEventLength(project), 100000000);
  // Without a project there is no frame rate, so the preference comes back unchanged.
  EXPECT_EQ(Project_GetDefaultEventLength(nullptr), 100100000);
}

}  // namespace
