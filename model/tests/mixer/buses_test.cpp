/*
 * Tests adding, removing and routing mixer buses, FX sends and input buses in a project. Each test
 * drives the Project_ functions and then compares the stored audio properties, the live mixer
 * channels, the tracks that feed them and the undo buffer, since one call has to keep these in
 * agreement. A global observer copies the undo records into a global list, which the fixture
 * clears before every test. Tests prepare their state with undo off, so a later step count covers
 * only the call under test.
 */
#include "model/tests/mixer_fixture.h"

#include "model/edit/buses.h"
#include "model/mixersync/audiopropchanges.h"
#include "model/storage/mixerbusrecord.h"
#include "persistence/undobuffer.h"
#include "persistence/undomixerbus.h"
#include "timeline/busrows.h"

namespace {

// One undo record as the observer saw it. kind and index stay 0 unless the record is a mixer bus
// record, so check what or recordKind before relying on them.
struct Recorded {
  int what;
  int32_t kind, index;
  int recordKind;
};
std::vector<Recorded> g_records;

struct RecordsObserver final : IUndoRecordObserver {
  void OnRecord(QZPROJECT*, int what, const void* object, int kind) override {
    Recorded r{what, 0, 0, kind};
    // The type behind object depends on what, so the cast is valid only inside this branch. The
    // key's fields are copied out, so the list keeps no pointer to it.
    if (what == kUndoRecordMixerBus) {
      const auto* key = static_cast<const UndoMixerBusKey*>(object);
      r.kind = key->channelKind;
      r.index = key->channelIndex;
    }
    g_records.push_back(r);
  }
} g_observer;

class BusesTest : public MixerTest {
 protected:
  // The base fixture comes first because the channel lists are built on its project. The list is
  // emptied before the observer goes in, so records of an earlier test can't be counted here.
  void SetUp() override {
    MixerTest::SetUp();
    g_records.clear();
    UndoBuffer_InstallRecordObserver(&g_observer);
    ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  }
  // The observer is taken out before the base teardown, so nothing recorded while the project goes
  // away reaches the list.
  void TearDown() override {
    UndoBuffer_InstallRecordObserver(nullptr);
    MixerTest::TearDown();
  }
  // Adds with undo off, so these buses leave the step count at 0. A failed ASSERT here returns
  // from this helper only; the calling test carries on with fewer buses than it asked for.
  void AddBuses(int n, int32_t kind = kMixerBus) {
    for (int i = 0; i < n; ++i) ASSERT_EQ(Project_AddBus(project, kind, nullptr, FALSE), S_OK);
  }
  int32_t Steps() const { return project->undoBuffer->stepCount; }
  QZAUDIOPROPS& P() { return *project->audioProps; }
};

TEST_F(BusesTest, AddingRecordsOneStepAndTheRebuildCountsTheBus) {
  ASSERT_EQ(Project_AddBus(project, kMixerBus, nullptr, TRUE), S_OK);
  EXPECT_EQ(Steps(), 1);
  ASSERT_EQ(g_records.size(), 1u);
  EXPECT_EQ(g_records[0].recordKind, kUndoMixerAddedBus);
  EXPECT_EQ(g_records[0].kind, kMixerBus);
  EXPECT_EQ(P().busCount, 1);
  // The route flag with a bus number of 0 is the master, which is where a new bus plays. A new
  // input bus starts with its output off instead.
  EXPECT_EQ(P().busOutputs[0], kMixerRouteToBus);
  MixerChannel* bus = Project_GetBus(project, 0);
  ASSERT_NE(bus, nullptr);
  EXPECT_STREQ(bus->GetName(), L"Bus A");
  // Adding a bus also gives its channel a track context, which is where the row's state, such as
  // its selection and envelopes, is kept.
  ChannelComponentFindArgs find{project, bus, kContextBusTrack, FALSE};
  EXPECT_NE(Channel_FindComponent(&find), nullptr);
  EXPECT_EQ(CountChanges(0x20000, 0x202), 1);

  ASSERT_EQ(Project_AddBus(project, kMixerInputBus, nullptr, TRUE), S_OK);
  EXPECT_EQ(P().inputBusOutputs[0], static_cast<uint32_t>(kInputBusOutputOff));
  ASSERT_EQ(Project_AddBus(project, kMixerFxSend, nullptr, TRUE), S_OK);
  EXPECT_EQ(P().fxSendCount, 1);
  EXPECT_EQ(Steps(), 3);
}

// A new bus, FX send or input bus takes the preferred position and centre
// level and speakers into its own pan, the one the mix plays, and the project
// stores it so; its control block keeps the preferred speakers and pan type.
TEST_F(BusesTest, NewChannelsTakeThePreferredPanDefaults) {
  // The centre is a linear gain: 0.5 is about -6 dB and 4.0 about +12 dB. All the values are exact
  // in binary, so the checks below can compare floats with plain equality.
  const struct {
    const char* name;
    float x, y, centre;  // the preferences
  } cases[] = {{"the defaults: centred, 0 dB to the centre", 0.0f, 0.0f, 1.0f},
               {"left and to the rear, the centre at -6 dB", -0.25f, 0.5f, 0.5f},
               {"hard right and front, no centre", 1.0f, -1.0f, 0.0f},
               {"the centre at the trim's +12 dB", 0.75f, 0.0f, 4.0f}};
  g_appPrefs.busSurroundMask = 0x3;
  g_appPrefs.defaultTrackPanType = 2;
  // Channels pile up from case to case, so each kind keeps its own next index: the third case
  // looks at index 2 of every kind.
  int32_t added[3] = {};  // per kind below
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_appPrefs.busPanDefault1 = c.x;
    g_appPrefs.busPanDefault2 = c.y;
    g_appPrefs.busCentreDefault = c.centre;
    const int32_t kinds[3] = {kMixerBus, kMixerFxSend, kMixerInputBus};
    for (int k = 0; k < 3; ++k) {
      const int32_t kind = kinds[k];
      ASSERT_EQ(Project_AddBus(project, kind, nullptr, FALSE), S_OK);
      const int32_t index = added[k]++;
      // Plain buses are looked up by a number from 1, the other kinds from 0. For index 1 this
      // asks for bus 2 but for FX send 1. FromBus below takes the index from 0 for all three
      // kinds.
      MixerChannel* channel = Project_GetBusByKind(project, kind, kind == kMixerBus ? index + 1 : index);
      ASSERT_NE(channel, nullptr) << kind;
      const QzMixerPan pan = channel->GetPan();
      EXPECT_EQ(pan.x, c.x) << kind;
      EXPECT_EQ(pan.y, c.y) << kind;
      EXPECT_EQ(pan.center, c.centre) << kind;
      EXPECT_EQ(pan.depth, 1.0f) << kind;
      EXPECT_EQ(pan.w, 0.0f) << kind;
      MixerBusRecord stored;
      stored.Init();
      ASSERT_EQ(stored.FromBus(project->audioProps, kind, index, 0, -2, channel), S_OK) << kind;
      EXPECT_EQ(stored.panValues[0], c.x) << kind;
      EXPECT_EQ(stored.panValues[1], c.y) << kind;
      EXPECT_EQ(stored.panValues[3], c.centre) << kind;
      // Only the low six bits are compared, both here and in the stored word; the higher bits are
      // not part of this check.
      EXPECT_EQ(pan.mode & 0x3F, 0x3) << kind << ": the preferred speakers in the pan the mix plays";
      EXPECT_EQ(stored.panWords[0] & 0x3F, 0x3u) << kind << ": and in the saved record";
      const MixerChannelControls& controls = channel->Controls();
      EXPECT_EQ(controls.panMode, 0x3) << kind;
      EXPECT_EQ(controls.panType, 2) << kind;
    }
  }
}

