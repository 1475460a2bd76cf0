/*
 * Checks how contexts are attached to MIDI ports, found by kind, replaced and destroyed, and how
 * ports are looked up by position or by soft synth. The fixture builds an engine with two output
 * ports and a host mixer on top; AddSynth then supplies the MIDI ports, and Attach copies the
 * mixer's channels into the project for lookups that go through it. Two further tests use the same
 * engine for the record format check and the port extension. A global counter shows when a context
 * is destroyed.
 */
#include "audio/hostmixer.h"
#include "model/services/hostmixer.h"
#include "kernel/midi/qzmidiportcontexts.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/midiportcontexts.h"
#include "model/tests/model_fixture.h"
#include "model/tests/softsynthfakes.h"

#include <vector>

namespace {

const GUID kClassA = {0x1a1a1a1a, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};

int g_destroyed = 0;

// Counts its own destruction. The counter is global and is raised before the base call, because
// with deleteSelf set the object may be gone when that call returns.
class PortContext : public SProjMIDIBusContext {
 public:
  explicit PortContext(int32_t kind) : SProjMIDIBusContext(kind) {}
  void Destroy(BOOL deleteSelf) override {
    ++g_destroyed;
    SProjMIDIBusContext::Destroy(deleteSelf);
  }
};

class MidiPortContextTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    // The counter outlives a test, so each one has to start from zero.
    g_destroyed = 0;
    ASSERT_EQ(QzMixerEngine::Create(&engine, 2, 0), S_OK);
    mixer = engine->GetChannelSet();
    // FALSE keeps the system's MIDI devices out. Port numbers then depend only on the synths a
    // test adds, not on the machine it runs on.
    ASSERT_EQ(HostMixer_Create(engine, FALSE), S_OK);
  }
  // Contexts are destroyed first, while the host mixer can still hand out its ports. The test's
  // synth references go next, and the engine reference taken in SetUp is given back last, after
  // the host mixer and the project are done with it.
  void TearDown() override {
    for (int32_t i = 0; i < HostMixer_CountMIDIOutPorts(TRUE); ++i)
      MidiPort_DestroyComponents(HostMixer_GetMIDIOutPort(i));
    for (IQzSoftSynth* synth : synths) synth->Release();
    HostMixer_Shutdown();
    ModelTest::TearDown();
    engine->Release();
  }
  // A soft synth channel and its ports; `withPorts` false leaves it without MIDI port.
  void AddSynth(const wchar_t* name, int32_t subPorts, bool withPorts = true) {
    auto* plugIn = new FakeSynthPlugIn(kClassA, subPorts);
    MixerChannel* channel = nullptr;
    EXPECT_EQ(mixer->AddChannel(kMixerSoftSynth, nextSynthIndex++, &channel), S_OK);
    EXPECT_EQ(channel->SetSoftSynthPlugin(static_cast<IPersist*>(plugIn)), S_OK);
    channel->Release();
    IQzSoftSynth* synth = nullptr;
    EXPECT_EQ(QzSoftSynth_Create(static_cast<IPersist*>(plugIn), name, &synth), S_OK);
    if (withPorts) {
      EXPECT_EQ(HostMixer_AddSoftSynthPorts(synth), S_OK);
    }
    // The reference from QzSoftSynth_Create is kept here until TearDown, while the local
    // references to channel and plug-in are dropped within this method.
    synths.push_back(synth);
    plugIn->Release();
  }
  // Fills the project's channel list from the mixer as it is now, so it has to run after the last
  // AddSynth. Input and output ports are left out. Each pointer stored in the list gets its own
  // reference, and the soft synth count grows by one for each soft synth channel, so three synths
  // give 3.
  void Attach() {
    QZAUDIOPROPS* props = project->audioProps;
    ASSERT_EQ(QzList_CreateEx(&props->channels, sizeof(void*), 0, 8, QZLIST_F_ZEROED), S_OK);
    props->softSynthCount = 0;
    for (int32_t i = 0; i < mixer->GetObjectCount(); ++i) {
      MixerChannel* object = mixer->GetObject(i);
      if (object->GetKind() == kMixerOutputPort || object->GetKind() == kMixerInputPort) continue;
      object->AddRef();
      ASSERT_EQ(QzList_InsertList(props->channels, -1, &object, 1), S_OK);
      props->softSynthCount += object->GetKind() == kMixerSoftSynth;
    }
    ASSERT_EQ(AudioProps_SortChannelList(props->channels), S_OK);
  }
  IQzMidiPort* Port(int32_t n) { return Project_MidiOutPortAt(project, n); }
  HRESULT Add(IQzMidiPort* port, SProjMIDIBusContext* context) {
    MidiPortComponentAddArgs args{port, context};
    return MidiPort_AddComponent(&args);
  }
  SProjBusContext* Find(IQzMidiPort* port, int32_t kind) {
    MidiPortComponentFindArgs args{port, kind};
    return MidiPort_FindComponent(&args);
  }
  HRESULT Remove(IQzMidiPort* port, int32_t kind) {
    MidiPortComponentRemoveArgs args{port, kind};
    return MidiPort_RemoveComponent(&args);
  }

  QzMixerEngine* engine = nullptr;
  QzMixer* mixer = nullptr;  // the engine's channel set
  std::vector<IQzSoftSynth*> synths;
  // Channel indexes start at 1 here, yet the tests ask for synths from 0:
  // Project_GetSoftSynthMidiPortIndex goes by position among the soft synths, not by channel
  // index.
  int32_t nextSynthIndex = 1;
};

