// Shell files dragged onto the Project Media window's list in tavro.exe,
// none of which any reader opens (bytes of no media kind under three names):
// the list takes no such drag (the drop is refused as the drag comes in, so
// no box holds the shell's drag), shows no box, and stays empty. A clip
// dropped after them joins the list.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/peers/midicapture.h"

namespace journey {
namespace {

constexpr wchar_t kPoolDropClip[] = L"render_ntsc.dv";

// The Project Media window's list, opened from the View menu's command when
// it is not shown.
HWND ShownPoolList(RunningProgram& program) {
  HWND list = PoolList(program);
  if (!list) {
    PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_VIEW_PROJECT_MEDIA, 0), 0);
    program.WaitUntil([&] { return (list = PoolList(program)) != nullptr; });
  }
  return list;
}

POINT MiddleOf(HWND window) {
  RECT area{};
  GetClientRect(window, &area);
  return {area.right / 2, area.bottom / 2};
}

TEST(PoolDropJourney, FilesNoReaderOpensAreRefusedAndTheListStaysEmpty) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"pool drop none opened");
  std::vector<std::wstring> files;
  for (const wchar_t* name : {L"first.zqx", L"second.zqx", L"third.zqx"}) {
    files.push_back(work + name);
    WriteText(files.back(), std::string("no media of any kind, only this line ") + std::to_string(files.size()));
  }
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(L"")) << program.Failure();
  HWND list = ShownPoolList(program);
  ASSERT_NE(list, nullptr) << "no Project Media window " << program.Failure();
  ASSERT_EQ(ListView_GetItemCount(list), 0);
  EXPECT_EQ(program.DropFiles(list, MiddleOf(list), files), S_FALSE) << "the list took files no reader opens";
  DWORD_PTR answered = 0;
  ASSERT_NE(SendMessageTimeoutW(program.Frame(), WM_NULL, 0, 0, SMTO_NORMAL, kStepTimeoutMs, &answered), 0);
  EXPECT_EQ(program.OpenBox(), nullptr) << Narrow(program.BoxText(program.OpenBox()));
  EXPECT_EQ(ListView_GetItemCount(list), 0);

  ASSERT_EQ(program.DropFiles(list, MiddleOf(list), {MediaFolder() + kPoolDropClip}), S_OK) << program.Failure();
  ASSERT_TRUE(program.WaitUntil([&] { return ListView_GetItemCount(list) == 1; }))
      << "the clip did not join the list " << program.Failure();
  program.AllowBoxes(false);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
