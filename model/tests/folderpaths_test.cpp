/*
 * Checks how a folder kind becomes a path, through the preferences table or the table that builds
 * folders beside the project. The fixture gives the preference and project stores different texts,
 * so a returned path shows which store it was read from. Tests then pick a table, change slots
 * through the plain or the raw setter and read back with Get and GetRaw. The preferences and the
 * default table are global state shared by the tests, so TearDown sets the table choice back and
 * removes the temporary folders.
 */
#include <gtest/gtest.h>

#include <string>

#include "kernel/fileio/qzdirectory.h"
#include "model/core/folderpaths.h"
#include "model/core/project.h"
#include "model/tests/model_fixture.h"
#include "model/lifecycle/projectlifecycle.h"

namespace {

// Kind 15 is left out because FolderKind_ProjectSlot gives -1 for it, and SetUp uses that result
// directly as an index into folderSlots.
const int kKinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 18, 19, 20, 21, 22};

// The prefix names the store and the number names the kind, so P:\pref\4 and S:\slot\4 cannot be
// confused in a failed comparison.
std::wstring PrefText(int kind) { return L"P:\\pref\\" + std::to_wstring(kind); }
std::wstring SlotText(int kind) { return L"S:\\slot\\" + std::to_wstring(kind); }

// Only builds the name and creates nothing. The process id keeps test runs at the same time apart.
// An empty name leaves a trailing backslash, which TearDown cuts off.
std::wstring TempFolder(const wchar_t* name) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  std::wstring folder = std::wstring(temp) + L"tavro_folders_" + std::to_wstring(GetCurrentProcessId()) + L"\\" + name;
  return folder;
}

// Empties the folder depth first, because RemoveDirectoryW removes only empty directories. For a
// folder that does not exist the search fails and the final removal does nothing.
void RemoveTree(const std::wstring& folder) {
  std::wstring pattern = folder + L"\\*";
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(pattern.c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = data.cFileName;
      // Following these two entries would recurse into the same folder without end or climb into
      // its parent.
      if (name == L"." || name == L"..") continue;
      std::wstring path = folder + L"\\" + name;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(path);
      else
        DeleteFileW(path.c_str());
    } while (FindNextFileW(find, &data));
    // An open search handle keeps the directory in use, so it is closed before the directory is
    // removed.
    FindClose(find);
  }
  RemoveDirectoryW(folder.c_str());
}

class FolderPathTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    // Distinct texts in every preference slot and every project slot.
    for (int kind : kKinds) {
      FolderTable_Preferences.setFolderRaw(PrefText(kind).c_str(), nullptr, 1, kind);
      // Where two kinds share a slot the later write stays: kinds 2 and 14 leave S:\slot\14 there.
      lstrcpynW(project->folderSlots[FolderKind_ProjectSlot(kind)], SlotText(kind).c_str(), 260);
    }
    // Kinds 2 and 14 share one project slot; 4 and 5 have no preference slot of their own here.
    lstrcpynW(g_appPrefs.prerenderFolderPath, PrefText(4).c_str(), 260);
    lstrcpynW(g_appPrefs.recordPath, PrefText(5).c_str(), 260);
  }
  void TearDown() override {
    FolderTable_ChooseDefault(FALSE);
    ModelTest::TearDown();
    // TempFolder of an empty name ends in a backslash; without the last character it is the root
    // folder of this process, which holds all that the tests made.
    RemoveTree(TempFolder(L"").substr(0, TempFolder(L"").size() - 1));
  }
  // The buffer starts with a question mark so that a call which leaves it untouched differs from
  // one that returns an empty path. S_FALSE is the usual result here because no folder is asked to
  // be made.
  std::wstring Get(QZPROJECT* p, int kind, HRESULT expected = S_FALSE) {
    wchar_t path[260] = {L'?'};
    EXPECT_EQ(Project_GetFolderPath(path, 260, p, FALSE, kind), expected) << kind;
    return path;
  }
  std::wstring GetRaw(QZPROJECT* p, int kind) {
    wchar_t path[260] = {L'?'};
    EXPECT_EQ(Project_GetFolderPathRaw(path, 260, p, FALSE, kind), S_FALSE) << kind;
    return path;
  }
};

