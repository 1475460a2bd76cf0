/*
 * Checks the project's view of MIDI ports and record inputs: counting, lookup by position and
 * name, the ports of a soft synth, the channel behind a plug-in or port, and which inputs are in
 * use. AddSynth creates a mixer channel and a synth around one fake plug-in and registers the
 * synth's ports with the host mixer, so ports are numbered in the order the synths are added.
 * Lookups that go through the project's channel lists need Attach after the channels have been
 * added.
 */
#include "model/services/hostmixer.h"
#include "audio/hostmixer.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/midiports.h"
#include "model/tests/model_fixture.h"
#include "model/tests/softsynthfakes.h"
#include "model/tests/mixerlists.h"

namespace {

const GUID kClassA = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
const GUID kClassB = {0x44444444, 0x5555, 0x6666, {1, 2, 3, 4, 5, 6, 7, 8}};

class MidiPortsTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    // Two output ports and four input ports; the record source test relies on 3 being the last
    // valid input index.
    ASSERT_EQ(QzMixerEngine::Create(&engine, 2, 4), S_OK);
    mixer = engine->GetChannelSet();
    ASSERT_EQ(HostMixer_Create(engine, FALSE), S_OK);
  }
  // The host mixer and the project are taken down before the engine, since both refer to it or to
  // its channels.
  void TearDown() override {
    for (IQzSoftSynth* synth : synths) synth->Release();
    HostMixer_Shutdown();
    ModelTest::TearDown();
    engine->Release();
  }

  // A soft synth channel driven by a new plug-in, its ports with the host mixer.
  IQzSoftSynth* AddSynth(const wchar_t* name, REFGUID classId, int32_t subPorts, FakeSynthPlugIn** plugInOut = nullptr) {
    auto* plugIn = new FakeSynthPlugIn(classId, subPorts);
    MixerChannel* channel = nullptr;
    EXPECT_EQ(mixer->AddChannel(kMixerSoftSynth, nextSynthIndex++, &channel), S_OK);
    EXPECT_EQ(channel->SetSoftSynthPlugin(static_cast<IPersist*>(plugIn)), S_OK);
    channel->Release();
    IQzSoftSynth* synth = nullptr;
    EXPECT_EQ(QzSoftSynth_Create(static_cast<IPersist*>(plugIn), name, &synth), S_OK);
    EXPECT_EQ(HostMixer_AddSoftSynthPorts(synth), S_OK);
    // The vector owns the synth's reference, so callers must not release the pointer they get
    // back.
    synths.push_back(synth);
    // The plug-in is handed out without a reference of its own. It stays usable only while
    // something else, such as the synth, keeps it alive.
    if (plugInOut) *plugInOut = plugIn;
    plugIn->Release();
    return synth;
  }

  void Attach() { AttachMixerLists(project->audioProps, mixer); }

  QzMixerEngine* engine = nullptr;
  QzMixer* mixer = nullptr;  // the engine's channel set
  std::vector<IQzSoftSynth*> synths;
  int32_t nextSynthIndex = 0;
};

std::wstring NameOf(IQzMidiPort* port) {
  // The buffer starts zeroed, so it reads as an empty string if GetName writes nothing.
  wchar_t text[kMidiPortNameChars] = {};
  EXPECT_EQ(port->GetName(text, kMidiPortNameChars), S_OK);
  return text;
}

TEST_F(MidiPortsTest, WithoutHostMixerCountsAreZeroAndPortsNull) {
  HostMixer_Shutdown();
  EXPECT_EQ(Project_GetMidiOutPortCount(project), 0);
  EXPECT_EQ(Project_GetMidiInPortCount(project), 0);
  EXPECT_EQ(Project_GetMidiOutPort(project, 0), nullptr);
  EXPECT_EQ(Project_GetMidiInPort(project, 0), nullptr);
  EXPECT_EQ(Project_FindMidiOutPortByName(project, L"x", kMidiPortSoftSynth), -1);
  // At project level a missing host mixer just means there is nothing to re-apply, hence S_FALSE.
  // The host mixer's own first step reports it as an error.
  EXPECT_EQ(Project_ReapplyInputPorts(project), S_FALSE);
  EXPECT_EQ(HostMixer_ReapplyInputsBegin(), E_UNEXPECTED);
}

