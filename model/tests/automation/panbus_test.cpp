// Bus pan operations: mode words and their undo steps, the writes through the
// bus track's automation interface, and the bus half of the surround conversion.
#include "model/tests/mixerlists.h"
#include "model/tests/model_fixture.h"

#include "audio/transportclient.h"
#include "kernel/mixer/qzmixer.h"
#include "model/mixer/audioproperties.h"
#include "model/automation/automation.h"
#include "model/automation/automationenvelopes.h"
#include "model/mixer/busrowcontext.h"
#include "model/mixer/channelviews.h"
#include "model/automation/pan.h"
#include "persistence/undochannel.h"

namespace {

// Gives each test a mixer with one bus channel and makes the project current. The change word
// lives in the fixture, so tests can clear it and read which change bits an operation sets.
class PanBusTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    App_CurrentProject = project;
    project->changeWordPtr = &changeWord;
    ASSERT_EQ(QzMixer::Create(&mixer, 2, 0), S_OK);
    ASSERT_EQ(mixer->AddChannel(kMixerBus, 1, &bus), S_OK);
    // Gives up the reference that AddChannel returned. The tests go on using the bare pointer, so
    // it must stay valid through the mixer until Destroy.
    bus->Release();
  }
  void TearDown() override {
    TransportClient_SetPosition(0);
    // Bus components, such as the track made by BusTrack, go while both the project and the mixer
    // still exist.
    Channel_DestroyComponents(bus);
    App_CurrentProject = nullptr;
    // The pointer leads into this fixture, so the project must drop it before the fixture goes
    // away.
    project->changeWordPtr = nullptr;
    ModelTest::TearDown();  // releases the project's channel references first
    QzMixer::Destroy(mixer);
  }
  // The project's channel list from the mixer, the bus routed to the master.
  void AttachChannels() {
    QZAUDIOPROPS* props = project->audioProps;
    // An ASSERT inside a helper leaves only that helper. This wrapper ends AttachChannels too,
    // before an unfilled list is sorted.
    ASSERT_NO_FATAL_FAILURE(ListMixerObjects(&props->channels, mixer, IsBusRowKind));
    ASSERT_EQ(AudioProps_SortChannelList(props->channels), S_OK);
    props->busCount = 1;
    props->busOutputs[0] = 0x80000000;  // to the master
  }
  // A missing undo buffer counts as zero, so the first step recorded still shows as an increase.
  int32_t Steps() const { return project->undoBuffer ? project->undoBuffer->stepCount : 0; }
  STrackViewBusContext* BusTrack() {
    return static_cast<STrackViewBusContext*>(Channel_CreateComponent(project, bus, kContextBusTrack));
  }

  QzMixer* mixer = nullptr;
  MixerChannel* bus = nullptr;
  volatile LONG changeWord = 0;
};

TEST_F(PanBusTest, ModeWordsKeepTheSurroundBit) {
  AttachChannels();  // undo names the bus by its place in the project
  // The result takes its mode from the request and its surround bit from the current word. In the
  // last row the bus has 1 and the request is 1 with the surround bit: the bit is dropped, 1
  // remains, and no step is recorded.
  const struct {
    int32_t current, requested, expected;
    bool step;
  } rows[] = {
      {0, 3, 3, true},
      {kPanModeSurround | 1, 2, kPanModeSurround | 2, true},
      {kPanModeSurround | 2, 2, kPanModeSurround | 2, false},  // bit 8 is never set or cleared
      {1, 1 | kPanModeSurround, 1, false},
  };
  for (const auto& r : rows) {
    // Puts the bus into the row's starting state directly. The step count and the cleared change
    // word come after it, so the checks below see only what Bus_SetPanMode did.
    ASSERT_EQ(bus->SetPan(0.5f, -0.25f, 1.0f, 0.75f, 0.5f, r.current, 7), S_OK);
    changeWord = 0;
    const int32_t before = Steps();
    EXPECT_EQ(Bus_SetPanMode(bus, r.requested), r.expected) << r.current << " " << r.requested;
    const QzMixerPan pan = bus->GetPan();
    EXPECT_EQ(pan.mode, r.expected);
    EXPECT_FLOAT_EQ(pan.x, 0.5f);
    EXPECT_FLOAT_EQ(pan.y, -0.25f);
    EXPECT_EQ(pan.extra, 7u);
    EXPECT_FLOAT_EQ(pan.center, 0.75f) << "a new mode keeps the centre gain";
    EXPECT_FLOAT_EQ(pan.w, r.step ? 0.0f : 0.5f) << "a new mode starts the fourth value afresh";
    EXPECT_EQ(Steps() > before, r.step) << r.current << " " << r.requested;
    // The envelope change bit goes with the undo step: a request that leaves the mode alone sets
    // neither.
    EXPECT_EQ((changeWord & QZCHANGE_ENVELOPES) != 0, r.step);
  }
  EXPECT_EQ(Bus_SetPanMode(nullptr, 3), 0);
}

