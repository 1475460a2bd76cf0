// Control surfaces end to end: the recording driver of the control-surface
// tests (in "External Control Drivers" beside the program, loaded by the
// view host at start-up) moves track 1's volume from a thread of its own,
// and the program's change feed tells it of each change, which it reads back
// through the channel list. A WAV opened from the command line makes the
// track; the driver's write is an undo step of the project: the saved file
// holds the gain the fader position stands for, and Ctrl+Z in the program
// brings unity gain back, which the driver hears and reads.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/mixer/audioproperties.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/runningprogram.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr double kTarget = 0.5;     // the fader position the driver writes

std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

// The gain of a fader position between -30 and -10 dB on the surfaces' law
// (8/15 at -10 dB, 3/10 at -30 dB), worked out here on its own.
double ReferenceGain(double position) {
  const double db = -10.0 - 20.0 * (8.0 / 15.0 - position) / (8.0 / 15.0 - 0.3);
  return std::pow(10.0, db / 20.0);
}

std::string ReadText(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The "volume <handle> <position> <text>" lines the driver wrote.
struct VolumeLine {
  unsigned handle;
  double position;
  std::string text;
};
std::vector<VolumeLine> VolumeLines(const std::string& log) {
  std::vector<VolumeLine> lines;
  std::istringstream in(log);
  std::string word;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    VolumeLine v{};
    if (fields >> word && word == "volume" && fields >> v.handle >> v.position >> v.text) lines.push_back(v);
  }
  return lines;
}

// Track 1's volume in a saved project; -1 when it cannot be read.
double SavedGain(const std::wstring& path) {
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return -1;
  double gain = -1;
  if (Project_GetTrackCount(project) > 0)
    gain = Project_GetTrackAt(project, 0)->audio.volume;
  Project_Destroy(project, TRUE, FALSE);
  return gain;
}

class SurfaceEnvironment {
 public:
  SurfaceEnvironment(const std::wstring& log, const wchar_t* volume) {
    SetEnvironmentVariableW(L"TAVRO_SURFACE_LOG", log.c_str());
    SetEnvironmentVariableW(L"TAVRO_SURFACE_WRITE_VOLUME", volume);
  }
  ~SurfaceEnvironment() {
    SetEnvironmentVariableW(L"TAVRO_SURFACE_LOG", nullptr);
    SetEnvironmentVariableW(L"TAVRO_SURFACE_WRITE_VOLUME", nullptr);
  }
};

TEST(ControlSurfaceJourney, ADriverMovesTheFaderAndHearsTheUndo) {
  if (MediaFolder().empty()) GTEST_SKIP() << "no journey media (TAVRO_JOURNEY_MEDIA)";
  const std::wstring tone = MediaFolder() + L"tone.wav";
  const std::wstring work = WorkFolder(L"control surface");
  const std::wstring log = work + L"driver";
  const std::wstring moved = work + L"moved.tav", undone = work + L"undone.tav";
  SurfaceEnvironment environment(log, L"0.5");

  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(tone))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  // The driver's last write is at the target; it reads the track back when the feed reports it.
  std::vector<VolumeLine> lines;
  ASSERT_STEP(program.WaitUntil([&] {
    lines = VolumeLines(ReadText(log + L".txt"));
    return !lines.empty() && std::fabs(lines.back().position - kTarget) < 1e-5;
  }), program) << ReadText(log + L".txt");
  const unsigned track = lines.back().handle;
  EXPECT_EQ(lines.back().text, "-12.8");
  // Ten writes from the driver's thread; every one answered S_OK.
  const std::string text = ReadText(log + L".txt");
  size_t wrote = 0;
  for (size_t at = text.find("wrote "); at != std::string::npos; at = text.find("wrote ", at + 1)) {
    ++wrote;
    EXPECT_EQ(text.compare(text.find('\n', at) - 10, 10, "0x00000000"), 0) << text.substr(at, 40);
  }
  EXPECT_EQ(wrote, 10u);

  EXPECT_EQ(program.HandOver(L"-SAVEAS:" + Quoted(moved)), 0u);
  ASSERT_STEP(program.WaitUntil([&] { return SavedGain(moved) >= 0; }), program);
  EXPECT_NEAR(SavedGain(moved), ReferenceGain(kTarget), 1e-6);

  // Ctrl+Z in the program: unity gain, which the driver hears and reads.
  const size_t before = lines.size();
  program.PressKeys({VK_CONTROL, 'Z'});
  ASSERT_STEP(program.WaitUntil([&] {
    lines = VolumeLines(ReadText(log + L".txt"));
    return lines.size() > before && std::fabs(lines.back().position - 7.0 / 9.0) < 1e-6;
  }), program) << ReadText(log + L".txt");
  EXPECT_EQ(lines.back().handle, track);
  EXPECT_EQ(lines.back().text, "0.0");
  EXPECT_EQ(program.HandOver(L"-SAVEAS:" + Quoted(undone) + L" -EXIT"), 0u);
  EXPECT_EQ(program.WaitForExit(), 0u) << program.Failure();
  EXPECT_EQ(SavedGain(undone), 1.0);
}

// The master bus mode of a saved project; -1 when it cannot be read.
int SavedMasterMode(const std::wstring& path) {
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return -1;
  const int mode = Project_GetMasterBusMode(project);
  Project_Destroy(project, TRUE, FALSE);
  return mode;
}

class FunctionEnvironment {
 public:
  FunctionEnvironment(const std::wstring& log, const wchar_t* functions) {
    SetEnvironmentVariableW(L"TAVRO_SURFACE_LOG", log.c_str());
    SetEnvironmentVariableW(L"TAVRO_SURFACE_RUN", functions);
  }
  ~FunctionEnvironment() {
    SetEnvironmentVariableW(L"TAVRO_SURFACE_LOG", nullptr);
    SetEnvironmentVariableW(L"TAVRO_SURFACE_RUN", nullptr);
  }
};

// The driver finds two named functions by their names and runs them from its
// own thread: the project's master bus becomes 5.1, which the saved file
// holds, and the transport plays, which the driver reads back through the host
// services on the display refreshes that only run while playing.
TEST(ControlSurfaceJourney, ADriversNamedFunctionsPlayTheProjectAndSwitchTheMasterBus) {
  if (MediaFolder().empty()) GTEST_SKIP() << "no journey media (TAVRO_JOURNEY_MEDIA)";
  const std::wstring tone = MediaFolder() + L"tone.wav";
  const std::wstring work = WorkFolder(L"control surface functions");
  const std::wstring log = work + L"driver";
  const std::wstring saved = work + L"surround.tav";
  FunctionEnvironment environment(log, L"Mixer.Surround;Transport.Play");

  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(tone))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitUntil([&] {
    const std::string text = ReadText(log + L".txt");
    return text.find("ran Transport.Play") != std::string::npos && text.find("state 1") != std::string::npos;
  }), program) << ReadText(log + L".txt");
  const std::string text = ReadText(log + L".txt");
  EXPECT_NE(text.find("ran Mixer.Surround 0x00000000"), std::string::npos) << text;
  EXPECT_NE(text.find("ran Transport.Play 0x00000000"), std::string::npos) << text;

  EXPECT_EQ(program.HandOver(L"-SAVEAS:" + Quoted(saved) + L" -EXIT"), 0u);
  EXPECT_EQ(program.WaitForExit(), 0u) << program.Failure();
  EXPECT_EQ(SavedMasterMode(saved), kMasterModeSurround);
}

}  // namespace
}  // namespace journey
