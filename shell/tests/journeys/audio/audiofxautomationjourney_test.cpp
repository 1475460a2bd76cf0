// An effect's automation as a user hears it in the render: a tone's track
// holds the system's test gain effect ("Tavro Test Gain", found by the
// program's scan), and an envelope of its gain falls from 1 at the start to
// a quarter at 2 s, then holds. tavro.exe opens the saved project and renders
// it to a wave file, which holds sox's tone scaled by the envelope's gain as
// the engine hands it to the plug-in (a value at the start of each step of
// its frames), within a step of the last bit.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "kernel/audio/qzaudiofx.h"
#include "model/core/envelope.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/mixer/fxenvelopes.h"
#include "model/mixer/trackfx.h"
#include "persistence/projectsave.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/journeyaudioplugins.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/peers/soundfiles.h"

namespace journey {
namespace {

constexpr int kFxAutomationRate = 44100;  // the new project's rate: the render needs no conversion
constexpr int64_t kFxSecond = 10000000;
constexpr double kFromGain = 1.0, kToGain = 0.25;
constexpr int64_t kFallEnd = 2 * kFxSecond;
constexpr int kToneSeconds = 3;
// The render's rounding and the tone's own, in steps of the last bit.
constexpr float kFxAutomationRoundingSteps = 1.0f;

std::wstring FxAutomationQuoted(const std::wstring& path) { return L"\"" + path + L"\""; }

// The gain the envelope gives at a time (100-ns).
double EnvelopeGain(int64_t time) {
  if (time >= kFallEnd) return kToGain;
  return kFromGain + (kToGain - kFromGain) * double(time) / double(kFallEnd);
}

// The tone's project as tavro.exe made it, given the gain and its falling envelope.
void AddAutomatedGain(const std::wstring& made, const std::wstring& saved) {
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)));
  ASSERT_NE(project, nullptr);
  ASSERT_EQ(Project_GetTrackCount(project), 1);
  QZTRACK* track = Project_GetTrackAt(project, 0);
  track->audio.panType = 0;  // adding channels: unity at the centre
  ASSERT_EQ(Track_AddAudioFxByClassId(project, track, kTestGainClass, FALSE, FALSE), S_OK);
  ASSERT_EQ(Track_GetAudioFxCount(track), 1);
  tQZENVELOPE_PT points[2] = {};
  points[0].value = static_cast<float>(TestGainValue(kFromGain));
  points[0].curve = kCurveLinear;
  points[1].time = kFallEnd;
  points[1].value = static_cast<float>(TestGainValue(kToGain));
  points[1].curve = kCurveLinear;
  ASSERT_EQ(EnvelopeList_Add(&track->envelopes, 0, kEnvelopeEndless, 0.0f, 1.0f,
                             static_cast<float>(TestGainValue(1.0)), kEnvFxFirst, 2, points),
            S_OK);
  Envelope* envelope = EnvelopeList_Find(&track->envelopes, kEnvFxFirst);
  ASSERT_NE(envelope, nullptr);
  envelope->effectSlot = 0;
  envelope->paramIndex = 0;
  envelope->classId = kTestGainClass;
  ASSERT_EQ(Project_SaveToPath(project, saved.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
}

TEST(AudioFxAutomationJourney, AnEnvelopeOfTheTestGainShapesTheRenderedTone) {
  const JourneyAudioPlugIns plugIns;
  ASSERT_TRUE(plugIns.ok) << "the test gain is not registered in the prefix";
  const std::wstring work = WorkFolder(L"fx automation");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", saved = work + L"automated.tav";
  const std::wstring out = work + L"automated.wav";
  ASSERT_EQ(RunHostProgram("sox", {"-n", "-r", std::to_string(kFxAutomationRate), "-b", "16", "-c", "2", UnixPath(tone),
                                   "synth", std::to_string(kToneSeconds), "sine", "440", "sine", "660", "vol", "0.25"},
                           work),
            0u);
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(FxAutomationQuoted(tone) + L" -SAVEAS:" + FxAutomationQuoted(made) + L" -EXIT"))
        << maker.Failure();
    ASSERT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  ASSERT_NO_FATAL_FAILURE(AddAutomatedGain(made, saved));
  {
    RunningProgram program;
    ASSERT_TRUE(program.Start(FxAutomationQuoted(saved))) << program.Failure();
    ASSERT_TRUE(program.WaitForStatus(L"Init Complete")) << program.Failure();
    ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
    program.AllowBoxes(true);
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(program.HandOver(L"-RENDERAS " + FxAutomationQuoted(out) + L" -EXIT"), 0u);
    ASSERT_EQ(program.WaitForExit(), 0u) << program.Failure();
  }
  ASSERT_TRUE(FileExists(out));
  const Sound source = ReadWave(tone);
  const Sound ours = ReadWave(out);
  ASSERT_EQ(source.channels, 2);
  ASSERT_EQ(ours.channels, 2);
  ASSERT_GE(ours.Frames(), source.Frames()) << "the render holds the whole tone";
  // The plain reference: each step of the engine's frames at the gain of its start.
  const float step = 1.0f / 32768.0f;
  int64_t worst = -1;
  float worstDifference = 0.0f;
  for (int64_t n = 0; n < source.Frames(); ++n) {
    const int64_t stepStart = n - n % QZAUDIOFX_PARAM_STEP;
    const double gain = EnvelopeGain(stepStart * kFxSecond / kFxAutomationRate);
    for (int channel = 0; channel < 2; ++channel) {
      const size_t i = size_t(2 * n + channel);
      const float difference = std::fabs(ours.samples[i] - float(source.samples[i] * gain));
      if (difference > worstDifference) worstDifference = difference, worst = n;
    }
  }
  std::printf("worst at frame %lld: %.2f steps of the last bit\n", static_cast<long long>(worst), worstDifference / step);
  EXPECT_LE(worstDifference, kFxAutomationRoundingSteps * step)
      << "frame " << worst << ": " << worstDifference / step << " steps of the last bit from the envelope's";
}

}  // namespace
}  // namespace journey
