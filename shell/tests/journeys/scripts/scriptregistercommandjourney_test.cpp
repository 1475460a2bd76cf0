// A command a script registers by name, as a user's script meets it: the
// name (in any letter case) then runs its command through PostNamedCommand
// in every key context; registering the name again gives it the new command;
// a name of the program's own commands, an empty name, command 0 and a value
// beyond 16 bits are refused, and the script hears it. What the posted names ran is in the saved project.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "kernel/vocabulary/commandids.h"
#include "model/core/track.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/detailswindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

#define REGISTER_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

// The script writes what was refused into the title; the posted names run
// once its run has ended.
const std::string kRegisterScript =
    "var T = Tavro, said = [];\r\n"
    "T.RegisterCommand('Tools.AddTrack', " + std::to_string(CMD_INSERT_AUDIO_TRACK) + ", 'Add a Track');\r\n"
    "T.RegisterCommand('tools.ADDTRACK', " + std::to_string(CMD_INSERT_VIDEO_TRACK) + ", 'Add a Track');\r\n"
    "T.RegisterCommand('Tools.AddAudio', " + std::to_string(CMD_INSERT_AUDIO_TRACK) + ");\r\n"
    "var refused = [['Insert.VideoTrack', " + std::to_string(CMD_INSERT_AUDIO_TRACK) + "], ['', " +
    std::to_string(CMD_INSERT_AUDIO_TRACK) + "], ['Tools.None', 0]];\r\n"
    "for (var i = 0; i < refused.length; ++i) {\r\n"
    "  try { T.RegisterCommand(refused[i][0], refused[i][1]); said.push('taken ' + refused[i][0]); }\r\n"
    "  catch (e) { said.push('refused'); }\r\n"
    "}\r\n"
    "try { T.RegisterCommand('Tools.Big', " + std::to_string(CMD_INSERT_AUDIO_TRACK) +
    ", 'Too big', 70000); said.push('taken Tools.Big'); }\r\n"
    "catch (e) { said.push('refused'); }\r\n"
    "T.RegisterCommand('Tools.AddAudio', " + std::to_string(CMD_INSERT_AUDIO_TRACK) + ", 'Add Audio', 7);\r\n"
    "T.Project.Summary(0) = said.join(':');\r\n"
    "T.PostNamedCommand('TrackView', 'TOOLS.addtrack');\r\n"
    "T.PostNamedCommand('Global', 'tools.addaudio');\r\n";

int CountTracks(const ProjectSeen& seen, int type) {
  int count = 0;
  for (const TrackSeen& track : seen.tracks) count += track.type == type;
  return count;
}

TEST(ScriptRegisterCommandJourney, ARegisteredNameRunsItsCommandInEveryContextAndBuiltInNamesAreRefused) {
  const std::wstring work = WorkFolder(L"script register command");
  const std::wstring project = work + L"registered.tav", script = work + L"register.js";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", project));
  const ProjectSeen before = ReadProject(project);
  ASSERT_TRUE(SUCCEEDED(before.opened));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kRegisterScript));

  RunningProgram program;
  REGISTER_STEP(program.Start(Quoted(project) + L" -SCRIPT:" + Quoted(script)), program);
  REGISTER_STEP(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE), program);
  ASSERT_EQ(nullptr, program.OpenBox()) << Narrow(program.BoxText(program.OpenBox()));
  ProjectSeen saved;
  std::wstring box;
  const bool held = SaveUntilHolds(program, project, false, [&] {
    saved = ReadProject(project);
    return SUCCEEDED(saved.opened) && saved.trackCount == before.trackCount + 2;
  }, &box);
  ASSERT_TRUE(held) << "tracks " << saved.trackCount << "; box: " << Narrow(box) << "; " << program.Failure();
  // The name registered again runs its second command; the other its own.
  EXPECT_EQ(CountTracks(before, QZTRACK_VIDEO) + 1, CountTracks(saved, QZTRACK_VIDEO));
  EXPECT_EQ(CountTracks(before, QZTRACK_AUDIO) + 1, CountTracks(saved, QZTRACK_AUDIO));
  EXPECT_EQ(L"refused:refused:refused:refused", saved.title)
      << "a built-in name, an empty name, command 0 and a value beyond 16 bits";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
