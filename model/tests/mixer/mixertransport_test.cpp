/*
 * Changes the mixer configuration while the transport is idle, playing or previewing, and checks
 * how often the transport was suspended, how the resume ended and what was reported to control
 * surfaces. The fixture notes the suspend count at the end of set-up and measures against it, and
 * its tear-down requires that no suspension is left open. Further tests build on the same fixture:
 * they follow MIDI thru targets through a soft synth sync, surround envelopes through routing
 * changes, and port rereading through the track fix-up.
 */
#include "model/services/midithru.h"
#include "model/services/transport.h"
#include "model/tests/mixer_fixture.h"

#include "audio/transportclient.h"
#include "audio/transportpreview.h"
#include "kernel/transport/qztransportsuspend.h"
#include "model/mixersync/audiopropchanges.h"
#include "model/edit/buses.h"

namespace {

// Mixer configuration changes against a playing transport, and the reports
// of the surround master's channels.
class MixerTransportTest : public MixerTest {
 protected:
  void SetUp() override {
    MixerTest::SetUp();
    ASSERT_EQ(engine->AddDriver(0, L""), S_OK);
    ASSERT_EQ(engine->AddDriver(12, L""), S_OK);
    ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
    ASSERT_EQ(Project_AddBus(project, kMixerBus, nullptr, FALSE), S_OK);
    ASSERT_EQ(Transport_GetSuspendDepth(), 0);
    // Read last, so that suspensions during the set-up above do not enter the difference
    // Suspended() returns.
    suspensions = Transport_GetSuspendCount();
  }
  void TearDown() override {
    TransportClient_SetState(0);
    EXPECT_EQ(Transport_GetSuspendDepth(), 0);  // every suspension was resumed
    MixerTest::TearDown();
  }
  LONG Suspended() const { return Transport_GetSuspendCount() - suspensions; }
  // Searches from the newest event back and compares the whole mask, not single bits. The result
  // points into changes, so it must not be used once changes is cleared; null means no such report
  // was made.
  const ControlSurfaceChangeEvent* Last(uint32_t mask) const {
    for (auto it = changes.rbegin(); it != changes.rend(); ++it)
      if (it->type == 4 && it->scope == 0x10000 && it->mask == mask) return &*it;
    return nullptr;
  }
  QZAUDIOPROPS& P() { return *project->audioProps; }
  LONG suspensions = 0;
};

TEST_F(MixerTransportTest, ChangesSuspendOnlyAnActiveTransportAndResumeWithTheOutcome) {
  ASSERT_EQ(Project_SetBusOutput(project, 1, 1, kMixerBus, 3, FALSE), S_OK);
  EXPECT_EQ(Suspended(), 0);  // idle: nothing to suspend
  TransportClient_SetState(kTransportPlaying);
  ASSERT_EQ(Project_SetBusOutput(project, 1, 0, kMixerBus, 3, TRUE), S_OK);
  EXPECT_EQ(Suspended(), 1);
  EXPECT_EQ(Transport_GetLastResumeFailed(), 0);
  // Bus 1 is asked to play to itself. The request is turned down with 1 before the transport is
  // touched, so the count stays at 1.
  EXPECT_EQ(Project_SetBusOutput(project, 1, kMixerRouteToBus | 1, kMixerBus, 3, TRUE), 1);  // refused
  EXPECT_EQ(Suspended(), 1);
  ASSERT_EQ(Project_SetMasterBusMode(project, kMasterModeSurround, 6), S_OK);
  EXPECT_EQ(Suspended(), 2);
  EXPECT_EQ(Transport_GetLastResumeFailed(), 0);
  // From here engine calls fail, until -1 switches that off again. The failing mode change still
  // suspends and resumes, taking the count from 2 to 3, and passes its failure on to the resume.
  engine->FailCallsAfter(0);
  EXPECT_TRUE(FAILED(Project_SetMasterBusMode(project, kMasterModeStereo, 2)));
  engine->FailCallsAfter(-1);
  EXPECT_EQ(Suspended(), 3);
  EXPECT_EQ(Transport_GetLastResumeFailed(), 1);
  ASSERT_EQ(Project_ResyncMixer(project), S_OK);
  EXPECT_EQ(Suspended(), 4);
}

TEST_F(MixerTransportTest, PropertiesSuspendOnlyWhenAskedAndStopThePreview) {
  TransportClient_SetState(kTransportPlaying | kTransportPreviewPlaying);
  QZAUDIOPROPS block = P();
  // The block is a plain copy of the project's properties; clearing both stream fields keeps it
  // from carrying the project's own stream pointers.
  block.savedMixerStream = nullptr;
  block.savedBusTrackOrderStream = nullptr;
  // The last argument asks for the suspension. Without it the count stays at 0 although the
  // transport is playing, yet the preview is stopped.
  ASSERT_TRUE(SUCCEEDED(Project_SetAudioProperties(project, &block, FALSE)));
  EXPECT_EQ(Suspended(), 0);
  EXPECT_FALSE(TransportClient_IsPreviewPlaying());
  EXPECT_TRUE(TransportClient_IsPlaying());  // the timeline plays on
  ASSERT_TRUE(SUCCEEDED(Project_SetAudioProperties(project, &block, TRUE)));
  EXPECT_EQ(Suspended(), 1);
}

TEST_F(MixerTransportTest, TheSurroundMasterReportsPerChannel) {
  MixerChannel* master = Project_GetMasterBus(project);
  ASSERT_EQ(Project_SetBusOutput(project, 0, 2, kMixerMaster, 12, FALSE), S_OK);
  const ControlSurfaceChangeEvent* stereo = Last(256);
  ASSERT_NE(stereo, nullptr);
  EXPECT_EQ(stereo->words[2], 0u);  // the plain form
  // The mode is written straight into the properties, without the engine change of
  // Project_SetMasterBusMode. Clearing changes afterwards makes sure that Last cannot find the
  // stereo report again.
  P().masterBusMode = kMasterModeSurround;
  changes.clear();
  ASSERT_EQ(Project_SetBusOutput(project, 0, 1, kMixerMaster, 12, FALSE), S_OK);
  const ControlSurfaceChangeEvent* routed = Last(256);
  ASSERT_NE(routed, nullptr);
  // The event words have 32 bits, so the channel is named by the low 32 bits of its address.
  EXPECT_EQ(routed->words[0], static_cast<uint32_t>(reinterpret_cast<uintptr_t>(master)));
  EXPECT_EQ(routed->words[1], 12u);  // the channel mask
  EXPECT_EQ(routed->words[2], 1u);   // the per-channel mark
  ASSERT_EQ(Bus_SetFxChainPosition(project, master, -1, 0), S_OK);
  const ControlSurfaceChangeEvent* chain = Last(1);
  ASSERT_NE(chain, nullptr);
  // The chain change is not tied to a channel pair as the routing to 12 was: all bits of the mask
  // are set.
  EXPECT_EQ(chain->words[1], 0xFFFFFFFFu);
  EXPECT_EQ(chain->words[2], 1u);
  // A bus of the surround project reports the plain form.
  ASSERT_EQ(Bus_SetFxChainPosition(project, Project_GetBus(project, 0), -1, 0), S_OK);
  // Had the bus sent no report, Last would still find the master's, whose mark is 1, and the check
  // would fail.
  EXPECT_EQ(Last(1)->words[2], 0u);
}

}  // namespace