// A bus's pan type (the law the mix plays it with) goes into its saved
// record and comes back with it; a word past the types reads as the first.
TEST_F(BusesTest, TheSavedRecordKeepsTheBussPanType) {
  const struct {
    const char* name;
    uint32_t stored;   // the record's pan type word
    int32_t readBack;  // the pan type the restored bus plays
  } cases[] = {{"add channels", 0, 0}, {"constant power", 2, 2}, {"film", 5, 5}, {"past the types", 6, 0}};
  AddBuses(2);
  MixerChannel* from = Project_GetBusByKind(project, kMixerBus, 1);
  MixerChannel* to = Project_GetBusByKind(project, kMixerBus, 2);
  ASSERT_NE(from, nullptr);
  ASSERT_NE(to, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MixerBusRecord record;
    record.Init();
    // The setter and the record both pass the word through unchanged, so 6 is stored as 6. It
    // becomes 0 only when the record is applied to a channel.
    Channel_SetPanType(from, int32_t(c.stored));
    ASSERT_EQ(record.FromBus(project->audioProps, kMixerBus, 0, 0, -2, from), S_OK);
    EXPECT_EQ(record.panWords[1], c.stored);
    // 3 is a value no case expects, so a restore that left the pan type alone would fail every
    // case.
    to->Controls().panType = 3;
    ASSERT_EQ(record.ApplyPartsTo(to, nullptr, kBusPartLevels), S_OK);
    EXPECT_EQ(to->Controls().panType, c.readBack);
  }
  // The last case leaves 6 on the channel, so a valid type is put back before teardown.
  Channel_SetPanType(from, 0);
}

