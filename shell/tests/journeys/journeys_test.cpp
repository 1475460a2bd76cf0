// The whole program end to end, as a new user meets it: each journey starts
// tavro.exe under Wine with a notify window of the test's own, waits for it
// to report "Init Complete" and "Idle", and then opens, drops, types, plays
// and saves as a user does. Every step is checked in a file the program wrote
// or in what the program shows, never by waiting a fixed time. Later work
// adds its journeys to the table at the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/core/track.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/projectcontents.h"
#include "shell/tests/journeys/runningprogram.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

// A started program that reported its initialisation and went idle.
void StartAndSettle(RunningProgram& program, const std::wstring& arguments) {
  ASSERT_TRUE(program.Start(arguments)) << "cannot start " << Narrow(ProgramPath());
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  ASSERT_TRUE(IsWindow(program.Frame()));
}

// A media file on the command line goes onto the timeline of the new
// project; saved by the command line, the project file holds its events.
void OpenMediaByCommandLine(const std::wstring& media, const std::wstring& work) {
  const std::wstring file = MediaFolder() + L"clip.mp4";
  const std::wstring saved = work + L"opened.tav";
  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(file) + L" -SAVEAS:" + Quoted(saved) + L" -EXIT"));
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE), program);
  EXPECT_EQ(program.WaitForExit(), 0u);
  const ProjectSeen project = ReadProject(saved);
  ASSERT_TRUE(SUCCEEDED(project.opened)) << Narrow(saved);
  EXPECT_EQ(project.CountEvents(QZTRACK_VIDEO, file), 1);
  EXPECT_EQ(project.CountEvents(QZTRACK_AUDIO, file), 1);
  for (const EventSeen& e : project.events) {
    EXPECT_EQ(e.start, 0);
    EXPECT_NEAR(static_cast<double>(e.length), 2.0 * kSecond, 0.1 * kSecond);
  }
  (void)media;
}

struct Journey {
  const char* name;
  void (*run)(const std::wstring& media, const std::wstring& work);
};

const Journey kJourneys[] = {
    {"OpenMediaByCommandLine", &OpenMediaByCommandLine},
};

class JourneyTest : public ::testing::TestWithParam<Journey> {};

TEST_P(JourneyTest, Runs) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const Journey& j = GetParam();
  const std::wstring name(j.name, j.name + strlen(j.name));
  j.run(MediaFolder(), WorkFolder(name));
}

INSTANTIATE_TEST_SUITE_P(Journeys, JourneyTest, ::testing::ValuesIn(kJourneys),
                         [](const ::testing::TestParamInfo<Journey>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace journey
