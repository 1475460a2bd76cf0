// A bus's send after its fader beside a chain after the fader, as a user
// meets it in the render: a tone's track plays into bus 1, whose fader
// stands at a half on the left and a quarter on the right, whose effect
// chain runs after the fader and which sends at a half, after the fader, to
// bus 2; both buses play into the master. tavro.exe opens the saved project
// and renders it to a wave file, which holds the tone as sox scales each
// channel by bus 1's gain and once more by half of it (what bus 2 plays), sample
// for sample within the file's rounding.
//
// The same buses with the system's test gain effect ("Tavro Test Gain",
// found by the program's scan) in bus 1's chain, set to one and a half: the
// send takes what the gain made of the faded bus, so both buses play the tone
// scaled once more by the gain. Without it the chain is empty and the render
// takes the bus through it all the same.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "audio/engine/signal/panlaw.h"
#include "audio/hostmixer.h"
#include "audio/projectmixer.h"
#include "kernel/audio/qzaudiofx.h"
#include "kernel/mixer/qzmixer.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/edit/buses.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/channellist.h"
#include "model/services/hostmixer.h"
#include "persistence/projectsave.h"
#include "shell/app/framemessages.h"
#include "model/mixer/fxenvelopes.h"
#include "model/mixer/trackfx.h"
#include "shell/tests/journeys/harness/hostmixerforedits.h"
#include "shell/tests/journeys/harness/journeyaudioplugins.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/peers/soundfiles.h"

namespace journey {
namespace {

constexpr int kBusChainRate = 44100;  // the new project's rate: the render needs no conversion
constexpr double kBusLeft = 0.5, kBusRight = 0.25, kSendLevel = 0.5;
constexpr double kChainGain = 1.5;  // the test gain in bus 1's chain
constexpr double kEmptyChain = 0.0;
constexpr uint32_t kLeftSide = 0x1, kRightSide = 0x2;
// The render's 16-bit rounding and the tone's own, in steps of the last bit.
constexpr float kBusChainRoundingSteps = 2.0f;


// The tone's project as tavro.exe made it, given the two buses: bus 1 fed by
// the track, its chain after its fader (empty, or the test gain at `gain`)
// and its send after the fader to bus 2.
void AddBusesWithChainAndSend(const std::wstring& made, const std::wstring& saved, double gain) {
  HostMixerForEdits host;
  ASSERT_TRUE(host.Up());
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)));
  ASSERT_NE(project, nullptr);
  ASSERT_TRUE(SUCCEEDED(HostMixer_TakeProject(project, nullptr)));
  if (!project->audioProps->channels) {
    ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  }
  CQzAudioGraph* chain = nullptr;
  ASSERT_EQ(QzAudio_CreateGraphObject(&chain), S_OK);
  ASSERT_EQ(chain->Init(), S_OK);
  if (gain != kEmptyChain) {
    ASSERT_EQ(chain->AddByClassId(kTestGainClass, kTestGainName, 0), S_OK);
    ASSERT_EQ(chain->Commit(), S_OK);
    IQzAudioFilter* plugin = nullptr;
    ASSERT_EQ(Graph_GetPlugIn(chain, &plugin, 0), S_OK);
    IMediaParams* params = nullptr;
    ASSERT_EQ(plugin->QueryInterface(__uuidof(IMediaParams), reinterpret_cast<void**>(&params)), S_OK);
    EXPECT_EQ(params->SetParam(0, static_cast<MP_DATA>(TestGainValue(gain))), S_OK);
    params->Release();
    plugin->Release();
  }
  ASSERT_EQ(Project_AddBus(project, kMixerBus, chain, FALSE), S_OK);
  chain->Release();
  ASSERT_EQ(Project_AddBus(project, kMixerBus, nullptr, FALSE), S_OK);
  MixerChannel* one = Project_GetBusByKind(project, kMixerBus, 1);
  MixerChannel* two = Project_GetBusByKind(project, kMixerBus, 2);
  ASSERT_TRUE(one && two);
  ASSERT_NE(one->GetFxChain(), nullptr) << "bus 1 holds its chain";
  EXPECT_TRUE(Bus_IsFxChainPostVolume(one)) << "a new bus's chain runs after its fader";
  ASSERT_EQ(one->SetLevel(kBusLeft, kLeftSide), S_OK);
  ASSERT_EQ(one->SetLevel(kBusRight, kRightSide), S_OK);
  for (MixerChannel* bus : {one, two}) bus->Controls().panType = PANLAW_ADD_CHANNELS;
  ASSERT_EQ(one->SetSendLevel(kMixerBus, two->GetIndex(), kSendLevel), S_OK);
  ASSERT_EQ(one->SetSendPreVolume(kMixerBus, two->GetIndex(), FALSE), S_OK);
  ASSERT_EQ(Project_GetTrackCount(project), 1);
  QZTRACK* track = Project_GetTrackAt(project, 0);
  track->audio.outputSelection = 1;  // bus 1 of a stereo master
  track->audio.panType = 0;          // adding channels: unity at the centre
  ASSERT_EQ(Project_SaveToPath(project, saved.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_ReleaseChannelLists(project, 0, TRUE);
  Project_Destroy(project, TRUE, FALSE);
  // The saved file keeps bus 1's chain after its fader and its send.
  QZPROJECT* reopened = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(saved.c_str(), &reopened, FALSE)));
  ASSERT_TRUE(SUCCEEDED(HostMixer_TakeProject(reopened, nullptr)));
  if (!reopened->audioProps->channels) {
    ASSERT_EQ(Project_BuildChannelLists(reopened, 0), S_OK);
  }
  MixerChannel* kept = Project_GetBusByKind(reopened, kMixerBus, 1);
  MixerChannel* target = Project_GetBusByKind(reopened, kMixerBus, 2);
  ASSERT_TRUE(kept && target);
  ASSERT_NE(kept->GetFxChain(), nullptr);
  EXPECT_TRUE(Bus_IsFxChainPostVolume(kept));
  EXPECT_EQ(Bus_GetFxCount(kept), gain != kEmptyChain ? 1 : 0);
  QzMixerSend send = {};
  EXPECT_TRUE(kept->GetSend(kMixerBus, target->GetIndex(), &send));
  EXPECT_EQ(send.level, kSendLevel);
  EXPECT_FALSE(kept->IsSendPreVolume(kMixerBus, target->GetIndex()));
  Project_ReleaseChannelLists(reopened, 0, TRUE);
  Project_Destroy(reopened, TRUE, FALSE);
}