// The limits are 26 buses and 32 FX sends. Going past one returns 1, as does a kind that can't be
// added this way, while the master gives E_FAIL. SUCCEEDED is true for 1, so a caller must compare
// with S_OK to know that a bus was added.
TEST_F(BusesTest, LimitsAndWrongKindsAddNothing) {
  AddBuses(26);
  g_records.clear();
  const int32_t steps = Steps();
  EXPECT_EQ(Project_AddBus(project, kMixerBus, nullptr, TRUE), 1);
  EXPECT_EQ(Project_AddBus(project, kMixerSoftSynth, nullptr, TRUE), 1);
  EXPECT_EQ(Project_AddBus(project, kMixerMaster, nullptr, TRUE), E_FAIL);
  EXPECT_EQ(Steps(), steps);
  EXPECT_TRUE(g_records.empty());
  EXPECT_EQ(P().busCount, 26);
  AddBuses(32, kMixerFxSend);
  EXPECT_EQ(Project_AddBus(project, kMixerFxSend, nullptr, TRUE), 1);
}

// The Audio page's lower bus count: what went to the buses that go goes to
// the master, what went to the buses that stay is left, in one undo step.
TEST_F(BusesTest, LoweringTheBusCountLetsGoOfTheBusesThatWent) {
  AddBuses(4);
  AddBuses(1, kMixerFxSend);
  // For kMixerBus the index counts from 1, so this routes bus 1, whose word is busOutputs[0]. A
  // bus target needs the route flag plus the bus number. An FX send, two lines down, is indexed
  // from 0 and holds the bare bus number, with 0 for the master.
  ASSERT_EQ(Project_SetBusOutput(project, 1, kMixerRouteToBus | 4, kMixerBus, 3, FALSE), S_OK);
  ASSERT_EQ(Project_SetBusOutput(project, 2, kMixerRouteToBus | 1, kMixerBus, 3, FALSE), S_OK);
  ASSERT_EQ(Project_SetBusOutput(project, 0, 3, kMixerFxSend, 3, FALSE), S_OK);
  QZTRACK* toBus4 = AddTrack(QZTRACK_AUDIO);
  QZTRACK* toBus2 = AddTrack(QZTRACK_AUDIO);
  // outputSelection holds a bus number, with 0 for the master, while busSends is indexed from 0.
  // Bus 4 is therefore selection 4 but send slot 3.
  toBus4->audio.outputSelection = 4;
  toBus2->audio.outputSelection = 2;
  toBus2->audio.busSends[1] = {0x1, 0.5f};  // bus 2
  toBus2->audio.busSends[2] = {0x1, 0.6f};  // bus 3
  toBus2->audio.busSends[3] = {0x1, 0.8f};  // bus 4
  g_records.clear();
  // The whole block is copied and only the count changed, so the call sees no other difference
  // from the current properties.
  QZAUDIOPROPS block = *project->audioProps;
  block.busCount = 2;
  // The caller opens and closes the undo step here. Everything the lower count changes in buses,
  // sends and tracks falls inside it, which is why one step is expected at the end.
  ASSERT_EQ(UndoBegin(project, kUndoOpRemoveBuses, nullptr), S_OK);
  ASSERT_TRUE(SUCCEEDED(Project_SetAudioProperties(project, &block, FALSE)));
  UndoMarkModified(project);
  UndoEnd(project, FALSE);
  EXPECT_EQ(P().busCount, 2);
  EXPECT_EQ(toBus4->audio.outputSelection, 0);
  EXPECT_EQ(toBus2->audio.outputSelection, 2);
  EXPECT_FLOAT_EQ(toBus2->audio.busSends[1].value, 0.5f);
  for (int n : {2, 3}) {
    EXPECT_EQ(toBus2->audio.busSends[n].value, 0.0f) << "bus " << n + 1;
    // Of the two bits tested, the 0x1 set above must be gone and 0x4 must be set. A send that is
    // let go has its flags changed as well as its level zeroed.
    EXPECT_EQ(toBus2->audio.busSends[n].flags & 0x5u, 0x4u) << "bus " << n + 1;
  }
  EXPECT_EQ(P().busOutputs[0], kMixerRouteToBus) << "bus 1 went to bus 4: now the master";
  EXPECT_EQ(P().busOutputs[1], kMixerRouteToBus | 1) << "bus 2 keeps its own word";
  EXPECT_EQ(P().fxSendOutputs[0], 0u) << "the send went to bus 3: now the master";
  int trackRecords = 0;
  // The second track loses two sends, to buses 3 and 4, and must still be recorded only once.
  for (const Recorded& r : g_records) trackRecords += r.what == kUndoRecordTrack;
  EXPECT_EQ(trackRecords, 2) << "each audio track recorded once";
  EXPECT_EQ(Steps(), 1);
}