TEST_F(FolderPathTest, EveryKindHasItsSlots) {
  for (int kind : kKinds) EXPECT_GE(FolderKind_ProjectSlot(kind), 0) << kind;
  EXPECT_EQ(FolderKind_ProjectSlot(15), -1);
  EXPECT_EQ(FolderKind_ProjectSlot(2), FolderKind_ProjectSlot(14));
  // Slot numbers differ from kind numbers, so folderSlots must be indexed through
  // FolderKind_ProjectSlot.
  EXPECT_EQ(FolderKind_ProjectSlot(5), 19);
  EXPECT_EQ(FolderKind_ProjectSlot(4), 21);
}

TEST_F(FolderPathTest, PreferenceTableWithAndWithoutProject) {
  ASSERT_EQ(project->folderTable, &FolderTable_Preferences);
  FolderTable_ChooseDefault(TRUE);
  for (int kind : kKinds) {
    SCOPED_TRACE(kind);
    // Kind 19 is read through kind 4. With a project it gives S:\slot\4, without one P:\pref\4,
    // while the raw read still gives its own P:\pref\19.
    const int source = kind == 19 ? 4 : kind;
    const bool projectKept = source == 4 || source == 5;
    EXPECT_EQ(Get(project, kind), projectKept ? SlotText(source) : PrefText(kind));
    EXPECT_EQ(Get(nullptr, kind), PrefText(source));  // no project: the preferences
    EXPECT_EQ(GetRaw(project, kind), PrefText(kind));
  }
}

TEST_F(FolderPathTest, SetAndSetRawWriteTheirOwnSlots) {
  ASSERT_EQ(Project_SetFolderPath(L"X:\\renders", project, 3), S_OK);
  EXPECT_EQ(project->folderSlots[FolderKind_ProjectSlot(3)], std::wstring(L"X:\\renders"));
  // The plain setter wrote the project's slot, but this table reads kind 3 from the preferences,
  // so the resolved path has not changed.
  EXPECT_EQ(Get(project, 3), PrefText(3));
  ASSERT_EQ(Project_SetFolderPathRaw(L"Y:\\renders", project, 1, 3), S_OK);
  EXPECT_EQ(Get(project, 3), L"Y:\\renders");
  EXPECT_EQ(g_appPrefs.folders.renderPath, std::wstring(L"Y:\\renders"));

  ASSERT_EQ(Project_SetFolderPathRaw(L"Z:\\rec", project, 1, 5), S_OK);  // kept by the project
  EXPECT_EQ(Get(project, 5), L"Z:\\rec");
  // For kind 5 the raw setter writes to the project when there is one, so the preference keeps its
  // text.
  EXPECT_EQ(g_appPrefs.recordPath, PrefText(5));
  ASSERT_EQ(Project_SetFolderPath(L"Z:\\tape", project, 19), S_OK);  // its own slot, read through kind 4
  EXPECT_EQ(Get(project, 19), SlotText(4));
}

TEST_F(FolderPathTest, UnknownKindsAndBadArgumentsChangeNothing) {
  for (int kind : {15, -1, 23, 1000}) {
    SCOPED_TRACE(kind);
    // On a refused kind the buffer comes back empty rather than keeping its question mark.
    EXPECT_EQ(Get(project, kind, E_INVALIDARG), L"");
    EXPECT_EQ(Project_SetFolderPath(L"Q:\\x", project, kind), E_INVALIDARG);
    EXPECT_EQ(Project_SetFolderPathRaw(L"Q:\\x", project, 1, kind), E_INVALIDARG);
  }
  for (int kind : kKinds) EXPECT_EQ(Get(project, kind) == L"Q:\\x", false);
  EXPECT_EQ(Project_GetFolderPath(nullptr, 260, project, FALSE, 0), E_INVALIDARG);
  wchar_t small[1];
  EXPECT_EQ(Project_GetFolderPath(small, 0, project, FALSE, 0), E_INVALIDARG);
  EXPECT_EQ(Project_SetFolderPath(nullptr, project, 4), E_INVALIDARG);
  EXPECT_EQ(Project_SetFolderPath(L"Q:\\x", nullptr, 4), E_INVALIDARG);  // no project slot to write
  // A long text is cut to the buffer.
  wchar_t cut[4];
  EXPECT_EQ(Project_GetFolderPath(cut, 4, project, FALSE, 0), S_FALSE);
  // Four characters hold three of P:\pref\0 and the terminator, and the cut is not reported as an
  // error.
  EXPECT_EQ(std::wstring(cut), L"P:\\");
}

