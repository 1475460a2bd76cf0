// The bus automation interface over a kernel mixer: the parameter table and
// its records, the static values that act on the bus channel, the reports of
// changed values, the enumeration that only buses and soft synths give their
// sends, undo steps and edit groups, envelope creation, and the send
// envelopes' way through the stream a bus row's undo record uses.
#include "model/automation/busautomation.h"

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "audio/transportclient.h"
#include "controlsurface/controlsurface.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/channeledits.h"
#include "model/mixer/channelviews.h"
#include "model/storage/envelopestream.h"
#include "model/tests/fakecontrolsurface.h"
#include "model/tests/mixerlists.h"
#include "model/tests/model_fixture.h"
#include "persistence/undochannel.h"

namespace {

// One call of the control surface manager, flattened from the change event by the callback of the
// fixture's manager member. Tests clear the list before an action and then look at what it added.
struct Report {
  uint32_t mask;
  void* object;
  uint32_t channel;     // the channel mask of a per-channel report
  uint32_t perChannel;  // 1 for a per-channel report
};

// Sets up one channel of each kind the tests need and gives access to the automation behind it: Of
// asks Row for the channel's bus row and takes the interface from it. Strip adds a second listener
// to a channel, so a test can tell what a mixer strip hears from what the control surfaces hear.
class BusAutomationTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    App_CurrentProject = project;
    // The project's change bits land in a member of the fixture, where tests can clear and read
    // them. TearDown takes the pointer back before the fixture is gone.
    project->changeWordPtr = &changeWord;
    ASSERT_EQ(QzMixer::Create(&mixer, 2, 0), S_OK);
    bus = Add(kMixerBus, 1);
    target = Add(kMixerBus, 2);
    fxSend = Add(kMixerFxSend, 1);
    synth = Add(kMixerSoftSynth, 1);
    inputBus = Add(kMixerInputBus, 1);
    master = mixer->FindChannel(kMixerMaster, 0);
    QZAUDIOPROPS* props = project->audioProps;
    // The mixer's channels are entered in the project's list, so all of them must have been added
    // by now. The macro is needed because a fatal failure inside the helper would only leave the
    // helper.
    ASSERT_NO_FATAL_FAILURE(ListMixerObjects(&props->channels, mixer));
    ASSERT_EQ(AudioProps_SortChannelList(props->channels), S_OK);
    // The counts have to agree with the channels added above: two buses and one each of input bus,
    // FX send and soft synth.
    props->busCount = 2;
    props->inputBusCount = 1;
    props->fxSendCount = 1;
    props->softSynthCount = 1;
    // Pins down that FX send index 0 of a parameter means this channel; the static value cases
    // compare against it.
    ASSERT_EQ(Project_GetFxSendBus(project, 0), fxSend);
    ControlSurface_InstallManager(&manager);
  }
  void TearDown() override {
    // The manager goes first, so that nothing done during the teardown is reported to it.
    ControlSurface_InstallManager(nullptr);
    TransportClient_SetState(0);
    // Rows and strips hang on the channels and are destroyed while project and mixer both still
    // exist. The mixer itself goes last, after the project has let go of its channels.
    for (MixerChannel* channel : {bus, target, fxSend, synth, inputBus, master}) Channel_DestroyComponents(channel);
    App_CurrentProject = nullptr;
    project->changeWordPtr = nullptr;
    ModelTest::TearDown();  // releases the project's channel references first
    QzMixer::Destroy(mixer);
  }
  // AddChannel hands out a reference, which is released at once. The pointer returned is borrowed
  // from the mixer and is valid until the mixer is destroyed.
  MixerChannel* Add(int32_t kind, int32_t index) {
    MixerChannel* channel = nullptr;
    EXPECT_EQ(mixer->AddChannel(kind, index, &channel), S_OK);
    channel->Release();
    return channel;
  }
  // The channel's bus row and its automation interface.
  STrackViewBusContext* Row(MixerChannel* channel) {
    // A row is there on request even after Channel_DestroyComponents, and it is then a new one
    // with new automation; the last test uses this to start each mode afresh.
    const ChannelComponentFindArgs find{project, channel, kContextBusTrack, TRUE};
    return static_cast<STrackViewBusContext*>(Channel_FindComponent(&find));
  }
  CBusAutomationInterface* Of(MixerChannel* channel) {
    STrackViewBusContext* row = Row(channel);
    return row ? static_cast<CBusAutomationInterface*>(row->automation) : nullptr;
  }
  // The context is handed over to the channel and not deleted by the tests; it goes with the
  // channel's other components, so the returned pointer must not be used after that.
  SNotifiedBusContext* Strip(MixerChannel* channel) {
    auto* context = new SMixViewBusContext();
    ChannelComponentAddArgs args{channel, context};
    EXPECT_EQ(Channel_AddComponent(&args), S_OK);
    return context;
  }
  // The project may have no undo buffer until a first step is made, which counts as 0 steps.
  int32_t Steps() const { return project->undoBuffer ? project->undoBuffer->stepCount : 0; }

  QzMixer* mixer = nullptr;
  MixerChannel *bus = nullptr, *target = nullptr, *fxSend = nullptr, *synth = nullptr, *inputBus = nullptr,
               *master = nullptr;
  std::vector<Report> reports;
  // The callback stores into reports through this, and keeps words 1 and 2 of the event as the
  // channel mask and the per-channel mark.
  FakeControlSurfaceManager manager{[this](const ControlSurfaceChangeEvent& change, void* object) {
    reports.push_back({change.mask, object, change.words[1], change.words[2]});
  }};
  volatile LONG changeWord = 0;
};

