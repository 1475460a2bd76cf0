// Autosave's timer and save job, the recovery copies' names, the list of
// running instances and the recovery offer, on a real frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "framework/crc32.h"
#include "model/core/track.h"
#include "persistence/projectsave.h"
#include "shell/files/autosave.h"
#include "shell/jobs/jobmanager.h"
#include "shell/tests/framefixture.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/lifecycle/projectlifecycle.h"

namespace {

// Writes the text as the whole file.
inline void WriteTextFile(const std::wstring& path, const char* text) {
  // CREATE_ALWAYS empties a file that is already there, so nothing of a longer old text remains. A
  // file that cannot be created is passed over silently, and the calling test has to notice it by
  // its own checks.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, text, static_cast<DWORD>(strlen(text)), &written, nullptr);
  CloseHandle(file);
}

using framefixture::FrameTest;

// Gives each test the frame, a job manager that is running and autosave switched on with its files
// in the fixture's temporary folder. Saves run as jobs, so a test queues one, waits with
// JobManager_WaitIdle and only then looks at the files or the job status.
class AutosaveTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    // The base SetUp has to run first, because the folder and the preferences belong to the frame
    // it builds.
    lstrcpynW(g_appPrefs.startup.tempFolder, tempFolder.c_str(), MAX_PATH);
    g_appPrefs.startup.enableAutoSave = 1;
    ASSERT_TRUE(JobManager_Start());
    // The frame came first: it completes the jobs as the program's frame does.
    JobManager_SetFrameWindow(Frame_GetWindow());
  }
  void TearDown() override {
    // The jobs end before the folder is swept, so that a save still running does not leave a file
    // behind the sweep.
    JobManager_SetFrameWindow(nullptr);
    JobManager_Stop();
    // Everything the tests left in the folder goes with it.
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((tempFolder + L"*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        // Directories are skipped, "." and ".." among them, so a test that creates a folder has to
        // remove it itself.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((tempFolder + found.cFileName).c_str());
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
    FrameTest::TearDown();
  }

  // Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
  std::wstring Name(DWORD number, int kind) {
    wchar_t name[MAX_PATH];
    EXPECT_TRUE(CrashRecovery_FormatName(name, MAX_PATH, number, kind, nullptr));
    return name;
  }
  // A project file with `tracks` audio tracks at the path.
  void WriteProject(const std::wstring& path, int tracks) {
    // The track count serves as a mark by which a test recognises the file later. A failed ASSERT
    // here leaves only this helper; the calling test goes on.
    QZPROJECT* project = Project_Create(TRUE, 0);
    ASSERT_NE(project, nullptr);
    for (int i = 0; i < tracks; ++i) {
      QZTRACK* track = nullptr;
      ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, L"Camera", FALSE)));
    }
    ASSERT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveAs, nullptr, FALSE), S_OK);
    Project_Destroy(project, TRUE, FALSE);
  }
  static bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
  // Returns an empty string for a missing, unreadable or empty file alike, so a comparison of two
  // results means something only when one of them is known not to be empty.
  static std::string ReadBytes(const std::wstring& path) {
    std::string bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    bytes.resize(GetFileSize(file, nullptr));
    DWORD read = 0;
    if (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) read = 0;
    // Trims the buffer to what was really read, which is nothing after a failed read.
    bytes.resize(read);
    CloseHandle(file);
    return bytes;
  }
};

TEST_F(AutosaveTest, NamesFollowTheFolderAndTheProcessId) {
  // The number becomes eight lowercase hexadecimal digits, padded with zeros: 0x1a2b gives
  // 00001a2b.
  EXPECT_EQ(Name(0x1a2b, RECOVERY_NAME_COPY), tempFolder + L"00001a2b.autosave.tav");
  EXPECT_EQ(Name(0, RECOVERY_NAME_PATTERN), tempFolder + L"*.autosave.tav");
  EXPECT_EQ(Name(0, RECOVERY_NAME_FOLDER), tempFolder);
  EXPECT_EQ(Name(3, RECOVERY_NAME_RESTORED), tempFolder + L"00000003.restored.tav");
  // The file name alone needs 21 characters and a terminator, so eight must give false.
  wchar_t small[8];
  EXPECT_FALSE(CrashRecovery_FormatName(small, 8, 1, RECOVERY_NAME_COPY, nullptr));
  // A folder that cannot be written is replaced by the local application data.
  lstrcpynW(g_appPrefs.startup.tempFolder, L"Q:\\no such folder\\", MAX_PATH);
  const std::wstring fallback = Name(1, RECOVERY_NAME_FOLDER);
  // find returns 0 only for a match at the very start, so this says that the folder does not begin
  // with the unusable one. The closing backslash matters because file names are appended directly.
  EXPECT_NE(fallback.find(L"Q:\\no such"), 0u);
  EXPECT_EQ(fallback.back(), L'\\');
}