TEST_F(BusesTest, RemovingABusRenumbersEveryRoutingWord) {
  AddBuses(4);
  AddBuses(1, kMixerFxSend);
  ASSERT_EQ(Project_SetBusOutput(project, 1, kMixerRouteToBus | 4, kMixerBus, 3, FALSE), S_OK);
  ASSERT_EQ(Project_SetBusOutput(project, 3, kMixerRouteToBus | 2, kMixerBus, 3, FALSE), S_OK);
  // Without the route flag the number is a port, not a bus. It equals the number of the bus
  // removed below, which shows that renumbering must test the flag before it touches the number.
  ASSERT_EQ(Project_SetBusOutput(project, 4, 2, kMixerBus, 3, FALSE), S_OK);  // a hardware port
  ASSERT_EQ(Project_SetBusOutput(project, 0, 4, kMixerFxSend, 3, FALSE), S_OK);
  QZTRACK* toBus3 = AddTrack(QZTRACK_AUDIO);
  QZTRACK* toBus4 = AddTrack(QZTRACK_AUDIO);
  toBus3->audio.outputSelection = 3;
  toBus4->audio.outputSelection = 4;
  toBus4->audio.busSends[3].value = 0.7f;  // bus 4

  // Bus 2 goes, so old buses 3 and 4 become 2 and 3. Words naming bus 2 fall back to the master,
  // higher bus numbers drop by one, and the per-bus arrays close up by one slot.
  ASSERT_EQ(Project_RemoveBus(project, 2, kMixerBus, TRUE), S_OK);
  EXPECT_EQ(P().busCount, 3);
  EXPECT_EQ(P().busOutputs[0], kMixerRouteToBus | 3);  // bus 1 to the old bus 4
  EXPECT_EQ(P().busOutputs[1], kMixerRouteToBus);      // the old bus 3 went to bus 2: now the master
  EXPECT_EQ(P().busOutputs[2], 2u);                    // the old bus 4 keeps its port
  EXPECT_EQ(P().fxSendOutputs[0], 3u);
  // The live channels must give the same routing as the stored words; updating only one side would
  // make the mix and the project disagree. Project_GetBus counts from 0, so index 1 is the old bus
  // 3.
  EXPECT_EQ(Project_GetFxSendBus(project, 0)->GetOutput(3), 3);
  EXPECT_EQ(Project_GetBus(project, 0)->GetOutput(3), static_cast<int32_t>(kMixerRouteToBus | 3));
  EXPECT_EQ(Project_GetBus(project, 1)->GetOutput(3), static_cast<int32_t>(kMixerRouteToBus));
  EXPECT_EQ(toBus3->audio.outputSelection, 2);
  EXPECT_EQ(toBus4->audio.outputSelection, 3);
  // The send's level moves with its bus from slot 3 to slot 2. The vacated slot must be reset, or
  // a bus added later as number 4 would inherit the old 0.7.
  EXPECT_FLOAT_EQ(toBus4->audio.busSends[2].value, 0.7f);
  EXPECT_EQ(toBus4->audio.busSends[3].value, 0.0f);
  EXPECT_NE(toBus4->audio.busSends[3].flags & 0x4u, 0u);
  EXPECT_EQ(P().pendingRemovalIndex, 2);
  EXPECT_EQ(CountChanges(0x40000, 0x202), 1);
  EXPECT_EQ(Steps(), 1);
  EXPECT_EQ(Project_RemoveBus(project, 4, kMixerBus, TRUE), 1);  // no such bus
  EXPECT_EQ(Steps(), 1);
}

