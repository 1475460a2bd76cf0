// A DirectX plug-in that asks the host for musical time hears the project's
// tempo and the play's position: the system's test gain ("Tavro Test Gain",
// its beat gate switched on in the environment tavro.exe starts with) is a
// tempo client of the host, and lets through the first half of each quarter
// note by the tempo map and the positions the host tells it, silencing the
// second half (all of it while it is told nothing). A project of sox's tone,
// set by a script to its tempo, holds the gain on its track; tavro.exe renders
// it from its command line, and the wave file is sox's tone gated at that
// tempo from the timeline's start. The same gain whose tempo client faults
// when it is told a position is left out of the render: the wave file is
// sox's tone as it stands, and the audio plug-ins' log says what happened.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "kernel/audio/tests/testgaindmo.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/mixer/trackfx.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/audiopluginlog.h"
#include "shell/tests/journeys/harness/journeyaudioplugins.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/peers/soundfiles.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace dmo_tempo_journey {
namespace {

constexpr int kToneSeconds = 2;
constexpr int kToneHz = 1000;
constexpr double kToneRate = 44100;  // sox's tone and the project made of it
// Frames either side of a gate's edge left unjudged: the position the host
// tells is in whole ticks (a tick is under a frame at these tempos).
constexpr int64_t kEdgeFrames = 2;
constexpr float kLastBit = 1.0f / 32768.0f;

// Sets the project's tempo (the script's argument is where it is saved).
std::string TempoScript(double tempo) {
  char line[160];
  std::snprintf(line, sizeof line, "p.SetTimeFormat(p.TimeFormat, 0, %.0f, 4, 4);\r\n", tempo);
  return std::string("var p = Tavro.Project;\r\n") + line +
         "if (!Tavro.SaveProjectAs(Tavro.Arguments)) throw new Error('not saved');\r\n";
}

// The saved project with the test gain on its one track.
void PutTheGainOnTheTrack(const std::wstring& from, const std::wstring& to) {
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(from.c_str(), &project, FALSE)) && project);
  ASSERT_EQ(Project_GetTrackCount(project), 1);
  QZTRACK* track = Project_GetTrackAt(project, 0);
  track->audio.panType = 0;  // adding channels: unity at the centre
  ASSERT_EQ(Track_AddAudioFxByClassId(project, track, kTestGainClass, FALSE, FALSE), S_OK);
  ASSERT_EQ(Project_SaveToPath(project, to.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
}

struct TempoCase {
  const wchar_t* name;
  double tempo;  // beats a minute the script sets
};

class DmoTempoJourney : public testing::TestWithParam<TempoCase> {};

TEST_P(DmoTempoJourney, TheGainsBeatGateFollowsTheProjectsTempoInTheRender) {
  const TempoCase& c = GetParam();
  const JourneyAudioPlugIns plugIns;
  ASSERT_TRUE(plugIns.ok) << "the test gain is not registered in the prefix";
  const std::wstring work = WorkFolder(std::wstring(L"dmo tempo ") + c.name);
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", script = work + L"tempo.js";
  const std::wstring timed = work + L"timed.tav", gated = work + L"gated.tav", out = work + L"gated.wav";
  ASSERT_NO_FATAL_FAILURE(MakeToneProject(work, tone, kToneSeconds, kToneHz, made));
  DeleteFileW(timed.c_str());
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, TempoScript(c.tempo)));
  ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(made, script, timed, timed));
  ASSERT_NO_FATAL_FAILURE(PutTheGainOnTheTrack(timed, gated));
  ASSERT_TRUE(SetEnvironmentVariableW(testgain::kBeatGateVariable, L"1"));
  RenderFromCommandLine(gated, out);
  SetEnvironmentVariableW(testgain::kBeatGateVariable, nullptr);
  if (HasFatalFailure()) return;

  const Sound source = ReadWave(tone);
  const Sound ours = ReadWave(out);
  ASSERT_EQ(ours.channels, source.channels);
  ASSERT_GE(ours.Frames(), source.Frames()) << "the render holds the whole tone";
  const double framesPerHalfBeat = kToneRate * 60.0 / c.tempo / 2;
  int64_t judged = 0, wrong = 0, firstWrong = -1, open = 0;
  for (int64_t n = 0; n < source.Frames(); ++n) {
    const double halves = double(n) / framesPerHalfBeat;
    const double edge = std::fabs(halves - std::round(halves)) * framesPerHalfBeat;
    if (edge <= kEdgeFrames) continue;
    const bool passes = (int64_t(std::floor(halves)) % 2) == 0;
    open += passes;
    ++judged;
    for (int channel = 0; channel < source.channels; ++channel) {
      const size_t i = size_t(n * source.channels + channel);
      const float expected = passes ? source.samples[i] : 0.0f;
      if (std::fabs(ours.samples[i] - expected) > kLastBit) {
        if (firstWrong < 0) firstWrong = n;
        ++wrong;
        break;
      }
    }
  }
  std::printf("%s: %lld frames judged, %lld let through, %lld wrong\n", Narrow(c.name).c_str(),
              static_cast<long long>(judged), static_cast<long long>(open), static_cast<long long>(wrong));
  EXPECT_GT(open, judged / 3) << "the gate let the first half of each beat through";
  EXPECT_EQ(wrong, 0) << "first at frame " << firstWrong << " (" << double(firstWrong) / kToneRate
                      << " s): the gate is not at " << c.tempo << " beats a minute from the start";
}

