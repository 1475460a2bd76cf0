// A script that holds the audio engine, as a user meets it: inside its run
// the engine is held while the script says so and runs again when it lets
// go; a level it never took is not let go, and levels it left held are let
// go when its run ends: the next script finds the engine running.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "shell/tests/journeys/harness/fileletgo.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

constexpr int kEngineHoldToneSeconds = 5;

constexpr const char* kEngineHoldScript =
    "var s = '';\r\n"
    "Tavro.SuspendEngine();\r\n"
    "s += 'held ' + Tavro.IsEngineHeld;\r\n"
    "s += ' let go ' + Tavro.ResumeEngine() + ' ' + Tavro.IsEngineHeld;\r\n"
    "s += ' not taken ' + Tavro.ResumeEngine();\r\n"
    "Tavro.SuspendEngine();\r\n"
    "Tavro.SuspendEngine();\r\n"
    "s += ' left ' + Tavro.IsEngineHeld;\r\n"
    "Tavro.Project.Summary(0) = s;\r\n"
    "if (!Tavro.SaveProjectAs(Tavro.Arguments)) throw new Error('not saved');\r\n";
constexpr const char* kEngineHoldAfterScript =
    "Tavro.Project.Summary(0) = 'after ' + Tavro.IsEngineHeld;\r\n"
    "if (!Tavro.SaveProjectAs(Tavro.Arguments)) throw new Error('not saved');\r\n";

TEST(ScriptEngineHoldJourney, AScriptHoldsTheEngineWhileItSaysAndItsRunsEndLetsGoWhatItLeftHeld) {
  const std::wstring work = WorkFolder(L"script engine hold");
  const std::wstring tone = work + L"tone.wav", made = work + L"tone.tav";
  const std::wstring hold = work + L"hold.js", after = work + L"after.js";
  const std::wstring holdSaved = work + L"held.tav", afterSaved = work + L"after.tav";
  WriteToneWav(tone, 48000, kEngineHoldToneSeconds);
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(Quoted(tone), made));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(hold, kEngineHoldScript));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(after, kEngineHoldAfterScript));

  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(made) + L" -SCRIPTARGS:" + Quoted(holdSaved) + L" -SCRIPT:" +
                            Quoted(hold)))
      << program.Failure();
  ASSERT_TRUE(program.WaitUntil([&] { return FileLetGo(holdSaved); }))
      << program.Failure() << Narrow(program.BoxText(program.OpenBox()));
  EXPECT_EQ(ReadProject(holdSaved).title, L"held true let go true false not taken false left true");

  ASSERT_TRUE(program.WaitForStatus(L"Init Complete")) << program.Failure();
  ASSERT_TRUE(program.HandOverAndWait(L"-SCRIPTARGS:" + Quoted(afterSaved) + L" -SCRIPT:" + Quoted(after)))
      << program.Failure();
  ASSERT_TRUE(program.WaitUntil([&] { return FileLetGo(afterSaved); }))
      << program.Failure() << Narrow(program.BoxText(program.OpenBox()));
  EXPECT_EQ(ReadProject(afterSaved).title, L"after false");
  program.AnswerBoxes([](const std::wstring& t) { return t.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
