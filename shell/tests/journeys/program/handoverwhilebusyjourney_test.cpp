// A second tavro.exe started while the running one computes on its GUI
// thread is answered at once: it hands its line over and ends while the
// running program is still busy, and the line runs there once the program is
// free. (The second instance used to wait for the GUI thread itself: one busy
// past its 30 s had the line refused, and one busy less long kept the second
// instance waiting as long.)
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

// The title is set and saved first (the journey sees the save), then the
// script computes without calling the program, far longer than a second
// instance takes to start and hand its line over.
constexpr const char* kHandOverWhileBusyScript =
    "var p = Tavro.Project;\r\n"
    "p.Summary(0) = 'computing still';\r\n"
    "if (!Tavro.SaveProjectAs(Tavro.Arguments)) throw new Error('not saved');\r\n"
    "var until = new Date().getTime() + 15000, turns = 0;\r\n"
    "while (new Date().getTime() < until) ++turns;\r\n";

// A message the frame's thread takes at once when it looks at its messages.
constexpr UINT kHandOverWhileBusyProbeMs = 500;

bool HandOverWhileBusyFrameAnswers(HWND frame) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutW(frame, WM_NULL, 0, 0, SMTO_NORMAL, kHandOverWhileBusyProbeMs, &result) != 0;
}

TEST(HandOverWhileBusyJourney, TheSecondInstanceEndsWhileTheProgramComputesAndItsLineRunsAfter) {
  const std::wstring work = WorkFolder(L"hand over while busy");
  const std::wstring empty = work + L"empty.tav", script = work + L"computing.js";
  const std::wstring started = work + L"started.tav", handed = work + L"handed.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kHandOverWhileBusyScript));

  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(empty))) << program.Failure();
  ASSERT_EQ(program.HandOver(L"-SCRIPTARGS:" + Quoted(started) + L" -SCRIPT:" + Quoted(script)), 0u);
  ASSERT_TRUE(program.WaitUntil([&] { return FileExists(started); })) << program.Failure();
  ASSERT_TRUE(program.WaitUntil([&] { return !HandOverWhileBusyFrameAnswers(program.Frame()); }))
      << "the script's computing never kept the frame's thread from its messages";

  EXPECT_EQ(program.HandOver(L"-SAVEAS:" + Quoted(handed) + L" -EXIT"), 0u)
      << "the second instance did not hand its line over and end; " << program.Failure();
  EXPECT_FALSE(HandOverWhileBusyFrameAnswers(program.Frame()))
      << "the second instance ended only once the running program was free again";
  EXPECT_FALSE(FileExists(handed)) << "the handed-over line ran before the computing script had ended";

  EXPECT_EQ(program.WaitForExit(), 0u) << "the handed-over line ends the program; " << program.Failure();
  const ProjectSeen saved = ReadProject(handed);
  ASSERT_TRUE(SUCCEEDED(saved.opened)) << Narrow(handed);
  EXPECT_EQ(saved.title, L"computing still") << "the running program's project, saved by the handed-over line";
}

}  // namespace
}  // namespace journey