TEST_F(MidiPortsTest, SystemDevicesEnumerateCleanlyEvenWhenThereAreNone) {
  HostMixer_Shutdown();
  // The host mixer is built again, this time with the system's devices. The expected counts come
  // from Windows itself, so the test also holds on a machine without devices: the loop does not
  // run and position 0 is already out of range.
  ASSERT_EQ(HostMixer_Create(engine, TRUE), S_OK);
  int32_t out = Project_GetMidiOutPortCount(project);
  EXPECT_EQ(out, static_cast<int32_t>(midiOutGetNumDevs()));
  EXPECT_EQ(Project_GetMidiInPortCount(project), static_cast<int32_t>(midiInGetNumDevs()));
  for (int32_t i = 0; i < out; ++i) {
    IQzMidiPort* port = Project_GetMidiOutPort(project, i);
    ASSERT_NE(port, nullptr);
    EXPECT_TRUE(port->GetType() == kMidiPortHardware || port->GetType() == kMidiPortSystem);
    EXPECT_EQ(port->GetDeviceId(), i);
  }
  EXPECT_EQ(Project_GetMidiOutPort(project, out), nullptr);
  EXPECT_EQ(Project_GetMidiOutPort(project, -1), nullptr);
}

TEST_F(MidiPortsTest, CountsIncludeDisabledPorts) {
  AddSynth(L"Keys", kClassA, 3);
  // Disabling a port does not renumber the others. Of three ports, two are left enabled, the
  // project still counts three, and position 1 still answers with "Keys 2".
  ASSERT_EQ(HostMixer_EnableMIDIOutPort(1, FALSE), S_OK);
  EXPECT_EQ(HostMixer_CountMIDIOutPorts(FALSE), 2);
  EXPECT_EQ(Project_GetMidiOutPortCount(project), 3);
  EXPECT_EQ(NameOf(Project_GetMidiOutPort(project, 1)), L"Keys 2");
  EXPECT_EQ(HostMixer_EnableMIDIOutPort(3, FALSE), E_INVALIDARG);
}

TEST_F(MidiPortsTest, SoftSynthWithFourSubPortsHandsOutTheFourthAndNoFifth) {
  AddSynth(L"Drums", kClassB, 2);
  IQzSoftSynth* synth = AddSynth(L"Strings", kClassA, 4);
  EXPECT_EQ(SoftSynth_CountPorts(nullptr, synth), 4);
  // The query's n counts from zero within the synth, while port names count from one: n = 3 is
  // "Strings 4". The drums hold positions 0 and 1 and the strings 2 to 5, so the fourth string
  // port is at 2 + 3 = 5.
  SoftSynthPortQuery query{nullptr, synth, 3};
  IQzMidiPort* fourth = SoftSynth_GetPort(&query);
  ASSERT_NE(fourth, nullptr);
  EXPECT_EQ(NameOf(fourth), L"Strings 4");
  EXPECT_EQ(fourth, Project_GetMidiOutPort(project, 5));  // after the two drum ports
  query.n = 4;
  EXPECT_EQ(SoftSynth_GetPort(&query), nullptr);
  query.n = -1;
  EXPECT_EQ(SoftSynth_GetPort(&query), nullptr);
}

TEST_F(MidiPortsTest, SingleSynthPlaysThroughItsOwnPort) {
  // With -1 the plug-in has no sub-ports. The synth then counts as one port, which carries the
  // synth's name without a number.
  IQzSoftSynth* synth = AddSynth(L"Organ", kClassA, -1);
  EXPECT_EQ(SoftSynth_CountPorts(nullptr, synth), 1);
  SoftSynthPortQuery query{nullptr, synth, 0};
  IQzMidiPort* port = SoftSynth_GetPort(&query);
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(port->GetType(), kMidiPortSoftSynth);
  EXPECT_EQ(port, Project_GetMidiOutPort(project, 0));
  EXPECT_EQ(NameOf(port), L"Organ");
}

TEST_F(MidiPortsTest, BadSoftSynthArgumentsGiveNothing) {
  EXPECT_EQ(SoftSynth_CountPorts(nullptr, nullptr), 0);
  EXPECT_EQ(SoftSynth_GetPort(nullptr), nullptr);
  SoftSynthPortQuery query{nullptr, nullptr, 0};
  EXPECT_EQ(SoftSynth_GetPort(&query), nullptr);
  // An object that is neither a synth nor a port has no ports.
  auto* plugIn = new FakeSynthPlugIn(kClassA, 2);
  EXPECT_EQ(SoftSynth_CountPorts(nullptr, static_cast<IPersist*>(plugIn)), 0);
  plugIn->Release();
}

