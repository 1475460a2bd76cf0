// The project's edit history through tavro.exe as a user goes through it:
// three tracks added with Ctrl+Q are three steps in the Undo button's list;
// the mouse on the third line selects the three ("Undo 3 actions") and a
// click takes them back as one job; the Redo button's list brings two of
// them again. Edit > Undo All (Alt+E, L) takes back what is left, Edit >
// Clear Edit History (Alt+E, H) asks first, Enter keeps the history (No is
// the default), Yes empties it: Ctrl+Y then redoes nothing. Each state is
// checked in the project Ctrl+S saves.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/undohistory.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

constexpr int kHistoryAdded = 3;   // tracks added, one step each
constexpr int kHistoryRedone = 2;  // steps the Redo list brings again
constexpr int kHistoryToneSeconds = 1, kHistoryToneHz = 1000;
constexpr wchar_t kClearQuestion[] = L"clear the Edit History for the project";

#define HISTORY_STEP(condition, program) ASSERT_TRUE(condition) << (program).Failure()

// The list of the command's button once it shows `lines` steps (the list
// opened again while the program is still busy with the steps before).
HWND ListWithLines(RunningProgram& program, UINT command, size_t lines) {
  HWND list = nullptr;
  program.WaitUntil([&] {
    list = OpenUndoHistoryList(program, command);
    if (list && UndoHistoryLines(list).size() == lines) return true;
    if (list) CloseUndoHistoryList(program, list);
    list = nullptr;
    return false;
  });
  return list;
}

// The mouse on the list's line (from 0), then, once the text below names
// `count` steps, a click on it; false when the text did not follow or the
// list stayed up.
::testing::AssertionResult ChooseLine(RunningProgram& program, HWND list, int line, const std::wstring& count) {
  RECT r{};
  // The system carries a list box's own messages between processes.
  if (SendMessageW(list, LB_GETITEMRECT, WPARAM(line), reinterpret_cast<LPARAM>(&r)) == LB_ERR || r.bottom <= r.top)
    return ::testing::AssertionFailure() << "no line " << line;
  const POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  if (!program.WaitUntil([&] {
        program.MoveMouse(list, middle);
        return program.WaitUntil([&] { return UndoHistoryCount(list) == count; }, kInputStepMs);
      }))
    return ::testing::AssertionFailure() << "the list says \"" << Narrow(UndoHistoryCount(list)) << "\"";
  HWND box = GetParent(list);
  program.Click(list, middle);
  if (!program.WaitUntil([&] { return !IsWindow(box); })) return ::testing::AssertionFailure() << "the list stayed";
  program.AllowBoxes(false);
  return ::testing::AssertionSuccess();
}

// The Edit menu's item chosen by its letter (Alt+E, then the letter).
void EditMenuItem(RunningProgram& program, WORD letter) {
  program.PressKeys({VK_MENU, 'E'});
  program.PressKeysHere({letter});
}

TEST(UndoHistoryJourney, TheButtonsListsTakeStepsBackAndAgainUndoAllAndClearEditHistoryEmptyIt) {
  const std::wstring work = WorkFolder(L"undo history");
  const std::wstring tone = work + L"tone.wav", made = work + L"history.tav";
  ASSERT_NO_FATAL_FAILURE(MakeToneProject(work, tone, kHistoryToneSeconds, kHistoryToneHz, made));
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  HISTORY_STEP(program.StartIdle(Quoted(made)), program);
  for (int i = 0; i < kHistoryAdded; ++i) program.PressKeys({VK_CONTROL, 'Q'});

  // Three steps of one name; the third line selects all three.
  HWND list = ListWithLines(program, CMD_EDIT_UNDO, kHistoryAdded);
  ASSERT_NE(list, nullptr) << "the Undo list never showed " << kHistoryAdded << " steps; " << program.Failure();
  const std::vector<std::wstring> steps = UndoHistoryLines(list);
  EXPECT_FALSE(steps[0].empty());
  for (const std::wstring& step : steps) EXPECT_EQ(step, steps[0]) << "every Ctrl+Q is the same step";
  EXPECT_EQ(UndoHistoryCount(list), L"Undo 1 action") << "the newest step is chosen first";
  ASSERT_TRUE(ChooseLine(program, list, kHistoryAdded - 1, L"Undo 3 actions")) << program.Failure();
  EXPECT_EQ(SavedWithKeys(program, made).trackCount, 1) << "the three tracks taken back";

  // The Redo list holds them, newest taken back first; two come again.
  list = ListWithLines(program, CMD_EDIT_REDO, kHistoryAdded);
  ASSERT_NE(list, nullptr) << "the Redo list never showed the steps; " << program.Failure();
  ASSERT_TRUE(ChooseLine(program, list, kHistoryRedone - 1, L"Redo 2 actions")) << program.Failure();
  EXPECT_EQ(SavedWithKeys(program, made).trackCount, 1 + kHistoryRedone);
  list = ListWithLines(program, CMD_EDIT_UNDO, kHistoryRedone);
  ASSERT_NE(list, nullptr) << "the redone steps are the Undo list's again; " << program.Failure();
  CloseUndoHistoryList(program, list);

  // Edit > Undo All: everything back, all three steps to redo.
  EditMenuItem(program, 'L');
  list = ListWithLines(program, CMD_EDIT_REDO, kHistoryAdded);
  ASSERT_NE(list, nullptr) << "Undo All's steps are not all in the Redo list; " << program.Failure();
  CloseUndoHistoryList(program, list);
  EXPECT_EQ(SavedWithKeys(program, made).trackCount, 1);

  // Edit > Clear Edit History: Enter answers No and keeps the history; Yes empties it.
  for (const int answer : {0, IDYES}) {
    program.AllowBoxes(true);
    EditMenuItem(program, 'H');
    HWND box = nullptr;
    HISTORY_STEP(program.WaitUntil([&] {
      box = program.OpenBox();
      return box && program.BoxText(box).find(kClearQuestion) != std::wstring::npos;
    }), program) << "Clear Edit History asked nothing";
    if (answer) program.ClickBoxButton(box, answer);
    else program.PressKeysHere({VK_RETURN});
    HISTORY_STEP(program.WaitUntil([&] { return !IsWindow(box); }), program);
    program.AllowBoxes(false);
    if (!answer) {
      list = ListWithLines(program, CMD_EDIT_REDO, kHistoryAdded);
      ASSERT_NE(list, nullptr) << "Enter (No) cleared the history; " << program.Failure();
      CloseUndoHistoryList(program, list);
    }
  }
  // Nothing is left to redo: Ctrl+Y starts no job and brings no track (the
  // keys are taken in order, so a redo would run before the save).
  program.PressKeys({VK_CONTROL, 'Y'});
  EXPECT_EQ(SavedWithKeys(program, made).trackCount, 1) << "the cleared history still redid a step";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
