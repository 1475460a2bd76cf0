// A control surface hears that the plug-in lists it offers changed: with the
// tests' recording driver loaded, the user puts the tests' VST folder on the
// VST effects page of the Preferences (the folder typed into the page's edit,
// Add and OK clicked) and the program scans its plug-ins again. The driver
// then takes two object-changed messages of the plug-in lists (the list
// scope, kind 2 for a chain change, no object): one for the audio list and
// one for the video list, as it takes none of them before the OK.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

#include "effectsui/plugintree/plugintreenode.h"
#include "prefs/pages/vstfolderspage.h"
#include "shell/tests/journeys/harness/journeyvst.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"

namespace journey {
namespace {

// The driver's line for an object-changed message (its id's first word) of
// the lists' scope with the audio or the video list's mask, kind 2, object 0.
constexpr char kAudioListChanged[] = "message A73ECD19 2097152 4098 2 0 0";
constexpr char kVideoListChanged[] = "message A73ECD19 2097152 4104 2 0 0";

std::string ListsDriverLog(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

int LinesOf(const std::string& log, const char* line) {
  int count = 0;
  std::istringstream in(log);
  for (std::string got; std::getline(in, got);) count += got == line ? 1 : 0;
  return count;
}


struct ListsDriverLogging {
  explicit ListsDriverLogging(const std::wstring& base) { SetEnvironmentVariableW(L"TAVRO_SURFACE_LOG", base.c_str()); }
  ~ListsDriverLogging() { SetEnvironmentVariableW(L"TAVRO_SURFACE_LOG", nullptr); }
};

bool ListsClickCentre(RunningProgram& program, HWND control) {
  RECT r{};
  if (!control || !GetClientRect(control, &r)) return false;
  program.Click(control, POINT{r.right / 2, r.bottom / 2});
  return true;
}

TEST(SurfacePlugInListsJourney, FoldersAddedOnTheVstPageTellTheDriverBothPlugInListsChanged) {
  const std::wstring work = WorkFolder(L"surface plug-in lists");
  const std::wstring log = work + L"driver";
  DeleteFileW((log + L".txt").c_str());
  const StoredVstFoldersForTheJourney stored(L"");
  const ListsDriverLogging logging(log);
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(L"")) << program.Failure();
  ASSERT_TRUE(program.WaitUntil([&] { return !ListsDriverLog(log + L".txt").empty(); }))
      << "the recording driver took no message";

  program.AllowBoxes(true);
  HWND sheet = OpenPreferences(program);
  ASSERT_NE(sheet, nullptr) << program.Failure();
  HWND folders = nullptr;
  for (int tab = 0, n = TabCount(sheet); tab < n && !folders; ++tab) {
    if (!ClickTab(program, sheet, tab)) continue;
    HWND page = ShownPage(sheet);
    folders = page ? FindWindowExW(page, nullptr, kVstFoldersPageClass, nullptr) : nullptr;
  }
  ASSERT_NE(folders, nullptr) << "no tab holds the VST folders page";
  HWND edit = GetDlgItem(folders, kVstFolderEdit);
  ASSERT_TRUE(ListsClickCentre(program, edit));
  ASSERT_TRUE(program.WaitUntil([&] { return program.FocusWindow() == edit; })) << program.Failure();
  TypeOverField(TestVstFolder());
  wchar_t typed[MAX_PATH] = L"";
  ASSERT_TRUE(program.WaitUntil([&] {
    SendMessageW(edit, WM_GETTEXT, MAX_PATH, reinterpret_cast<LPARAM>(typed));
    return TestVstFolder() == typed;
  })) << "the folder was not typed";
  ASSERT_TRUE(ListsClickCentre(program, GetDlgItem(folders, kVstFolderAdd)));
  HWND list = GetDlgItem(folders, kVstFoldersList);
  ASSERT_TRUE(program.WaitUntil([&] { return SendMessageW(list, LB_GETCOUNT, 0, 0) == 1; }))
      << "Add put no folder in the list";
  const std::string before = ListsDriverLog(log + L".txt");
  EXPECT_EQ(LinesOf(before, kAudioListChanged), 0) << "the lists changed before the folders were applied";
  EXPECT_EQ(LinesOf(before, kVideoListChanged), 0);

  ASSERT_TRUE(CloseSheet(program, sheet, IDOK)) << program.Failure();
  std::string after;
  ASSERT_TRUE(program.WaitUntil([&] {
    after = ListsDriverLog(log + L".txt");
    return LinesOf(after, kAudioListChanged) > 0 && LinesOf(after, kVideoListChanged) > 0;
  })) << "the driver was not told of the new lists:\n"
      << after.substr(before.size());
  EXPECT_EQ(LinesOf(after, kAudioListChanged), 1) << "one rescan, one change of the audio list";
  EXPECT_EQ(LinesOf(after, kVideoListChanged), 1);

  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
