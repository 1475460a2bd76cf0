// What a script asks to happen once its run has ended, as a user meets it:
// a script handed to the program while the timeline plays runs with the
// timeline stopped, and when it asks to play again afterwards, the timeline
// plays once the run is over; a script on
// the command line that saves its work and asks to leave the program ends
// it, with no question, what it saved kept.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "preview/previewwindow/previewpicture.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/preview/previewpictureseen.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr int kPostRunToneSeconds = 30;  // longer than the journey plays it
constexpr int64_t kPlayedBefore = 3 * kSecond;  // how far the timeline plays before a script runs

// What the Video Preview's record says of the playback.
struct PlaySeen {
  bool ok = false;
  bool playing = false;
  int64_t position = 0;  // the transport's
};

PlaySeen LookAtPlayback(RunningProgram& program) {
  PreviewPictureHeader head{};
  std::vector<uint32_t> shown, engine;
  PlaySeen seen;
  seen.ok = SplitPreviewPicture(program.AskPreviewPicture(), &head, &shown, &engine);
  seen.playing = seen.ok && head.playing != 0;
  seen.position = head.transportPosition;
  return seen;
}

// The script saves what it asked for its run's end into the title.
constexpr const char* kPlayAgainScript =
    "Tavro.SetPostRunActions(2, true);\r\n"
    "Tavro.SetPostRunActions(4, true);\r\n"
    "Tavro.SetPostRunActions(4, false);\r\n"
    "Tavro.Project.Summary(0) = 'actions ' + Tavro.PostRunActions;\r\n"
    "if (!Tavro.SaveProjectAs(Tavro.Arguments)) throw new Error('not saved');\r\n";
constexpr const char* kStayStoppedScript =
    "Tavro.Project.Summary(0) = 'actions ' + Tavro.PostRunActions;\r\n"
    "if (!Tavro.SaveProjectAs(Tavro.Arguments)) throw new Error('not saved');\r\n";

// Played from the start for a while, the timeline is stopped by a script's
// run (the cursor goes back to where playing began) and played again after
// it: it plays from the start again. A second script that asks for nothing
// leaves it stopped.
TEST(ScriptPostRunJourney, AScriptRunsWithTheTimelineStoppedAndItPlaysAgainOnceTheRunIsOver) {
  const std::wstring work = WorkFolder(L"script post-run play");
  const std::wstring tone = work + L"tone.wav", made = work + L"tone.tav";
  const std::wstring again = work + L"play again.js", stay = work + L"stay stopped.js";
  const std::wstring againSaved = work + L"again.tav", staySaved = work + L"stay.tav";
  WriteToneWav(tone, 48000, kPostRunToneSeconds);
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(Quoted(tone), made));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(again, kPlayAgainScript));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(stay, kStayStoppedScript));

  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(made))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  // The project on the command line opens after the start-up (its read is a
  // job): it is played once its name is in the title.
  ASSERT_STEP(program.WaitUntil([&] { return WindowText(program.Frame()).find(L"tone.tav") != std::wstring::npos; }),
              program) << "the project did not open: " << Narrow(WindowText(program.Frame()));
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_TRANSPORT_PLAY, 0), 0);
  PlaySeen seen;
  ASSERT_STEP(program.WaitUntil([&] {
    seen = LookAtPlayback(program);
    return seen.playing && seen.position >= kPlayedBefore;
  }), program) << "the timeline does not play: at " << seen.position;

  ASSERT_STEP(program.HandOverAndWait(L"-SCRIPTARGS:" + Quoted(againSaved) + L" -SCRIPT:" + Quoted(again)),
              program);
  ASSERT_STEP(program.WaitUntil([&] { return FileExists(againSaved); }), program)
      << Narrow(program.BoxText(program.OpenBox()));
  EXPECT_EQ(ReadProject(againSaved).title, L"actions 2");
  ASSERT_STEP(program.WaitUntil([&] {
    seen = LookAtPlayback(program);
    return seen.playing && seen.position < kPlayedBefore;
  }), program) << "not played again from the start: playing " << seen.playing << " at " << seen.position;

  ASSERT_STEP(program.HandOverAndWait(L"-SCRIPTARGS:" + Quoted(staySaved) + L" -SCRIPT:" + Quoted(stay)),
              program);
  ASSERT_STEP(program.WaitUntil([&] { return FileExists(staySaved); }), program)
      << Narrow(program.BoxText(program.OpenBox()));
  EXPECT_EQ(ReadProject(staySaved).title, L"actions 0");
  ASSERT_STEP(program.WaitUntil([&] { return !LookAtPlayback(program).playing; }), program) << "still playing";
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

constexpr const char* kLeaveScript =
    "Tavro.Project.AddTrack(2);\r\n"
    "Tavro.Project.Summary(0) = 'left after saving';\r\n"
    "if (!Tavro.SaveProjectAs(Tavro.Arguments)) throw new Error('not saved');\r\n"
    "Tavro.SetPostRunActions(4);\r\n";

TEST(ScriptPostRunJourney, AScriptThatAsksToLeaveTheProgramEndsItOnceItsRunIsOver) {
  const std::wstring work = WorkFolder(L"script post-run exit");
  const std::wstring empty = work + L"empty.tav", saved = work + L"left.tav";
  const std::wstring script = work + L"leave.js";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  const ProjectSeen before = ReadProject(empty);
  ASSERT_TRUE(SUCCEEDED(before.opened));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kLeaveScript));

  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(empty) + L" -SCRIPTARGS:" + Quoted(saved) + L" -SCRIPT:" +
                            Quoted(script)))
      << program.Failure();
  EXPECT_EQ(program.WaitForExit(), 0u) << "the program did not end: " << program.Failure();
  const ProjectSeen after = ReadProject(saved);
  ASSERT_TRUE(SUCCEEDED(after.opened));
  EXPECT_EQ(after.title, L"left after saving");
  EXPECT_EQ(after.trackCount, before.trackCount + 1);
}

}  // namespace
}  // namespace journey