// A track recording from a removed input bus records from the default input
// again, its channels kept; tracks from later input buses follow their
// renumbered bus; one from a device is left alone.
TEST_F(BusesTest, RemovingAnInputBusGivesItsTracksTheDefaultInput) {
  AddBuses(3, kMixerInputBus);
  struct Case {
    const char* name;
    int32_t input, kind;
    int32_t wantInput, wantKind;
  };
  // Input buses count from 0, so removing index 1 takes the second of three. The input number
  // means something only together with its kind: input 1 of kind 8 is a device and must not be
  // renumbered. The default input is -1 with kind 8.
  const Case cases[] = {
      {"from the removed bus", 1, kMixerInputBus, -1, 8},
      {"from a later bus", 2, kMixerInputBus, 1, kMixerInputBus},
      {"from an earlier bus", 0, kMixerInputBus, 0, kMixerInputBus},
      {"from a device of the same number", 1, 8, 1, 8},
  };
  std::vector<QZTRACK*> tracks;
  for (const Case& c : cases) {
    QZTRACK* track = AddTrack(QZTRACK_AUDIO);
    track->audio.recordInput = c.input;
    track->audio.recordInputKind = c.kind;
    track->audio.recordChannelMode = 2;
    tracks.push_back(track);
  }
  ASSERT_EQ(Project_RemoveBus(project, 1, kMixerInputBus, TRUE), S_OK);
  for (size_t i = 0; i < tracks.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(tracks[i]->audio.recordInput, cases[i].wantInput);
    EXPECT_EQ(tracks[i]->audio.recordInputKind, cases[i].wantKind);
    EXPECT_EQ(tracks[i]->audio.recordChannelMode, 2);
  }
  EXPECT_EQ(Steps(), 1);
}

TEST_F(BusesTest, RefusedTargetsChangeNothing) {
  AddBuses(2);
  const QZAUDIOPROPS before = P();
  // The refusals come in two sorts. A bus routed to itself, or a kind this call doesn't route to a
  // bus, returns 1; a target or index that names no existing bus, or an unknown kind, returns an
  // error. Undo is on for every call, so the final step count of 0 shows that a refused call opens
  // no step.
  struct Case {
    int32_t index;
    uint32_t target;
    int32_t kind;
    HRESULT expected;
  } cases[] = {
      {2, kMixerRouteToBus | 2, kMixerBus, 1},
      {0, kMixerRouteToBus | 1, kMixerMaster, 1},
      {0, kMixerRouteToBus | 1, kMixerVideoBus, 1},
      {0, 0, kMixerSoftSynth, 1},
      {0, 0, 99, E_UNEXPECTED},
      {1, kMixerRouteToBus | 9, kMixerBus, E_INVALIDARG},
      {5, 0, kMixerBus, E_INVALIDARG},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Project_SetBusOutput(project, c.index, c.target, c.kind, 3, TRUE), c.expected) << c.index << " " << c.kind;
  EXPECT_EQ(memcmp(P().busOutputs, before.busOutputs, sizeof before.busOutputs), 0);
  EXPECT_EQ(P().masterOutputs[0], before.masterOutputs[0]);
  EXPECT_EQ(Steps(), 0);
}

