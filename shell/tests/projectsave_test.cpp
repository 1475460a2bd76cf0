// Saving the current project as a user does: the backup of the file a save
// replaces, and Save As with copies of the media beside the new project.
#include <algorithm>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "media/medialist.h"
#include "media/tests/wavfile.h"
#include "model/core/event.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/edit/takeedit.h"
#include "kernel/aafstore/aafstore.h"
#include "kernel/fileio/qzriff64.h"
#include "kernel/text/qzerrortext.h"
#include "kernel/vocabulary/results.h"
#include "persistence/projectbackup.h"
#include "persistence/projectchunks.h"
#include "persistence/projectsave.h"
#include "shell/app/shellstrings.h"
#include "shell/files/mediaimport.h"
#include "shell/files/filedialog/savedialogpage.h"
#include "shell/jobs/jobmanager.h"
#include "shell/tests/framefixture.h"

namespace {

class ProjectSaveTest : public framefixture::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    io.Install();
  }
  void TearDown() override {
    // The files the test made must be free to delete: the program-wide list lets go of them.
    App_NewProject(FALSE);
    MediaList_GetGlobal()->ReleaseAllReaders();
    MediaList_GetGlobal()->Clear();
    io.Restore();
    for (const std::wstring& folder : folders) {
      WIN32_FIND_DATAW found;
      HANDLE walk = FindFirstFileW((folder + L"*").c_str(), &found);
      if (walk != INVALID_HANDLE_VALUE) {
        do DeleteFileW((folder + found.cFileName).c_str());
        while (FindNextFileW(walk, &found));
        FindClose(walk);
      }
    }
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) RemoveDirectoryW(it->c_str());
    FrameTest::TearDown();
  }
  std::wstring Folder(const wchar_t* name) {
    std::wstring folder = tempFolder + name + L"\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    folders.push_back(folder);
    return folder;
  }
  static void Write(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(test_wav::WriteBytes(path, bytes));
  }
  static std::vector<uint8_t> Read(const std::wstring& path) {
    std::vector<uint8_t> bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    bytes.resize(GetFileSize(file, nullptr));
    DWORD read = 0;
    if (!bytes.empty()) ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(file);
    return bytes;
  }
  // An audio event playing the file, added to the current project.
  QZEVENT* AddEventOf(const std::wstring& path, int64_t start) {
    QZPROJECT* project = App_CurrentProject;
    EXPECT_EQ(MediaImport_AddToProject(path.c_str()), S_OK);
    QZMEDIA* media = nullptr;
    EXPECT_EQ(project->mediaList.FindByPath(path.c_str(), &media), S_OK);
    if (!media) return nullptr;
    if (!track) EXPECT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, nullptr, TRUE)));
    QZEVENT* event = nullptr;
    EXPECT_EQ(Track_AddEvent(&event, project, track, start, kSecond / 2), S_OK);
    QZTAKE pattern{};
    pattern.offset = kSecond / 4;
    pattern.length = kSecond / 2;
    EXPECT_EQ(Event_AddTake(project, event, media, &pattern, TRUE, TRUE), S_OK);
    return event;
  }
  // The media paths of the project's takes, in track and event order.
  static std::vector<std::wstring> TakePaths(QZPROJECT* project) {
    std::vector<std::wstring> paths;
    for (int i = 0; project->tracks && i < project->tracks->count; ++i) {
      QZTRACK* t = *QzList_Item<QZTRACK*>(project->tracks, i);
      for (int j = 0; t->events && j < t->events->count; ++j) {
        QZEVENT* e = *QzList_Item<QZEVENT*>(t->events, j);
        if (e->activeTake && e->activeTake->media) {
          paths.push_back(e->activeTake->media->path);
          EXPECT_EQ(e->activeTake->offset, kSecond / 4) << "the take keeps its place in the media";
          EXPECT_FALSE(e->activeTake->media->flags & QZMEDIA_F_OFFLINE) << paths.back().c_str();
        }
      }
    }
    return paths;
  }
  static constexpr int64_t kSecond = 10000000;
  framefixture::FileIOManagerScope io;
  std::vector<std::wstring> folders;
  QZTRACK* track = nullptr;
};

