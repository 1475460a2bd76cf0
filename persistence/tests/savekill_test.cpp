#include <gtest/gtest.h>

#include <random>
#include <string>

#include "model/core/project.h"
#include "persistence/markerstreamsmodelservice.h"
#include "persistence/projectbackup.h"
#include "persistence/projectsave.h"
#include "persistence/savetemp.h"
#include "persistence/tests/projectfixture.h"
#include "model/lifecycle/projectlifecycle.h"

namespace {

std::wstring HelperPath() {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path = self;
  path.resize(path.find_last_of(L"\\/") + 1);
  return path + L"persistence_savehelper.exe";
}

class SaveKillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ModelServices_SetMarkerStreams(MarkerStreams_ModelService());
    ModelServices_SetFolderSummary(FolderSummary_ModelService());
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    wchar_t name[MAX_PATH];
    wsprintfW(name, L"%stavkill%lu\\", temp, GetCurrentProcessId());
    dir = name;
    CreateDirectoryW(dir.c_str(), nullptr);
  }
  void TearDown() override {
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((dir + L"*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        DeleteFileW((dir + found.cFileName).c_str());
      } while (FindNextFileW(find, &found));
      FindClose(find);
    }
    RemoveDirectoryW(dir.c_str());
    ModelServices_SetFolderSummary(nullptr);
    ModelServices_SetMarkerStreams(nullptr);
  }
  // Track count of the project in the target, or -1 when it does not open.
  std::wstring Target(int child) const { return dir + L"project" + std::to_wstring(child) + L".tav"; }
  int OpenedTracks(const std::wstring& target) {
    QZPROJECT* p = nullptr;
    const HRESULT hr = Project_OpenFromPath(target.c_str(), &p, FALSE);
    if (FAILED(hr) || !p) return -1;
    const int tracks = p->tracks->count;
    Project_Destroy(p, TRUE, TRUE);
    return tracks;
  }
  // Files of the saves' temporary form in the folder.
  int TemporaryFiles() const {
    int n = 0;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((dir + L"tav*.tmp").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return 0;
    do {
      n += SaveTemp_IsOwnName(found.cFileName) ? 1 : 0;
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return n;
  }
  std::wstring dir;
};

constexpr UINT kKilled = 1;  // the exit code of a killed child; a failed save ends it with another

// Children save in a loop and are killed at random moments: each file is
// always one of the two whole projects, never a damaged one. Four children
// run side by side, each on its own file; the odd ones keep backups, whose
// last one is always there and whole as well.
TEST_F(SaveKillTest, KilledSavesLeaveTheOldOrTheNewProject) {
  const std::wstring helper = HelperPath();
  ASSERT_NE(GetFileAttributesW(helper.c_str()), INVALID_FILE_ATTRIBUTES) << "the save helper is built beside the tests";
  constexpr int kChildren = 4;
  // A test run tries the first two seeds (48 kills); the long form (bench program
  // persistence_long) all eight: 8 seeds x 6 rounds x 4 children, 192 kills.
#ifdef TAVRO_LONG_SEED_TABLES
  const unsigned seeds[] = {3, 5, 8, 13, 21, 34, 55, 89};
#else
  const unsigned seeds[] = {3, 5};
#endif
  const int roundsPerSeed = 6;
  for (unsigned seed : seeds) {
    std::mt19937 rng(seed);
    for (int round = 0; round < roundsPerSeed; ++round) {
      HANDLE ready[kChildren] = {};
      PROCESS_INFORMATION process[kChildren] = {};
      for (int c = 0; c < kChildren; ++c) {
        wchar_t eventName[64];
        wsprintfW(eventName, L"TavroSaveReady%lu_%u_%d_%d", GetCurrentProcessId(), seed, round, c);
        ready[c] = CreateEventW(nullptr, TRUE, FALSE, eventName);
        std::wstring command = L"\"" + helper + L"\" \"" + Target(c) + L"\" " + eventName;
        if (c % 2) command += L" backup";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        // Wine now and then refuses a start while earlier children are still
        // being torn down: try again shortly before giving up.
        BOOL started = FALSE;
        for (int attempt = 0; attempt < 10 && !started; ++attempt) {
          started = CreateProcessW(helper.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                   &startup, &process[c]);
          if (!started) Sleep(500);
        }
        if (!started) {
          // Children already running would outlive the test and hold its output open.
          for (int k = 0; k < c; ++k) {
            TerminateProcess(process[k].hProcess, 1);
            WaitForSingleObject(process[k].hProcess, INFINITE);
          }
          FAIL() << "seed " << seed << ": the save helper did not start";
        }
      }
      for (int c = 0; c < kChildren; ++c) {
        // Once the first save is down, kill it somewhere in a later one.
        const DWORD waited = WaitForSingleObject(ready[c], 60000);
        Sleep(rng() % 30);
        TerminateProcess(process[c].hProcess, kKilled);
        WaitForSingleObject(process[c].hProcess, INFINITE);
        DWORD exitCode = 0;
        GetExitCodeProcess(process[c].hProcess, &exitCode);
        CloseHandle(process[c].hThread);
        CloseHandle(process[c].hProcess);
        CloseHandle(ready[c]);
        ASSERT_EQ(waited, WAIT_OBJECT_0) << "seed " << seed << " round " << round << " child " << c;
        // Every save of the child succeeded until the kill: none had its
        // temporary file taken away by another child's clean-up.
        ASSERT_EQ(exitCode, kKilled) << "seed " << seed << " round " << round << " child " << c;
      }
      for (int c = 0; c < kChildren; ++c) {
        const int tracks = OpenedTracks(Target(c));
        ASSERT_TRUE(tracks == 2 || tracks == 3) << "seed " << seed << " round " << round << " child " << c << ": " << tracks;
        if (c % 2 == 0) continue;
        wchar_t backup[MAX_PATH + 8], pending[MAX_PATH + 8];
        ASSERT_EQ(ProjectBackup_Names(Target(c).c_str(), backup, pending), S_OK);
        const int backupTracks = OpenedTracks(backup);
        ASSERT_TRUE(backupTracks == 2 || backupTracks == 3)
            << "seed " << seed << " round " << round << " child " << c << ": backup " << backupTracks;
      }
    }
  }
  // The next save beside them removes what the killed saves left.
  QZPROJECT* project = Project_Create(TRUE, 0);
  ASSERT_NE(project, nullptr);
  const HRESULT saved = Project_SaveToPath(project, Target(0).c_str(), kProjectSaveNormal, nullptr, FALSE);
  Project_Destroy(project, TRUE, TRUE);
  ASSERT_EQ(saved, S_OK);
  EXPECT_EQ(TemporaryFiles(), 0);
}

// A save with backups keeps exactly the project it replaced; a failed one
// leaves the target and the backup as they were.
TEST_F(SaveKillTest, BackupHoldsTheProjectTheSaveReplaced) {
  const std::wstring target = Target(7);
  wchar_t backup[MAX_PATH + 8], pending[MAX_PATH + 8];
  ASSERT_EQ(ProjectBackup_Names(target.c_str(), backup, pending), S_OK);
  QZPROJECT* projects[3] = {};
  for (int i = 0; i < 3; ++i) {
    projects[i] = Project_Create(TRUE, 0);
    ASSERT_NE(projects[i], nullptr);
    projectfixture::Decorate(projects[i], 2 + i, 4);
  }
  // The first save has nothing to keep.
  EXPECT_EQ(ProjectBackup_KeepPrevious(target.c_str()), S_FALSE);
  ASSERT_EQ(Project_SaveToPath(projects[0], target.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  EXPECT_EQ(ProjectBackup_Promote(target.c_str()), S_FALSE);
  EXPECT_EQ(GetFileAttributesW(backup), INVALID_FILE_ATTRIBUTES);
  for (int i = 1; i < 3; ++i) {
    ASSERT_EQ(ProjectBackup_KeepPrevious(target.c_str()), S_OK);
    ASSERT_EQ(Project_SaveToPath(projects[i], target.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
    ASSERT_EQ(ProjectBackup_Promote(target.c_str()), S_OK);
    EXPECT_EQ(OpenedTracks(target), 2 + i);
    EXPECT_EQ(OpenedTracks(backup), 1 + i) << "the backup is the project the save replaced";
    EXPECT_EQ(GetFileAttributesW(pending), INVALID_FILE_ATTRIBUTES);
  }
  // A read-only target refuses the save: nothing moves.
  SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(ProjectBackup_KeepPrevious(target.c_str()), S_FALSE);
  EXPECT_FALSE(SUCCEEDED(Project_SaveToPath(projects[0], target.c_str(), kProjectSaveNormal, nullptr, FALSE)));
  ProjectBackup_Discard(target.c_str());
  SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(OpenedTracks(target), 4);
  EXPECT_EQ(OpenedTracks(backup), 3);
  EXPECT_EQ(GetFileAttributesW(pending), INVALID_FILE_ATTRIBUTES);
  // A target another program holds open without letting it be replaced
  // refuses the save before anything is written: no pending file is left
  // that could not be deleted while it is held.
  HANDLE held = CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ProjectBackup_KeepPrevious(target.c_str()), S_FALSE);
  EXPECT_EQ(Project_SaveToPath(projects[0], target.c_str(), kProjectSaveNormal, nullptr, FALSE),
            HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION));
  ProjectBackup_Discard(target.c_str());
  EXPECT_EQ(GetFileAttributesW(pending), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(TemporaryFiles(), 0);
  CloseHandle(held);
  EXPECT_EQ(OpenedTracks(target), 4);
  EXPECT_EQ(OpenedTracks(backup), 3);
  for (QZPROJECT* project : projects) Project_Destroy(project, TRUE, TRUE);
}

}  // namespace