TEST_F(AutosaveTest, TheChecksumIsTheProgramsOwnCrc) {
  // Reflected 0xD8018001 without final complement: not the standard CRC-32
  // (0x352441C2 for "abc").
  EXPECT_EQ(Crc32_Update(0, "abc", 3), 0x911614F3u);
  // A result can be passed back in as the start value, so data summed in pieces gives the same
  // checksum as data summed at once.
  EXPECT_EQ(Crc32_Update(Crc32_Update(0, "a", 1), "bc", 2), 0x911614F3u);
  EXPECT_EQ(Crc32_Update(0x12345678u, "", 0), 0x12345678u);
}

TEST_F(AutosaveTest, IsDueOnlyAfterTheIntervalAndNotWhenTheTickWrapped) {
  g_appPrefs.startup.autoSaveIntervalMs = 10000;
  App_SetFlag(APPF_INIT_COMPLETE | APPF_FRAME_ACTIVE, true);
  SetFocus(Frame_GetContext()->mainPane);
  // Windows may refuse the focus on a test machine. The answer 1 is expected only when the pane
  // really has it; the checks for 0 hold either way.
  const bool focused = GetFocus() == Frame_GetContext()->mainPane;
  Autosave_SetLastTick(GetTickCount());
  EXPECT_EQ(Autosave_IsDue(), 0) << "the interval has not passed";
  Autosave_SetLastTick(GetTickCount() - 20000);
  if (focused) {
    EXPECT_EQ(Autosave_IsDue(), 1);
    // Asking changes the state: an answer of 1 also restarts the interval, so a second call
    // straight after gives 0.
    EXPECT_EQ(Autosave_IsDue(), 0) << "the timer restarted";
  }
  // A last tick after now: the counter wrapped. Not due; the timer restarts at 0.
  Autosave_SetLastTick(0xFFFFFFF0u);
  // A plain unsigned difference would not show the wrap: with the counter at 1,000,000 it gives
  // 1,000,016 ms, far over the interval of 10,000, and the save would seem due.
  EXPECT_EQ(Autosave_IsDue(), 0);
  g_appPrefs.startup.enableAutoSave = 0;
  // The last tick is again 20 seconds back, so the interval cannot be the reason for the 0.
  Autosave_SetLastTick(GetTickCount() - 20000);
  EXPECT_EQ(Autosave_IsDue(), 0) << "autosave is off";
  g_appPrefs.startup.enableAutoSave = 1;
  App_SetFlag(APPF_UNDO_ROLLBACK, true);
  EXPECT_EQ(Autosave_IsDue(), 0) << "an undo rollback is under way";
}

TEST_F(AutosaveTest, TheSaveJobWritesTheCopyOnlyWhenTheProjectChanged) {
  QZPROJECT* project = App_CurrentProject;
  const std::wstring copy = Name(GetCurrentProcessId(), RECOVERY_NAME_COPY);
  // The result 1 is a success code that means nothing was saved; S_OK means a job was queued.
  EXPECT_EQ(Autosave_Run(project), 1) << "nothing changed";
  EXPECT_FALSE(Exists(copy));
  QZTRACK* track = nullptr;
  ASSERT_TRUE(SUCCEEDED(UndoBegin(project, 1, L"Add track")));
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, L"Drums", FALSE)));
  UndoRecordTrack(project, track, 11, 0);
  UndoMarkModified(project);
  ASSERT_TRUE(SUCCEEDED(UndoEnd(project, FALSE)));
  ASSERT_TRUE(Project_IsAutosavePending(project));
  // Copied before the save, since the project's own path buffer is what the save might change.
  const std::wstring nameBefore = project->path;
  ASSERT_EQ(Autosave_Run(project), S_OK);
  // The copy exists only once the job has ended, so no file check may come before this wait.
  JobManager_WaitIdle(FALSE);
  ASSERT_TRUE(Exists(copy));
  EXPECT_FALSE(Exists(copy + L".tmp")) << "the file beside the copy was moved into place";
  EXPECT_FALSE(Project_IsAutosavePending(project));
  EXPECT_EQ(std::wstring(project->path), nameBefore) << "the project keeps its own name";
  // Opening the copy shows that it is a complete project and not just a file of that name.
  QZPROJECT* read = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(copy.c_str(), &read, FALSE)));
  EXPECT_EQ(Project_GetTrackCount(read), 1);
  Project_Destroy(read, TRUE, FALSE);
  EXPECT_EQ(Autosave_Run(project), 1) << "saved: nothing pending";
  CrashRecovery_DeleteOwnCopy();
  EXPECT_FALSE(Exists(copy));
}

