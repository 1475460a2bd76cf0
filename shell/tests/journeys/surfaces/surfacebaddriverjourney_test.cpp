// Broken drivers in "External Control Drivers" beside the program: one whose
// class object fails, one whose catalogue gives nonsense sizes and one that
// throws whenever it is sent something (the tests' broken drivers, broken
// while TAVRO_SURFACE_BAD_DRIVERS is set). The program starts as without
// them, and the recording driver beside them keeps working: it moves track
// 1's fader from its thread, the saved project holds the gain, and it hears
// the user's Ctrl+Z, which the throwing driver is sent before it.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/recordingdriverlog.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "persistence/projectsave.h"

namespace journey {
namespace surfacebaddriver {  // named: the journeys are built as unity files
namespace {

#ifndef ASSERT_STEP
#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()
#endif

constexpr double kWritten = 0.5;  // the fader position the recording driver writes

std::string LogText(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Track 1's volume in a saved project; -1 when it cannot be read.
double SavedGain(const std::wstring& path) {
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return -1;
  double gain = -1;
  if (Project_GetTrackCount(project) > 0) gain = Project_GetTrackAt(project, 0)->audio.volume;
  Project_Destroy(project, TRUE, FALSE);
  return gain;
}

// The gain of a fader position between -30 and -10 dB on the surfaces' law
// (8/15 at -10 dB, 3/10 at -30 dB).
double GainAt(double position) {
  const double db = -10.0 - 20.0 * (8.0 / 15.0 - position) / (8.0 / 15.0 - 0.3);
  return std::pow(10.0, db / 20.0);
}

class BrokenDriversEnvironment {
 public:
  explicit BrokenDriversEnvironment(const std::wstring& log) {
    SetEnvironmentVariableW(L"TAVRO_SURFACE_BAD_DRIVERS", L"1");
    SetEnvironmentVariableW(L"TAVRO_SURFACE_LOG", log.c_str());
    SetEnvironmentVariableW(L"TAVRO_SURFACE_WRITE_VOLUME", L"0.5");
  }
  ~BrokenDriversEnvironment() {
    SetEnvironmentVariableW(L"TAVRO_SURFACE_BAD_DRIVERS", nullptr);
    SetEnvironmentVariableW(L"TAVRO_SURFACE_LOG", nullptr);
    SetEnvironmentVariableW(L"TAVRO_SURFACE_WRITE_VOLUME", nullptr);
  }
};

TEST(ControlSurfaceJourney, BrokenDriversBesideTheProgramStopNeitherItsStartNorTheOtherDrivers) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "no journey media (TAVRO_JOURNEY_MEDIA)";
  const std::wstring tone = MediaFolder() + L"tone.wav";
  const std::wstring work = WorkFolder(L"surface broken drivers");
  const std::wstring log = work + L"driver", moved = work + L"moved.tav", undone = work + L"undone.tav";
  const std::wstring thrown = log + L"-bad.txt";  // a line each time the throwing driver threw
  for (const std::wstring& f : {log + L".txt", log + L".msg", thrown, moved, undone}) DeleteFileW(f.c_str());
  BrokenDriversEnvironment environment(log);

  RunningProgram program;
  ASSERT_TRUE(program.Start(L"\"" + tone + L"\"")) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitUntil([&] { return std::fabs(LastVolumeRead(LogText(log + L".txt")) - kWritten) < 1e-5; }),
              program)
      << "the recording driver did not move the fader: " << LogText(log + L".txt");
  EXPECT_EQ(program.HandOver(L"-SAVEAS:\"" + moved + L"\""), 0u);
  ASSERT_STEP(program.WaitUntil([&] { return SavedGain(moved) >= 0; }), program);
  EXPECT_NEAR(SavedGain(moved), GainAt(kWritten), 1e-6);
  EXPECT_NE(LogText(thrown).find("threw"), std::string::npos) << "the throwing driver was never sent anything";
  const size_t throwsBefore = LogText(thrown).size();

  program.PressKeys({VK_CONTROL, 'Z'});
  ASSERT_STEP(program.WaitUntil([&] { return std::fabs(LastVolumeRead(LogText(log + L".txt")) - 7.0 / 9.0) < 1e-6; }),
              program)
      << "the recording driver did not hear the undo: " << LogText(log + L".txt");
  EXPECT_GT(LogText(thrown).size(), throwsBefore) << "the throwing driver was not sent the undo";
  EXPECT_EQ(program.HandOver(L"-SAVEAS:\"" + undone + L"\" -EXIT"), 0u);
  EXPECT_EQ(program.WaitForExit(), 0u) << program.Failure();
  EXPECT_EQ(SavedGain(undone), 1.0);
}

}  // namespace
}  // namespace surfacebaddriver
}  // namespace journey
