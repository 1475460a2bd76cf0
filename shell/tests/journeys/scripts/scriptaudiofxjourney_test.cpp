// Audio plug-in chains as a script fills them in tavro.exe, with the
// system's test gain effect ("Tavro Test Gain") the program's scan found: a
// tone's project whose track holds three gains, each with an envelope of its
// gain (told apart by their values). The script run from the command line
// puts a gain in front of the three, fills the chain to 32, and the 33rd is
// refused with the full chain's code (0x8004E02E) and leaves the chain as it
// was; a bus it adds takes 33 gains and a 34th in front. The saved project
// read back holds the 32 gains on the track, the three envelopes bound to the
// plug-ins at 1 to 3 (the plug-ins they were made for) and the bus's 34.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "audio/projectmixer.h"
#include "kernel/mixer/qzmixer.h"
#include "model/core/envelope.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/edit/buses.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/channellist.h"
#include "model/mixer/fxenvelopes.h"
#include "model/mixer/trackfx.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/hostmixerforedits.h"
#include "shell/tests/journeys/harness/journeyaudioplugins.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

constexpr int kFirstGains = 3;
constexpr int kTrackChainLimit = 32;
constexpr int kBusGains = 34;
// The value of each first gain's envelope: the plug-in it belongs to shows by it.
constexpr float kEnvelopeValues[kFirstGains] = {0.125f, 0.25f, 0.375f};

std::string ChainScript() {
  const std::string gain(kTestGainClassText, kTestGainClassText + wcslen(kTestGainClassText));
  return "var P = Tavro.Project, T = Tavro.Track, GAIN = '" + gain + "';\r\n"
         "function check(c, what) { if (!c) throw new Error(what); }\r\n"
         "var audio = -1;\r\n"
         "for (var i = 0; i < P.TrackCount; ++i) if (P.TrackType(i) == 2) audio = P.TrackId(i);\r\n"
         "var fx = T.Effects(audio);\r\n"
         "check(fx.Count == 3 && fx.PlugIn(0) == GAIN, 'the three gains: ' + fx.Count);\r\n"
         "check(fx.Add(GAIN, 0) == 0 && fx.Count == 4, 'in front');\r\n"
         "while (fx.Count < 32) fx.Add(GAIN);\r\n"
         "var refused = 0;\r\n"
         "try { fx.Add(GAIN, 0); } catch (e) { refused = e.number >>> 0; }\r\n"
         "check(refused == 0x8004E02E, 'the 33rd: ' + refused.toString(16));\r\n"
         "check(fx.Count == 32, 'still 32: ' + fx.Count);\r\n"
         "var bus = P.AddBus(1), b = P.BusEffects(bus);\r\n"
         "for (var n = 0; n < 33; ++n) b.Add(GAIN);\r\n"
         "check(b.Add(GAIN, 0) == 0 && b.Count == 34, 'the bus takes more: ' + b.Count);\r\n"
         "check(Tavro.SaveProjectAs(Tavro.Arguments), 'not saved');\r\n";
}