TEST_F(MidiPortsTest, FindByNameKnowsSingleSubPortSynthsByTheSynthName) {
  AddSynth(L"Bass", kClassA, 1);     // one sub-port named "Bass 1"
  AddSynth(L"Choir", kClassB, 2);    // "Choir 1", "Choir 2"
  // A synth with a single sub-port is matched by its own name, and the numbered name of that
  // sub-port is not accepted. With two or more, the port names count: Bass is at 0, so "Choir 2"
  // is at 2.
  EXPECT_EQ(Project_FindMidiOutPortByName(project, L"Bass", kMidiPortSoftSynth), 0);
  EXPECT_EQ(Project_FindMidiOutPortByName(project, L"Bass 1", kMidiPortSoftSynth), -1);
  EXPECT_EQ(Project_FindMidiOutPortByName(project, L"Choir 2", kMidiPortSoftSynth), 2);
  EXPECT_EQ(Project_FindMidiOutPortByName(project, L"choir 2", kMidiPortSoftSynth), -1);  // exact comparison
  EXPECT_EQ(Project_FindMidiOutPortByName(project, L"Choir 2", kMidiPortHardware), -1);
  EXPECT_EQ(Project_FindMidiOutPortByName(project, nullptr, kMidiPortSoftSynth), -1);
}

TEST_F(MidiPortsTest, SoftSynthChannelsFoundByClassPlugInAndPort) {
  FakeSynthPlugIn* first = nullptr;
  FakeSynthPlugIn* second = nullptr;
  FakeSynthPlugIn* third = nullptr;
  AddSynth(L"A1", kClassA, -1, &first);
  AddSynth(L"B1", kClassB, -1, &second);
  IQzSoftSynth* a2 = AddSynth(L"A2", kClassA, 2, &third);
  Attach();
  // The channels come back in the order they were added: A1, B1, A2. A search by class counts only
  // the matches, so number 1 of class A is A2, although it is the third synth.
  MixerChannel* channelA1 = Project_GetSoftSynthBus(project, 0);
  MixerChannel* channelB1 = Project_GetSoftSynthBus(project, 1);
  MixerChannel* channelA2 = Project_GetSoftSynthBus(project, 2);
  ASSERT_NE(channelA2, nullptr);
  EXPECT_EQ(Project_FindFirstSoftSynthByClass(project, kClassA), channelA1);
  EXPECT_EQ(Project_FindSoftSynthByClass(project, 1, kClassA), channelA2);
  EXPECT_EQ(Project_FindSoftSynthByClass(project, 2, kClassA), nullptr);
  EXPECT_EQ(Project_FindSoftSynthByClass(project, -1, kClassA), nullptr);
  EXPECT_EQ(Project_FindSoftSynthOfPlugIn(project, static_cast<IPersist*>(second)), channelB1);
  EXPECT_EQ(Project_FindSoftSynthOfPlugIn(project, nullptr), nullptr);

  // The port's plug-in names class B: its channel is found; a record without the flag names none.
  IQzMidiPort* port = Project_GetMidiOutPort(project, 2);
  EXPECT_EQ(Project_FindSoftSynthOfPort(project, port), nullptr);
  // The channel is searched by the class the plug-in names, not by the plug-in object. Once A2's
  // plug-in names class B, its port therefore leads to the channel of B1.
  third->NameClass(kClassB);
  EXPECT_EQ(Project_FindSoftSynthOfPort(project, port), channelB1);
  EXPECT_EQ(Project_FindSoftSynthOfPort(project, nullptr), nullptr);
  EXPECT_EQ(Project_FindSoftSynthOfPort(nullptr, port), nullptr);
  EXPECT_EQ(Project_FindSoftSynthByClass(nullptr, 0, kClassA), nullptr);
  (void)a2;
}

