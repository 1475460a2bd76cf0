// A new command marker's command, as a user meets it in tavro.exe: C in the
// timeline opens the Command Properties dialog, whose command box starts with
// the default command kept in the settings (metric 11203) when it is longer
// than one character, else with "URL"; OK puts the marker there with that
// command, as the project saved from a second instance's command line holds
// it. The program closed keeps the command marker bar as shown once (metric
// 10132), and a new start reads both settings again.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "kernel/base/qzlist.h"
#include "model/core/commandmarker.h"
#include "model/core/markers.h"
#include "model/core/project.h"
#include "model/lifecycle/projectlifecycle.h"
#include "shell/tests/journeys/harness/commandpropertiesdialog.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "persistence/projectsave.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kDefaultCommandSetting[] = L"11203";
constexpr wchar_t kCommandBarShownSetting[] = L"10132";
constexpr wchar_t kOpenLastProjectSetting[] = L"10004";
constexpr int kCommandBox = 1858;  // the dialog's command box


// The commands of the saved project's command markers, in list order.
std::vector<std::wstring> SavedCommands(const std::wstring& path, HRESULT* opened) {
  std::vector<std::wstring> commands;
  QZPROJECT* project = nullptr;
  *opened = Project_OpenFromPath(path.c_str(), &project, FALSE);
  if (FAILED(*opened) || !project) return commands;
  for (int32_t i = 0; project->commandMarkers && i < project->commandMarkers->count; ++i) {
    const _qzmarker* m = *QzList_Item<_qzmarker*>(project->commandMarkers, i);
    wchar_t command[1024] = {}, parameter[1024] = {};
    CommandMarker_SplitText(command, 1024, parameter, 1024, m ? m->comment : nullptr);
    commands.push_back(command);
  }
  Project_Destroy(project, TRUE, FALSE);
  return commands;
}

// One run: C in the timeline, the command the dialog offers, OK, and the
// project saved from a second instance.
void InsertByKey(const std::wstring& saved, std::wstring* offered, std::vector<std::wstring>* stored) {
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  HWND dialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenCommandPropertiesByKey(program, &dialog));
  *offered = WindowText(GetDlgItem(dialog, kCommandBox));
  program.ClickBoxButton(dialog, IDOK);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(dialog); }), program);
  program.AllowBoxes(false);
  DeleteFileW(saved.c_str());
  ASSERT_STEP(program.HandOverAndWait(L"-SAVEAS:" + Quoted(saved)), program);
  HRESULT opened = E_FAIL;
  *stored = SavedCommands(saved, &opened);
  EXPECT_EQ(opened, S_OK) << "the saved project does not open";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(CommandDefaultJourney, ANewCommandMarkerStartsWithTheKeptDefaultCommand) {
  struct Case {
    const char* what;
    const wchar_t* kept;  // null: none kept
    const wchar_t* offered;
  };
  const Case cases[] = {
      {"none kept", nullptr, L"URL"},
      {"one character: too short to count", L"X", L"URL"},
      {"a command of the user's", L"CHAPTER", L"CHAPTER"},
  };
  const std::wstring saved = WorkFolder(L"CommandDefaultJourney") + L"commands.tav";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StoreNumber(kOpenLastProjectSetting, 0);
    DeleteStored(kCommandBarShownSetting);
    if (c.kept) StoreText(kDefaultCommandSetting, c.kept);
    else DeleteStored(kDefaultCommandSetting);
    std::wstring offered;
    std::vector<std::wstring> stored;
    InsertByKey(saved, &offered, &stored);
    EXPECT_EQ(Narrow(offered), Narrow(c.offered)) << "the dialog's command box";
    ASSERT_EQ(stored.size(), 1u) << "the saved project's command markers";
    EXPECT_EQ(Narrow(stored[0]), Narrow(c.offered)) << "the marker's command";
    EXPECT_EQ(StoredNumber(kCommandBarShownSetting), 1) << "the closed program keeps the command bar as shown";
    if (c.kept) EXPECT_EQ(Narrow(StoredText(kDefaultCommandSetting)), Narrow(c.kept)) << "the kept default stays";
  }
  DeleteStored(kDefaultCommandSetting);
  DeleteStored(kCommandBarShownSetting);
  DeleteStored(kOpenLastProjectSetting);
}

}  // namespace
}  // namespace journey