TEST_F(MidiPortContextTest, PortsByPositionAndNullOutOfRange) {
  AddSynth(L"Keys", 2);
  EXPECT_NE(Project_MidiOutPortAt(nullptr, 1), nullptr);  // the project is not used
  EXPECT_EQ(Project_MidiOutPortAt(project, 2), nullptr);
  EXPECT_EQ(Project_MidiOutPortAt(project, -1), nullptr);
  EXPECT_EQ(Project_MidiInPortAt(project, 0), nullptr);
}

TEST_F(MidiPortContextTest, AddFindReplaceAndRemoveContexts) {
  AddSynth(L"Keys", 2);
  IQzMidiPort* port = Port(0);
  EXPECT_EQ(Remove(port, 2), S_OK);  // no list yet: the query's own result
  auto* first = new PortContext(2);
  auto* other = new PortContext(5);
  // From here the port owns the context: the test never deletes it, and replacing or removing it
  // destroys it.
  EXPECT_EQ(Add(port, first), S_OK);
  EXPECT_EQ(Add(port, other), S_OK);
  EXPECT_EQ(Find(port, 2), first);
  EXPECT_EQ(first->ownerPort, port);
  EXPECT_EQ(Find(Port(1), 2), nullptr);  // contexts belong to one port
  auto* replacement = new PortContext(2);
  EXPECT_EQ(Add(port, replacement), S_OK);
  EXPECT_EQ(g_destroyed, 1);  // the old context of the kind is destroyed
  EXPECT_EQ(Find(port, 2), replacement);
  EXPECT_EQ(Find(port, 5), other);

  EXPECT_EQ(Project_FindMidiPortComponent(port, 5), other);
  EXPECT_EQ(Project_FindMidiPortComponent(nullptr, 5), nullptr);
  EXPECT_EQ(Project_FindMidiPortComponent(synths[0], 5), nullptr);  // the synth is no output port here

  // The two removals that find a context raise the counter from 1 to 3. The two that return
  // S_FALSE destroy nothing.
  EXPECT_EQ(Remove(port, 2), S_OK);
  EXPECT_EQ(Remove(port, 2), S_FALSE);
  EXPECT_EQ(Remove(port, 5), S_OK);
  EXPECT_EQ(Remove(port, 5), S_FALSE);  // the list exists but is empty
  EXPECT_EQ(g_destroyed, 3);
}