TEST_F(BusAutomationTest, CountsRecordsAndOutOfRangeParameters) {
  CBusAutomationInterface* a = Of(bus);
  ASSERT_NE(a, nullptr);
  // Indexed by parameter type, so the position in the list matters: types 10 to 13 have 32 indexes
  // each, 14 to 17 have 26, and type 18 has 100. Type 0 and the types from 21 on have none.
  const int32_t counts[] = {0, 1, 6, 1, 1, 1, 1, 1, 1, 1, 32, 32, 32, 32, 26, 26, 26, 26, 100, 1, 1, 0, 0, 0, 0};
  for (int32_t type = 0; type < int32_t(std::size(counts)); ++type) {
    SCOPED_TRACE(type);
    EXPECT_EQ(a->GetParamCount(type), counts[type]);
    const int32_t count = counts[type];
    // Types without indexes are left out, as count - 1 would be -1 for them. The checks after this
    // block still run with index 0, which is out of range for these types.
    if (count) {
      EXPECT_NE(a->GetParamRecord(type, count - 1), nullptr);
      // Every index has a record of its own.
      EXPECT_NE(a->GetParamRecord(type, 0), count > 1 ? a->GetParamRecord(type, count - 1) : nullptr);
    }
    // The first index past the end and a negative one both give no record. Reading such a
    // parameter gives 0 and storing is refused, so a caller with a wrong index changes nothing.
    EXPECT_EQ(a->GetParamRecord(type, count), nullptr);
    EXPECT_EQ(a->GetParamRecord(type, -1), nullptr);
    EXPECT_EQ(a->GetValue(type, count), 0.0f);
    EXPECT_FALSE(a->StoreValue(type, count, 0, 0.5f));
  }
  EXPECT_EQ(a->GetParamCount(kParamLastType + 1), 0);
  EXPECT_EQ(a->GetUndoOp(kParamVolume, 1), 0);
  // Records of types with several indexes are their own, not the single ones.
  EXPECT_NE(a->GetParamRecord(kParamBusSendLevel, 0), a->GetParamRecord(kParamFxSendLevel, 0));
  // Static values never carry an automation state, however often they are asked for.
  for (int32_t type : {2, 4, 6, 8, 11, 13, 15, 17, 20}) {
    // The state is forced into the record, and asking for the record again must bring it back to
    // off. The reset happens on access, not when the state is set.
    a->GetParamRecord(type, 0)->state = kParamStateWriting;
    EXPECT_EQ(a->GetParamRecord(type, 0)->state, kParamStateOff) << type;
  }
  // The counterpart: a send level that can be automated keeps the state put into its record.
  a->GetParamRecord(kParamBusSendLevel, 3)->state = kParamStateRead;
  EXPECT_EQ(a->GetParamType(kParamBusSendLevel, 3), kParamStateRead);
}

