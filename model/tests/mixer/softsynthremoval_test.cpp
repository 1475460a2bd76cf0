#include <objidl.h>

#include <vector>

#include "model/services/miditrackports.h"
#include "model/services/midithru.h"
#include "audio/hostmixer.h"
#include "kernel/mixer/qzmixerports.h"
#include "midi/midiengineobject.h"
#include "midi/midithru.h"
#include "model/edit/buses.h"
#include "model/mixer/midiports.h"
#include "model/edit/softsynthbuses.h"
#include "model/tests/mixer_fixture.h"
#include "model/tests/softsynthfakes.h"
#include "model/core/tracksettings.h"
#include "persistence/undobuffer.h"
#include "persistence/undomixerbus.h"
#include "framework/appprefs.h"
#include "timeline/miditrackports.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"

namespace {

const GUID kPlainClass = {0x7c7c0001, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};
const GUID kMultiClass = {0x7c7c0002, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};
const GUID kSubClass = {0x7c7c0003, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};

struct Recorded {
  int what;
  int32_t kind, index;
  int recordKind;
  const void* object;
};
std::vector<Recorded> g_softsynthRemovalRecords;

struct SoftsynthRemovalRecordsObserver final : IUndoRecordObserver {
  void OnRecord(QZPROJECT*, int what, const void* object, int kind) override {
    Recorded r{what, 0, 0, kind, object};
    if (what == kUndoRecordMixerBus) {
      const auto* key = static_cast<const UndoMixerBusKey*>(object);
      r.kind = key->channelKind;
      r.index = key->channelIndex;
    }
    g_softsynthRemovalRecords.push_back(r);
  }
} g_softsynthRemovalObserver;

// A MIDI track's object is an int holding its output port.
// Each MIDI track's object is the port it plays through.
struct PortOfTrack final : IMidiTrackPortSource {
  int32_t PortOf(const QZTRACK* track) override { return *static_cast<const int32_t*>(track->engineObject); }
  void Reread(QZTRACK*) override {}
} g_portOfTrack;

// Soft synths 0 (a plain plug-in), 1 (a plug-in with four outputs, 1 and 3
// routed to soft synths 2 and 3 of their own) and 4 (plain). MIDI output
// ports 0 and 1 play synths 0 and 1; both are MIDI thru targets. MIDI tracks
// play through ports 1, 0 and 1.
class SoftSynthRemovalTest : public MixerTest {
 protected:
  void SetUp() override {
    MixerTest::SetUp();
    ASSERT_EQ(MIDIEngine_Create(&midi), S_OK);
    MIDIEngine_SetGlobal(midi);
    midi->SetPlaying(TRUE);  // keeps all-notes-off out of the way
    g_appPrefs.routeMidiInputAutomatically = 1;
    g_softsynthRemovalRecords.clear();
    UndoBuffer_InstallRecordObserver(&g_softsynthRemovalObserver);
    Timeline_InstallMidiTrackPorts(&g_portOfTrack);

    auto* plain = new FakeSynthPlugIn(kPlainClass, -1);
    plainChannel = AddSynthChannel(static_cast<IPersist*>(plain));
    QZINPUTDESCRIPTION d{};
    d.channelId = kMixerPortSoftSynths;
    d.classId = kMultiClass;
    ASSERT_EQ(Mixer_CreateInputBusObject(&d, &multi, GUID_NULL), S_OK);
    ASSERT_EQ(multi->QueryInterface(IID_IQzSoftSynthOutputs, reinterpret_cast<void**>(&outputs)), S_OK);
    ASSERT_EQ(outputs->SetOutputCount(4), S_OK);
    multiChannel = AddSynthChannel(multi);
    for (int32_t n : {1, 3}) {
      auto* sub = new FakeSynthPlugIn(kSubClass, -1);
      ASSERT_EQ(outputs->RouteOutput(n, AddSynthChannel(static_cast<IPersist*>(sub))), S_OK);
      sub->Release();
    }
    auto* last = new FakeSynthPlugIn(kPlainClass, -1);
    lastChannel = AddSynthChannel(static_cast<IPersist*>(last));
    last->Release();
    ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
    ASSERT_EQ(P().softSynthCount, 5);
    for (int32_t i = 0; i < 5; ++i) P().softSynthOutputs[i] = 10 + i;

    plainPort = PortOf(static_cast<IPersist*>(plain), L"Plain");
    plain->Release();
    multiPort = PortOf(multi, L"Multi");
    ASSERT_EQ(Project_GetMidiOutPort(project, 1), multiPort);
    ASSERT_EQ(MIDIThru_AddTarget(plainPort), S_OK);
    ASSERT_EQ(MIDIThru_AddTarget(multiPort), S_OK);

    for (int32_t i = 0; i < 3; ++i) {
      QZTRACK* track = AddTrack(QZTRACK_AUDIO);
      track->type = QZTRACK_MIDI;
      track->engineObject = &trackPorts[i];
      midiTracks.push_back(track);
    }
    AddTrack(QZTRACK_AUDIO);
  }
  void TearDown() override {
    for (QZTRACK* track : midiTracks) {
      track->engineObject = nullptr;
      track->type = QZTRACK_AUDIO;
    }
    midiTracks.clear();
    Timeline_InstallMidiTrackPorts(nullptr);
    UndoBuffer_InstallRecordObserver(nullptr);
    MIDIEngine_SetGlobal(nullptr);
    midi->Release();
    for (IQzSoftSynth* synth : synths) synth->Release();
    synths.clear();
    outputs->Release();
    multi->Release();
    MixerTest::TearDown();
  }
  MixerChannel* AddSynthChannel(IUnknown* object) {
    MixerChannel* channel = nullptr;
    EXPECT_EQ(engine->CreateSoftSynth(object, 0, 0, &channel), S_OK);
    if (channel) channel->Release();  // the engine keeps it
    return channel;
  }
  // The soft synth of the plug-in with its own MIDI output port in the host mixer.
  IQzMidiPort* PortOf(IUnknown* plugIn, const wchar_t* name) {
    IQzSoftSynth* synth = nullptr;
    EXPECT_EQ(QzSoftSynth_Create(plugIn, name, &synth), S_OK);
    EXPECT_EQ(HostMixer_AddSoftSynthPorts(synth), S_OK);
    synths.push_back(synth);
    IQzMidiPort* port = nullptr;
    EXPECT_EQ(synth->QueryInterface(IID_IQzSoftSynthPort, reinterpret_cast<void**>(&port)), S_OK);
    port->Release();  // the synth keeps it
    return port;
  }
  bool IsTarget(IQzMidiPort* port) {
    tQZLIST* targets = midi->ThruTargets();
    for (int i = 0; i < targets->count; ++i)
      if (*QzList_Item<IUnknown*>(targets, i) == static_cast<IUnknown*>(port)) return true;
    return false;
  }
  std::vector<uint32_t> Words(int32_t count) {
    return std::vector<uint32_t>(P().softSynthOutputs, P().softSynthOutputs + count);
  }
  int Records(int what, int recordKind) {
    int n = 0;
    for (const Recorded& r : g_softsynthRemovalRecords) n += r.what == what && r.recordKind == recordKind;
    return n;
  }
  QZAUDIOPROPS& P() { return *project->audioProps; }

