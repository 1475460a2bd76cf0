// A script works on what the user selected in the Project Media window:
// tavro.exe opens two sounds from the command line, the user clicks the
// first of them in the window and presses End to select the second, and a script run on the running program (a
// second instance hands its -SCRIPT: line over) takes the window's
// selection and writes the selected file's path and the count into the
// summary's title and saves. The saved project's title names the file the
// user selected, and only it.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace script_pool_selection {

constexpr int kSelectionToneRate = 44100;
constexpr int kSelectionToneSeconds = 1;
// The window lists its media by name: "a first.wav" before "b second.wav".
constexpr int kLastItem = 1;

constexpr const char* kSelectionScript =
    "var M = Tavro.Media, n = M.PoolSelection(-1), paths = [];\r\n"
    "for (var i = 0; i < n; ++i) paths.push(M.Path(M.PoolSelection(i)));\r\n"
    "Tavro.Project.Summary(0) = n + '|' + paths.join('|');\r\n"
    "if (!Tavro.SaveProjectAs(Tavro.Arguments)) throw new Error('not saved');\r\n";

// The question about the unsaved project at the close: no.
int NoToSavingTheSelection(const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; }

TEST(ScriptPoolSelectionJourney, AScriptTakesTheMediaTheUserSelectedInTheProjectMediaWindow) {
  const std::wstring work = WorkFolder(L"script pool selection");
  const std::wstring first = work + L"a first.wav", second = work + L"b second.wav";
  const std::wstring script = work + L"selection.js", saved = work + L"selection.tav";
  DeleteFileW(saved.c_str());
  WriteToneWav(first, kSelectionToneRate, kSelectionToneSeconds, 440.0);
  WriteToneWav(second, kSelectionToneRate, kSelectionToneSeconds, 660.0);
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kSelectionScript));

  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(first) + L" " + Quoted(second))) << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
  HWND list = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (list = PoolList(program)) && ListView_GetItemCount(list) == 2; }))
      << "the Project Media window shows both sounds; " << program.Failure();
  // The peaks of both opened sounds are written (the window shows them
  // once they are) before the user clicks.
  ASSERT_TRUE(program.WaitUntil([&] { return FileExists(work + L"a first.qzk") && FileExists(work + L"b second.qzk"); }))
      << "no peak files; " << program.Failure();
  // The user clicks the first sound, then End takes the selection to the last.
  POINT at{};
  ASSERT_TRUE(ShownItemPoint(program, list, 0, &at)) << "the first sound's label is not shown";
  program.Click(list, at);
  ASSERT_TRUE(program.WaitUntil([&] { return ListView_GetNextItem(list, -1, LVNI_SELECTED) == 0; }))
      << "the click selects the first sound";
  program.PressKeysHere({VK_END});
  ASSERT_TRUE(program.WaitUntil([&] {
    return SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0) == 1 &&
           ListView_GetNextItem(list, -1, LVNI_SELECTED) == kLastItem;
  })) << "End selects the second sound: " << SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0) << " selected, first "
      << ListView_GetNextItem(list, -1, LVNI_SELECTED);

  ASSERT_TRUE(program.HandOverAndWait(L"-SCRIPTARGS:" + Quoted(saved) + L" -SCRIPT:" + Quoted(script)))
      << program.Failure();
  ASSERT_TRUE(program.WaitUntil([&] { return FileExists(saved); })) << program.Failure();
  program.AnswerBoxes(&NoToSavingTheSelection);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();

  EXPECT_EQ(ReadProject(saved).title, L"1|" + second);
}

}  // namespace script_pool_selection
}  // namespace journey