TEST_F(BusesTest, RoutingAndInputPortsAreUndoSteps) {
  AddBuses(1);
  AddBuses(1, kMixerInputBus);
  // With 12 as the fifth argument the port lands in the master's second output word,
  // masterOutputs[1].
  ASSERT_EQ(Project_SetBusOutput(project, 0, 2, kMixerMaster, 12, TRUE), S_OK);
  EXPECT_EQ(P().masterOutputs[1], 2);
  ASSERT_EQ(Project_SetBusInputPort(project, 0, 1, kMixerInputBus, 3, TRUE), S_OK);
  EXPECT_EQ(P().inputBusInputPorts[0], 1);
  EXPECT_EQ(Steps(), 2);
  ASSERT_EQ(g_records.size(), 2u);
  EXPECT_EQ(g_records[0].recordKind, kUndoMixerRouting);
  EXPECT_EQ(g_records[1].recordKind, kUndoMixerInputRouting);
  // An FX send takes no input port, which returns 1. A port of 7 and a fifth argument of 0 are
  // both invalid. None of the three may alter the stored port, add a step or send another change
  // message.
  EXPECT_EQ(Project_SetBusInputPort(project, 0, 1, kMixerFxSend, 3, TRUE), 1);
  EXPECT_EQ(Project_SetBusInputPort(project, 0, 7, kMixerInputBus, 3, TRUE), E_INVALIDARG);
  EXPECT_EQ(Project_SetBusInputPort(project, 0, 1, kMixerInputBus, 0, TRUE), E_INVALIDARG);
  EXPECT_EQ(P().inputBusInputPorts[0], 1);
  EXPECT_EQ(Steps(), 2);
  EXPECT_EQ(CountChanges(0x10000, 512), 1);
}

TEST_F(BusesTest, RemovingSelectedBusTracksIsOneStepFxSendsFirst) {
  AddBuses(2);
  AddBuses(1, kMixerFxSend);
  AddBuses(1, kMixerInputBus);
  MixerChannel* picked[3] = {Project_GetBus(project, 1), Project_GetFxSendBus(project, 0),
                             Project_GetInputBus(project, 0)};
  // Selection is kept in each channel's track context, so the three channels are marked there
  // before the call.
  for (MixerChannel* channel : picked) {
    ChannelComponentFindArgs find{project, channel, kContextBusTrack, FALSE};
    auto* context = static_cast<STrackViewBusContext*>(Channel_FindComponent(&find));
    ASSERT_NE(context, nullptr);
    context->selected = 1;
  }
  changes.clear();
  // Only the bus is passed in, but since it is selected the removal covers all the selected bus
  // tracks, of three different kinds, in a single step.
  ASSERT_EQ(Project_RemoveBusOfTrack(project, picked[0], TRUE), S_OK);
  EXPECT_EQ(Steps(), 1);
  ASSERT_FALSE(g_records.empty());
  // The first record has to be the project's mixer part, ahead of those made for the individual
  // removals.
  EXPECT_EQ(g_records.front().what, kUndoRecordProjectPart);
  EXPECT_EQ(g_records.front().recordKind, kUndoProjectMixerPart);
  ASSERT_GE(changes.size(), 3u);
  EXPECT_EQ(changes[0].mask, 0x402u);  // the FX send went first
  EXPECT_EQ(P().busCount, 1);
  EXPECT_EQ(P().fxSendCount, 0);
  EXPECT_EQ(P().inputBusCount, 0);
  EXPECT_EQ(Project_RemoveBusOfTrack(project, Project_GetMasterBus(project), TRUE), 1);
}