TEST_F(PanBusTest, WritesGoThroughTheBusTrack) {
  // Must run before BusTrack() below, since the missing track is what gives E_NOINTERFACE. A null
  // bus is a different error, E_POINTER.
  EXPECT_EQ(Bus_SetSurroundPanCenter(bus, 0.5f), E_NOINTERFACE);  // no bus track yet
  EXPECT_EQ(Bus_SetSurroundPanPosition(nullptr, 0, 0), E_POINTER);
  STrackViewBusContext* track = BusTrack();
  ASSERT_NE(track, nullptr);
  ASSERT_NE(track->automation, nullptr);
  CAutomationInterface* automation = track->automation;
  // Smoothness is read back from the automation interface even with the controls off, unlike
  // position and centre, which go to the channel in that state.
  ASSERT_EQ(Bus_SetSurroundPanSmoothness(bus, 0.25f), S_OK);
  EXPECT_FLOAT_EQ(automation->GetValue(kParamSurroundSmoothness, 0), 0.25f);
  // Without automation controls the writes move the bus channel's own pan.
  ASSERT_EQ(Bus_SetSurroundPanPosition(bus, -0.5f, 0.25f), S_OK);
  ASSERT_EQ(Bus_SetSurroundPanCenter(bus, 0.4f), S_OK);
  EXPECT_FLOAT_EQ(bus->GetPan().x, -0.5f);
  EXPECT_FLOAT_EQ(bus->GetPan().y, 0.25f);
  EXPECT_FLOAT_EQ(bus->GetPan().center, 0.4f);
  // The position write went to the channel alone, so the automation pan is still 0.
  EXPECT_FLOAT_EQ(automation->GetValue(kParamPan, 0), 0.0f);
  // With automation controls the writes go to the automation parameters.
  track->showAutomationControls = 1;
  ASSERT_EQ(Bus_SetSurroundPanPosition(bus, 0.5f, -0.5f), S_OK);
  EXPECT_FLOAT_EQ(automation->GetValue(kParamPan, 0), 0.5f);
  EXPECT_FLOAT_EQ(automation->GetValue(kParamSurroundFrontBack, 0), -0.5f);
  ASSERT_EQ(Bus_SetSurroundPanCenter(bus, 0.75f), S_OK);
  EXPECT_FLOAT_EQ(automation->GetValue(kParamSurroundCenter, 0), 0.75f);
  // The channel keeps the -0.5 written while the controls were off, although the automation pan is
  // now 0.5.
  EXPECT_FLOAT_EQ(bus->GetPan().x, -0.5f) << "the channel's pan stayed";
}

TEST_F(PanBusTest, SurroundConversionGivesFeedingBusesTheSurroundEnvelopes) {
  AttachChannels();
  STrackViewBusContext* track = BusTrack();
  ASSERT_NE(track, nullptr);
  ASSERT_EQ(EnvelopeList_CreateTyped(project, &track->envelopes, 2, kEnvPan, nullptr), S_OK);
  Envelope* pan = EnvelopeList_Find(&track->envelopes, kEnvPan);
  ASSERT_NE(pan, nullptr);
  Envelope_AddPointAt(&track->envelopes, pan, 1000, FALSE);
  // Only y is off zero, so the 0.5 expected in the first front/back point at the end can be traced
  // to the bus.
  ASSERT_EQ(bus->SetPan(0.0f, 0.5f, 1.0f, 0.0f, 0.0f, 0, 0), S_OK);

  project->audioProps->masterBusMode = kMasterModeStereo;  // the bus feeds no surround master
  // A bus that is left out is not a failure: the conversion returns S_OK and adds no envelope. The
  // same project can then be converted again under a surround master.
  ASSERT_EQ(Project_ConvertPanToSurround(project), S_OK);
  EXPECT_EQ(EnvelopeList_Find(&track->envelopes, kEnvSurroundFrontBack), nullptr);

  project->audioProps->masterBusMode = kMasterModeSurround;
  ASSERT_EQ(Project_ConvertPanToSurround(project), S_OK);
  const Envelope* frontBack = EnvelopeList_Find(&track->envelopes, kEnvSurroundFrontBack);
  ASSERT_NE(frontBack, nullptr);
  EXPECT_NE(EnvelopeList_Find(&track->envelopes, kEnvSurroundSmoothness), nullptr);
  EXPECT_NE(EnvelopeList_Find(&track->envelopes, kEnvSurroundCenter), nullptr);
  // Pan has points at 0 and 1000, so front/back must have two as well.
  EXPECT_EQ(Envelope_PointCount(frontBack), Envelope_PointCount(pan));  // shared point times
  EXPECT_FLOAT_EQ(Envelope_Points(frontBack)[0].value, 0.5f);  // starts at the bus's y
}

}  // namespace
