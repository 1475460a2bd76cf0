/*
 * Checks the small functions that read and set a project's state, such as its time format, marker
 * lists, dirty state, tracks, cached render and last-open path. Each test works on the `project`
 * of the base fixture, calls an accessor and compares the result with the project's fields or with
 * program-wide state. Some accessors reach beyond the project into the globals App_TimeFormat,
 * RefreshFlags and g_appPrefs, so the tests give those known values first. The record folder,
 * render and last-open tests use real entries in the temp folder, because the accessors look at
 * the disk.
 */
#include "model/core/projectaccessors.h"
#include "model/video/renderfile.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/core/folderpaths.h"
#include "model/tests/model_fixture.h"
#include "model/core/tracksettings.h"
#include "model/core/markers.h"
#include "framework/timeformat.h"
#include "model/core/commandmarker.h"
#include "persistence/undobuffer.h"

namespace {

// Project_SetTimecodeFrameRate can change the global App_TimeFormat, so the fixture saves it
// before a test and writes it back afterwards. Otherwise one test's format would leak into the
// next.
class ProjectAccessorsTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    savedFormat_ = App_TimeFormat;
  }
  void TearDown() override {
    // The lists are reached through `project`, so they are emptied before the base TearDown runs.
    Project_DeleteAllMarkers(project->markers);
    Project_DeleteAllMarkers(project->commandMarkers);
    Project_DeleteAllMarkers(project->cdTracks);
    App_TimeFormat = savedFormat_;
    ModelTest::TearDown();
  }
  // The list holds pointers to markers, hence the address of the pointer in the insert. Index -1
  // appends, so the list keeps the order of the calls. A failed ASSERT leaves just this helper;
  // the calling test goes on without the marker.
  void AddMarker(tQZLIST* list, int64_t position, int64_t length, uint32_t flags, const wchar_t* name = nullptr,
                 const wchar_t* comment = nullptr) {
    _qzmarker* marker = nullptr;
    ASSERT_EQ(Marker_Create(&marker, position, length, flags, name, comment), S_OK);
    ASSERT_EQ(QzList_InsertList(list, -1, &marker, 1), S_OK);
  }

 private:
  QZTIMESETTINGS savedFormat_;
};

// The code is found by matching the rate, its half or its double: 59.94 halves to 29.97 and keeps
// 8, while 12 doubles to 24 and turns 9 into 10. The last two rows bracket the tolerance, as
// 25.004 still counts as 25 and 25.006 does not.
TEST_F(ProjectAccessorsTest, FrameRateChoosesTheTimecodeFormat) {
  struct Case {
    int32_t code;
    double rate;
    int32_t expected;
  } const cases[] = {
      {8, 59.94, 8},      // half of it is 29.97
      {8, 50.0, 9},       {8, 48.0, 10},      {8, 47.952, 18},  {8, 60.0, 7},
      {6, 29.97, 6},      // non-drop stays non-drop
      {10, 29.97, 8},     {9, 24.0, 10},      {9, 12.0, 10},    // double of 12 is 24
      {7, 33.0, 7},       // no candidate: the code stays
      {3, 25.0, 3},       // not a time-code format
      {8, 25.004, 9},     {8, 25.006, 8},     // tolerance bounds
  };
  // A program rate of 1.0 is far from every rate in the table, so no case makes the program's own
  // format follow the project.
  App_TimeFormat.frameRate = 1.0;
  for (const Case& c : cases) {
    project->time.timeFormat = c.code;
    EXPECT_EQ(Project_SetTimecodeFrameRate(project, c.rate), 0);
    EXPECT_EQ(project->time.timeFormat, c.expected) << c.code << " at " << c.rate;
    // The rate is stored as given even where the code stays, as for 33.0 with code 7.
    EXPECT_DOUBLE_EQ(project->time.frameRate, c.rate);
  }
}

TEST_F(ProjectAccessorsTest, UnusableFrameRatesAreRefused) {
  project->time.timeFormat = 8;
  project->time.frameRate = 25.0;
  // Zero, a negative rate, NaN and infinity. The fields are not set again between rounds, so a
  // refused call that wrote to either of them would be noticed.
  for (double rate : {0.0, -25.0, std::nan(""), HUGE_VAL}) {
    EXPECT_EQ(Project_SetTimecodeFrameRate(project, rate), E_INVALIDARG);
    EXPECT_EQ(project->time.timeFormat, 8);
    EXPECT_DOUBLE_EQ(project->time.frameRate, 25.0);
  }
}

