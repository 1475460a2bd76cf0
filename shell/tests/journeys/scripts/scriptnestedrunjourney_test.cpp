// Scripts that run other scripts, as a user meets them: a script handed to
// the program on its command line runs a second script file and a script
// text inside its own run, each with its own arguments; what both changed is
// in the project the first saves, and the errors the first caught (a
// language with no engine, a file that is not there or not a script, a
// script that runs itself for ever) are the codes it read. A second script
// whose failure the first does not catch ends the run with the error box,
// which names the second script's line before the first's.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

// The path as a JScript string's text.
std::string NestedRunJourneyJsPath(const std::wstring& path) {
  std::string text;
  for (char c : Narrow(path)) {
    if (c == '\\') text += '\\';
    text += c;
  }
  return text;
}

constexpr const char* kNestedRunJourneySecond =
    "Tavro.Project.AddTrack(2);\r\n"
    "Tavro.Project.Summary(0) = Tavro.Project.Summary(0) + '[file ' + Tavro.Arguments + ']';\r\n";
constexpr const char* kNestedRunJourneySelf = "Tavro.RunScriptFile(Tavro.Arguments, Tavro.Arguments);\r\n";

TEST(ScriptNestedRunJourney, AScriptRunsAScriptFileAndTextAndSavesWhatBothChanged) {
  const std::wstring work = WorkFolder(L"script nested run");
  const std::wstring empty = work + L"empty.tav", saved = work + L"nested.tav";
  const std::wstring first = work + L"first.js", second = work + L"second.js", self = work + L"self.js";
  const std::wstring notScript = work + L"notes.txt";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  const ProjectSeen before = ReadProject(empty);
  ASSERT_TRUE(SUCCEEDED(before.opened));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(second, kNestedRunJourneySecond));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(self, kNestedRunJourneySelf));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(notScript, "Tavro.Project.AddTrack(2);\r\n"));
  const std::string script =
      "var saved = Tavro.Arguments, seen = '';\r\n"
      "function code(run) { try { run(); } catch (e) { return (e.number >>> 0).toString(16); } return 'ran'; }\r\n"
      "Tavro.Project.Summary(0) = '';\r\n"
      "Tavro.RunScriptFile('" + NestedRunJourneyJsPath(second) + "', 'one');\r\n"
      "Tavro.RunScriptText(\"Tavro.Project.AddTrack(2); Tavro.Project.Summary(0) = Tavro.Project.Summary(0) + "
      "'[text ' + Tavro.Arguments + ']';\", 5, false, 'two');\r\n"
      "seen = Tavro.Project.Summary(0) + ' own ' + (Tavro.Arguments == saved);\r\n"
      "seen += ' language ' + code(function () { Tavro.RunScriptText('Tavro.Project.AddTrack(2);', 4); });\r\n"
      "seen += ' compiled ' + code(function () { Tavro.RunScriptText('Tavro.Project.AddTrack(2);', 5, true); });\r\n"
      "seen += ' missing ' + code(function () { Tavro.RunScriptFile('" + NestedRunJourneyJsPath(work + L"gone.js") +
      "'); });\r\n"
      "seen += ' not a script ' + code(function () { Tavro.RunScriptFile('" + NestedRunJourneyJsPath(notScript) +
      "'); });\r\n"
      "seen += ' self ' + code(function () { Tavro.RunScriptFile('" + NestedRunJourneyJsPath(self) + "', '" +
      NestedRunJourneyJsPath(self) + "'); });\r\n"
      "Tavro.Project.Summary(0) = seen;\r\n"
      "if (!Tavro.SaveProjectAs(saved)) throw new Error('not saved');\r\n";
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(first, script));

  ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(empty, first, saved, saved));
  const ProjectSeen after = ReadProject(saved);
  ASSERT_TRUE(SUCCEEDED(after.opened));
  EXPECT_EQ(after.title,
            L"[file one][text two] own true language 80070057 compiled ran missing 80070002 not a script 80070057 "
            L"self 80004005");
  // The second file's track and the text's: nothing of the refused or compiled runs.
  EXPECT_EQ(after.trackCount, before.trackCount + 2);
}

TEST(ScriptNestedRunJourney, ASecondScriptsFailureTheFirstDoesNotCatchEndsTheRunWithItsLineInTheBox) {
  const std::wstring work = WorkFolder(L"script nested failure");
  const std::wstring empty = work + L"empty.tav";
  const std::wstring first = work + L"caller.js", second = work + L"failing.js";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(second, "var a = 1;\r\n\r\nTavro.Project.Summary(9) = 'x';\r\n"));
  ASSERT_NO_FATAL_FAILURE(
      WriteScriptFile(first, "var b = 2;\r\nTavro.RunScriptFile('" + NestedRunJourneyJsPath(second) + "');\r\n"));

  RunningProgram program;
  program.AllowBoxes(true);
  ASSERT_TRUE(program.Start(Quoted(empty) + L" -SCRIPT:" + Quoted(first))) << program.Failure();
  HWND box = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (box = program.OpenBox()) != nullptr; })) << program.Failure();
  const std::wstring text = program.BoxText(box);
  const size_t inner = text.find(L"failing.js, line 3:"), caller = text.find(L"caller.js, line 2:");
  EXPECT_NE(inner, std::wstring::npos) << Narrow(text);
  EXPECT_NE(caller, std::wstring::npos) << Narrow(text);
  EXPECT_LT(inner, caller) << Narrow(text);
  // OK until the box is gone (a click before the box takes input is lost).
  ASSERT_TRUE(program.WaitUntil([&] {
    HWND open = program.OpenBox();
    if (open) program.ClickBoxButton(open, IDOK);
    return open == nullptr;
  })) << program.Failure();
  program.AllowBoxes(false);
  program.AnswerBoxes([](const std::wstring& t) { return t.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
