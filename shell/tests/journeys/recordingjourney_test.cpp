// Recording on a machine without a recording device, as a user meets it:
// Ctrl+R in a new project brings a box that says no recording device is
// present; once it is closed nothing records, no track was added and the
// saved project holds none.
#include <gtest/gtest.h>

#include <mmsystem.h>

#include <string>

#include "shell/app/framemessages.h"
#include "shell/tests/journeys/projectcontents.h"
#include "shell/tests/journeys/runningprogram.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

TEST(Recording, WithoutADeviceTheBoxSaysSoAndNothingRecords) {
  // The program sees the devices this process sees (the same Wine prefix).
  if (waveInGetNumDevs() > 0) GTEST_SKIP() << "this machine has a recording device";
  const std::wstring work = WorkFolder(L"record without device");
  const std::wstring empty = work + L"empty.tav";
  const std::wstring saved = work + L"after.tav";
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(L"-SAVEAS:" + Quoted(empty) + L" -EXIT")) << maker.Failure();
    ASSERT_STEP(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE), maker);
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(empty))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  program.AllowBoxes(true);
  program.PressKeys({VK_CONTROL, 'R'});
  HWND box = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (box = program.OpenBox()) != nullptr; }), program);
  const std::wstring text = program.BoxText(box);
  EXPECT_NE(text.find(L"No recording device is present"), std::wstring::npos) << Narrow(text);
  program.ClickBoxButton(box, IDOK);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(box); }), program);
  program.AllowBoxes(false);
  EXPECT_EQ(program.OpenBox(), nullptr) << "a second box: " << Narrow(program.BoxText(program.OpenBox()));
  EXPECT_EQ(program.HandOver(L"-SAVEAS:" + Quoted(saved) + L" -EXIT"), 0u);
  EXPECT_EQ(program.WaitForExit(), 0u) << program.Failure();
  const ProjectSeen project = ReadProject(saved);
  ASSERT_TRUE(SUCCEEDED(project.opened));
  EXPECT_EQ(project.trackCount, 0) << "a track was added for the recording";
  EXPECT_TRUE(project.events.empty());
}

}  // namespace
}  // namespace journey