TEST_F(ProjectAccessorsTest, MatchingProgramFormatFollowsTheProject) {
  App_TimeFormat.timeFormat = 8;
  App_TimeFormat.frameRate = 25.0;
  project->time.timeFormat = 8;
  // 25.003 lies within the tolerance of the program's 25.0, so the program's format moves from 8
  // to 9 along with the project's. It takes the exact 25.003, not a rounded 25.
  Project_SetTimecodeFrameRate(project, 25.003);
  EXPECT_EQ(App_TimeFormat.timeFormat, 9);
  EXPECT_DOUBLE_EQ(App_TimeFormat.frameRate, 25.003);
  Project_SetTimecodeFrameRate(project, 30.0);
  EXPECT_EQ(App_TimeFormat.timeFormat, 9);  // not near the program's rate
}

// The result is the first region's start minus 20000000: a start of 5000000 gives -15000000, so it
// may be negative. Without a region or a project it is 0.
TEST_F(ProjectAccessorsTest, FirstCdTrackPregap) {
  EXPECT_EQ(Project_GetFirstCDTrackPregapStart(project), 0);
  EXPECT_EQ(Project_GetFirstCDTrackPregapStart(nullptr), 0);
  AddMarker(project->cdTracks, 1000000, 0, 0);  // an index marker does not count
  AddMarker(project->cdTracks, 5000000, 30 * kSecond, QZMARKER_F_REGION);
  EXPECT_EQ(Project_GetFirstCDTrackPregapStart(project), -15000000);
  Project_DeleteAllMarkers(project->cdTracks);
  // The list itself survives the deletion and is filled again below.
  EXPECT_EQ(project->cdTracks->count, 0);
  AddMarker(project->cdTracks, 2 * kSecond, kSecond, QZMARKER_F_REGION);
  EXPECT_EQ(Project_GetFirstCDTrackPregapStart(project), 0);
}

TEST_F(ProjectAccessorsTest, DirtyState) {
  // The dirty check compares each track's mute and solo bits with this snapshot, so it has to be
  // taken before a clean answer can be expected.
  ASSERT_EQ(Project_CaptureMuteSoloState(project), S_OK);
  EXPECT_FALSE(Project_IsDirty(project));
  Project_SetMediaChangedFlag(project, TRUE);
  EXPECT_TRUE(Project_IsDirty(project));
  Project_SetMediaChangedFlag(project, FALSE);
  Project_SetPrerenderedChangedFlag(project, TRUE);
  EXPECT_TRUE(Project_IsDirty(project));
  Project_SetPrerenderedChangedFlag(project, FALSE);
  EXPECT_FALSE(Project_IsDirty(project));

  QZTRACK* track = AddTrack(QZTRACK_AUDIO);  // a new track has no snapshot entry
  EXPECT_TRUE(Project_IsDirty(project));
  ASSERT_EQ(Project_CaptureMuteSoloState(project), S_OK);
  EXPECT_FALSE(Project_IsDirty(project));
  track->flags |= QZTRACK_F_MUTE;
  EXPECT_TRUE(Project_IsDirty(project));
  track->flags &= ~QZTRACK_F_MUTE;
  track->flags |= QZTRACK_F_SELECTED;  // not a mute or solo bit
  EXPECT_FALSE(Project_IsDirty(project));

  // The undo buffer's flag is enough by itself to make the project dirty.
  project->undoBuffer->modifiedFlag = 1;
  EXPECT_TRUE(Project_IsDirty(project));
  // A detached project reports clean whatever else is set: the undo, media and prerendered flags
  // are all raised when the answer below is FALSE.
  project->detachedLevel = 1;
  Project_SetMediaChangedFlag(project, TRUE);
  Project_SetPrerenderedChangedFlag(project, TRUE);
  EXPECT_FALSE(Project_IsDirty(project));
  project->detachedLevel = 0;
}

TEST_F(ProjectAccessorsTest, SaveStateBitsAreNullSafe) {
  EXPECT_EQ(Project_SetMediaChangedFlag(nullptr, TRUE), nullptr);
  Project_SetSurroundPromptAnswered(nullptr, TRUE);
  EXPECT_FALSE(Project_WasSurroundPromptAnswered(nullptr));
  // Cleared first so that the bits tested below must come from the next call. The setter raises
  // both of them even without a project.
  RefreshFlags[2] = 0;
  Project_SetPrerenderedChangedFlag(nullptr, TRUE);
  EXPECT_EQ(RefreshFlags[2] & 0x208, 0x208);
  EXPECT_FALSE(Project_WasSurroundPromptAnswered(project));
  Project_SetSurroundPromptAnswered(project, TRUE);
  EXPECT_TRUE(Project_WasSurroundPromptAnswered(project));
  // An exact comparison, not a mask: the earlier calls with a null project must have left no bit
  // here.
  EXPECT_EQ(project->saveStateBits, QZSAVESTATE_SURROUND_ANSWERED);
}

