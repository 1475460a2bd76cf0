// Edit Source Project on the Explorer's item menu in tavro.exe: a folder
// holds a rendered file whose link side file names the project it came from;
// the program runs a project of that file. The user shows the folder in the Explorer (Alt+1), right-clicks the file
// and chooses Edit Source Project by its key: the source project opens in
// the program, which saves it as the project with the source take only.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kernel/fileio/qzprojectlinkriff.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/core/project.h"
#include "model/lifecycle/projectlifecycle.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/explorerfolder.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/pluginchooser.h"
#include "shell/tests/journeys/harness/projectlinkfile.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/timeline/trackheadermenu.h"

namespace journey {
namespace {


TEST(ExplorerSourceProjectJourney, EditSourceProjectOnTheItemMenuOpensTheProjectTheFileCameFrom) {
  const StoreSnapshot store;  // the Explorer keeps its settings at the exit
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"ExplorerSourceProject");
  const std::wstring shown = work + L"renders\\";
  CreateDirectoryW(shown.c_str(), nullptr);
  const std::wstring take = work + L"source take.wav", rendered = shown + L"rendered.wav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone8.wav").c_str(), take.c_str(), FALSE));
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"sine1k.wav").c_str(), rendered.c_str(), FALSE));
  const std::wstring source = work + L"source.tav", edit = work + L"edit.tav", saved = work + L"saved.tav";
  MakeProjectOf(Quoted(take), source);
  ASSERT_TRUE(WriteProjectLinkBeside(rendered, source));
  // The program starts on a project of the rendered file, not the last one it had open.
  MakeProjectOf(Quoted(rendered), edit);

  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(edit))) << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
  HWND list = ExploreTypedFolder(program, shown.substr(0, shown.size() - 1));
  ASSERT_NE(list, nullptr) << "Alt+1 showed no Explorer with its path box and list; " << program.Failure();
  POINT at{};
  ASSERT_TRUE(program.WaitUntil([&] {
    const int item = FindListItem(program, list, L"rendered.wav");
    return item >= 0 && ListItemCentre(program, list, item, &at);
  })) << "the Explorer does not list rendered.wav; " << program.Failure();
  program.Click(list, at);
  program.RightClick(list, at);
  ASSERT_TRUE(program.WaitUntil([] { return MenuOpen(); })) << "no item menu; " << program.Failure();
  for (int tries = 0; tries < 4 && MenuOpen(); ++tries) {
    TapKeys({'J'});
    program.WaitUntil([] { return !MenuOpen(); }, 5000);
  }
  // The source project with its one take takes the place of the edit project
  // (the Explorer's tab hides the Project Media window: the saved project tells).
  std::vector<std::wstring> names;
  for (int tries = 0; tries < 20; ++tries) {
    ASSERT_TRUE(program.HandOverAndWait(L"-SAVEAS:" + Quoted(saved))) << program.Failure();
    names = SavedProjectMediaNames(saved);
    if (std::find(names.begin(), names.end(), L"source take.wav") != names.end()) break;
    Sleep(500);
  }
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  EXPECT_NE(std::find(names.begin(), names.end(), L"source take.wav"), names.end())
      << "the source project with its one take does not open";
  EXPECT_EQ(names.size(), 1u) << "the project holds more than the source take";
}

}  // namespace
}  // namespace journey