TEST_F(AutosaveTest, WithBackupsOnThePreviousCopyBecomesTheBackup) {
  const std::wstring copy = Name(GetCurrentProcessId(), RECOVERY_NAME_COPY);
  const std::wstring backup = copy + L".bak";
  struct Case {
    int backups;
    bool backupKept;
  } cases[] = {{1, true}, {0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.backups);
    g_appPrefs.startup.createProjectBackups = c.backups;
    // The older backup has three tracks and the copy two, so their bytes differ. With backups on
    // the backup must end up as the two-track file, with backups off it must still be the
    // three-track one.
    WriteProject(backup, 3);  // an older backup, replaced when a new one is made
    WriteProject(copy, 2);
    const std::string previous = ReadBytes(copy);
    const std::string older = ReadBytes(backup);
    // Queued directly, because Autosave_Run would return 1 for a project without pending changes.
    ASSERT_EQ(Autosave_QueueSave(App_CurrentProject, copy.c_str(), kProjectSaveAutosave), S_OK);
    JobManager_WaitIdle(FALSE);
    QZPROJECT* read = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(copy.c_str(), &read, FALSE)));
    EXPECT_EQ(Project_GetTrackCount(read), Project_GetTrackCount(App_CurrentProject));
    Project_Destroy(read, TRUE, FALSE);
    EXPECT_EQ(ReadBytes(backup), c.backupKept ? previous : older);
    CrashRecovery_DeleteOwnCopy();
    EXPECT_FALSE(Exists(copy));
    EXPECT_FALSE(Exists(backup)) << "a normal close deletes the backup with the copy";
  }
  g_appPrefs.startup.createProjectBackups = 1;
}

TEST_F(AutosaveTest, AFailedSaveKeepsThePreviousCopyWhole) {
  // An empty path is refused by the call itself. The failures below arise inside the job, so there
  // the call returns S_OK and the error shows only in the job status.
  EXPECT_EQ(Autosave_QueueSave(App_CurrentProject, L"", kProjectSaveAutosave), E_INVALIDARG);
  const std::wstring copy = Name(GetCurrentProcessId(), RECOVERY_NAME_COPY);
  WriteProject(copy, 2);
  const std::string before = ReadBytes(copy);
  // Without this check, two failed reads would compare as equal further down.
  ASSERT_FALSE(before.empty());
  // A folder where the file beside the copy would go: the save cannot start.
  const std::wstring blocked = copy + L".tmp";
  ASSERT_TRUE(CreateDirectoryW(blocked.c_str(), nullptr));
  ASSERT_EQ(Autosave_QueueSave(App_CurrentProject, copy.c_str(), kProjectSaveAutosave), S_OK);
  JobManager_WaitIdle(FALSE);
  HRESULT last = S_OK;
  JobManager_GetStatus(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &last);
  EXPECT_EQ(last, QZ_E_AUTOSAVECREATE);
  EXPECT_EQ(ReadBytes(copy), before) << "the previous copy is untouched";
  RemoveDirectoryW(blocked.c_str());

  // A copy that is a folder cannot be replaced: the job fails and the written file goes.
  const std::wstring folderCopy = tempFolder + L"folder.autosave.tav";
  ASSERT_TRUE(CreateDirectoryW(folderCopy.c_str(), nullptr));
  // Here the file beside the copy can be written and only the last step, putting it in the
  // folder's place, fails.
  ASSERT_EQ(Autosave_QueueSave(App_CurrentProject, folderCopy.c_str(), kProjectSaveAutosave), S_OK);
  JobManager_WaitIdle(FALSE);
  JobManager_GetStatus(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &last);
  EXPECT_TRUE(FAILED(last));
  EXPECT_FALSE(Exists(folderCopy + L".tmp"));
  RemoveDirectoryW(folderCopy.c_str());
}