// Each save keeps the file it replaced as "<project>.bak"; with the
// preference off the backup stays as it was.
TEST_F(ProjectSaveTest, SavingOverAProjectKeepsThePreviousFileAsItsBackup) {
  const std::wstring folder = Folder(L"backups");
  const std::wstring path = folder + L"song.tav";
  wchar_t backup[MAX_PATH + 8], pending[MAX_PATH + 8];
  ASSERT_EQ(ProjectBackup_Names(path.c_str(), backup, pending), S_OK);
  g_appPrefs.startup.createProjectBackups = 1;
  ASSERT_EQ(App_SaveProjectAs(path.c_str()), S_OK);
  EXPECT_EQ(GetFileAttributesW(backup), INVALID_FILE_ATTRIBUTES) << "nothing was replaced yet";
  const std::vector<uint8_t> first = Read(path);
  AddMarker(App_CurrentProject, 0, L"one");
  EXPECT_EQ(Send(CMD_FILE_SAVE).result, S_OK);
  EXPECT_EQ(Read(backup), first);
  const std::vector<uint8_t> second = Read(path);
  EXPECT_NE(second, first);
  AddMarker(App_CurrentProject, kSecond, L"two");
  EXPECT_EQ(Send(CMD_FILE_SAVE).result, S_OK);
  EXPECT_EQ(Read(backup), second);
  EXPECT_EQ(GetFileAttributesW(pending), INVALID_FILE_ATTRIBUTES);
  g_appPrefs.startup.createProjectBackups = 0;
  AddMarker(App_CurrentProject, 2 * kSecond, L"three");
  EXPECT_EQ(Send(CMD_FILE_SAVE).result, S_OK);
  EXPECT_EQ(Read(backup), second) << "without backups the old one stays";
}

