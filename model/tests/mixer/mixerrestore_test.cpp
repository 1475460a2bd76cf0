/*
 * Puts plug-in chains and bus records into streams, takes the matching state out of a live mixer,
 * and checks what the restoring calls bring back. Chain builds graphs whose plug-ins can be told
 * apart, StatesOf reads a graph back as comparable values, and RecordsStream packs hand-made
 * records the way the restore reads them. A typical test reads the expected states first, hands a
 * stream to the project's audio properties, runs the restore and compares. The restoring call
 * consumes the stream, so the tests check that the field is null again rather than releasing the
 * stream themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/audio/qzaudiofx.h"
#include "kernel/mixer/qzmixergraph.h"
#include "model/mixer/mixergraphstream.h"
#include "model/storage/mixerbusrecord.h"
#include "model/tests/mixer_fixture.h"
#include "framework/engineprefs.h"
#include "model/mixersync/channellistrestore.h"

namespace {

const CLSID kEcho = {0x5d1c6f10, 0x1111, 0x4a2b, {0x90, 0x01, 0x11, 0x22, 0x33, 0x44, 0x55, 0x01}};
const CLSID kGate = {0x5d1c6f10, 0x1111, 0x4a2b, {0x90, 0x01, 0x11, 0x22, 0x33, 0x44, 0x55, 0x02}};
const CLSID kSynthA = {0x5d1c6f10, 0x1111, 0x4a2b, {0x90, 0x01, 0x11, 0x22, 0x33, 0x44, 0x55, 0x03}};
const CLSID kSynthB = {0x5d1c6f10, 0x1111, 0x4a2b, {0x90, 0x01, 0x11, 0x22, 0x33, 0x44, 0x55, 0x04}};

// What a chain holds, in order: class, bypass, state word and the plug-in's own data.
struct PlugInState {
  // All four fields take part in the comparison, so two plug-ins of one class still differ if
  // their state word or data differ. The data is compared by length and bytes, not as
  // zero-terminated text.
  CLSID id;
  BOOL bypass;
  DWORD word;
  std::string data;
  bool operator==(const PlugInState& o) const {
    return IsEqualCLSID(id, o.id) && bypass == o.bypass && word == o.word && data == o.data;
  }
};

std::vector<PlugInState> StatesOf(void* graph) {
  std::vector<PlugInState> out;
  // A channel without a graph gives an empty list, so a chain that failed to come back shows up as
  // a mismatch instead of a crash.
  if (!graph) return out;
  CQzAudioFilterEnum* walk = nullptr;
  EXPECT_EQ(static_cast<CQzAudioGraph*>(graph)->EnumFilters(&walk), S_OK);
  IQzAudioFilter* filter = nullptr;
  while (walk->Next(1, &filter, nullptr) == S_OK && filter) {
    PlugInState state{};
    filter->GetClassId(&state.id);
    state.bypass = filter->GetBypass();
    state.word = filter->GetStateWord();
    char data[64] = {};
    // The length comes from GetUserData, so the string holds just the stored bytes. Chain stores
    // texts such as "state 1", 7 bytes, well within the 64-byte buffer.
    state.data.assign(data, filter->GetUserData(data, sizeof data));
    out.push_back(state);
    // Next hands out a reference with each filter; it is given back before the pointer is
    // overwritten by the next step.
    filter->Release();
  }
  walk->Release();
  return out;
}

// A new graph of plug-ins; each gets a state word and data of its position.
CQzAudioGraph* Chain(std::initializer_list<CLSID> ids) {
  // The caller owns the one reference to the returned graph and releases it after attaching the
  // graph to a channel.
  CQzAudioGraph* graph = nullptr;
  EXPECT_EQ(Mixer_CreateGraph(&graph), S_OK);
  for (const CLSID& id : ids) EXPECT_EQ(graph->AddByClassId(id, nullptr, -1), S_OK);
  CQzAudioFilterEnum* walk = nullptr;
  EXPECT_EQ(graph->EnumFilters(&walk), S_OK);
  IQzAudioFilter* filter = nullptr;
  // Counting starts at 1: a chain of three gets the words 0x101, 0x102 and 0x103, and the second
  // plug-in alone is bypassed. The two kEcho plug-ins in {kEcho, kGate, kEcho} therefore differ,
  // and a restore that swapped them would fail the comparison.
  for (DWORD n = 1; walk->Next(1, &filter, nullptr) == S_OK && filter; ++n) {
    filter->SetStateWord(0x100 + n);
    filter->SetBypass(n == 2);
    const std::string data = "state " + std::to_string(n);
    filter->SetUserData(data.data(), static_cast<DWORD>(data.size()));
    filter->Release();
  }
  walk->Release();
  return graph;
}

IStream* NewStream() {
  // TRUE ties the memory block to the stream, so the last Release of the stream frees both.
  IStream* stream = nullptr;
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  return stream;
}

class MixerRestoreTest : public MixerTest {
 protected:
  void SetUp() override {
    MixerTest::SetUp();
    QzPlugIn_RegisterClass(kEcho, L"Echo", 2);
    QzPlugIn_RegisterClass(kGate, L"Gate", 3);
  }
  void TearDown() override {
    // The base class tears down first, while the two plug-in classes are still registered.
    MixerTest::TearDown();
    QzPlugIn_UnregisterClass(kEcho);
    QzPlugIn_UnregisterClass(kGate);
  }
  // A soft synth whose plug-in has the class and asks for `routed` + 1 channels.
  MixerChannel* Synth(const CLSID& id, int32_t routed) {
    uint8_t description[108] = {};
    IUnknown* plugin = nullptr;
    EXPECT_EQ(engine->CreateInputBusObject(description, &plugin), S_OK);
    MixerChannel* synth = nullptr;
    EXPECT_EQ(engine->CreateSoftSynth(plugin, 0, 0, &synth), S_OK);
    plugin->Release();
    EXPECT_EQ(engine->SetSoftSynthInfo(synth, id, routed, FALSE), S_OK);
    // The pointer returned below carries no reference of its own, so callers must not release it.
    synth->Release();  // the engine keeps it
    return synth;
  }
};

TEST_F(MixerRestoreTest, RoundTripBringsBackTheChainsOfABusAnFxSendAndTheMaster) {
  MixerChannel* bus = Create(kMixerBus);
  MixerChannel* send = Create(kMixerFxSend);
  MixerChannel* master = engine->GetChannelSet()->FindChannel(kMixerMaster, 0);
  // The chains have three, one and two plug-ins, so a chain restored to the wrong channel cannot
  // match.
  CQzAudioGraph* graphs[3] = {Chain({kEcho, kGate, kEcho}), Chain({kGate}), Chain({kGate, kEcho})};
  ASSERT_EQ(engine->AttachFxChain(bus, graphs[0]), S_OK);
  ASSERT_EQ(engine->AttachFxChain(send, graphs[1]), S_OK);
  master->SetSecondGraph(graphs[2]);
  // The states are read while the test still holds its graph references, before the loop below
  // drops them.
  const std::vector<PlugInState> expected[3] = {StatesOf(graphs[0]), StatesOf(graphs[1]), StatesOf(graphs[2])};
  for (CQzAudioGraph* graph : graphs) graph->Release();
  // Guards the later comparisons: if the walk found nothing, two empty lists would compare equal
  // and prove nothing.
  ASSERT_EQ(expected[0].size(), 3u);
  ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  IStream* saved = NewStream();
  ASSERT_EQ(Project_WriteMixerStream(project, saved), S_OK);

  // The mixer loses the channels and the master's graph; the stream brings them back.
  Project_ReleaseChannelLists(project, 0, TRUE);
  ASSERT_EQ(engine->RemoveChannel(bus), S_OK);
  ASSERT_EQ(engine->RemoveChannel(send), S_OK);
  master->SetSecondGraph(nullptr);
  // The reference held in saved passes to the properties here; the test does not release it
  // afterwards.
  project->audioProps->savedMixerStream = saved;
  ASSERT_EQ(Project_RestoreMixerFromStream(project, project->audioProps), S_OK);
  EXPECT_EQ(project->audioProps->savedMixerStream, nullptr);

  MixerChannel* restored = nullptr;
  ASSERT_EQ(engine->GetChannel(kMixerBus, 0, &restored), S_OK);
  EXPECT_EQ(StatesOf(restored->GetFxChain()), expected[0]);
  // GetChannel returns a counted reference, unlike the master pointer from FindChannel, which is
  // used without a Release.
  restored->Release();
  ASSERT_EQ(engine->GetChannel(kMixerFxSend, 0, &restored), S_OK);
  EXPECT_EQ(StatesOf(restored->GetFxChain()), expected[1]);
  restored->Release();
  // The master's chain was saved from its second graph and has to return there, not to the
  // ordinary chain slot.
  EXPECT_EQ(master->GetFxChain(), nullptr);
  EXPECT_EQ(StatesOf(master->GetSecondGraph()), expected[2]);
}

// A records stream of the given records: the count, then each stored form.
IStream* RecordsStream(std::initializer_list<const MixerBusRecord*> records) {
  // The stream is returned positioned after the last write, not rewound, so whoever reads it has
  // to go to the start first.
  IStream* stream = NewStream();
  const uint32_t count = static_cast<uint32_t>(records.size());
  EXPECT_EQ(stream->Write(&count, sizeof count, nullptr), S_OK);
  for (const MixerBusRecord* record : records) EXPECT_EQ(record->Persist(stream, FALSE, nullptr), S_OK);
  return stream;
}

TEST_F(MixerRestoreTest, GrowingSoftSynthsKeepCountsAndOutputWordsInStep) {
  Synth(kSynthA, 0);
  MixerChannel* grows = Synth(kSynthB, 2);  // asks for three channels, the mixer has one
  QZAUDIOPROPS* props = project->audioProps;
  props->softSynthCount = 2;
  // The count is 2, so 5 and 6 are leftovers beyond the valid entries. When two channels grow into
  // slots 2 and 3, these words must be replaced by 0, which the checks below would not notice if
  // the slots had started at 0.
  const uint32_t words[4] = {7, 8, 5, 6};
  std::memcpy(props->softSynthOutputs, words, sizeof words);

  CQzAudioGraph* second = Chain({kEcho});
  grows->SetSecondGraph(second);
  second->Release();
  MixerBusRecord record;
  ASSERT_EQ(record.FromBus(props, kMixerSoftSynth, 1, 9, -2, grows), S_OK);
  // The graph is attached just long enough for FromBus to record it. With it gone, finding one
  // plug-in on the channel afterwards shows that the restore supplied it.
  grows->SetSecondGraph(nullptr);
  props->savedMixerStream = RecordsStream({&record});
  ASSERT_EQ(Project_RestoreMixerFromStream(project, props), S_OK);

  EXPECT_EQ(engine->CountSoftSynthsOfClass(kSynthA), 1);
  // One channel existed and routed is 2, so the class needs 2 + 1 = 3 and two are added. With the
  // one channel of kSynthA that makes four.
  EXPECT_EQ(engine->CountSoftSynthsOfClass(kSynthB), 3);
  EXPECT_EQ(engine->CountChannels(kMixerSoftSynth), 4);
  EXPECT_EQ(props->softSynthCount, 4);  // 2 + 2 grown
  EXPECT_EQ(props->softSynthOutputs[1], 9u);  // the record's word
  EXPECT_EQ(props->softSynthOutputs[2], 0u);  // the grown channels
  EXPECT_EQ(props->softSynthOutputs[3], 0u);
  EXPECT_EQ(StatesOf(grows->GetSecondGraph()).size(), 1u);
  // Channels 2 and 3 are the grown ones; the recorded graph belongs to channel 1 and must not be
  // copied to them.
  for (int32_t n = 2; n < 4; ++n) {
    MixerChannel* extra = nullptr;
    ASSERT_EQ(engine->GetChannel(kMixerSoftSynth, n, &extra), S_OK);
    EXPECT_EQ(extra->GetSecondGraph(), nullptr) << n;
    extra->Release();
  }

  // A second restore finds the channels the plug-in asks for: nothing grows.
  ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  IStream* saved = NewStream();
  ASSERT_EQ(Project_WriteMixerStream(project, saved), S_OK);
  props->savedMixerStream = saved;
  ASSERT_EQ(Project_RestoreMixerFromStream(project, props), S_OK);
  EXPECT_EQ(engine->CountChannels(kMixerSoftSynth), 4);
  EXPECT_EQ(props->softSynthCount, 4);
}

TEST_F(MixerRestoreTest, PendingGraphEntriesApplyOnceAndLeaveTheListEmpty) {
  tQZLIST* entries = nullptr;
  ASSERT_EQ(QzList_CreateEx(&entries, sizeof(void*), 4, 4, QZLIST_F_ZEROED), S_OK);
  // With an empty list or no list at all the result is 1, a success code distinct from S_OK,
  // meaning there was nothing to apply.
  EXPECT_EQ(Project_ApplyPendingFxGraphs(entries, project), 1);
  EXPECT_EQ(Project_ApplyPendingFxGraphs(nullptr, project), 1);

  MixerChannel* bus = Create(kMixerBus);
  MixerChannel* master = engine->GetChannelSet()->FindChannel(kMixerMaster, 0);
  CQzAudioGraph* chain = Chain({kGate, kEcho});
  const std::vector<PlugInState> expected = StatesOf(chain);
  IStream* first = nullptr;
  IStream* second = nullptr;
  uint32_t firstSize = 0, secondSize = 0;
  ASSERT_EQ(MixerGraph_SaveToStream(chain, &first, &firstSize), S_OK);
  // Each entry needs a stream of its own, so the same chain is saved twice.
  ASSERT_EQ(MixerGraph_SaveToStream(chain, &second, &secondSize), S_OK);
  chain->Release();
  // The entries hold counted channel pointers, hence an extra reference for each before they go
  // into the list.
  bus->AddRef();
  master->AddRef();
  // The first size and stream pair fills the ordinary chain, the last pair the second graph. The
  // bus entry uses the one, the master entry the other, and the checks below confirm that neither
  // lands in the wrong slot.
  MixerGraphEntry* made[2] = {new MixerGraphEntry{bus, -1, firstSize, first, 0, nullptr},
                              new MixerGraphEntry{master, master->GetEngineHandle(), 0, nullptr, secondSize, second}};
  ASSERT_EQ(QzList_InsertList(entries, -1, made, 2), S_OK);
  EXPECT_EQ(Project_ApplyPendingFxGraphs(entries, project), S_OK);
  EXPECT_EQ(entries->count, 0);
  EXPECT_EQ(StatesOf(bus->GetFxChain()), expected);
  EXPECT_EQ(StatesOf(master->GetSecondGraph()), expected);
  EXPECT_EQ(master->GetFxChain(), nullptr);
  master->SetSecondGraph(nullptr);
  QzList_Destroy(entries);
}

TEST_F(MixerRestoreTest, LoadedBusRecordsBringTheirChainsOnce) {
  MixerChannel* bus = Create(kMixerBus);
  CQzAudioGraph* chain = Chain({kEcho, kGate});
  const std::vector<PlugInState> expected = StatesOf(chain);
  ASSERT_EQ(engine->AttachFxChain(bus, chain), S_OK);
  chain->Release();
  ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  MixerBusRecord record;
  ASSERT_EQ(record.FromListedBus(project->audioProps, bus), S_OK);
  // Makes sure the record really captured a graph before the bus loses its own; otherwise the
  // restore would have nothing to bring.
  ASSERT_NE(record.graphs[0], nullptr);
  ASSERT_EQ(engine->AttachFxChain(bus, nullptr), S_OK);
  project->audioProps->pendingRebuildFlags = 0;
  project->audioProps->pendingBusRecords = RecordsStream({&record});
  ASSERT_EQ(Project_ApplyLoadedMixerState(project), S_OK);
  EXPECT_EQ(project->audioProps->pendingBusRecords, nullptr);
  EXPECT_EQ(StatesOf(bus->GetFxChain()), expected);
  EXPECT_TRUE(engine->IsGraphLive());
  // Once: a second call finds nothing pending and leaves the chain.
  ASSERT_EQ(engine->AttachFxChain(bus, nullptr), S_OK);
  ASSERT_EQ(Project_ApplyLoadedMixerState(project), S_OK);
  EXPECT_EQ(bus->GetFxChain(), nullptr);
}

TEST_F(MixerRestoreTest, DamagedPendingBusRecordsAreDroppedWithTheirFailure) {
  MixerChannel* bus = Create(kMixerBus);
  bus->SetName(L"Kept");
  MixerBusRecord record;
  record.Init();
  record.kind = kMixerBus;
  record.busNumber = 1;
  wcscpy(record.text4, L"Changed");
  IStream* stream = RecordsStream({&record});
  ULARGE_INTEGER cut{};
  // The 4-byte count still announces one record, but only 100 bytes of it follow, so reading runs
  // short.
  cut.QuadPart = 4 + 100;  // inside the record's header
  stream->SetSize(cut);
  project->audioProps->pendingRebuildFlags = 0;
  project->audioProps->pendingBusRecords = stream;
  EXPECT_EQ(Project_ApplyLoadedMixerState(project), QZ_E_SHORTRECORD);
  EXPECT_EQ(project->audioProps->pendingBusRecords, nullptr);
  // The record carries the name "Changed"; the old name shows that nothing of the broken record
  // reached the bus.
  EXPECT_STREQ(bus->GetName(), L"Kept");
}

}  // namespace

TEST_F(MixerRestoreTest, TheVideoBusLevelBecomesThePreviewLevelUnlessDamaged) {
  const struct {
    double stored;
    double expected;
  } cases[] = {{0.5, 0.5}, {kMixerLevelMax, kMixerLevelMax}, {std::nan(""), 1.0}, {-0.25, 1.0}, {kMixerLevelMax * 2, 1.0}};
  const double savedLevel = g_enginePrefs.defaultPreviewLevel;
  for (const auto& c : cases) {
    // Both levels start each case at 1.0, so finding 1.0 afterwards means the stored value was not
    // taken over.
    g_enginePrefs.defaultPreviewLevel = 1.0;
    ASSERT_EQ(engine->SetPreviewLevel(1.0), S_OK);
    MixerBusRecord record;
    record.Init();
    record.kind = kMixerVideoBus;
    record.levels[0] = c.stored;
    project->audioProps->savedMixerStream = RecordsStream({&record});
    Project_RestoreMixerFromStream(project, project->audioProps);
    EXPECT_EQ(g_enginePrefs.defaultPreviewLevel, c.expected) << c.stored;
    EXPECT_EQ(engine->GetPreviewLevel(), c.expected) << c.stored;
  }
  // The preferences are global and outlive the test, so the earlier value is put back.
  g_enginePrefs.defaultPreviewLevel = savedLevel;
}