TEST_F(MidiPortsTest, RemovingASynthTakesItsPortsAway) {
  AddSynth(L"A", kClassA, 2);
  IQzSoftSynth* b = AddSynth(L"B", kClassB, -1);
  EXPECT_EQ(HostMixer_RemoveSoftSynthPorts(b), S_OK);
  // The first call has already taken the port away. A repeat finds nothing and returns S_FALSE,
  // not an error.
  EXPECT_EQ(HostMixer_RemoveSoftSynthPorts(b), S_FALSE);
  EXPECT_EQ(Project_GetMidiOutPortCount(project), 2);
  EXPECT_EQ(Project_FindMidiOutPortByName(project, L"B", kMidiPortSoftSynth), -1);
}

TEST_F(MidiPortsTest, DefaultRecordPortIsNeverUnused) {
  g_appPrefs.defaultRecordPort = 2;
  EXPECT_FALSE(Project_IsInputPortUnused(project, 2));  // no track records from it
  EXPECT_TRUE(Project_IsInputPortUnused(project, 1));
  QZTRACK* audio = AddTrack(QZTRACK_AUDIO);
  // One audio track recording from input 1 is enough to make that input used; input 2 counts as
  // used just for being the default.
  audio->audio.recordInput = 1;
  QZTRACK* video = AddTrack(QZTRACK_VIDEO);
  (void)video;
  EXPECT_FALSE(Project_IsInputPortUnused(project, 1));
  EXPECT_TRUE(Project_IsInputPortUnused(project, 3));
  // Without a project there are no tracks to look through, so only the default port could count as
  // used, and 3 is not the default.
  EXPECT_TRUE(Project_IsInputPortUnused(nullptr, 3));
}

TEST_F(MidiPortsTest, RecordSourcesTakeTheirUseAndReapplyBringsItIntoEffect) {
  ASSERT_EQ(mixer->AddChannel(kMixerBus, 1, nullptr), S_OK);
  ASSERT_EQ(mixer->AddChannel(kMixerInputBus, 0, nullptr), S_OK);
  Attach();
  // Input ports run from 0 to 3, and the only bus has index 1. S_FALSE means that no channel was
  // marked, whether the index is out of range or the kind yields no record source here.
  struct Row {
    int32_t kind, index;
    HRESULT result;
  } const rows[] = {
      {kMixerInputPort, 3, S_OK}, {kMixerInputPort, 4, S_FALSE}, {kMixerInputPort, -1, S_FALSE},
      {kMixerBus, 1, S_OK},       {kMixerBus, 2, S_FALSE},       {kMixerInputBus, 0, S_OK},
      {kMixerSoftSynth, 0, S_FALSE}, {kMixerMaster, 0, S_FALSE}, {kMixerFxSend, 0, S_FALSE},
  };
  for (const Row& row : rows)
    EXPECT_EQ(Project_SetRecordSourceInUse(project, TRUE, row.index, row.kind), row.result)
        << row.kind << "/" << row.index;
  // The mark is only a request: IsInUse shows it at once, while IsInUseInEffect changes when the
  // inputs are re-applied.
  EXPECT_TRUE(Project_GetInputPort(project, 3)->IsInUse());
  EXPECT_TRUE(Project_FindChannel(project, kMixerBus, 1)->IsInUse());
  EXPECT_EQ(Project_SetRecordSourceInUse(nullptr, TRUE, 0, kMixerInputPort), S_FALSE);

  // Not held: nothing is re-applied.
  EXPECT_EQ(Project_ReapplyInputPorts(project), S_FALSE);
  EXPECT_FALSE(Project_GetInputPort(project, 3)->IsInUseInEffect());
  // Re-applying works only while the engine is held, so the same call that returned S_FALSE above
  // now brings the mark on input 3 into effect.
  ASSERT_EQ(HostMixer_SetEngineHold(1), S_OK);
  EXPECT_EQ(Project_ReapplyInputPorts(project), S_OK);
  EXPECT_TRUE(Project_GetInputPort(project, 3)->IsInUseInEffect());
  // In line now: nothing to do.
  EXPECT_EQ(Project_ReapplyInputPorts(project), S_FALSE);
  EXPECT_TRUE(Project_GetInputPort(project, 3)->IsInUseInEffect());
  EXPECT_EQ(HostMixer_SetEngineHold(0), S_OK);
  // The hold is already 0, so setting it again changes nothing and gives S_FALSE.
  EXPECT_EQ(HostMixer_SetEngineHold(0), S_FALSE);
  EXPECT_EQ(HostMixer_ReapplyInputsEnd(), E_UNEXPECTED);  // no first step
}

}  // namespace