// Save As with copied media: the files go beside the new project (a name
// taken there gives the copy a numbered one and leaves the file there
// alone), the project plays the copies, one undo brings the originals back,
// and the saved project opens with the copies.
TEST_F(ProjectSaveTest, SaveAsWithCopiedMediaMovesTheProjectOntoTheCopies) {
  const std::wstring source = Folder(L"sources");
  const std::wstring target = Folder(L"saved");
  const std::wstring tone = source + L"tone.wav", beat = source + L"beat \u00e9.wav";
  Write(tone, test_wav::PcmBytes(8000, 1, 8000, 3));
  Write(beat, test_wav::PcmBytes(8000, 1, 8000, 5));
  const std::vector<uint8_t> squatter = test_wav::PcmBytes(8000, 1, 4000, 7);
  Write(target + L"beat \u00e9.wav", squatter);
  // Side files beside the sources: an audio proxy, a caption file, the peak file.
  Write(tone + L".qzap0", {'p', 'r', 'o', 'x', 'y'});
  Write(beat + L".scc", {'s', 'c', 'c'});
  Write(source + L"tone.qzk", {'p', 'e', 'a', 'k'});
  ASSERT_NE(AddEventOf(tone, 0), nullptr);
  ASSERT_NE(AddEventOf(beat, kSecond), nullptr);
  ASSERT_NE(AddEventOf(tone, 2 * kSecond), nullptr);

  chosenPath = target + L"song.tav";
  copyMediaAnswer = TRUE;
  boxes.clear();
  EXPECT_EQ(Send(CMD_FILE_SAVE_AS).result, S_OK);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(std::count(questions.begin(), questions.end(), static_cast<UINT>(IDS_COPY_MEDIA_RENAMED)), 1)
      << "the numbered copy is told once";
  EXPECT_TRUE(QzErrorHandler_DetailsTake().empty()) << "no line is left for a later box";
  const std::wstring toneCopy = target + L"tone.wav", beatCopy = target + L"beat \u00e9 - 1.wav";
  EXPECT_EQ(Read(toneCopy), Read(tone));
  EXPECT_EQ(Read(beatCopy), Read(beat));
  EXPECT_EQ(Read(target + L"beat \u00e9.wav"), squatter) << "a file already there is never overwritten";
  EXPECT_EQ(Read(toneCopy + L".qzap0"), Read(tone + L".qzap0")) << "the proxy goes with its copy";
  EXPECT_EQ(Read(beatCopy + L".scc"), Read(beat + L".scc")) << "under the copy's numbered name";
  EXPECT_EQ(Read(target + L"tone.qzk"), Read(source + L"tone.qzk"));
  EXPECT_EQ(GetFileAttributesW((target + L"beat \u00e9.wav.scc").c_str()), INVALID_FILE_ATTRIBUTES);
  const std::vector<std::wstring> copies = {toneCopy, beatCopy, toneCopy};
  EXPECT_EQ(TakePaths(App_CurrentProject), copies);
  QZMEDIA* old = nullptr;
  EXPECT_NE(App_CurrentProject->mediaList.FindByPath(tone.c_str(), &old), S_OK) << "the originals left the project";

  // The saved file names the copies.
  QZPROJECT* reopened = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(chosenPath.c_str(), &reopened, FALSE)));
  EXPECT_EQ(TakePaths(reopened), copies);
  Project_Destroy(reopened, TRUE, FALSE);

  // The switch was one step.
  EXPECT_EQ(Send(CMD_EDIT_UNDO).result, S_OK);
  const std::vector<std::wstring> originals = {tone, beat, tone};
  EXPECT_EQ(TakePaths(App_CurrentProject), originals);

  // Saved again with copied media into the same folder: nothing is copied twice.
  EXPECT_EQ(Send(CMD_EDIT_REDO).result, S_OK);
  EXPECT_EQ(TakePaths(App_CurrentProject), copies);
  EXPECT_EQ(Send(CMD_FILE_SAVE_AS).result, S_OK);
  EXPECT_EQ(GetFileAttributesW((target + L"tone - 1.wav").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(TakePaths(App_CurrentProject), copies);
}

// Save As over a project an older version wrote asks first: No leaves the
// file as it was, Yes saves over it; a project of this version is saved over
// without asking.
TEST_F(ProjectSaveTest, SaveAsOverAnOlderVersionsProjectAsksFirst) {
  const std::wstring folder = Folder(L"older");
  const std::wstring path = folder + L"old.tav";
  // An older version's project file: a 64-bit RIFF of its form.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  ASSERT_EQ(riff64_WriteFileID(file, kProjectFileFormOlderA, 0, 0), S_OK);
  ASSERT_EQ(riff64_CompleteChunk(file, 0), S_OK);
  CloseHandle(file);
  const std::vector<uint8_t> older = Read(path);
  questions.clear();
  answers = {IDNO};
  EXPECT_EQ(App_SaveProjectAs(path.c_str()), QZ_E_CANCELLED);
  EXPECT_EQ(questions, std::vector<UINT>{16061});
  EXPECT_EQ(Read(path), older) << "No leaves it";
  answers = {IDYES};
  EXPECT_EQ(App_SaveProjectAs(path.c_str()), S_OK);
  EXPECT_NE(Read(path), older);
  questions.clear();
  EXPECT_EQ(App_SaveProjectAs(path.c_str()), S_OK);
  EXPECT_TRUE(questions.empty()) << "a project of this version is not asked about";
}


// Save As with the EDL type writes the timeline as a table and leaves the
// project's own file alone; a project path that would pass 255 characters
// with its extension is refused and nothing is written.
TEST_F(ProjectSaveTest, SaveAsAnEdlTableExportsAndALongProjectPathIsRefused) {
  const std::wstring folder = Folder(L"edl");
  const std::wstring tone = folder + L"tone.wav";
  Write(tone, test_wav::PcmBytes(8000, 1, 8000, 3));
  ASSERT_NE(AddEventOf(tone, 0), nullptr);
  ASSERT_NE(AddEventOf(tone, 2 * kSecond), nullptr);
  const std::wstring before = App_CurrentProject->path;
  chosenPath = folder + L"timeline.txt";
  boxes.clear();
  EXPECT_EQ(Send(CMD_FILE_SAVE_AS).result, S_OK);
  JobManager_WaitIdle(FALSE);
  const std::vector<uint8_t> table = Read(chosenPath);
  const std::string text(table.begin(), table.end());
  EXPECT_EQ(text.rfind("\"ID\";\"Track\";", 0), 0u) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << "the header and a row per event";
  EXPECT_NE(text.find("AUDIO"), std::string::npos);
  EXPECT_EQ(App_CurrentProject->path, before) << "an export does not rename the project";

  std::wstring longPath = folder;
  while (longPath.size() < 252) longPath += L'x';
  chosenPath = longPath;
  EXPECT_EQ(Send(CMD_FILE_SAVE_AS).result, SAVEAS_E_PATHTOOLONG);
  EXPECT_EQ(GetFileAttributesW((longPath + L".tav").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesW(longPath.c_str()), INVALID_FILE_ATTRIBUTES);
}

// Save As with the AAF type exports the timeline as an AAF file beside an
// export log; the project keeps its own file.
TEST_F(ProjectSaveTest, SaveAsAnAafFileExportsTheTimeline) {
  const std::wstring folder = Folder(L"aaf");
  const std::wstring tone = folder + L"tone.wav";
  Write(tone, test_wav::PcmBytes(8000, 1, 8000, 3));
  ASSERT_NE(AddEventOf(tone, kSecond), nullptr);
  const std::wstring before = App_CurrentProject->path;
  chosenPath = folder + L"timeline.aaf";
  boxes.clear();
  EXPECT_EQ(Send(CMD_FILE_SAVE_AS).result, S_OK);
  JobManager_WaitIdle(FALSE);
  EXPECT_TRUE(AafStore_IsAAFFile(chosenPath.c_str()));
  EXPECT_NE(GetFileAttributesW((chosenPath + L".export.log").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(App_CurrentProject->path, before) << "an export does not rename the project";
  EXPECT_TRUE(boxes.empty());
}

TEST(SaveDialogPage, EachFilterGivesItsSaveType) {
  EXPECT_EQ(SaveDialog_TypeOfFilter(kSaveFilterProject), SAVEAS_PROJECT);
  EXPECT_EQ(SaveDialog_TypeOfFilter(kSaveFilterEdl), SAVEAS_EDL);
  EXPECT_EQ(SaveDialog_TypeOfFilter(kSaveFilterAaf), SAVEAS_AAF);
  EXPECT_EQ(SaveDialog_TypeOfFilter(kSaveFilterAafLegacy), SAVEAS_AAF_LEGACY);
  EXPECT_EQ(SaveDialog_GetFilterExtension(L"Edit Protocol Compliant AAF File (*.aaf)"), L".aaf");
}

TEST(SaveDialogPage, TheTypeEntrysExtensionComesFromItsPatterns) {
  struct Case {
    const wchar_t* entry;
    const wchar_t* extension;
  } cases[] = {{L"Projects (*.tav)", L".tav"},     {L"EDL Text File (*.txt)", L".txt"}, {L"All files (*.*)", L""},
               {L"No patterns", L""},              {L"Two (*.wav;*.w64)", L".wav"},     {L"Open (no dot)", L""}};
  for (const Case& c : cases) EXPECT_EQ(SaveDialog_GetFilterExtension(c.entry), c.extension);
  EXPECT_EQ(SaveDialog_ReplaceExtension(L"song.tav", L".txt"), L"song.txt");
  EXPECT_EQ(SaveDialog_ReplaceExtension(L"song", L".txt"), L"song.txt");
  EXPECT_EQ(SaveDialog_ReplaceExtension(L"my.folder\\song", L".txt"), L"my.folder\\song.txt");
}

}  // namespace