TEST_F(BusesTest, FxChainPositionToggles) {
  // A new bus has its FX chain after the volume, so the first toggle moves it before and the
  // second brings it back. An FX send's chain position can't be set, and the call returns 1.
  AddBuses(1);
  MixerChannel* bus = Project_GetBus(project, 0);
  EXPECT_TRUE(Bus_IsFxChainPostVolume(bus));
  EXPECT_EQ(Bus_ToggleFxChainPosition(project, bus, 0), S_OK);
  EXPECT_FALSE(Bus_IsFxChainPostVolume(bus));
  EXPECT_EQ(Bus_ToggleFxChainPosition(project, bus, 0), S_OK);
  EXPECT_TRUE(Bus_IsFxChainPostVolume(bus));
  AddBuses(1, kMixerFxSend);
  EXPECT_EQ(Bus_SetFxChainPosition(project, Project_GetFxSendBus(project, 0), 1, 0), 1);
}

}  // namespace

namespace {

// Covers the envelopes a bus keeps for its sends to other buses. Their keys contain the target bus
// number, so removing a bus changes which keys are valid.
class BusSendEnvelopeTest : public BusesTest {
 protected:
  STrackViewBusContext* ContextOf(MixerChannel* channel) {
    ChannelComponentFindArgs find{project, channel, kContextBusTrack, FALSE};
    return static_cast<STrackViewBusContext*>(Channel_FindComponent(&find));
  }
  void AddSendEnvelopes(STrackViewBusContext* context) {
    // A key is a base plus the target's bus number, with bases 2 and 399 here. That gives 4 and
    // 401 for bus 2 and 5 for bus 3.
    for (int32_t key : {2 + 2, 2 + 3, 399 + 2})
      ASSERT_EQ(EnvelopeList_Add(&context->envelopes, 0, kSecond, 0, 1, 1, key, 0, nullptr), S_OK);
  }
};

TEST_F(BusSendEnvelopeTest, RemovalDropsAndRenumbersTheFeedersSends) {
  AddBuses(3);
  STrackViewBusContext* feeder = ContextOf(Project_GetBus(project, 0));
  ASSERT_NE(feeder, nullptr);
  AddSendEnvelopes(feeder);
  // Removing bus 2 drops keys 4 and 401, and bus 3's key 5 becomes 4. The drop is needed as well
  // as the renumbering, or two envelopes would end up under key 4.
  ASSERT_EQ(Project_RemoveBus(project, 2, kMixerBus, TRUE), S_OK);
  EXPECT_EQ(EnvelopeList_Count(&feeder->envelopes), 1);
  ASSERT_NE(EnvelopeList_Find(&feeder->envelopes, 2 + 2), nullptr);  // the old send to bus 3
  EXPECT_EQ(EnvelopeList_Find(&feeder->envelopes, 399 + 2), nullptr);
  bool recorded = false;
  // The removal writes other records too, so the whole list is searched. Index 1 is the feeding
  // bus, counted from 1.
  for (const Recorded& r : g_records) recorded |= r.recordKind == kUndoMixerSendEnvelopes && r.index == 1;
  EXPECT_TRUE(recorded);
}

TEST_F(BusSendEnvelopeTest, RemovalWithoutUndoLeavesTheFeedersSends) {
  AddBuses(3);
  STrackViewBusContext* feeder = ContextOf(Project_GetBus(project, 0));
  ASSERT_NE(feeder, nullptr);
  AddSendEnvelopes(feeder);
  // With undo off the removal doesn't touch the feeder's envelope list, so all three envelopes
  // remain. A caller that passes FALSE can't count on the keys following the new bus numbers.
  ASSERT_EQ(Project_RemoveBus(project, 2, kMixerBus, FALSE), S_OK);
  EXPECT_EQ(EnvelopeList_Count(&feeder->envelopes), 3);
}

}  // namespace