// The two counters treat their limits differently. The format generation is held between 1 and
// 0x7FFFFFFF, so 3 - 5 = -2 becomes 1 and a step past the top stays at the top. The marker id
// starts over at 1 after the top value and so skips 0.
TEST_F(ProjectAccessorsTest, CountersAndOnceOnlyGuid) {
  project->formatGeneration = 3;
  EXPECT_EQ(Project_BumpFormatGeneration(project, -5), 1);
  EXPECT_EQ(project->formatGeneration, 1);
  EXPECT_EQ(Project_BumpFormatGeneration(project, 4), 5);
  project->formatGeneration = 0x7FFFFFFF;
  EXPECT_EQ(Project_BumpFormatGeneration(project, 1), 0x7FFFFFFF);
  EXPECT_EQ(Project_NextMarkerId(project), 1);
  EXPECT_EQ(Project_NextMarkerId(project), 2);
  project->markerIdCounter = 0x7FFFFFFF;
  EXPECT_EQ(Project_NextMarkerId(project), 1);

  const wchar_t* guid = Project_GetProjectGuidString(project);
  // A GUID string has 32 hex digits, 4 hyphens and 2 braces, 38 characters in all; `first` has
  // room for these and the terminator.
  ASSERT_EQ(lstrlenW(guid), 38);
  EXPECT_EQ(guid[0], L'{');
  EXPECT_EQ(guid[37], L'}');
  wchar_t first[40];
  // Copied because a later call may return the same buffer. Comparing that buffer with itself
  // would hide a GUID that had been made anew.
  lstrcpyW(first, guid);
  EXPECT_STREQ(Project_GetProjectGuidString(project), first);
}

// With no record set, the getter returns FALSE but still writes its outputs, -1 for the time and 0
// for the flag. The variables start at 0 and 5 so that a skipped write shows.
TEST_F(ProjectAccessorsTest, PreviewOverrideRecord) {
  int64_t time = 0, time2 = 0;
  int32_t flag = 5, flag2 = 5;
  EXPECT_FALSE(Project_GetPreviewOverride(project, &time, &flag, &time2, &flag2));
  EXPECT_EQ(time, -1);
  EXPECT_EQ(flag, 0);
  Project_SetPreviewOverride(project, 4 * kSecond, 1, 6 * kSecond, 2);
  // An output the caller does not want may be null.
  EXPECT_TRUE(Project_GetPreviewOverride(project, &time, &flag, nullptr, nullptr));
  EXPECT_EQ(time, 4 * kSecond);
  EXPECT_TRUE(Project_GetPreviewOverride(project, &time, &flag, &time2, &flag2));
  EXPECT_EQ(time2, 6 * kSecond);
  EXPECT_EQ(flag2, 2);
  // Both setter and getter must have released the modify lock by now.
  EXPECT_FALSE(Project_IsLocked(project, QZLOCK_MODIFY));
}

TEST_F(ProjectAccessorsTest, EngineReadsWaitForAnEditInProgress) {
  QZTRACK* track = AddTrack(QZTRACK_VIDEO);
  // Lives on the test's stack and is used by the other thread, so the test has to wait for that
  // thread before it reads the results.
  struct Shared {
    QZPROJECT* project;
    int32_t id;
    int64_t time;
    QZTRACK* found;
  } shared{project, track->id, 0, nullptr};
  Project_Lock(project, QZLOCK_MODIFY);
  // The lambda captures nothing, which lets it convert to a thread function; its data arrives
  // through the context pointer instead.
  HANDLE reader = CreateThread(
      nullptr, 0,
      [](void* context) -> DWORD {
        auto* s = static_cast<Shared*>(context);
        Project_GetPreviewOverride(s->project, &s->time, nullptr, nullptr, nullptr);
        s->found = Project_FindTrackByIdLocked(s->project, s->id);
        return 0;
      },
      &shared, 0, nullptr);
  ASSERT_NE(reader, nullptr);
  // Gives the reader time to reach the lock. A reader that starts later still gets its value after
  // the unlock, so a slow machine cannot cause a false failure.
  Sleep(30);
  // A reader that ignored the lock would most likely have returned by now with another time.
  project->previewOverride.time = 12345;  // written while the reader waits
  Project_Unlock(project, QZLOCK_MODIFY);
  ASSERT_EQ(WaitForSingleObject(reader, 10000), WAIT_OBJECT_0);
  CloseHandle(reader);
  EXPECT_EQ(shared.time, 12345);
  EXPECT_EQ(shared.found, track);
}

