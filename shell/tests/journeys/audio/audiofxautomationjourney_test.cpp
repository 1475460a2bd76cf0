// An effect's automation as a user hears it in the render: a tone's track
// holds the system's test gain effect ("Tavro Test Gain", found by the
// program's scan), and an envelope of its gain falls from 1 at the start to
// a quarter at 2 s, then holds. tavro.exe opens the saved project and renders
// it to a wave file, which holds sox's tone scaled by the envelope's gain as
// the engine hands it to the plug-in (a value at the start of each step of
// its frames), within a step of the last bit. It does so too while record
// monitoring runs: a second track records from the test-signal input and
// monitors it, and the user arms it with its header's arm button before the
// render, so that the devices hear the input while the timeline stands; the
// render still streams the envelope to the effect, and holds nothing of the
// input.
#include <gtest/gtest.h>

#include <windows.h>

#include <mmsystem.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "kernel/audio/qzaudiofx.h"
#include "kernel/audio/qzaudioinput.h"
#include "model/core/envelope.h"
#include "model/core/folderpaths.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/core/tracklist.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/mixer/fxenvelopes.h"
#include "model/mixer/trackfx.h"
#include "persistence/projectsave.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/armbutton.h"
#include "shell/tests/journeys/harness/journeyaudioplugins.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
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
// The monitored track's input: the test signal, which follows the system's
// recording devices, of which there are none here.
constexpr int32_t kFxAutomationTestSignalInput = 0;
constexpr uint32_t kFxAutomationMonitorOn = 0x2;          // the track's input monitoring
constexpr uint32_t kFxAutomationMonitorAlways = 1u << 2;  // monitor mode 1 (always), bits 2 to 4
constexpr uint32_t kFxAutomationMonitorBits = 0x1Eu;      // the switch and the mode
constexpr DWORD kFxAutomationArmedMs = 1000;       // the devices hear the input a while before the render


// The gain the envelope gives at a time (100-ns).
double EnvelopeGain(int64_t time) {
  if (time >= kFallEnd) return kToGain;
  return kFromGain + (kToGain - kFromGain) * double(time) / double(kFallEnd);
}

// The tone's project as tavro.exe made it, given the gain and its falling
// envelope; with `monitoredInto`, a first track that records from the test
// signal into that folder and monitors it (not armed).
void AddAutomatedGain(const std::wstring& made, const std::wstring& saved, const std::wstring& monitoredInto = {}) {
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
  if (!monitoredInto.empty()) {
    QZTRACK* voice = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&voice, project, QZTRACK_AUDIO, 0, L"Voice", FALSE)) && voice);
    ASSERT_EQ(Project_GetTrackAt(project, 0), voice) << "the monitored track comes first";
    voice->audio.recordInput = kFxAutomationTestSignalInput;
    voice->audio.recordInputKind = QZINPUT_DEVICE;
    voice->audio.recordChannelMode = 0;  // both channels
    voice->audio.monitorPhase =
        (voice->audio.monitorPhase & ~kFxAutomationMonitorBits) | kFxAutomationMonitorOn | kFxAutomationMonitorAlways;
    ASSERT_EQ(S_OK, Project_SetFolderPath(monitoredInto.c_str(), project, QZFOLDER_RECORD));
  }
  ASSERT_EQ(Project_SaveToPath(project, saved.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
}

// The render against sox's tone scaled by the envelope: each step of the
// engine's frames at the gain of its start.
void ExpectTheToneShapedByTheEnvelope(const std::wstring& tone, const std::wstring& out) {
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

// sox's tone in `work` and the project tavro.exe makes of it from its command line.
void MakeTheToneAndItsProject(const std::wstring& work, const std::wstring& tone, const std::wstring& made) {
  ASSERT_EQ(RunHostProgram("sox", {"-n", "-r", std::to_string(kFxAutomationRate), "-b", "16", "-c", "2", UnixPath(tone),
                                   "synth", std::to_string(kToneSeconds), "sine", "440", "sine", "660", "vol", "0.25"},
                           work),
            0u);
  RunningProgram maker;
  ASSERT_TRUE(maker.Start(Quoted(tone) + L" -SAVEAS:" + Quoted(made) + L" -EXIT"))
      << maker.Failure();
  ASSERT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
  ASSERT_EQ(maker.WaitForExit(), 0u);
}

// The running program renders its project to `out` from a handed-over
// command line and ends; a question to save the changes is answered No.
void RenderAndEnd(RunningProgram& program, const std::wstring& out) {
  program.AllowBoxes(true);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.HandOver(L"-RENDERAS " + Quoted(out) + L" -EXIT"), 0u);
  ASSERT_EQ(program.WaitForExit(), 0u) << program.Failure();
}

TEST(AudioFxAutomationJourney, AnEnvelopeOfTheTestGainShapesTheRenderedTone) {
  const JourneyAudioPlugIns plugIns;
  ASSERT_TRUE(plugIns.ok) << "the test gain is not registered in the prefix";
  const std::wstring work = WorkFolder(L"fx automation");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", saved = work + L"automated.tav";
  const std::wstring out = work + L"automated.wav";
  ASSERT_NO_FATAL_FAILURE(MakeTheToneAndItsProject(work, tone, made));
  ASSERT_NO_FATAL_FAILURE(AddAutomatedGain(made, saved));
  {
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
    ASSERT_NO_FATAL_FAILURE(RenderAndEnd(program, out));
  }
  ExpectTheToneShapedByTheEnvelope(tone, out);
}

TEST(AudioFxAutomationJourney, TheRenderStreamsTheEnvelopeWhileAnArmedTrackIsMonitored) {
  // The program sees the devices this process sees (the same Wine prefix).
  if (waveInGetNumDevs() > 0) GTEST_SKIP() << "this machine has a recording device before the test signal";
  const JourneyAudioPlugIns plugIns;
  ASSERT_TRUE(plugIns.ok) << "the test gain is not registered in the prefix";
  const std::wstring work = WorkFolder(L"fx automation monitored");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", saved = work + L"monitored.tav";
  const std::wstring out = work + L"monitored.wav";
  StoreSnapshot snapshot;
  StoreNumber(L"10480", 1);  // the silent clocked output
  StoreText(L"10481", L"Silent output (clocked)");
  StoreNumber(L"10604", 1);  // "Do not prompt for Record Files Path"
  ASSERT_NO_FATAL_FAILURE(MakeTheToneAndItsProject(work, tone, made));
  ASSERT_NO_FATAL_FAILURE(AddAutomatedGain(made, saved, work));
  {
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
    TrackViewArm found;
    ASSERT_TRUE(WaitForArmButton(program, &found)) << program.Failure();
    program.Click(found.view, found.arm);
    program.WaitUntil([] { return false; }, kFxAutomationArmedMs);
    ASSERT_NO_FATAL_FAILURE(RenderAndEnd(program, out));
  }
  // The gain's track as the envelope shapes it, and nothing of the input.
  ExpectTheToneShapedByTheEnvelope(tone, out);
}

}  // namespace
}  // namespace journey
