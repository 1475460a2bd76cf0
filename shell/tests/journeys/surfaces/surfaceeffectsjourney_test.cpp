// A control surface reaching an audio track's effects in tavro.exe: a
// tone's track holds the system's test gain effect ("Tavro Test Gain", found
// by the program's scan). The recording driver of the control-surface tests
// walks the track's plug-ins and reads the gain's name and its parameter
// ("Gain", at its start of 1, the middle of its range), then writes three
// quarters of the range to it from a thread of its own and reads it back
// there. The saved project holds the plug-in at that value, and the project
// rendered after the write is sox's tone scaled by the gain it stands for.
// On a track without effects the driver first finds the gain in the
// program's audio plug-in list and adds it, then sets it to a quarter of its
// range: the render is the tone at half its level.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/mixer/trackfx.h"
#include "persistence/projectsave.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/journeyaudioplugins.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/peers/soundfiles.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr int kSurfaceFxRate = 44100;
constexpr double kWrittenValue = 0.75;  // of the parameter's range
constexpr double kAddedValue = 0.25;    // written to the gain the driver added
constexpr double kValueSlack = 1e-5;


std::string SurfaceFxLog(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// What the driver wrote of the effects it walked.
struct EffectsLogged {
  std::vector<std::string> effects;  // "<position> <name>"
  bool ended = false;
  std::string label;
  double value = -1, minimum = 0, maximum = 0;
  std::string wrote;
  std::string added;             // the result of the driver's addition
  std::vector<double> readings;  // "parameter now" values in order
};

EffectsLogged ReadEffectsLog(const std::string& log) {
  EffectsLogged seen;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string word, second;
    fields >> word;
    if (word == "effect") {
      std::string rest;
      std::getline(fields >> std::ws, rest);
      seen.effects.push_back(rest);
    } else if (word == "effects") {
      seen.ended = true;
    } else if (word == "added") {
      const size_t at = line.rfind(' ');
      seen.added = line.substr(at + 1);
    } else if (word == "parameter" && fields >> second) {
      if (second == "wrote") {
        fields >> seen.wrote;
      } else if (second == "now") {
        double value = 0;
        if (fields >> value) seen.readings.push_back(value);
      } else if (second == "1") {
        fields >> seen.label >> seen.value >> seen.minimum >> seen.maximum;
      }
    }
  }
  return seen;
}

double OfRange(const EffectsLogged& seen, double value) {
  return seen.maximum > seen.minimum ? (value - seen.minimum) / (seen.maximum - seen.minimum) : -1;
}

class SurfaceEffectEnvironment {
 public:
  SurfaceEffectEnvironment(const std::wstring& log, const wchar_t* value, const wchar_t* added = nullptr) {
    SetEnvironmentVariableW(L"TAVRO_SURFACE_LOG", log.c_str());
    SetEnvironmentVariableW(L"TAVRO_SURFACE_EFFECT_VALUE", value);
    SetEnvironmentVariableW(L"TAVRO_SURFACE_ADD_PLUGIN", added);
  }
  ~SurfaceEffectEnvironment() {
    SetEnvironmentVariableW(L"TAVRO_SURFACE_LOG", nullptr);
    SetEnvironmentVariableW(L"TAVRO_SURFACE_EFFECT_VALUE", nullptr);
    SetEnvironmentVariableW(L"TAVRO_SURFACE_ADD_PLUGIN", nullptr);
  }
};