// The render of the buses with `gain` in bus 1's chain against sox's tone
// scaled by bus 1's fader and the gain, and once more by the send's half.
void ExpectSendTakesTheChain(const std::wstring& work, double gain) {
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", saved = work + L"buses.tav";
  const std::wstring out = work + L"buses.wav", reference = work + L"sox.f32";
  ASSERT_EQ(RunHostProgram("sox", {"-n", "-r", std::to_string(kBusChainRate), "-b", "16", "-c", "2", UnixPath(tone),
                                   "synth", "2", "sine", "1000", "sine", "1500", "vol", "0.5"},
                           work),
            0u);
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(tone) + L" -SAVEAS:" + Quoted(made) + L" -EXIT")) << maker.Failure();
    ASSERT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  ASSERT_NO_FATAL_FAILURE(AddBusesWithChainAndSend(made, saved, gain));
  {
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
    program.AllowBoxes(true);
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(program.HandOver(L"-RENDERAS " + Quoted(out) + L" -EXIT"), 0u);
    ASSERT_EQ(program.WaitForExit(), 0u) << program.Failure();
  }
  ASSERT_TRUE(FileExists(out));
  // The peer: bus 1 as its fader leaves it, and bus 2 fed half of that.
  const double chain = gain != kEmptyChain ? gain : 1.0;
  const double left = kBusLeft * chain * (1.0 + kSendLevel), right = kBusRight * chain * (1.0 + kSendLevel);
  ASSERT_EQ(RunHostProgram("sox", {UnixPath(tone), "-t", "raw", "-e", "floating-point", "-b", "32", UnixPath(reference),
                                   "remix", "1v" + std::to_string(left), "2v" + std::to_string(right)},
                           work),
            0u);
  const Sound ours = ReadWave(out);
  const Sound theirs = ReadRawFloats(reference, kBusChainRate, 2);
  ASSERT_EQ(ours.channels, 2);
  ASSERT_GE(ours.Frames(), theirs.Frames()) << "the render holds the whole tone";
  const float step = 1.0f / 32768.0f;
  int64_t worst = -1;
  float worstDifference = 0.0f;
  for (int64_t n = 0; n < theirs.Frames(); ++n)
    for (int channel = 0; channel < 2; ++channel) {
      const size_t i = size_t(2 * n + channel);
      const float difference = std::fabs(ours.samples[i] - theirs.samples[i]);
      if (difference > worstDifference) worstDifference = difference, worst = n;
    }
  EXPECT_LE(worstDifference, kBusChainRoundingSteps * step)
      << "frame " << worst << ": " << worstDifference / step << " steps of the last bit from sox's";
}

TEST(BusChainSendJourney, ASendAfterTheFaderOfABusWithItsChainAfterTheFaderTakesTheBusGains) {
  ASSERT_NO_FATAL_FAILURE(ExpectSendTakesTheChain(WorkFolder(L"bus chain send"), kEmptyChain));
}

TEST(BusChainSendJourney, ASendAfterTheFaderTakesWhatTheTestGainInTheBusChainMadeOfTheBus) {
  const JourneyAudioPlugIns plugIns;
  ASSERT_TRUE(plugIns.ok) << "the test gain is not registered in the prefix";
  ASSERT_NO_FATAL_FAILURE(ExpectSendTakesTheChain(WorkFolder(L"bus chain gain send"), kChainGain));
}

}  // namespace
}  // namespace journey
