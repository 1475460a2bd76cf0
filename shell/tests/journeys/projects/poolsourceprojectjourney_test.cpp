// Edit Source Project on the Project Media window's media menu in tavro.exe: a
// project holds two rendered files, each with a link side file naming the
// project it came from. The user right-clicks the one whose project is gone
// and chooses Edit Source Project by its key: a box names that project and
// the open project stays. Then the same on the other: its source project
// opens in the program, which saves it as the project with the source take
// and none of the rendered files.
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
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectlinkfile.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/timeline/trackheadermenu.h"

namespace journey {
namespace {

// "orphan.wav" sorts before "rendered.wav".
constexpr int kOrphanItem = 0;
constexpr int kRenderedItem = 1;


bool SourceNamed(const std::vector<std::wstring>& names, const wchar_t* name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The list item of the pool at `item` (the list sorts its items by name),
// clicked and right-clicked, and Edit Source Project chosen by its key while
// the menu stays up.
bool ChooseEditSource(RunningProgram& program, HWND list, int item, std::string* failure) {
  // The first item is clicked, then Down goes to the wanted one (a small pane
  // shows it once the list has scrolled to it).
  POINT at{};
  if (!program.WaitUntil([&] { return ShownItemPoint(program, list, 0, &at); })) {
    *failure = "the pool shows no first item; " + program.Failure();
    return false;
  }
  program.Click(list, at);
  for (int i = 0; i < item; ++i) TapKeys({VK_DOWN});
  if (!program.WaitUntil([&] {
        return (SendMessageW(list, LVM_GETITEMSTATE, item, LVIS_SELECTED) & LVIS_SELECTED) != 0 &&
               ShownItemPoint(program, list, item, &at);
      })) {
    *failure = "the pool does not show item " + std::to_string(item) + " selected; " + program.Failure();
    return false;
  }
  program.RightClick(list, at);
  if (!program.WaitUntil([] { return MenuOpen(); })) {
    *failure = "no media menu; " + program.Failure();
    return false;
  }
  for (int tries = 0; tries < 4 && MenuOpen(); ++tries) {
    TapKeys({'J'});
    program.WaitUntil([] { return !MenuOpen(); }, 5000);
  }
  return true;
}

TEST(PoolSourceProjectJourney, EditSourceProjectOpensTheProjectARenderedFileCameFrom) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"PoolSourceProject");
  const std::wstring take = work + L"source take.wav", rendered = work + L"rendered.wav",
                     orphan = work + L"orphan.wav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone8.wav").c_str(), take.c_str(), FALSE));
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"sine1k.wav").c_str(), rendered.c_str(), FALSE));
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"sine1k.wav").c_str(), orphan.c_str(), FALSE));
  const std::wstring source = work + L"source.tav", edit = work + L"edit.tav", saved = work + L"saved.tav";
  MakeProjectOf(Quoted(take), source);
  ASSERT_TRUE(WriteProjectLinkBeside(rendered, source));
  ASSERT_TRUE(WriteProjectLinkBeside(orphan, work + L"gone.tav"));
  MakeProjectOf(Quoted(rendered) + L" " + Quoted(orphan), edit);

  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(edit))) << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
  HWND list = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (list = PoolList(program)) && ListView_GetItemCount(list) == 2; }))
      << "the pool shows the two rendered files; " << program.Failure();
  std::string failure;
  // The project that is gone: the box names it, the edit project stays open.
  program.AllowBoxes(true);
  ASSERT_TRUE(ChooseEditSource(program, list, kOrphanItem, &failure)) << failure;
  HWND box = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (box = program.OpenBox()) != nullptr; })) << "no box for gone.tav";
  EXPECT_NE(program.BoxText(box).find(L"gone.tav"), std::wstring::npos) << Narrow(program.BoxText(box));
  program.ClickBoxButton(box, IDOK);
  ASSERT_TRUE(program.WaitUntil([&] { return program.OpenBox() == nullptr; }));
  program.AllowBoxes(false);
  ASSERT_TRUE(program.HandOverAndWait(L"-SAVEAS:" + Quoted(saved))) << program.Failure();
  const std::vector<std::wstring> still = SavedProjectMediaNames(saved);
  EXPECT_TRUE(SourceNamed(still, L"rendered.wav") && SourceNamed(still, L"orphan.wav")) << "the edit project left";
  EXPECT_FALSE(SourceNamed(still, L"source take.wav"));

  // The rendered file's source project opens in the program.
  ASSERT_TRUE(program.WaitUntil([&] { return (list = PoolList(program)) != nullptr; }));
  ASSERT_TRUE(ChooseEditSource(program, list, kRenderedItem, &failure)) << failure;
  ASSERT_TRUE(program.WaitUntil([&] {
    HWND shown = PoolList(program);
    return shown && ListView_GetItemCount(shown) == 1;
  })) << "the source project with its one take does not open; " << program.Failure();
  ASSERT_TRUE(program.HandOverAndWait(L"-SAVEAS:" + Quoted(saved))) << program.Failure();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  const std::vector<std::wstring> opened = SavedProjectMediaNames(saved);
  EXPECT_TRUE(SourceNamed(opened, L"source take.wav")) << "the source project's take";
  EXPECT_FALSE(SourceNamed(opened, L"rendered.wav") || SourceNamed(opened, L"orphan.wav"));
}

}  // namespace
}  // namespace journey
