#include "model/tests/model_fixture.h"

#include "interchange/activeproject.h"
#include "mediapool/mediabins.h"
#include "model/core/tempolimits.h"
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
  EXPECT_EQ(project->videoBusTrack->listIndex, static_cast<int32_t>(0x80000000));
  EXPECT_EQ(project->tracks->count, 0);
  EXPECT_EQ(project->markers->count, 0);
  ASSERT_NE(Project_GetMediaBins(project), nullptr);
  EXPECT_STREQ(Project_GetMediaBins(project)->name, L"Media Bins");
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
  InterlockedExchange(&RefreshFlags[0], 0);
  AddTrack(QZTRACK_AUDIO);
  EXPECT_NE(RefreshFlags[0] & QZCHANGE_TRACK_LIST, 0);
  QZPROJECT* other = Project_Create(FALSE, 0);
  ASSERT_EQ(App_SetActiveProject(other), S_OK);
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

  QZPROJECT* untitled = Project_Create(FALSE, 0);
  Project_Destroy(untitled, TRUE, FALSE);
  EXPECT_STREQ(App_LastProjectPath, L"");

  wchar_t path[MAX_PATH];
  GetTempPathW(MAX_PATH, path);
  lstrcatW(path, L"model_test.tav");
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
  EXPECT_EQ(project->mediaList.GetRefCount(media), 2);
  QZPROJECT* doomed = project;
  project = Project_Create(FALSE, 0);
  Project_Destroy(doomed, TRUE, TRUE);
  QZMEDIA* found = nullptr;
  EXPECT_EQ(MediaList_GetGlobal()->FindByPath(L"C:\\media\\a.wav", &found), QZ_E_NOTFOUND);
}

TEST_F(ProjectTest, TempoIsClampedToTheMidiEngineLimits) {
  struct Case {
    int lower, upper;
    double tempo, expected;
  } cases[] = {{30, 300, 500, 165}, {30, 300, 120, 120}, {500, 10, 120, 210}, {500, 10, 300, 210}};
  MIDIEngineTempoLimits saved = MIDIEngine_TempoLimits;
  for (const Case& c : cases) {
    MIDIEngine_TempoLimits = {c.lower, c.upper, 0};
    g_appPrefs.defaultTime.tempo = c.tempo;
    QZPROJECT* p = Project_Create(FALSE, 1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->time.tempo, c.expected) << c.lower << " " << c.upper << " " << c.tempo;
    EXPECT_EQ(p->tempoMicrosecondsPerQuarter, static_cast<int32_t>(60000000.0 / c.expected + 0.5));
    Project_Destroy(p, TRUE, FALSE);
  }
  MIDIEngine_TempoLimits = saved;
}

TEST_F(ProjectTest, EventIdentitiesCarryTheTypeInTheTopBits) {
  int64_t a = Project_NewEventIdentity(project, 2);
  int64_t b = Project_NewEventIdentity(project, 3);
  EXPECT_EQ(static_cast<uint64_t>(a) >> 60, 2u);
  EXPECT_EQ(static_cast<uint64_t>(b) >> 60, 3u);
  EXPECT_EQ((b & 0xFFFFFFFF) - (a & 0xFFFFFFFF), 1);
  project->eventIdentityCounter = 0xFFFFFFFF;
  int64_t c = Project_NewEventIdentity(project, 2);
  EXPECT_EQ(c & 0x0FFFFFFFFFFFFFFFLL, 0x100000000LL);  // carried into the high word
}

TEST_F(ProjectTest, DefaultEventLengthSnapsToFrames) {
  g_appPrefs.defaultEventLength = 100100000;  // 10.01 s
  project->time.frameRate = 25.0;
  EXPECT_EQ(Project_GetDefaultEventLength(project), 100000000);
  EXPECT_EQ(Project_GetDefaultEventLength(nullptr), 100100000);
}

}  // namespace
