// A second tavro.exe started while the running one is busy on its GUI thread
// for longer than the system's hung mark (a script computing for seconds):
// the second waits for the running one, hands its line over and ends; the
// running one saves the project it holds once it is free, and ends as the
// line asks. (A second instance that gave up at once started up as a program
// of its own and never ended.)
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "model/core/track.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

// Past the 5 s the system gives a thread that looks at no message before it
// calls that thread hung.
constexpr DWORD kPastTheHungMarkMs = 5800;

// The title is set and saved first (the journey sees the save), then the
// script computes for nine seconds without calling the program.
constexpr const char* kBusyScript =
    "var p = Tavro.Project;\r\n"
    "p.Summary(0) = 'busy a while';\r\n"
    "if (!Tavro.SaveProjectAs(Tavro.Arguments)) throw new Error('not saved');\r\n"
    "var until = new Date().getTime() + 9000, turns = 0;\r\n"
    "while (new Date().getTime() < until) ++turns;\r\n";

TEST(BusyHandOverJourney, ASecondInstanceWaitsForTheBusyProgramAndItsSaveAsRunsThere) {
  const std::wstring work = WorkFolder(L"busy hand over");
  const std::wstring empty = work + L"empty.tav", script = work + L"busy.js";
  const std::wstring started = work + L"started.tav", again = work + L"again.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kBusyScript));

  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(empty))) << program.Failure();
  ASSERT_EQ(program.HandOver(L"-SCRIPTARGS:" + Quoted(started) + L" -SCRIPT:" + Quoted(script)), 0u);
  ASSERT_TRUE(program.WaitUntil([&] { return FileExists(started); })) << program.Failure();
  const DWORD busySince = GetTickCount();
  ASSERT_TRUE(program.WaitUntil([&] { return GetTickCount() - busySince >= kPastTheHungMarkMs; }))
      << program.Failure();

  EXPECT_EQ(program.HandOver(L"-SAVEAS:" + Quoted(again) + L" -EXIT"), 0u)
      << "the second instance did not hand its line over and end";
  EXPECT_EQ(program.WaitForExit(), 0u) << "the handed-over line ends the program; " << program.Failure();
  const ProjectSeen saved = ReadProject(again);
  ASSERT_TRUE(SUCCEEDED(saved.opened)) << Narrow(again);
  EXPECT_EQ(saved.title, L"busy a while") << "the running program's project, saved by the handed-over line";
}


std::vector<char> HandOverTargetBytes(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A running program that gives no answer at all (its GUI thread stopped, as a
// hung one's is): the second instance waits its time, then says the line was
// not handed over and ends with a failure, running nothing itself: the
// project file the line names to save as keeps its bytes (an instance of its
// own would have saved its empty project there and ended with success). Once
// the running program answers again, the same line saves its project there.
TEST(UnansweredHandOverJourney, ALineTheRunningProgramDoesNotTakeIsToldAndRunsNowhere) {
  if (MediaFolder().empty()) GTEST_SKIP() << "no journey media (TAVRO_JOURNEY_MEDIA)";
  const std::wstring work = WorkFolder(L"unanswered hand over");
  const std::wstring tone = MediaFolder() + L"tone.wav", kept = work + L"kept.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(Quoted(tone), kept));
  const std::vector<char> before = HandOverTargetBytes(kept);
  ASSERT_FALSE(before.empty());

  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(kept))) << program.Failure();
  std::vector<std::wstring> told;
  program.AnswerBoxes([&](const std::wstring& text) {
    told.push_back(text);
    return IDOK;
  });
  HANDLE gui = OpenThread(THREAD_SUSPEND_RESUME, FALSE, GetWindowThreadProcessId(program.Frame(), nullptr));
  ASSERT_NE(gui, nullptr);
  ASSERT_NE(SuspendThread(gui), static_cast<DWORD>(-1));
  const DWORD code = program.HandOver(L"-SAVEAS:" + Quoted(kept) + L" -EXIT");
  ResumeThread(gui);
  CloseHandle(gui);
  EXPECT_NE(code, 0u) << "a line not handed over ended as if it had been";
  EXPECT_NE(code, 0xDEADu) << program.Failure();
  ASSERT_EQ(told.size(), 1u) << "one box of the second instance";
  EXPECT_NE(told.front().find(L"command line"), std::wstring::npos) << Narrow(told.front());
  EXPECT_EQ(HandOverTargetBytes(kept), before) << "the file the line names was written";

  program.AnswerBoxes(nullptr);
  EXPECT_EQ(program.HandOver(L"-SAVEAS:" + Quoted(kept) + L" -EXIT"), 0u) << program.Failure();
  EXPECT_EQ(program.WaitForExit(), 0u) << program.Failure();
  EXPECT_EQ(ReadProject(kept).CountEvents(QZTRACK_AUDIO, tone), 1) << "the running program's project";
}

}  // namespace
}  // namespace journey
