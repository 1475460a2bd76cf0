/*
 * Builds the projects the bus journeys open: the program itself turns a tone into a project, then
 * this process loads that file, adds buses, routes the track and saves the result under a second
 * name. The chain and edit callbacks run inside that load, after the mixer has taken the project.
 * A failed assertion leaves just the function it stands in, so callers have to check for fatal
 * failures before going on.
 */
#include "shell/tests/journeys/audio/busfedproject.h"

#include <gtest/gtest.h>

#include "audio/engine/signal/panlaw.h"
#include "audio/projectmixer.h"
#include "kernel/audio/qzaudiofx.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/edit/buses.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/channellist.h"
#include "model/mixersync/channellistrestore.h"
#include "persistence/projectsave.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/hostmixerforedits.h"
#include "model/mixer/trackfx.h"
#include "shell/tests/journeys/harness/journeyaudioplugins.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/soxtone.h"

namespace journey {
namespace {

void GiveBuses(QZPROJECT* project, const BusFedProject& how) {
  for (int n = 1; n <= how.buses; ++n) {
    // With three buses, the chain goes to bus 1 and buses 2 and 3 get null.
    CQzAudioGraph* chain = n == 1 && how.chainOfBus1 ? how.chainOfBus1() : nullptr;
    if (n == 1 && how.chainOfBus1) {
      ASSERT_NE(chain, nullptr) << "bus 1's chain was not made";
    }
    ASSERT_EQ(Project_AddBus(project, kMixerBus, chain, FALSE), S_OK);
    // Drops the reference the factory handed over, once the bus has been added with the chain.
    if (chain) chain->Release();
    MixerChannel* bus = Project_GetBusByKind(project, kMixerBus, n);
    ASSERT_NE(bus, nullptr);
    Channel_SetPanType(bus, PANLAW_ADD_CHANNELS);
  }
  // Runs with every bus in place, so an edit can look them up; the track's output and pan law are
  // written afterwards and override whatever it set there.
  if (how.edit) {
    how.edit(project);
    if (::testing::Test::HasFatalFailure()) return;
  }
  ASSERT_EQ(Project_GetTrackCount(project), 1);
  QZTRACK* track = Project_GetTrackAt(project, 0);
  track->audio.outputSelection = 1;  // bus 1
  track->audio.panType = how.trackPanLaw;
}

}  // namespace

void SaveBusFedProject(const std::wstring& made, const std::wstring& saved, const BusFedProject& how) {
  HostMixerForEdits host;
  ASSERT_TRUE(host.Up());
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)));
  ASSERT_NE(project, nullptr);
  ASSERT_TRUE(SUCCEEDED(HostMixer_TakeProject(project, nullptr)));
  if (!project->audioProps->channels) {
    ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  }
  GiveBuses(project, how);
  // A failed setup skips the save but still reaches the teardown below; the save is an EXPECT for
  // the same reason.
  if (!::testing::Test::HasFatalFailure())
    EXPECT_EQ(Project_SaveToPath(project, saved.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_ReleaseChannelLists(project, 0, TRUE);
  Project_Destroy(project, TRUE, FALSE);
}

void SaveToneProject(const std::wstring& tone, const std::wstring& made) {
  RunningProgram maker;
  ASSERT_TRUE(maker.Start(L"\"" + tone + L"\" -SAVEAS:\"" + made + L"\" -EXIT")) << maker.Failure();
  ASSERT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
  ASSERT_EQ(maker.WaitForExit(), 0u);
}

void SaveToneProjectOfGain(const std::wstring& work, const std::wstring& saved, bool withGain) {
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav";
  ASSERT_EQ(MakeSoxTone(tone, kBusFedToneRate, kBusFedToneSeconds, kBusFedToneHertz, work), 0u);
  ASSERT_NO_FATAL_FAILURE(SaveToneProject(tone, made));
  BusFedProject how;
  if (withGain) {
    // At a gain of 1.0 the chain is present yet leaves the tone's level alone.
    how.edit = [](QZPROJECT* project) {
      CQzAudioGraph* chain = MakeTestGainChain(1.0);
      ASSERT_NE(chain, nullptr) << "the test gain's chain";
      EXPECT_EQ(Track_SetAudioFxGraph(Project_GetTrackAt(project, 0), chain), S_OK);
      chain->Release();
    };
  }
  ASSERT_NO_FATAL_FAILURE(SaveBusFedProject(made, saved, how));
}

BusFedProject BusFedWithGainOnBus1(double gain) {
  BusFedProject how;
  // The gain is captured by value because the factory runs after this function has returned.
  how.chainOfBus1 = [gain] {
    CQzAudioGraph* chain = MakeTestGainChain(gain);
    EXPECT_NE(chain, nullptr) << "the test gain's chain";
    return chain;
  };
  return how;
}

}  // namespace journey