TEST_F(AutosaveTest, ThisProcessIsAmongTheInstances) {
  std::vector<uint32_t> instances;
  ASSERT_EQ(Process_EnumerateInstances(&instances), S_OK);
  // The list includes the calling process, so code that looks for other instances has to leave out
  // its own id.
  EXPECT_NE(std::find(instances.begin(), instances.end(), GetCurrentProcessId()), instances.end());
  EXPECT_EQ(Process_EnumerateInstances(nullptr), E_POINTER);
}

TEST_F(AutosaveTest, AcceptingOpensTheRestoredCopyAndDecliningDeletesIt) {
  // An orphan left by a process that no longer runs (id 0 is never a live instance of the program).
  const std::wstring orphan = Name(0, RECOVERY_NAME_COPY);
  WriteProject(orphan, 3);
  answers = {IDNO};
  // The result 1 covers both a declined offer and nothing to offer. The number of questions tells
  // them apart: it stays at one after the second call.
  EXPECT_EQ(CrashRecovery_Offer(), 1);
  EXPECT_EQ(questions, std::vector<UINT>{IDS_RECOVERY_OFFER});
  EXPECT_FALSE(Exists(orphan)) << "declining discards the copy";
  EXPECT_EQ(CrashRecovery_Offer(), 1) << "nothing left to offer";
  EXPECT_EQ(questions.size(), 1u);

  WriteProject(orphan, 3);
  const std::wstring taken = Name(0, RECOVERY_NAME_RESTORED);
  WriteTextFile(taken, "in the way");  // the first restored name is taken
  answers = {IDYES};
  EXPECT_EQ(CrashRecovery_Offer(), S_OK);
  // Number 0 is taken by the text file, so the copy gets the next free number, 1, and the project
  // opens under that name.
  const std::wstring restored = Name(1, RECOVERY_NAME_RESTORED);
  EXPECT_TRUE(Exists(restored));
  EXPECT_FALSE(Exists(orphan));
  EXPECT_EQ(std::wstring(App_CurrentProject->path), restored);
  EXPECT_EQ(Project_GetTrackCount(App_CurrentProject), 3);
}

TEST_F(AutosaveTest, ADamagedCopyIsReportedAndNeverOpened) {
  const std::wstring orphan = Name(0, RECOVERY_NAME_COPY);
  WriteProject(orphan, 2);
  // Cut the copy in half.
  HANDLE file = CreateFileW(orphan.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const DWORD size = GetFileSize(file, nullptr);
  SetFilePointer(file, static_cast<LONG>(size / 2), nullptr, FILE_BEGIN);
  // Ends the file at the pointer set just before, so a copy of 1,000 bytes would keep its first
  // 500.
  SetEndOfFile(file);
  CloseHandle(file);
  QZPROJECT* before = App_CurrentProject;
  // The answer is yes, so the project stays closed because of the damage and not because the offer
  // was declined.
  answers = {IDYES};
  const HRESULT hr = CrashRecovery_Offer();
  EXPECT_TRUE(FAILED(hr));
  EXPECT_EQ(App_CurrentProject, before) << "the current project stays";
  EXPECT_EQ(Project_GetTrackCount(App_CurrentProject), 0);
  ASSERT_EQ(boxes.size(), 1u);
  // The message gives the restored name, not the autosave name under which the copy was found.
  EXPECT_NE(boxes[0].find(L"restored.tav"), std::wstring::npos);
}

TEST_F(AutosaveTest, NothingIsOfferedWithAutosaveOff) {
  // A copy is really waiting, so the missing question is due to the setting alone.
  WriteProject(Name(0, RECOVERY_NAME_COPY), 1);
  g_appPrefs.startup.enableAutoSave = 0;
  EXPECT_EQ(CrashRecovery_Offer(), 1);
  EXPECT_TRUE(questions.empty());
}

}  // namespace