// The tone's project as tavro.exe made it, its track (with `gain`, given the
// test gain at its start) adding the channels at unity.
void PrepareTrack(const std::wstring& made, const std::wstring& saved, bool gain) {
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)));
  ASSERT_NE(project, nullptr);
  ASSERT_EQ(Project_GetTrackCount(project), 1);
  QZTRACK* track = Project_GetTrackAt(project, 0);
  track->audio.panType = 0;  // adding channels: unity at the centre
  if (gain) ASSERT_EQ(Track_AddAudioFxByClassId(project, track, kTestGainClass, FALSE, FALSE), S_OK);
  ASSERT_EQ(Project_SaveToPath(project, saved.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
}

// The first plug-in's gain value in a saved project; -1 when it cannot be read.
double SavedGainValue(const std::wstring& path) {
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return -1;
  float value = -1;
  if (Project_GetTrackCount(project) > 0 && FAILED(Track_GetAudioFxParam(Project_GetTrackAt(project, 0), 0, 0, &value)))
    value = -1;
  Project_Destroy(project, TRUE, FALSE);
  return value;
}

// The driver's run on the tone's project (the gain on its track, or added by
// the driver from the plug-in list), the saved project and the render after
// its write of `value` against sox's tone at the gain the value stands for.
void ExpectDriverSetsTheGain(const std::wstring& work, bool driverAdds, double value) {
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", gained = work + L"gain.tav";
  const std::wstring set = work + L"set.tav", out = work + L"set.wav", reference = work + L"sox.f32";
  const std::wstring log = work + L"driver";
  ASSERT_EQ(RunHostProgram("sox", {"-n", "-r", std::to_string(kSurfaceFxRate), "-b", "16", "-c", "2", UnixPath(tone),
                                   "synth", "2", "sine", "1000", "sine", "1500", "vol", "0.25"},
                           work),
            0u);
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(tone) + L" -SAVEAS:" + Quoted(made) + L" -EXIT")) << maker.Failure();
    ASSERT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  ASSERT_NO_FATAL_FAILURE(PrepareTrack(made, gained, !driverAdds));

  const std::wstring written = std::to_wstring(value);
  const SurfaceEffectEnvironment environment(log, written.c_str(), driverAdds ? kTestGainName : nullptr);
  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(gained))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  EffectsLogged seen;
  ASSERT_STEP(program.WaitUntil([&] {
                seen = ReadEffectsLog(SurfaceFxLog(log + L".txt"));
                return !seen.readings.empty() && std::fabs(OfRange(seen, seen.readings.back()) - value) < kValueSlack;
              }),
              program)
      << SurfaceFxLog(log + L".txt");
  if (driverAdds) EXPECT_EQ(seen.added, "0x00000000") << "the driver's addition of the listed gain";
  ASSERT_TRUE(seen.ended);
  EXPECT_EQ(seen.effects, (std::vector<std::string>{"0 Tavro Test Gain"}));
  EXPECT_EQ(seen.label, "Gain");
  EXPECT_NEAR(OfRange(seen, seen.value), TestGainValue(1.0), kValueSlack) << "the gain starts at 1";
  EXPECT_EQ(seen.wrote, "0x00000000");

  EXPECT_EQ(program.HandOver(L"-SAVEAS:" + Quoted(set)), 0u);
  ASSERT_STEP(program.WaitUntil([&] { return SavedGainValue(set) >= 0; }), program);
  EXPECT_NEAR(SavedGainValue(set), value, kValueSlack);
  program.AllowBoxes(true);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.HandOver(L"-RENDERAS " + Quoted(out) + L" -EXIT"), 0u);
  ASSERT_EQ(program.WaitForExit(), 0u) << program.Failure();
  ASSERT_TRUE(FileExists(out));

  // The peer: sox scales the tone by the gain the written value stands for.
  char volume[32];
  snprintf(volume, sizeof volume, "%.9f", TestGainOf(value));
  ASSERT_EQ(RunHostProgram("sox", {UnixPath(tone), "-t", "raw", "-e", "floating-point", "-b", "32", UnixPath(reference),
                                   "vol", volume},
                           work),
            0u);
  const Sound ours = ReadWave(out);
  const Sound theirs = ReadRawFloats(reference, kSurfaceFxRate, 2);
  ASSERT_EQ(ours.channels, 2);
  ASSERT_GE(ours.Frames(), theirs.Frames()) << "the render holds the whole tone";
  const float step = 1.0f / 32768.0f;
  float worst = 0.0f;
  for (size_t i = 0; i < theirs.samples.size(); ++i) worst = std::max(worst, std::fabs(ours.samples[i] - theirs.samples[i]));
  EXPECT_LE(worst, 2.0f * step) << worst / step << " steps of the last bit from sox's";
}

TEST(SurfaceEffectsJourney, ADriverReadsTheTestGainSetsItAndTheRenderFollows) {
  const JourneyAudioPlugIns plugIns;
  ASSERT_TRUE(plugIns.ok) << "the test gain is not registered in the prefix";
  ASSERT_NO_FATAL_FAILURE(ExpectDriverSetsTheGain(WorkFolder(L"surface effects"), false, kWrittenValue));
}

TEST(SurfaceEffectsJourney, ADriverAddsTheListedTestGainToATrackWithoutEffectsAndSetsIt) {
  const JourneyAudioPlugIns plugIns;
  ASSERT_TRUE(plugIns.ok) << "the test gain is not registered in the prefix";
  ASSERT_NO_FATAL_FAILURE(ExpectDriverSetsTheGain(WorkFolder(L"surface added effect"), true, kAddedValue));
}

}  // namespace
}  // namespace journey