#include "midi/midiengineobject.h"
#include "midi/midithru.h"
#include "model/mixersync/enginesync.h"
#include "model/tests/softsynthfakes.h"

namespace {

TEST_F(MixerTransportTest, SoftSynthSyncReleasesTheThru) {
  CMIDIEngine* midi = nullptr;
  ASSERT_EQ(MIDIEngine_Create(&midi), S_OK);
  MIDIEngine_SetGlobal(midi);
  midi->SetPlaying(TRUE);  // keeps all-notes-off out of the way
  auto* target = new FakeSynthPlugIn(GUID_NULL, -1);
  ASSERT_EQ(MIDIThru_AddTarget(static_cast<IPersist*>(target)), S_OK);
  // The properties ask for one soft synth, so the sync has a channel to create; doing so must also
  // empty the thru target list.
  P().softSynthCount = 1;
  EXPECT_EQ(Project_SyncAudioEngine(project, kSyncSoftSynthCount), S_OK);
  EXPECT_EQ(midi->ThruTargets()->count, 0);
  EXPECT_EQ(engine->CountChannels(kMixerSoftSynth), 1);
  // The global pointer is cleared before the engine's reference is dropped, so it does not outlast
  // the object.
  MIDIEngine_SetGlobal(nullptr);
  midi->Release();
  target->Release();
}

}  // namespace

#include "model/automation/automationenvelopes.h"
#include "model/core/envelope.h"
#include "model/mixer/busrowcontext.h"