TEST_F(FolderPathTest, CreateReportsWhetherTheFolderExisted) {
  const std::wstring folder = TempFolder(L"made\\deeper");
  Project_SetFolderPathRaw(folder.c_str(), project, 1, 0);
  wchar_t path[260];
  // Neither made nor deeper exists yet, so the call has to create the missing parents too.
  EXPECT_EQ(Project_GetFolderPath(path, 260, project, TRUE, 0), S_OK);  // made now
  EXPECT_TRUE(QzIsDirectory(folder.c_str()));
  EXPECT_EQ(Project_GetFolderPath(path, 260, project, TRUE, 0), S_FALSE);  // there already
  // A file in the way: the path still comes back.
  const std::wstring file = TempFolder(L"made\\file");
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  CloseHandle(handle);
  // A folder cannot be made beneath a plain file, which forces the failure.
  const std::wstring blocked = file + L"\\below";
  Project_SetFolderPathRaw(blocked.c_str(), project, 1, 0);
  EXPECT_EQ(Project_GetFolderPath(path, 260, project, TRUE, 0), QZ_E_CANNOTMAKEFOLDER);
  EXPECT_EQ(std::wstring(path), blocked);
}

TEST_F(FolderPathTest, ProjectFolderTableBuildsFoldersBesideTheProject) {
  project->folderTable = &FolderTable_ProjectFolders;
  project->untitled = 0;
  lstrcpynW(project->path, L"D:\\work\\show\\show.tav", 260);
  // The texts from SetUp would win over the built names, so each slot is emptied first.
  for (int kind : kKinds) project->folderSlots[FolderKind_ProjectSlot(kind)][0] = 0;
  struct Case {
    int kind;
    const wchar_t* expected;
  } const cases[] = {
      {0, L"D:\\work\\show\\Media\\"},          {1, L"D:\\work\\show\\Generated Music\\"},
      {2, L"D:\\work\\show\\Rendered Media\\"}, {3, L"D:\\work\\show\\Renders\\"},
      {4, L"D:\\work\\show\\Prerendered Files\\"}, {5, L"D:\\work\\show\\Recordings\\"},
      {6, L"D:\\work\\show\\Imported Media\\"}, {16, L"D:\\work\\show\\Disc Images\\"},
      {17, L"D:\\work\\show\\Blu-ray Images\\"}, {19, L"D:\\work\\show\\Disc Images\\"},
      {14, L"D:\\work\\show\\Rendered Media\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(Get(project, c.kind), c.expected) << c.kind;

  // A project's own subfolder name for a class wins over the default.
  lstrcpynW(project->folderSlots[FolderClass_ProjectSlot(6)], L"Takes", 260);
  // Kind 5 takes its subfolder name from class 6; the two numberings are separate.
  EXPECT_EQ(Get(project, 5), L"D:\\work\\show\\Takes\\");

  // Raw paths inside the project folder are kept relative to it.
  ASSERT_EQ(Project_SetFolderPathRaw(L"D:\\work\\show\\audio\\rec", project, 1, 5), S_OK);
  EXPECT_EQ(GetRaw(project, 5), L"audio\\rec");
  EXPECT_EQ(Get(project, 5), L"D:\\work\\show\\audio\\rec");
  ASSERT_EQ(Project_SetFolderPathRaw(L"E:\\elsewhere", project, 1, 5), S_OK);
  EXPECT_EQ(GetRaw(project, 5), L"E:\\elsewhere");
  EXPECT_EQ(Project_SetFolderPath(L"", project, 5), E_INVALIDARG);

  // Only a change is stored: the folder it is already, one outside the project
  // folder unless forced, and the kind's own folder beside the project empties
  // the slot so that it follows the project.
  struct SetCase {
    // The rows depend on their order, as each starts from the slot the one before left. Comparison
    // ignores case and a trailing backslash, but a stored text keeps the caller's case. The last
    // row shares the letters D:\work\show without lying inside that folder.
    const char* name;
    const wchar_t* path;
    int force;
    HRESULT result;
    const wchar_t* slot;  // the slot's text afterwards
  } const setCases[] = {
      {"outside, forced", L"E:\\elsewhere\\", 1, S_FALSE, L"E:\\elsewhere"},  // the folder it is already
      {"outside, not forced", L"F:\\other", 0, S_FALSE, L"E:\\elsewhere"},
      {"inside, not forced", L"d:\\WORK\\show\\takes", 0, S_OK, L"takes"},
      {"the same, other case", L"D:\\work\\show\\Takes\\", 0, S_FALSE, L"takes"},
      {"the kind's own folder", L"D:\\work\\show\\Recordings\\", 0, S_OK, L""},
      {"the project folder's neighbour", L"D:\\work\\showcase\\rec", 0, S_FALSE, L""},
  };
  // With the name Takes cleared, the kind's own folder is Recordings again, which the fifth row
  // relies on.
  lstrcpynW(project->folderSlots[FolderClass_ProjectSlot(6)], L"", 260);
  for (const SetCase& c : setCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Project_SetFolderPathRaw(c.path, project, c.force, 5), c.result);
    // An empty slot reads back as the built folder, so the slot itself is compared as well.
    EXPECT_EQ(GetRaw(project, 5), c.slot[0] ? c.slot : L"D:\\work\\show\\Recordings\\");
    EXPECT_EQ(std::wstring(project->folderSlots[FolderKind_ProjectSlot(5)]), c.slot);
  }

  // An untitled project with an empty slot uses the default documents folder.
  project->untitled = 1;
  lstrcpynW(g_appPrefs.folders.defaultFolder, L"C:\\Docs", 260);
  EXPECT_EQ(Get(project, 3), L"C:\\Docs\\Renders\\");
  EXPECT_EQ(Get(nullptr, 3), L"C:\\Docs\\Renders\\");  // no project: built like an untitled one
}

TEST_F(FolderPathTest, ClassSubfolderNames) {
  wchar_t name[64];
  EXPECT_EQ(FolderTable_ProjectFolders.getClassSubfolderName(name, 64, 5), S_OK);
  EXPECT_EQ(std::wstring(name), L"Prerendered Files");
  EXPECT_EQ(FolderTable_ProjectFolders.getClassSubfolderName(name, 64, 11), QZ_E_NOTFOUND);
  EXPECT_EQ(FolderTable_Preferences.getClassSubfolderName(name, 64, 5), S_OK);
  // The preferences table has no subfolder names: it succeeds with an empty text, where the other
  // table reports a class without a name as not found.
  EXPECT_EQ(name[0], 0);
  EXPECT_EQ(FolderTable_Preferences.reserved(), S_OK);
}

TEST_F(FolderPathTest, DefaultTableServesNullProjects) {
  FolderTable_ChooseDefault(FALSE);
  lstrcpynW(g_appPrefs.folders.defaultFolder, L"C:\\Docs", 260);
  EXPECT_EQ(Get(nullptr, 0), L"C:\\Docs\\Media\\");
  FolderTable_ChooseDefault(TRUE);
  EXPECT_EQ(Get(nullptr, 0), PrefText(0));
  project->folderTable = nullptr;
  // A project without a table falls back on the chosen default, here the preferences table, which
  // reads kind 4 from the project's slot.
  EXPECT_EQ(Get(project, 4), SlotText(4));
}

TEST_F(FolderPathTest, NewProjectTakesRecordAndPrerenderFoldersFromThePreferences) {
  g_appPrefs.useProjectFolderPrefs = 1;
  QZPROJECT* fresh = Project_Create(TRUE, 0);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->folderTable, &FolderTable_Preferences);
  EXPECT_EQ(fresh->mediaInProjectFolders, 0);
  // The fixture's project gives its own slot texts for kinds 5 and 4 under this table; a fresh one
  // starts out with the preference texts.
  EXPECT_EQ(Get(fresh, 5), PrefText(5));
  EXPECT_EQ(Get(fresh, 4), PrefText(4));
  Project_Destroy(fresh, TRUE, FALSE);
}

}  // namespace