// The tone's project with three gains on its track, each with an envelope
// of its gain, as the automation chooser makes them.
void AddThreeGainsWithEnvelopes(const std::wstring& made, const std::wstring& saved) {
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)));
  ASSERT_NE(project, nullptr);
  ASSERT_EQ(Project_GetTrackCount(project), 1);
  QZTRACK* track = Project_GetTrackAt(project, 0);
  for (int slot = 0; slot < kFirstGains; ++slot) {
    ASSERT_EQ(Track_AddAudioFxByClassId(project, track, kTestGainClass, FALSE, FALSE), S_OK);
    tQZENVELOPE_PT point{};
    point.value = kEnvelopeValues[slot];
    ASSERT_EQ(EnvelopeList_Add(&track->envelopes, 0, kEnvelopeEndless, 0.0f, 1.0f,
                               static_cast<float>(TestGainValue(1.0)), kEnvFxFirst + slot, 1, &point),
              S_OK);
    Envelope* envelope = EnvelopeList_Find(&track->envelopes, kEnvFxFirst + slot);
    ASSERT_NE(envelope, nullptr);
    envelope->effectSlot = slot;
    envelope->paramIndex = 0;
    envelope->classId = kTestGainClass;
  }
  ASSERT_EQ(Track_GetAudioFxCount(track), kFirstGains);
  ASSERT_EQ(Project_SaveToPath(project, saved.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
}

// What the saved project holds of the chains and the first gains' envelopes.
struct ChainsSeen {
  HRESULT opened = E_FAIL;
  int trackGains = 0, trackOthers = 0, busGains = -1;
  std::vector<int32_t> slots;  // of the envelopes in key order
  std::vector<float> values;
};

ChainsSeen ReadChains(const std::wstring& path) {
  ChainsSeen seen;
  HostMixerForEdits host;
  if (!host.Up()) return seen;
  QZPROJECT* project = nullptr;
  seen.opened = Project_OpenFromPath(path.c_str(), &project, FALSE);
  if (FAILED(seen.opened) || !project) return seen;
  if (SUCCEEDED(HostMixer_TakeProject(project, nullptr)) &&
      (project->audioProps->channels || SUCCEEDED(Project_BuildChannelLists(project, 0)))) {
    if (MixerChannel* bus = Project_GetBusByKind(project, kMixerBus, 1)) seen.busGains = Bus_GetFxCount(bus);
  }
  QZTRACK* track = Project_GetTrackCount(project) > 0 ? Project_GetTrackAt(project, 0) : nullptr;
  for (int n = 0; track && n < Track_GetAudioFxCount(track); ++n) {
    CLSID id{};
    (SUCCEEDED(Track_GetAudioFxClassId(track, n, &id)) && id == kTestGainClass ? seen.trackGains : seen.trackOthers)++;
  }
  for (int32_t key = kEnvFxFirst; track && key < kEnvFxFirst + kFirstGains; ++key) {
    const Envelope* envelope = EnvelopeList_Find(&track->envelopes, key);
    seen.slots.push_back(envelope ? envelope->effectSlot : -1);
    seen.values.push_back(envelope && Envelope_PointCount(envelope) > 0 ? Envelope_Points(envelope)[0].value : -1.0f);
  }
  Project_ReleaseChannelLists(project, 0, TRUE);
  Project_Destroy(project, TRUE, FALSE);
  return seen;
}

TEST(ScriptAudioFxJourney, ATrackChainRefusesThe33rdGainABusTakesMoreAndAFrontInsertMovesTheEnvelopes) {
  const JourneyAudioPlugIns plugIns;
  ASSERT_TRUE(plugIns.ok) << "the test gain is not registered in the prefix";
  const std::wstring work = WorkFolder(L"script audio fx");
  const std::wstring tone = work + L"tone.wav", made = work + L"tone.tav", prepared = work + L"gains.tav";
  const std::wstring script = work + L"fill chains.js", saved = work + L"filled.tav";
  ASSERT_NO_FATAL_FAILURE(MakeToneProject(work, tone, 1, 440, made));
  ASSERT_NO_FATAL_FAILURE(AddThreeGainsWithEnvelopes(made, prepared));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, ChainScript()));
  ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(prepared, script, saved, saved));

  const ChainsSeen seen = ReadChains(saved);
  ASSERT_TRUE(SUCCEEDED(seen.opened));
  EXPECT_EQ(seen.trackGains, kTrackChainLimit) << "the refused 33rd left the chain full";
  EXPECT_EQ(seen.trackOthers, 0);
  EXPECT_EQ(seen.busGains, kBusGains);
  EXPECT_EQ(seen.slots, (std::vector<int32_t>{1, 2, 3})) << "the envelopes follow their plug-ins";
  EXPECT_EQ(seen.values, (std::vector<float>(std::begin(kEnvelopeValues), std::end(kEnvelopeValues))));
}

}  // namespace
}  // namespace journey