namespace {

// A bus whose pan envelope has a point, so that it needs surround envelopes
// once it feeds the surround master.
Envelope* GivePanPoint(QZPROJECT* project, MixerChannel* bus, STrackViewBusContext** out) {
  ChannelComponentFindArgs find{project, bus, kContextBusTrack, TRUE};
  auto* context = static_cast<STrackViewBusContext*>(Channel_FindComponent(&find));
  // On this failure the function returns before writing out, so callers may use the context only
  // when the result is not null.
  if (!context || FAILED(EnvelopeList_CreateTyped(project, &context->envelopes, 2, kEnvPan, nullptr))) return nullptr;
  Envelope* pan = EnvelopeList_Find(&context->envelopes, kEnvPan);
  if (pan) Envelope_AddPointAt(&context->envelopes, pan, 1000, FALSE);
  *out = context;
  return pan;
}

TEST_F(MixerTransportTest, ChannelsNewlyFeedingTheSurroundMasterGetSurroundPan) {
  ASSERT_EQ(Project_AddBus(project, kMixerBus, nullptr, FALSE), S_OK);
  STrackViewBusContext* first = nullptr;
  STrackViewBusContext* second = nullptr;
  // Project_GetBus counts from 0 and Project_SetBusOutput from 1: index 0 is bus 1, called A
  // below, and index 1 is bus 2, called B.
  ASSERT_NE(GivePanPoint(project, Project_GetBus(project, 0), &first), nullptr);
  ASSERT_NE(GivePanPoint(project, Project_GetBus(project, 1), &second), nullptr);
  // Bus A plays to bus B, bus B to a hardware port: neither feeds the master.
  ASSERT_EQ(Project_SetBusOutput(project, 2, 1, kMixerBus, 3, FALSE), S_OK);
  ASSERT_EQ(Project_SetBusOutput(project, 1, kMixerRouteToBus | 2, kMixerBus, 3, FALSE), S_OK);
  P().masterBusMode = kMasterModeSurround;
  // Moving B from one hardware port to another is a routing change under a surround master, but
  // neither bus reaches the master by it, so no envelopes may appear.
  ASSERT_EQ(Project_SetBusOutput(project, 2, 2, kMixerBus, 3, FALSE), S_OK);
  EXPECT_EQ(EnvelopeList_Find(&first->envelopes, kEnvSurroundFrontBack), nullptr);
  EXPECT_EQ(EnvelopeList_Find(&second->envelopes, kEnvSurroundFrontBack), nullptr);
  // Routed to the master, bus B gets them at once.
  ASSERT_EQ(Project_SetBusOutput(project, 2, kMixerRouteToBus, kMixerBus, 3, FALSE), S_OK);
  EXPECT_NE(EnvelopeList_Find(&second->envelopes, kEnvSurroundFrontBack), nullptr);
  ASSERT_EQ(Project_SetBusOutput(project, 2, 1, kMixerBus, 3, FALSE), S_OK);
  // Removing bus B sends bus A to the master: it gets them too.
  ASSERT_EQ(Project_RemoveBus(project, 2, kMixerBus, FALSE), S_OK);
  // A route is kMixerRouteToBus combined with a bus number. A's was combined with 2 for bus B;
  // with number 0 the bare flag means the master.
  EXPECT_EQ(P().busOutputs[0], kMixerRouteToBus);
  EXPECT_NE(EnvelopeList_Find(&first->envelopes, kEnvSurroundFrontBack), nullptr);
}

}  // namespace

#include "model/core/tracksettings.h"
#include "timeline/miditrackports.h"

namespace {

// Kept at namespace scope because the member functions of a class defined inside the test cannot
// use the test's local variables.
std::vector<QZTRACK*> g_reread;

TEST_F(MixerTransportTest, TheTrackFixUpHasMidiTracksRereadTheirPorts) {
  g_reread.clear();
  struct RecordReread final : IMidiTrackPortSource {
    int32_t PortOf(const QZTRACK*) override { return -1; }
    void Reread(QZTRACK* track) override { g_reread.push_back(track); }
  } reread;
  Timeline_InstallMidiTrackPorts(&reread);
  QZTRACK* audio = AddTrack(QZTRACK_AUDIO);
  QZTRACK* midi = AddTrack(QZTRACK_AUDIO);
  QZTRACK* noObject = AddTrack(QZTRACK_AUDIO);
  int object = 0;
  midi->type = QZTRACK_MIDI;
  // The address of a local makes engineObject non-null, which is what sets this track apart from
  // noObject. The audio track is the third case, and of the three only midi is expected in the
  // list.
  midi->engineObject = &object;
  noObject->type = QZTRACK_MIDI;
  audio->engineObject = nullptr;
  EXPECT_EQ(Project_FixTrackRouting(&P(), project, TRUE), 1);
  // The source lives on this stack frame, so it is uninstalled before the test returns. The
  // pointer to object and the changed types are put back for the same reason, before the fixture
  // tears down.
  Timeline_InstallMidiTrackPorts(nullptr);
  midi->engineObject = nullptr;
  midi->type = noObject->type = QZTRACK_AUDIO;
  EXPECT_EQ(g_reread, (std::vector<QZTRACK*>{midi}));
}

}  // namespace