TEST_F(BusAutomationTest, AttachStartsTheAutomationValuesAtTheirDefaults) {
  // Set before the row is first asked for, because the values are taken from the preference when
  // the automation is attached; a later change would not show in the values checked below.
  g_appPrefs.defaultSendLevel = 0.75f;
  CBusAutomationInterface* a = Of(bus);
  ASSERT_NE(a, nullptr);
  // The channel level and the automation volume are separate values: the channel goes to 0.5 while
  // the volume parameter stays at 1.0.
  ASSERT_EQ(bus->SetLevel(0.5, 0), S_OK);
  EXPECT_FLOAT_EQ(a->GetValue(kParamVolume, 0), 1.0f);
  // 25 and 31 are the last indexes of the 26 bus sends and 32 FX sends, so the default must have
  // reached the ends of both tables.
  EXPECT_FLOAT_EQ(a->GetValue(kParamBusSendLevel, 25), 0.75f);
  EXPECT_FLOAT_EQ(a->GetValue(kParamFxSendLevel, 31), 0.75f);
  EXPECT_FLOAT_EQ(a->GetValue(kParamBusSendPan, 0), 0.0f);
  EXPECT_FLOAT_EQ(a->GetValue(kParamMute, 0), 0.0f);
  EXPECT_FLOAT_EQ(a->GetAutomationValue(kParamBusSendLevel, 1), 0.75f);
  // The reset leaves the channel and its sends alone.
  EXPECT_DOUBLE_EQ(bus->GetLevel(0), 0.5);
  QzMixerSend send = {};
  // A default of 0.75 in the table does not create a send in the mixer.
  EXPECT_FALSE(bus->GetSend(kMixerBus, 2, &send));
  // The preference is global, so it is put back for the tests that follow; the static value test
  // expects a send level of 1.0.
  g_appPrefs.defaultSendLevel = 1.0f;
}