  CMIDIEngine* midi = nullptr;
  IUnknown* multi = nullptr;
  IQzSoftSynthOutputs* outputs = nullptr;
  MixerChannel* plainChannel = nullptr;
  MixerChannel* multiChannel = nullptr;
  MixerChannel* lastChannel = nullptr;
  IQzMidiPort* plainPort = nullptr;
  IQzMidiPort* multiPort = nullptr;
  std::vector<IQzSoftSynth*> synths;
  std::vector<QZTRACK*> midiTracks;
  int32_t trackPorts[3] = {1, 0, 1};
};

TEST_F(SoftSynthRemovalTest, RemovingTakesEveryChannelThePlugInOccupies) {
  HostMixer_SetPlayState(3, 4);
  ASSERT_EQ(Project_RemoveBus(project, 1, kMixerSoftSynth, TRUE), S_OK);
  // The synth and its two routed sub-instances went; the words close up.
  EXPECT_EQ(P().softSynthCount, 2);
  EXPECT_EQ(engine->CountChannels(kMixerSoftSynth), 2);
  EXPECT_EQ(Project_GetSoftSynthBus(project, 0), plainChannel);
  EXPECT_EQ(Project_GetSoftSynthBus(project, 1), lastChannel);
  EXPECT_EQ(Words(5), (std::vector<uint32_t>{10, 14, 0, 0, 0}));
  EXPECT_EQ(P().pendingRemovalIndex, 1);
  EXPECT_EQ(P().pendingRemovalKind, kMixerSoftSynth);
  // Only the removed synth's thru target goes.
  EXPECT_FALSE(IsTarget(multiPort));
  EXPECT_TRUE(IsTarget(plainPort));
  // One step: the two MIDI tracks on port 1, then the removed channels.
  EXPECT_EQ(project->undoBuffer->stepCount, 1);
  ASSERT_EQ(Records(kUndoRecordTrack, kUndoTrackMidiPort), 2);
  EXPECT_EQ(g_softsynthRemovalRecords[0].object, midiTracks[0]);
  EXPECT_EQ(g_softsynthRemovalRecords[1].object, midiTracks[2]);
  ASSERT_GE(g_softsynthRemovalRecords.size(), 3u);
  EXPECT_EQ(g_softsynthRemovalRecords[2].what, kUndoRecordMixerBus);
  EXPECT_EQ(g_softsynthRemovalRecords[2].kind, kMixerSoftSynth);
  EXPECT_EQ(g_softsynthRemovalRecords[2].index, 1);
  EXPECT_EQ(g_softsynthRemovalRecords[2].recordKind, kUndoMixerRemovedChannel);
  EXPECT_EQ(CountChanges(0x40000, 0x10), 1);
  uint32_t a = 1, b = 1;
  ASSERT_EQ(HostMixer_GetPlayState(&a, &b), S_OK);
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 0u);
}