TEST_F(ProjectAccessorsTest, RecordFolderNeedsConfirmationAndAWritableFolder) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  lstrcatW(folder, L"tavro_recfolder_test");
  CreateDirectoryW(folder, nullptr);
  ASSERT_EQ(Project_SetFolderPath(folder, project, QZFOLDER_RECORD) >= 0, true);
  // The folder is set and exists, but the confirmation is still missing.
  EXPECT_FALSE(Project_IsRecordFolderUsable(project));
  Project_SetRecordFolderConfirmed(project);
  EXPECT_TRUE(Project_IsRecordFolderConfirmed(project));
  EXPECT_TRUE(Project_IsRecordFolderUsable(project));
  RemoveDirectoryW(folder);
  // The confirmation was not withdrawn; the answer changes because the folder is looked up on the
  // disk again.
  EXPECT_FALSE(Project_IsRecordFolderUsable(project));
}

TEST_F(ProjectAccessorsTest, MarkerListEndAndCaptionCommands) {
  EXPECT_EQ(Project_GetMarkerListEnd(nullptr), 0);
  EXPECT_EQ(Project_GetMarkerListEnd(project->markers), 0);
  AddMarker(project->markers, 9 * kSecond, 100 * kSecond, 0);  // a marker's length does not count
  AddMarker(project->markers, 3 * kSecond, 7 * kSecond, QZMARKER_F_REGION);
  // The marker ends at 9 s and the region at 3 + 7 = 10 s, so the later end is the region's,
  // although it was added last and starts first.
  EXPECT_EQ(Project_GetMarkerListEnd(project->markers), 10 * kSecond);

  // A command marker keeps its command text in the comment; the name is the caption's plain text.
  const wchar_t* texts[] = {L"608CC1:Hello", L"608CC4",     L"608CC5:x", L"608CC12:x",
                            L"608cc1:x",     L"URL:608CC1", L"608\t:CC1:x", nullptr};
  // All eight markers carry the same caption-like name, so a count that read the name instead of
  // the comment would give 8.
  for (const wchar_t* text : texts) AddMarker(project->commandMarkers, 0, 0, 0, L"608CC2:plain", text);
  EXPECT_EQ(Project_CountCaptionCommandMarkers(project), 2);
}

TEST_F(ProjectAccessorsTest, TrackQueries) {
  QZTRACK* audio = AddTrack(QZTRACK_AUDIO);
  QZTRACK* video = AddTrack(QZTRACK_VIDEO);
  AddTrack(QZTRACK_VIDEO);
  EXPECT_EQ(Project_GetTrackCount(project), 3);
  EXPECT_EQ(Project_CountTracksOfType(project, QZTRACK_VIDEO), 2);
  EXPECT_EQ(Project_CountTracksOfType(project, QZTRACK_MIDI), 0);
  EXPECT_EQ(Project_GetTrackAt(project, 0), audio);
  // Indices run from 0 to 2 here; the count itself and negative values give null instead of a
  // track.
  EXPECT_EQ(Project_GetTrackAt(project, 3), nullptr);
  EXPECT_EQ(Project_GetTrackAt(project, -1), nullptr);
  EXPECT_EQ(Project_FindTrackByIdLocked(project, video->id), video);
  EXPECT_EQ(Project_FindTrackByIdLocked(project, 0x7FFFFFF0), nullptr);
  // The largest int32 stands for no practical limit on audio and video tracks.
  EXPECT_EQ(Project_GetTrackLimit(project, QZTRACK_AUDIO), 0x7FFFFFFF);
  EXPECT_EQ(Project_GetTrackLimitForAdd(project, QZTRACK_VIDEO), 0x7FFFFFFF);
  EXPECT_EQ(Project_GetTrackLimit(project, QZTRACK_MIDI), 0);
}