TEST_F(MidiPortContextTest, KindsZeroAndThreeAreRefused) {
  AddSynth(L"Keys", 2);
  IQzMidiPort* port = Port(0);
  auto* three = new PortContext(3);
  // A refused context is not destroyed and stays with the caller, which is why the same object can
  // be put into the list by hand below.
  EXPECT_EQ(Add(port, three), E_UNEXPECTED);
  EXPECT_EQ(Remove(port, 0), E_UNEXPECTED);
  EXPECT_EQ(Remove(port, 3), E_UNEXPECTED);
  // A context of kind 3 that found its way into the list is still not answered.
  tQZLIST* list = nullptr;
  // A context of an accepted kind goes in first, because the port has no list before that.
  ASSERT_EQ(Add(port, new PortContext(2)), S_OK);
  ASSERT_EQ(QzMidiPort_GetContextList(port, &list), S_OK);
  SProjBusContext* item = three;
  ASSERT_EQ(QzList_InsertList(list, -1, &item, 1), S_OK);
  EXPECT_EQ(Find(port, 3), nullptr);
  EXPECT_EQ(Find(port, 0), nullptr);
  EXPECT_EQ(Find(nullptr, 2), nullptr);
  EXPECT_EQ(Add(nullptr, three), E_POINTER);
  EXPECT_EQ(Remove(nullptr, 2), E_POINTER);
}

TEST_F(MidiPortContextTest, SoftSynthPortIndex) {
  AddSynth(L"Keys", 2);               // ports 0 and 1
  AddSynth(L"Pad", -1);               // its own port: 2
  AddSynth(L"Silent", -1, false);     // no port plays it
  Attach();
  EXPECT_EQ(Project_GetSoftSynthMidiPortIndex(project, 0), 0);
  EXPECT_EQ(Project_GetSoftSynthMidiPortIndex(project, 1), 2);
  // -1 covers both a synth that no port plays and, on the next line, a position past the three
  // synths.
  EXPECT_EQ(Project_GetSoftSynthMidiPortIndex(project, 2), -1);
  EXPECT_EQ(Project_GetSoftSynthMidiPortIndex(project, 3), -1);
  EXPECT_EQ(Project_GetSoftSynthMidiPortIndex(nullptr, 0), -1);
}

TEST_F(MidiPortContextTest, RecordFormatOfTheBlockGoesToTheMixer) {
  QZAUDIOPROPS props{};
  props.formatTag = WAVE_FORMAT_PCM;
  props.sampleRate = 48000;
  props.bitDepth = 24;
  // The format is stereo PCM: 2 channels of 24 bits make 2 * 3 = 6 bytes a frame, and 6 * 48000 =
  // 288000 bytes a second.
  WAVEFORMATEX format = AudioProps_RecordFormat(&props);
  EXPECT_EQ(format.nChannels, 2);
  EXPECT_EQ(format.nBlockAlign, 6);
  EXPECT_EQ(format.nAvgBytesPerSec, 288000u);
  EXPECT_EQ(format.cbSize, 0);
  EXPECT_EQ(AudioProps_CheckRecordFormat(&props, 0), S_OK);
  props.bitDepth = 20;
  EXPECT_EQ(AudioProps_CheckRecordFormat(&props, 0), E_INVALIDARG);
  EXPECT_EQ(AudioProps_CheckRecordFormat(nullptr, 0), E_POINTER);
  HostMixer_Shutdown();
  // 16 bits replaces the refused depth, so the error that follows can come only from the missing
  // host mixer.
  props.bitDepth = 16;
  EXPECT_EQ(AudioProps_CheckRecordFormat(&props, 0), E_NOINTERFACE);
}

TEST_F(MidiPortContextTest, PortExtensionOfTheFirstActivePort) {
  // The pointer starts as a non-null dummy, so the test can tell that the call writes it, even
  // when it finds no active port and must store null.
  IQzMixerPortExtension* extension = reinterpret_cast<IQzMixerPortExtension*>(1);
  mixer->GetObject(0)->SetActive(FALSE);
  ASSERT_EQ(Mixer_GetPortExtension(&extension), S_OK);
  ASSERT_NE(extension, nullptr);
  EXPECT_EQ(extension->GetPort(), mixer->GetObject(1));
  extension->Release();
  mixer->GetObject(1)->SetActive(FALSE);
  extension = reinterpret_cast<IQzMixerPortExtension*>(1);
  EXPECT_EQ(Mixer_GetPortExtension(&extension), S_FALSE);
  EXPECT_EQ(extension, nullptr);
  EXPECT_EQ(Mixer_GetPortExtension(nullptr), E_POINTER);
}

}  // namespace