TEST_F(SoftSynthRemovalTest, CountFollowsTheInformationRecordAndThePreferences) {
  struct Case {
    BOOL namesOtherClass;  // the plug-in plays through one output only
    int32_t route;         // "Route MIDI input automatically"
    BOOL undo;
    int32_t count;
    std::vector<uint32_t> words;
    bool thruKept;
    int trackRecords;
  };
  const Case cases[] = {
      {FALSE, 1, TRUE, 2, {10, 14, 0}, false, 2},
      {TRUE, 1, TRUE, 4, {10, 12, 13, 14, 0}, false, 2},
      {FALSE, 0, FALSE, 2, {10, 14, 0}, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count * 10 + c.route);
    TearDown();
    SetUp();
    ASSERT_EQ(engine->SetSoftSynthInfo(multiChannel, kMultiClass, 2, c.namesOtherClass), S_OK);
    g_appPrefs.routeMidiInputAutomatically = c.route;
    ASSERT_EQ(Project_RemoveSoftSynth(project, 1, c.undo), S_OK);  // the count before any rebuild
    EXPECT_EQ(P().softSynthCount, c.count);
    EXPECT_EQ(Words(static_cast<int32_t>(c.words.size())), c.words);
    EXPECT_EQ(IsTarget(multiPort), c.thruKept);
    EXPECT_EQ(Records(kUndoRecordTrack, kUndoTrackMidiPort), c.trackRecords);
    EXPECT_EQ(project->undoBuffer->stepCount, c.undo ? 1 : 0);
    ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
    EXPECT_EQ(P().softSynthCount, c.count);  // the rebuild agrees
  }
}

TEST_F(SoftSynthRemovalTest, MissingSynthsAndMixerFailuresChangeNothing) {
  EXPECT_EQ(Project_RemoveSoftSynth(project, 5, TRUE), 1);
  EXPECT_EQ(Project_RemoveSoftSynth(project, -1, TRUE), 1);
  EXPECT_EQ(Project_RemoveBus(project, 7, kMixerSoftSynth, TRUE), 1);
  EXPECT_EQ(Project_RemoveSoftSynth(nullptr, 0, TRUE), E_POINTER);
  EXPECT_TRUE(g_softsynthRemovalRecords.empty());
  engine->FailCallsAfter(0);
  EXPECT_EQ(Project_RemoveSoftSynth(project, 1, TRUE), E_FAIL);
  engine->FailCallsAfter(-1);
  EXPECT_EQ(P().softSynthCount, 5);
  EXPECT_EQ(Words(5), (std::vector<uint32_t>{10, 11, 12, 13, 14}));
  EXPECT_EQ(engine->CountChannels(kMixerSoftSynth), 5);
  EXPECT_EQ(project->undoBuffer->stepCount, 0);  // the failed step rolled back
}

TEST(MidiTrackPorts, RecordsOnlyWithUndoAndAnOpenStep) {
  QZPROJECT* project = Project_Create(TRUE, 0);
  ASSERT_NE(project, nullptr);
  EXPECT_EQ(Timeline_RecordMidiTracksOnPort(nullptr, 0, TRUE, TRUE), E_POINTER);
  EXPECT_EQ(Timeline_RecordMidiTracksOnPort(project, -1, TRUE, TRUE), E_INVALIDARG);
  EXPECT_EQ(Timeline_RecordMidiTracksOnPort(project, 0, TRUE, FALSE), S_FALSE);
  EXPECT_EQ(Timeline_RecordMidiTracksOnPort(project, 0, TRUE, TRUE), S_FALSE);  // no tracks
  QZTRACK* track = nullptr;
  ASSERT_EQ(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, nullptr, FALSE), S_OK);
  int32_t port = 2;
  track->engineObject = &port;
  EXPECT_EQ(Timeline_GetMidiTrackPort(track), -1);  // not a MIDI track
  track->type = QZTRACK_MIDI;
  EXPECT_EQ(Timeline_GetMidiTrackPort(track), -1);  // no query installed
  Timeline_InstallMidiTrackPorts(&g_portOfTrack);
  EXPECT_EQ(Timeline_GetMidiTrackPort(track), 2);
  EXPECT_EQ(Timeline_RecordMidiTracksOnPort(project, 2, TRUE, TRUE), E_UNEXPECTED);  // no step open
  ASSERT_EQ(UndoBegin(project, 826, nullptr), S_OK);
  EXPECT_EQ(Timeline_RecordMidiTracksOnPort(project, 1, TRUE, TRUE), S_FALSE);
  EXPECT_EQ(Timeline_RecordMidiTracksOnPort(project, 2, TRUE, TRUE), S_OK);
  EXPECT_EQ(project->undoBuffer->recordCount, 1);
  UndoEnd(project, FALSE);
  Timeline_InstallMidiTrackPorts(nullptr);
  track->engineObject = nullptr;
  track->type = QZTRACK_AUDIO;
  Project_Destroy(project, TRUE, TRUE);
}

}  // namespace