TEST_F(BusAutomationTest, StaticValuesActOnTheBusChannel) {
  CBusAutomationInterface* a = Of(bus);
  ASSERT_NE(a, nullptr);
  // The start values differ from those the cases write, so a pan or send write that resets its
  // neighbours shows up in the checks after the loop.
  ASSERT_EQ(bus->SetPan(0.1f, 0.2f, 1.0f, 0.3f, 0.4f, 1, 0), S_OK);
  ASSERT_EQ(bus->SetSendValue(kMixerBus, 2, 0.0f, 7, 9), S_OK);
  // The answer of GetSend is ignored on purpose of the lambda's return type: a send that does not
  // exist comes back as zeros, and the cases, which expect values other than 0, then fail.
  const auto sendOf = [&](int32_t kind, int32_t index) {
    QzMixerSend send = {};
    bus->GetSend(kind, index, &send);
    return send;
  };
  // Indexes do not match channel numbers. Gain index 3 lands in channel level 5 and index 4 in
  // level 2, while send index 1 means bus 2, as parameters count from 0 and the mixer's buses from
  // 1. The answer is TRUE for the send levels and FALSE for the other static values, though all of
  // them take effect.
  const struct {
    const char* name;
    int32_t type, index;
    float value;
    BOOL answer;
    std::function<double()> channel;  // the channel state the value lands in
  } cases[] = {
      {"gain of the rear right", kParamVolumeTrim, 3, 0.5f, FALSE, [&] { return bus->GetLevel(5); }},
      {"gain of the centre", kParamVolumeTrim, 4, 0.25f, FALSE, [&] { return bus->GetLevel(2); }},
      {"pan position", kParamPanTrim, 0, -0.5f, FALSE, [&] { return bus->GetPan().x; }},
      {"front/back", kParamSurroundFrontBackTrim, 0, 0.75f, FALSE, [&] { return bus->GetPan().y; }},
      {"centre", kParamSurroundCenterTrim, 0, 0.6f, FALSE, [&] { return bus->GetPan().center; }},
      {"send level to bus 2", kParamBusSendLevelTrim, 1, 0.5f, TRUE, [&] { return sendOf(kMixerBus, 2).level; }},
      {"send level to the FX send", kParamFxSendLevelTrim, 0, 0.25f, TRUE,
       [&] { return sendOf(kMixerFxSend, fxSend->GetIndex()).level; }},
      {"send pan to bus 2", kParamBusSendPanTrim, 1, -0.25f, FALSE, [&] { return sendOf(kMixerBus, 2).value; }},
      {"send pan to the FX send", kParamFxSendPanTrim, 0, 0.5f, FALSE,
       [&] { return sendOf(kMixerFxSend, fxSend->GetIndex()).value; }},
      {"any value but 0 mutes", kParamMuteTrim, 0, 0.25f, FALSE, [&] { return bus->GetMute() ? 1.0 : 0.0; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(a->StoreValue(c.type, c.index, 0, c.value), c.answer);
    // Mute is a switch, so 0.25 reads back as 1.0; the other values come back as written.
    const double expected = c.type == kParamMuteTrim ? 1.0 : c.value;
    EXPECT_NEAR(c.channel(), expected, 1e-6);
    EXPECT_NEAR(a->GetValue(c.type, c.index), expected, 1e-6);
    EXPECT_NEAR(a->GetAutomationValue(c.type, c.index), expected, 1e-6) << "a static value is its own stored value";
  }
  // Each pan write kept the panner's other values; the send pan its words.
  const QzMixerPan pan = bus->GetPan();
  // The cases wrote x, y and centre one at a time. Had one of them built a new pan and not changed
  // the current one, 0.4 and mode 1 would be lost.
  EXPECT_FLOAT_EQ(pan.w, 0.4f);
  EXPECT_EQ(pan.mode, 1);
  EXPECT_EQ(sendOf(kMixerBus, 2).words[0], 7u);
  EXPECT_EQ(sendOf(kMixerBus, 2).words[1], 9u);
  // The automation values stayed where they were.
  EXPECT_FLOAT_EQ(a->GetValue(kParamPan, 0), 0.0f);
  // The case above set the channel's send to 0.5 through the static parameter, and the automation
  // value of the same send is still at its default.
  EXPECT_FLOAT_EQ(a->GetValue(kParamBusSendLevel, 1), 1.0f);
  // Storing exactly 0 lifts the mute that the last case set. The answer is FALSE here too, so it
  // says nothing about success.
  EXPECT_TRUE(a->StoreValue(kParamMuteTrim, 0, 0, 0.0f) == FALSE && !bus->GetMute());
}

TEST_F(BusAutomationTest, ChangedValuesAreReportedOnlyWhileTheTransportStands) {
  CBusAutomationInterface* a = Of(bus);
  ASSERT_NE(a, nullptr);
  SNotifiedBusContext* strip = Strip(bus);
  // mask is what the control surfaces are told and kind the code that reaches the strip; both
  // describe the same change.
  const struct {
    int32_t type, index;
    float value;
    uint32_t mask;
    int32_t kind;
  } cases[] = {
      {kParamVolume, 0, 0.5f, 0x08, kChannelChangeLevel},        {kParamPan, 0, 0.5f, 0x10, kChannelChangePan},
      {kParamSurroundSmoothness, 0, 0.5f, 0x10, kChannelChangePan}, {kParamFxSendLevel, 3, 0.5f, 0x20, 25},
      {kParamBusSendPan, 1, 0.5f, 0x20, 25},                     {kParamMute, 0, 1.0f, 0x01, kChannelChangeMute},
  };
  // The stopped round runs first and leaves its values in the table, which the playing round has
  // to differ from.
  for (bool playing : {false, true}) {
    TransportClient_SetState(playing ? 1 : 0);
    ASSERT_EQ(TransportState_IsPlaying() != FALSE, playing);
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "type " << c.type << (playing ? " playing" : " stopped"));
      // Half the value while playing: 0.5 is already stored from the stopped round, and storing it
      // again would count as no change and answer FALSE. Volume goes to 0.25 instead.
      const float value = playing ? c.value / 2 : c.value;
      reports.clear();
      strip->changes = 0;
      changeWord = 0;
      // The traces of the previous case are cleared in all four places, so that the checks below
      // see the effect of this one store.
      a->GetParamRecord(c.type, c.index)->changed = 0;
      EXPECT_TRUE(a->StoreValue(c.type, c.index, 0, value));
      EXPECT_FLOAT_EQ(a->GetValue(c.type, c.index), value);
      EXPECT_NE(changeWord & 0x20000000, 0) << "the change bit is set while playing too";
      EXPECT_EQ(a->GetParamRecord(c.type, c.index)->changed, 1);
      // While the transport plays, the value, the change bit and the record's changed mark are
      // still updated; only the messages to surfaces and strip stay away.
      if (playing) {
        EXPECT_TRUE(reports.empty());
        EXPECT_EQ(strip->changes, 0);
        continue;
      }
      ASSERT_EQ(reports.size(), 1u);
      EXPECT_EQ(reports[0].mask, c.mask);
      EXPECT_EQ(reports[0].object, bus);
      EXPECT_EQ(strip->lastCode, c.kind);
      // The same value again changes nothing and tells no one.
      reports.clear();
      EXPECT_FALSE(a->StoreValue(c.type, c.index, 0, value));
      EXPECT_TRUE(reports.empty());
    }
  }
  TransportClient_SetState(0);
  // A send level answers 1 and reports even when it did not change; the
  // mixer strip that made it hears nothing (source 4), the surfaces do.
  EXPECT_TRUE(a->StoreValue(kParamBusSendLevelTrim, 1, 0, 0.5f));
  reports.clear();
  strip->changes = 0;
  EXPECT_TRUE(a->StoreValue(kParamBusSendLevelTrim, 1, 4, 0.5f));
  bool sendReport = false;
  // The surfaces may get more than one report for a send, so the expected mask is searched for and
  // not taken from a fixed position.
  for (const Report& r : reports) sendReport |= r.mask == 0x820;
  EXPECT_TRUE(sendReport);
  EXPECT_EQ(strip->changes, 0);
  // Source 0 with the same unchanged level does reach the strip, so the silence above is due to
  // the source and not to the equal value.
  EXPECT_TRUE(a->StoreValue(kParamBusSendLevelTrim, 1, 0, 0.5f));
  EXPECT_EQ(strip->lastCode, 25);
  // The surround master reports its changes for every channel.
  project->audioProps->masterBusMode = kMasterModeSurround;
  CBusAutomationInterface* m = Of(master);
  ASSERT_NE(m, nullptr);
  reports.clear();
  EXPECT_TRUE(m->StoreValue(kParamVolume, 0, 0, 0.5f));
  ASSERT_EQ(reports.size(), 1u);
  // All channel bits are set because the volume applies to the whole master; a report for a single
  // channel carries one bit, as the touch test below shows.
  EXPECT_EQ(reports[0].channel, 0xFFFFFFFFu);
  EXPECT_EQ(reports[0].perChannel, 1u);
}

