// A script saves the project as a user meets it: asked to save only under a
// path it names, with none named, the call is refused (E_INVALIDARG, which the
// script's catch sees); asked to save through the save dialog, the dialog
// comes over the frame even for a project that has a name, the user's cancel
// is a false answer and the project keeps its file, and the name the user
// types there becomes the project's, the project clean once saved; a save in
// place then writes that file again.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/opendialog.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

// What the script saw goes into the title: the refused save's code, the
// cancelled dialog's answer, the chosen name's, whether the project was
// clean then and whether it took the chosen name (its arguments).
constexpr const char* kSaveModesScript =
    "var p = Tavro.Project, seen = [];\r\n"
    "try { Tavro.SaveProject('', 2); seen.push('saved'); } catch (e) { seen.push(e.number); }\r\n"
    "seen.push(Tavro.SaveProject(Tavro.Arguments, 1));\r\n"
    "p.Summary(0) = seen.join(' ');\r\n"
    "seen.push(Tavro.SaveProject('', 1));\r\n"
    "seen.push(Tavro.IsProjectClean);\r\n"
    "seen.push(p.FilePath.toLowerCase() == Tavro.Arguments.toLowerCase());\r\n"
    "p.Summary(0) = seen.join(' ');\r\n"
    "if (!Tavro.SaveProject()) throw new Error('not saved in place');\r\n";

// The program's project save dialog over the frame, other than `except`.
HWND SaveModesSaveDialog(RunningProgram& program, HWND except) {
  HWND box = program.OpenBox();
  return box && box != except && FileNameBox(box) ? box : nullptr;
}

TEST(ScriptSaveModesJourney, AScriptSavesOnlyUnderANamedPathOrThroughTheSaveDialogTheUserAnswers) {
  const StoreSnapshot store;  // the save dialog keeps the folder it saved in
  const std::wstring work = WorkFolder(L"script save modes");
  const std::wstring made = work + L"made.tav";
  const std::wstring script = work + L"save modes.js";
  const std::wstring chosen = work + L"chosen.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", made));
  ASSERT_EQ(ReadProject(made).title, L"");
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kSaveModesScript));

  RunningProgram program;
  program.AllowBoxes(true);
  ASSERT_TRUE(program.Start(Quoted(made) + L" -SCRIPTARGS:" + Quoted(chosen) + L" -SCRIPT:" +
                            Quoted(script)))
      << program.Failure();
  // The first dialog: the user cancels it.
  HWND first = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (first = SaveModesSaveDialog(program, nullptr)) != nullptr; }), program);
  program.ClickBoxButton(first, IDCANCEL);
  // The second: the user types the name and presses Save until the dialog has taken it.
  HWND second = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
    if (IsWindow(first)) return false;
    return (second = SaveModesSaveDialog(program, first)) != nullptr;
  }),
              program);
  HWND name = FileNameBox(second);
  SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(chosen.c_str()));
  ASSERT_STEP(program.WaitUntil([&] { return WindowText(name) == chosen; }), program);
  ASSERT_STEP(program.WaitUntil([&] {
    if (IsWindow(second)) program.ClickBoxButton(second, IDOK);
    return !IsWindow(second);
  }),
              program);
  ASSERT_STEP(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE), program);
  const HWND box = program.OpenBox();
  ASSERT_EQ(box, nullptr) << Narrow(program.BoxText(box));
  program.AllowBoxes(false);

  // The chosen file holds the last save in place: every answer the script had.
  const ProjectSeen saved = ReadProject(chosen);
  ASSERT_EQ(saved.opened, S_OK);
  EXPECT_EQ(Narrow(saved.title), "-2147024809 false true true true");
  // The project's own file was never written again.
  EXPECT_EQ(ReadProject(made).title, L"") << "the cancelled dialog and the refused save leave made.tav";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