TEST_F(ProjectAccessorsTest, SortedInsertLandsAfterEqualTimes) {
  AddMarker(project->markers, 1 * kSecond, 0, 0);
  AddMarker(project->markers, 2 * kSecond, 0, 0);
  AddMarker(project->markers, 2 * kSecond, 0, 0);
  AddMarker(project->markers, 5 * kSecond, 0, 0);
  int64_t key = 2 * kSecond;
  // The times are 1, 2, 2 and 5 s. A key of 2 s goes to index 3, behind both equal entries, and
  // keys outside the range go to 0 or to the count, 4. The bounds 0 and -1 cover the whole list.
  EXPECT_EQ(QzList_FindSortedInsertIndexRange(project->markers, &key, 0, -1, TimeList_CompareAfter), 3);
  key = 0;
  EXPECT_EQ(QzList_FindSortedInsertIndexRange(project->markers, &key, 0, -1, TimeList_CompareAfter), 0);
  key = 9 * kSecond;
  EXPECT_EQ(QzList_FindSortedInsertIndexRange(project->markers, &key, 0, -1, TimeList_CompareAfter), 4);
  int64_t item = 7;
  key = 7;
  // Equal values compare as 1 and not as 0, which is what puts a new entry behind those of its own
  // time.
  EXPECT_EQ(MidiEventList_CompareAfter(nullptr, &key, &item), 1);
  key = 6;
  EXPECT_EQ(MidiEventList_CompareAfter(nullptr, &key, &item), -1);
}

TEST_F(ProjectAccessorsTest, CachedRenderFileTakesTheUndoStampAndTheFileIdentity) {
  // An arbitrary value, recognised again below in cachedRenderStamp.
  project->undoBuffer->stamp.Set(41);
  wchar_t longPath[400];
  for (int i = 0; i < 399; ++i) longPath[i] = L'a';
  longPath[399] = 0;
  // A path that does not fit names no file: refused, the record stays empty.
  EXPECT_EQ(Project_SetCachedRenderFile(project, kSecond, 2 * kSecond, longPath), E_INVALIDARG);
  EXPECT_EQ(project->cachedRender.path[0], 0);

  wchar_t path[MAX_PATH];
  GetTempPathW(MAX_PATH, path);
  lstrcatW(path, L"tavro_accessors_render.wav");
  // Opened without sharing, so the handle must be closed before the accessor can read the file's
  // identity.
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD put = 0;
  WriteFile(file, "twelve bytes", 12, &put, nullptr);
  CloseHandle(file);
  EXPECT_EQ(Project_SetCachedRenderFile(project, kSecond, 2 * kSecond, path), S_OK);
  EXPECT_EQ(project->cachedRender.start, kSecond);
  EXPECT_EQ(project->cachedRender.length, 2 * kSecond);
  EXPECT_STREQ(project->cachedRender.path, path);
  EXPECT_TRUE(project->cachedRender.identityKnown);
  EXPECT_EQ(project->cachedRender.fileSize, 12u);
  EXPECT_EQ(project->cachedRenderStamp->Value(), 41);
  // The cached file covers 1 s to 3 s; asking for the part from 1 s to 2 s still finds it.
  EXPECT_STREQ(Project_GetCachedRenderFile(project, kSecond, kSecond, nullptr, nullptr), path);
  EXPECT_EQ(Project_DeleteCachedRenderFile(project), S_OK);
  EXPECT_EQ(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES);
}

TEST_F(ProjectAccessorsTest, LastOpenProjectNeedsASavedExistingFile) {
  // A leftover value shows that an untitled project clears the preference and does not just leave
  // it alone.
  lstrcpyW(g_appPrefs.lastOpenProject, L"old");
  Project_RememberAsLastOpen(project);  // untitled
  EXPECT_STREQ(g_appPrefs.lastOpenProject, L"");
  wchar_t path[MAX_PATH];
  GetTempPathW(MAX_PATH, path);
  lstrcatW(path, L"tavro_lastopen.tav");
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  // The path alone is not enough; the project must also stop being untitled.
  lstrcpyW(project->path, path);
  Project_SetUntitled(project, 0);
  EXPECT_STREQ(Project_GetFilePath(project), path);
  Project_RememberAsLastOpen(project);
  EXPECT_STREQ(g_appPrefs.lastOpenProject, path);
  DeleteFileW(path);
  // The project still has its path, but the file is gone, so the entry is cleared.
  Project_RememberAsLastOpen(project);
  EXPECT_STREQ(g_appPrefs.lastOpenProject, L"");
  Project_RememberAsLastOpen(nullptr);
}

TEST_F(ProjectAccessorsTest, EnvelopeListIsInitialisedOnFirstUse) {
  // A kind of 0 marks the list as not yet set up. The getter then fills it in place and returns
  // the project's own member, not a copy.
  project->envelopes.kind = 0;
  EnvelopeList* list = Project_GetEnvelopeList(project);
  EXPECT_EQ(list, &project->envelopes);
  EXPECT_EQ(list->kind, 65);
}

}  // namespace