TEST_F(BusAutomationTest, OnlyBusesAndSoftSynthsEnumerateTheirSends) {
  const struct {
    const char* name;
    MixerChannel* channel;
    bool sends;
  } cases[] = {{"bus", bus, true}, {"soft synth", synth, true}, {"master", master, false},
               {"FX send", fxSend, false}, {"input bus", inputBus, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CBusAutomationInterface* a = Of(c.channel);
    ASSERT_NE(a, nullptr);
    // One slot more than there are types, so that even the end position, kParamLastType + 1, is a
    // valid index.
    int32_t perType[kParamLastType + 2] = {};
    int32_t type = 0, index = 0, previous = 0;
    bool ordered = true;
    // The walk starts at type 0, which has no parameters, and NextParam moves type and index on in
    // place. At the end it answers FALSE and leaves type one past the last.
    while (a->NextParam(&type, &index)) {
      ordered &= type >= previous;
      previous = type;
      ++perType[type];
    }
    EXPECT_TRUE(ordered);
    EXPECT_EQ(type, kParamLastType + 1);
    // Types 10 to 17 are the send parameters. Skipping them concerns the walk only: GetParamCount
    // may still give their indexes for a channel that does not enumerate them.
    for (int32_t t = 10; t <= 17; ++t) EXPECT_EQ(perType[t], c.sends ? a->GetParamCount(t) : 0) << t;
    EXPECT_EQ(perType[kParamVolumeTrim], 6);
    EXPECT_EQ(perType[kParamFxParameter], 100);
    EXPECT_EQ(perType[kParamMuteTrim], 1);
    // From the smoothness the next parameter is the first send, or the FX parameters.
    type = kParamSurroundSmoothness, index = 0;
    ASSERT_TRUE(a->NextParam(&type, &index));
    EXPECT_EQ(type, c.sends ? kParamFxSendLevel : kParamFxParameter);
    EXPECT_EQ(index, 0);
  }
}

TEST_F(BusAutomationTest, UndoOperationsFollowTheKindAndEditGroupsShareOneStep) {
  const struct {
    MixerChannel* channel;
    int32_t type, op;
  } ops[] = {
      {master, kParamVolume, 172},       {bus, kParamVolumeTrim, 173},     {fxSend, kParamVolume, 602},
      {synth, kParamVolume, 392},        {inputBus, kParamVolume, 0},      {bus, kParamPan, 1088},
      {bus, kParamSurroundCenterTrim, 1090}, {bus, kParamSurroundSmoothness, 1091}, {bus, kParamBusSendLevel, 226},
      {bus, kParamFxSendLevelTrim, 226}, {synth, kParamFxSendLevel, 444},  {master, kParamBusSendLevel, 0},
      {bus, kParamBusSendPan, 252},      {synth, kParamFxSendPanTrim, 470}, {bus, kParamFxParameter, 310},
      {bus, kParamMute, 1093},           {bus, kParamSurroundFrontBack, 0}, {bus, kParamMuteTrim, 0},
  };
  for (const auto& o : ops) EXPECT_EQ(Of(o.channel)->GetUndoOp(o.type, 0), o.op) << o.type;
  project->audioProps->masterBusMode = kMasterModeSurround;
  EXPECT_EQ(Of(bus)->GetUndoOp(kParamPanTrim, 0), 1089);
  project->audioProps->masterBusMode = kMasterModeStereo;

  CBusAutomationInterface* a = Of(bus);
  const int32_t before = Steps();
  a->BeginParamUndo(kParamSurroundFrontBack, 0);  // no undo operation: no step
  EXPECT_EQ(Steps(), before);
  a->BeginParamUndo(kParamBusSendLevelTrim, 1);
  EXPECT_EQ(Steps(), before + 1);
  EXPECT_EQ(project->undoBuffer->opCode, 226);
  // Several edits of a group, of this bus and of another object, make one step.
  a->BeginGroupEdit();
  a->BeginParamUndo(kParamVolume, 0);
  Of(synth)->BeginParamUndo(kParamVolume, 0);
  a->BeginParamUndo(kParamMute, 0);
  EXPECT_FALSE(AutomationEditGroup_HeldStep() == nullptr);
  a->EndGroupEdit(FALSE);
  EXPECT_EQ(Steps(), before + 2);
  EXPECT_EQ(project->undoBuffer->opCode, 173) << "the group's first edit names the step";
  EXPECT_EQ(AutomationEditGroup_HeldStep(), nullptr);
  EXPECT_FALSE(AutomationEditGroup_IsActive());
  // A touch in write mode records the edit and arms the parameter's envelope.
  a->SetAutomationState(kAutomationWrite, FALSE);
  EXPECT_EQ(a->Touch(kParamBusSendLevel, 1, 6, TRUE, FALSE, 0), S_OK);
  EXPECT_EQ(a->GetParamType(kParamBusSendLevel, 1), kParamStateWriting);
  EXPECT_NE(EnvelopeList_Find(&Row(bus)->envelopes, 4), nullptr) << "the send to bus 2 has key 4";
  EXPECT_GT(Steps(), before + 2);
}

TEST_F(BusAutomationTest, EnvelopesAreCreatedOnceAndOnlyInWriteMode) {
  CBusAutomationInterface* a = Of(bus);
  STrackViewBusContext* row = Row(bus);
  const struct {
    int32_t type, index, key;
  } params[] = {{kParamBusSendLevel, 1, 4}, {kParamBusSendPan, 1, 401}, {kParamFxSendLevel, 0, 64},
                {kParamFxSendPan, 0, 424},  {kParamVolume, 0, kEnvVolume}, {kParamMute, 0, kEnvMute}};
  a->SetAutomationState(kAutomationRead, FALSE);
  for (const auto& p : params) EXPECT_EQ(a->GetOrCreateEnvelope(p.type, p.index), nullptr) << p.key;
  EXPECT_EQ(EnvelopeList_Count(&row->envelopes), 0);
  a->SetAutomationState(kAutomationWrite, FALSE);
  for (const auto& p : params) {
    Envelope* created = a->GetOrCreateEnvelope(p.type, p.index);
    ASSERT_NE(created, nullptr) << p.key;
    EXPECT_EQ(created->typeKey, p.key);
    EXPECT_EQ(a->GetOrCreateEnvelope(p.type, p.index), created) << p.key;
  }
  EXPECT_EQ(EnvelopeList_Count(&row->envelopes), int32_t(std::size(params)));
  EXPECT_EQ(a->GetOrCreateEnvelope(kParamVolumeTrim, 0), nullptr) << "static values have no envelope";

  // The send envelopes come back whole from the stream the bus row's undo record writes.
  Envelope* level = EnvelopeList_Find(&row->envelopes, 4);
  ASSERT_NE(level, nullptr);
  Envelope_AddPointAt(&row->envelopes, level, 5000000, FALSE);
  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  ASSERT_EQ(EnvelopeList_Persist(&row->envelopes, stream, TRUE), S_OK);
  ASSERT_EQ(stream->Seek({}, STREAM_SEEK_SET, nullptr), S_OK);
  EnvelopeList loaded{};
  BusEnvelopeOwner owner{kEnvelopeOwnerBus, bus};
  ASSERT_EQ(EnvelopeList_Init(&loaded, &owner), S_OK);
  ASSERT_EQ(EnvelopeList_Load(stream, TRUE, project, &loaded, &owner), S_OK);
  stream->Release();
  ASSERT_EQ(EnvelopeList_Count(&loaded), EnvelopeList_Count(&row->envelopes));
  for (const auto& p : params) {
    const Envelope* was = EnvelopeList_Find(&row->envelopes, p.key);
    const Envelope* is = EnvelopeList_Find(&loaded, p.key);
    ASSERT_NE(is, nullptr) << p.key;
    EXPECT_EQ(Envelope_PointCount(is), Envelope_PointCount(was)) << p.key;
    EXPECT_EQ(is->minimum, was->minimum) << p.key;
    EXPECT_EQ(is->maximum, was->maximum) << p.key;
    for (int32_t i = 0; i < Envelope_PointCount(was); ++i) {
      EXPECT_EQ(Envelope_Points(is)[i].time, Envelope_Points(was)[i].time) << p.key;
      EXPECT_EQ(Envelope_Points(is)[i].value, Envelope_Points(was)[i].value) << p.key;
    }
  }
  EnvelopeList_Clear(&loaded);
}

TEST_F(BusAutomationTest, TheSurroundMasterReportsTouchesAndModesPerChannel) {
  project->audioProps->masterBusMode = kMasterModeSurround;
  CBusAutomationInterface* m = Of(master);
  ASSERT_NE(m, nullptr);
  SNotifiedBusContext* strip = Strip(master);
  const struct {
    int32_t type, index;
    uint32_t mask, channel;
  } touches[] = {{kParamVolumeTrim, 2, 0x80A, 0x10}, {kParamVolume, 0, 0x0A, 0x1}, {kParamPanTrim, 0, 0x812, 0x1},
                 {kParamVolumeTrim, 5, 0x80A, 0x8}};
  for (const auto& t : touches) {
    reports.clear();
    m->Touch(t.type, t.index, 6, TRUE, FALSE, 0);
    bool found = false;
    for (const Report& r : reports) found |= r.perChannel == 1 && r.mask == t.mask && r.channel == t.channel;
    EXPECT_TRUE(found) << t.type << " " << t.index;
    m->Touch(t.type, t.index, 6, FALSE, FALSE, 0);
  }
  reports.clear();
  m->Touch(kParamMute, 0, 6, TRUE, FALSE, 0);
  for (const Report& r : reports) EXPECT_NE(r.perChannel, 1u) << "the mute reports no channel";
  // A mode change reports for channel 3 and tells every component, the row too.
  reports.clear();
  strip->changes = 0;
  m->SetAutomationState(kAutomationRead, FALSE);
  bool modeReport = false;
  for (const Report& r : reports) modeReport |= r.perChannel == 1 && r.channel == 3 && r.mask == 2;
  EXPECT_TRUE(modeReport);
  EXPECT_EQ(strip->lastCode, 14);
  EXPECT_EQ(Row(master)->lastChange, 14);
  // Another bus reports its mode as a whole.
  reports.clear();
  Of(bus)->SetAutomationState(kAutomationRead, FALSE);
  bool wholeReport = false;
  for (const Report& r : reports) wholeReport |= r.perChannel == 0 && r.mask == 2 && r.object == bus;
  EXPECT_TRUE(wholeReport);
}

TEST_F(BusAutomationTest, WritingABusSendTouchesOrLatchesItsOwnEnvelope) {
  constexpr int64_t kMs = 10000;
  const struct {
    const char* name;
    int32_t writeMode;
    int32_t stateAfterRelease;  // while the transport still plays
  } modes[] = {{"touch: the release ends the write", kWriteModeTouch, kParamStateArmed},
               {"latch: the write goes on until the transport stops", kWriteModeLatch, kParamStateWriting}};
  for (const auto& m : modes) {
    SCOPED_TRACE(m.name);
    Channel_DestroyComponents(bus);
    CBusAutomationInterface* a = Of(bus);
    ASSERT_NE(a, nullptr);
    a->SetWriteMode(m.writeMode, FALSE);
    a->SetAutomationState(kAutomationWrite, FALSE);
    TransportClient_SetState(kTransportPlaying);
    EXPECT_EQ(a->Touch(kParamBusSendLevel, 1, 6, TRUE, FALSE, 1000 * kMs), S_OK);
    EXPECT_EQ(a->SetValueAt(kParamBusSendLevel, 1, 6, 1000 * kMs, 0.5f, FALSE), S_OK);
    a->ReleaseIdleTouches(1250 * kMs);
    EXPECT_EQ(a->Touch(kParamBusSendLevel, 1, 6, FALSE, FALSE, 1500 * kMs), S_OK);
    EXPECT_EQ(a->GetParamType(kParamBusSendLevel, 1), m.stateAfterRelease);
    const Envelope* written = EnvelopeList_Find(&Row(bus)->envelopes, 4);
    ASSERT_NE(written, nullptr) << "the send to bus 2 has key 4";
    bool valueWritten = false;
    for (int32_t i = 0; i < Envelope_PointCount(written); ++i)
      valueWritten |= Envelope_Points(written)[i].time == 1000 * kMs && Envelope_Points(written)[i].value == 0.5f;
    EXPECT_TRUE(valueWritten);
    EXPECT_FLOAT_EQ(a->GetValue(kParamBusSendLevel, 1), 0.5f);
    // No other send gained an envelope.
    EXPECT_EQ(EnvelopeList_Count(&Row(bus)->envelopes), 1);
    TransportClient_SetState(0);
  }
}

}  // namespace