INSTANTIATE_TEST_SUITE_P(Tempos, DmoTempoJourney,
                         testing::Values(TempoCase{L"150", 150.0}, TempoCase{L"96", 96.0}),
                         [](const testing::TestParamInfo<TempoCase>& info) {
                           return "At" + Narrow(info.param.name) + "Bpm";
                         });

// Sets `name` to "1" in the environment the program starts with, for the
// journey's length.
class SwitchedOnForTheProgram {
 public:
  explicit SwitchedOnForTheProgram(const wchar_t* name) : name_(name) { ok = SetEnvironmentVariableW(name, L"1"); }
  ~SwitchedOnForTheProgram() { SetEnvironmentVariableW(name_, nullptr); }
  SwitchedOnForTheProgram(const SwitchedOnForTheProgram&) = delete;
  SwitchedOnForTheProgram& operator=(const SwitchedOnForTheProgram&) = delete;
  bool ok = false;

 private:
  const wchar_t* name_;
};

// The gain's beat gate is on, but its tempo client faults at the first
// position the host tells it: a plug-in still running would gate the tone
// by a position it never got (all silence). Left out, it lets the tone by.
TEST(DmoTempoFaultJourney, APlugInWhoseTempoClientFaultsIsLeftOutOfTheRenderAndNamedInTheLog) {
  const JourneyAudioPlugIns plugIns;
  ASSERT_TRUE(plugIns.ok) << "the test gain is not registered in the prefix";
  const std::wstring work = WorkFolder(L"dmo tempo fault");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", gated = work + L"gated.tav";
  const std::wstring out = work + L"left out.wav";
  ASSERT_NO_FATAL_FAILURE(MakeToneProject(work, tone, kToneSeconds, kToneHz, made));
  ASSERT_NO_FATAL_FAILURE(PutTheGainOnTheTrack(made, gated));
  const std::wstring logPath = AudioPlugInLogPath();
  const DWORD logStart = AudioPlugInLogSize(logPath);
  {
    const SwitchedOnForTheProgram gate(testgain::kBeatGateVariable);
    const SwitchedOnForTheProgram crash(testgain::kCrashTempoVariable);
    ASSERT_TRUE(gate.ok && crash.ok);
    ASSERT_NO_FATAL_FAILURE(RenderFromCommandLine(gated, out));
  }

  const Sound source = ReadWave(tone);
  const Sound ours = ReadWave(out);
  ASSERT_EQ(ours.channels, source.channels);
  ASSERT_GE(ours.Frames(), source.Frames()) << "the render holds the whole tone";
  int64_t firstWrong = -1;
  for (size_t i = 0; i < source.samples.size() && firstWrong < 0; ++i)
    if (std::fabs(ours.samples[i] - source.samples[i]) > kLastBit) firstWrong = int64_t(i) / source.channels;
  EXPECT_EQ(firstWrong, -1) << "at " << double(firstWrong) / kToneRate
                            << " s the render is not the tone: the faulted plug-in still processed";

  const std::string log = AudioPlugInLogFrom(logPath, logStart);  // UTF-8
  const size_t line = log.find("\"" + Narrow(kTestGainName) + "\" faulted (an access violation (0xC0000005)");
  ASSERT_NE(line, std::string::npos) << log;
  const std::string rest = log.substr(line, log.find('\n', line) - line);
  EXPECT_NE(rest.find("; it is left out from now on"), std::string::npos) << rest;
}

}  // namespace
}  // namespace dmo_tempo_journey
}  // namespace journey
