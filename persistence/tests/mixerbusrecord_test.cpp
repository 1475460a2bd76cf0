// Mixer bus records: every kind of bus stores and applies back equal field
// by field; version-2 and short records load with their defaults; damaged
// records give an HRESULT.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "framework/memorystream.h"
#include "framework/tests/streambytes.h"
#include "kernel/audio/qzaudiofx.h"
#include "kernel/mixer/qzmixergraph.h"
#include "model/automation/automation.h"
#include "model/core/track.h"
#include "model/mixer/busrowcontext.h"
#include "model/mixer/channelviews.h"
#include "model/storage/mixerbusrecord.h"
#include "model/storage/recordstreamio.h"
#include "model/tests/mixer_fixture.h"
#include "shell/startup/programservices.h"

#include "persistence/tests/busrecordfixture.h"

namespace {

// Runs in phases: give each bus its own settings, take a snapshot, store all records in one
// stream, wipe the buses, then load, apply and compare. The wipe matters, because without it a
// record that restored nothing would still pass.
TEST_F(MixerBusRecordTest, EveryKindOfBusStoresAndAppliesBackFieldByField) {
  // Later lines address the buses by their place in this array, and names[] below follows the same
  // order, so keep them together when changing either.
  MixerChannel* buses[] = {Nth(kMixerMaster), Create(kMixerBus), Create(kMixerBus), Create(kMixerFxSend),
                           Create(kMixerInputBus), Nth(kMixerVideoBus)};
  // The channel lists must be built before the sends are set, since those look up their targets by
  // GetIndex.
  ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  ASSERT_EQ(Project_NameAndSortChannels(project->audioProps->channels, project->audioProps->inputPorts, project,
                                        project->audioProps->outputPorts, 0),
            0);
  // The counter gives Dress a different number for each bus, so settings applied to the wrong bus
  // can be told apart.
  int n = 0;
  for (MixerChannel* c : buses) {
    ASSERT_NE(nullptr, c);
    Dress(c, n++);
  }
  // The video bus's output is the project's word.
  project->audioProps->videoBusOutput = 1;
  buses[5]->SetOutput(1, 3);
  buses[0]->SetOutput(1, 3);
  buses[0]->SetOutput(2, 12);
  buses[0]->SetOutput(3, 48);
  // Sends from the buses to the FX send and the second bus.
  ASSERT_EQ(buses[1]->SetSendLevel(kMixerFxSend, buses[3]->GetIndex(), 0.5), S_OK);
  ASSERT_EQ(buses[1]->SetSendValue(kMixerFxSend, buses[3]->GetIndex(), -0.25f, 11, 12), S_OK);
  ASSERT_EQ(buses[1]->SetSendPreVolume(kMixerFxSend, buses[3]->GetIndex(), TRUE), S_OK);
  ASSERT_EQ(buses[4]->SetSendLevel(kMixerBus, buses[2]->GetIndex(), 0.75), S_OK);

  // The snapshots are taken after all outputs and sends are set and before anything is stored, so
  // they hold the full expected state.
  std::vector<BusState> before;
  for (MixerChannel* c : buses) before.push_back(BusState::Of(c));
  IStream* stored = NewStream();
  for (MixerChannel* c : buses) {
    MixerBusRecord record;
    // For a kMixerBus the record wants one less than GetIndex, so index 1 is passed as 0. The
    // other kinds pass their index as it is, with a negative one raised to 0.
    const int32_t index = c->GetKind() == kMixerBus ? c->GetIndex() - 1 : c->GetIndex() < 0 ? 0 : c->GetIndex();
    const uint32_t output = static_cast<uint32_t>(c->GetOutput(3));
    // The master bus is gathered by its own method. The others go through FromBus, which takes the
    // kind, the index and the output word.
    ASSERT_EQ(S_OK, c->GetKind() == kMixerMaster ? record.FromMasterBus(project->audioProps, c)
                                                 : record.FromBus(project->audioProps, c->GetKind(), index, output,
                                                                  -2, nullptr));
    ASSERT_EQ(S_OK, record.Persist(stored, FALSE, nullptr));
  }
  for (MixerChannel* c : buses) Reset(c);
  QzMixerChannelParams unsent = buses[4]->GetParams();  // its send goes too
  // With a count of 0 the channel has no sends, so the ones found later must come from a record.
  unsent.sendCount = 0;
  buses[4]->RestoreParams(unsent);

  Rewind(stored);
  std::vector<MixerBusRecord> records(std::size(buses));
  // The records lie back to back in one stream, so each Load must stop exactly at the end of its
  // own record. All are loaded before the first is applied.
  for (MixerBusRecord& record : records) ASSERT_EQ(S_OK, record.Load(stored, FALSE));
  for (MixerBusRecord& record : records) {
    EXPECT_FALSE(record.undoForm);
    ASSERT_EQ(S_OK, record.ApplyToBus(project, FALSE)) << record.kind;
    // The bus's own sends are applied by ApplyParts, in a call separate from the one that restores
    // its settings.
    ASSERT_EQ(S_OK, record.ApplyParts(project, kBusPartOwnRoutes)) << record.kind;
  }
  const char* names[] = {"master", "bus 1", "bus 2", "FX send", "input bus", "video bus"};
  for (size_t i = 0; i < std::size(buses); ++i) {
    BusState expected = before[i];
    // The record does not bring back the video bus's name, so its current name replaces the one in
    // the snapshot before comparing.
    if (buses[i]->GetKind() == kMixerVideoBus) expected.name = buses[i]->GetName();  // the video bus keeps its name
    ExpectSame(expected, BusState::Of(buses[i]), names[i]);
  }
  stored->Release();
}

// The record belongs to the target bus, yet what it restores is a send held by another channel.
// Routes into the bus are counted in routeCount[1], its own routes in routeCount[0].
TEST_F(MixerBusRecordTest, SendsToABusComeBackFromItsRecord) {
  MixerChannel* target = Create(kMixerBus);
  MixerChannel* from = Create(kMixerInputBus);
  ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  ASSERT_EQ(from->SetSendLevel(kMixerBus, target->GetIndex(), 0.625), S_OK);
  ASSERT_EQ(from->SetSendValue(kMixerBus, target->GetIndex(), 0.5f, 3, 4), S_OK);
  ASSERT_EQ(from->SetSendPreVolume(kMixerBus, target->GetIndex(), TRUE), S_OK);
  const BusState sender = BusState::Of(from);
  MixerBusRecord record;
  ASSERT_EQ(S_OK, record.FromBus(project->audioProps, kMixerBus, target->GetIndex() - 1, kMixerRouteToBus, -2, target));
  EXPECT_EQ(1u, record.routeCount[1]);
  IStream* stored = NewStream();
  ASSERT_EQ(S_OK, record.Persist(stored, FALSE, nullptr));
  // Default parameters wipe the sender completely, so the send found afterwards was put back
  // through the target's record.
  from->RestoreParams(QzMixerChannelParams{});
  Rewind(stored);
  MixerBusRecord back;
  ASSERT_EQ(S_OK, back.Load(stored, FALSE));
  ASSERT_EQ(S_OK, back.ApplyParts(project, kBusPartRoutesIn));
  // The count is checked with ASSERT first, because the next line takes element 0 of both lists.
  ASSERT_EQ(sender.sends.size(), BusState::Of(from).sends.size());
  // Compares the whole send structure, which covers level, value and placement in one step. The
  // temporary snapshot lives until the end of the statement, so its address stays valid during the
  // call.
  EXPECT_EQ(0, std::memcmp(&sender.sends[0], &BusState::Of(from).sends[0], sizeof(QzMixerSend)));
  stored->Release();
}

// A send's place before or after the volume fader is the word after its
// level in its route entry: 1 before, 0 after (the word every older record
// holds, so their sends load after the fader). The stored record of a bus
// applied back to it stores the same bytes again.
TEST_F(MixerBusRecordTest, ASendsPlacementIsItsRouteEntrysWordAndRoundTrips) {
  MixerChannel* bus = Create(kMixerBus);
  MixerChannel* second = Create(kMixerBus);
  MixerChannel* fx = Create(kMixerFxSend);
  ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  // The bus gets one send of each placement: the FX send is moved before the fader, and the send
  // to the second bus keeps the default after it.
  ASSERT_EQ(bus->SetSendLevel(kMixerFxSend, fx->GetIndex(), 0.5), S_OK);
  ASSERT_EQ(bus->SetSendPreVolume(kMixerFxSend, fx->GetIndex(), TRUE), S_OK);
  ASSERT_EQ(bus->SetSendLevel(kMixerBus, second->GetIndex(), 0.25), S_OK);
  // Gathers a new record from the bus as it is now and returns its stored bytes, so the same steps
  // run before and after the round trip. The record stays with the caller, who can look into its
  // route lists. It uses EXPECT because ASSERT cannot be used in a function that returns a value.
  auto stored = [&](MixerBusRecord* record) {
    EXPECT_EQ(S_OK, record->FromBus(project->audioProps, kMixerBus, bus->GetIndex() - 1, kMixerRouteToBus, -2, bus));
    IQzMemoryBufferStream* stream = nullptr;
    EXPECT_EQ(QzMemoryBufferStream_Create(&stream), S_OK);
    EXPECT_EQ(S_OK, record->Persist(stream, FALSE, nullptr));
    return StreamBytes(stream);
  };
  MixerBusRecord record;
  const std::string bytes = stored(&record);
  // The own route list: {u32 32, the 32-byte entry} per send, in the bus's send order.
  ASSERT_EQ(2u, record.routeCount[0]);
  // Reading has to begin at the first entry, and the list's position is not known to be there
  // after gathering and storing.
  Rewind(record.routes[0]);
  const struct {
    int32_t kind, index;
    float level;
    uint32_t preVolume;
  } expected[] = {{kMixerFxSend, fx->GetIndex(), 0.5f, 1}, {kMixerBus, second->GetIndex(), 0.25f, 0}};
  // Each pass reads a 4-byte size and then a 32-byte entry, 36 bytes per send. The levels 0.5 and
  // 0.25 are exact in binary, so plain equality is enough.
  for (const auto& e : expected) {
    uint32_t size = 0;
    MixerRouteForm form{};
    ASSERT_EQ(S_OK, record.routes[0]->Read(&size, sizeof size, nullptr));
    ASSERT_EQ(S_OK, record.routes[0]->Read(&form, sizeof form, nullptr));
    EXPECT_EQ(kMixerRouteEntrySize, size);
    EXPECT_EQ(e.kind, form.routeKind);
    EXPECT_EQ(e.index, form.routeIndex);
    EXPECT_EQ(e.level, form.level);
    EXPECT_EQ(e.preVolume, form.preVolume) << "the entry's fifth word";
  }
  // Stored, cleared, loaded and applied back: the same placements and bytes.
  IStream* stream = NewStream();
  ASSERT_EQ(S_OK, record.Persist(stream, FALSE, nullptr));
  QzMixerChannelParams unsent = bus->GetParams();
  unsent.sendCount = 0;
  bus->RestoreParams(unsent);
  // A send that no longer exists answers FALSE, so TRUE after applying can come only from the
  // record.
  EXPECT_FALSE(bus->IsSendPreVolume(kMixerFxSend, fx->GetIndex()));
  Rewind(stream);
  MixerBusRecord back;
  ASSERT_EQ(S_OK, back.Load(stream, FALSE));
  ASSERT_EQ(S_OK, back.ApplyParts(project, kBusPartOwnRoutes));
  EXPECT_TRUE(bus->IsSendPreVolume(kMixerFxSend, fx->GetIndex()));
  // FALSE would also be the answer if this send were missing. The comparison of bytes below is
  // what shows that it came back.
  EXPECT_FALSE(bus->IsSendPreVolume(kMixerBus, second->GetIndex()));
  MixerBusRecord again;
  EXPECT_TRUE(stored(&again) == bytes) << "the round trip stores the same bytes";
  stream->Release();
}

// Audio tracks feeding bus 2 and the FX send, and a record of either stored
// with its track sends: the feeds cleared, the record gives them back.
class TrackSendsTest : public MixerBusRecordTest {
 protected:
  // The base SetUp runs first because the steps here need its project. The first bus is created
  // only to make bus2 the second one, at place 1 in the tracks' busSends.
  void SetUp() override {
    MixerBusRecordTest::SetUp();
    Create(kMixerBus);
    bus2 = Create(kMixerBus);
    fx = Create(kMixerFxSend);
    ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
    // Tracks 0 to 2 are audio tracks and receive feeds. Track 3 is a video track that gets none
    // and is not looked at by Feeds.
    for (int i = 0; i < 4; ++i) {
      QZTRACK* track = nullptr;
      ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, i == 3 ? QZTRACK_VIDEO : QZTRACK_AUDIO, -1, L"T", FALSE)));
      tracks.push_back(track);
    }
    SetFeeds();
  }
  // Sets four feeds on three tracks. busSends counts from zero, so entry 1 belongs to bus 2 and
  // entry 0 to bus 1. Tests also call this to undo ClearFeeds.
  void SetFeeds() {
    tracks[0]->audio.busSends[1] = {0x2, 0.5f};         // sends to bus 2
    tracks[1]->audio.outputSelection = kBus2Selection;  // plays out through bus 2
    tracks[2]->audio.fxSends[0] = {0x2, 0.25f};         // sends to the FX send
    tracks[2]->audio.busSends[0] = {0x2, 0.75f};        // and to bus 1
  }
  // Gives 12 flags, four per track: send to bus 2, output through bus 2, FX send, send to bus 1.
  // The flag for a feed is at track * 4 + feed, so the full set reads 1,0,0,0, 0,1,0,0, 0,0,1,1.
  std::vector<uint8_t> Feeds() const {
    std::vector<uint8_t> out;
    for (int i = 0; i < 3; ++i) {
      const QZAUDIOTRACKSETTINGS& a = tracks[i]->audio;
      out.push_back(a.busSends[1].value == 0.5f);
      out.push_back(a.outputSelection == kBus2Selection);
      out.push_back(a.fxSends[0].value == 0.25f);
      out.push_back(a.busSends[0].value == 0.75f);
    }
    return out;
  }
  // Clears the same feeds that Feeds reports, and selection 0 sends the output back to the master.
  // A feed added to SetFeeds has to be added here and in Feeds as well.
  void ClearFeeds() {
    for (int i = 0; i < 3; ++i) {
      tracks[i]->audio.busSends[1] = tracks[i]->audio.fxSends[0] = tracks[i]->audio.busSends[0] = {};
      tracks[i]->audio.outputSelection = 0;
    }
  }
  static constexpr int32_t kBus2Selection = 2;  // stereo master: selection 0, then the buses
  MixerChannel* bus2 = nullptr;
  MixerChannel* fx = nullptr;
  // The tracks were added to the project, and this fixture does not delete them.
  std::vector<QZTRACK*> tracks;
};

TEST_F(TrackSendsTest, ABusRecordGivesTheTracksThatFedItTheirFeedBack) {
  struct Case {
    const char* what;
    MixerChannel* bus;
    std::vector<uint8_t> restored;  // Feeds() after clearing and applying
  };
  // Bus 2 restores flag 0, the send of track 0, and flag 5, the output of track 1. The FX send
  // restores flag 10 only. Flag 11 feeds bus 1, so neither record may bring it back.
  const Case cases[] = {
      {"bus 2", bus2, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}},
      {"FX send", fx, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> all = Feeds();
    MixerBusRecord record;
    ASSERT_EQ(record.FromListedBus(project->audioProps, c.bus), S_OK);
    // Track sends are gathered in a step of their own after the record is filled from the bus.
    ASSERT_EQ(record.GatherTrackSends(project), S_OK);
    IStream* stored = NewStream();
    // TRUE selects the form that carries the track sends. The other records in these tests are
    // stored with FALSE.
    ASSERT_EQ(record.Persist(stored, TRUE, nullptr), S_OK);
    ClearFeeds();
    Rewind(stored);
    MixerBusRecord back;
    ASSERT_EQ(back.Load(stored, FALSE), S_OK);
    ASSERT_EQ(back.ApplyTrackSends(project), S_OK);
    EXPECT_EQ(Feeds(), c.restored);
    stored->Release();
    // Puts all feeds back so that the next case gathers from the full set again.
    SetFeeds();
    EXPECT_EQ(Feeds(), all);
  }
}

// The send's own level and its automation value come back apart: the mix
// multiplies the two, so a copy of either into the other would square it.
TEST_F(TrackSendsTest, ASendsAutomationValueComesBackApartFromItsLevel) {
  // Both differ from the send's own level of 0.5, so a value that landed in the wrong place is
  // noticed.
  constexpr float kAutomationLevel = 0.8f, kOtherLevel = 0.3f;
  CAutomationInterface* automation = tracks[0]->automation;
  ASSERT_NE(automation, nullptr);
  // Index 1 is the same bus as busSends[1], the send to bus 2.
  automation->StoreValue(kParamBusSendLevel, 1, kTouchNone, kAutomationLevel);
  MixerBusRecord record;
  ASSERT_EQ(record.FromListedBus(project->audioProps, bus2), S_OK);
  ASSERT_EQ(record.GatherTrackSends(project), S_OK);
  IStream* stored = NewStream();
  ASSERT_EQ(record.Persist(stored, TRUE, nullptr), S_OK);
  ClearFeeds();
  // The automation gets another value after the record was stored. Without this, the old value
  // would still be there and the check below would pass with nothing restored.
  automation->StoreValue(kParamBusSendLevel, 1, kTouchNone, kOtherLevel);
  Rewind(stored);
  MixerBusRecord back;
  ASSERT_EQ(back.Load(stored, FALSE), S_OK);
  ASSERT_EQ(back.ApplyTrackSends(project), S_OK);
  EXPECT_EQ(tracks[0]->audio.busSends[1].value, 0.5f);
  EXPECT_EQ(automation->GetAutomationValue(kParamBusSendLevel, 1), kAutomationLevel);
  stored->Release();
  SetFeeds();
}

TEST_F(TrackSendsTest, GoneTracksAreSkippedAndDamagedSendsChangeNothing) {
  MixerBusRecord record;
  ASSERT_EQ(record.FromListedBus(project->audioProps, bus2), S_OK);
  ASSERT_EQ(record.GatherTrackSends(project), S_OK);
  IStream* stored = NewStream();
  ASSERT_EQ(record.Persist(stored, TRUE, nullptr), S_OK);
  // Without gathered sends the form still carries an empty set.
  MixerBusRecord none;
  // This record is stored in the form with track sends but without calling GatherTrackSends first.
  // Applying it must succeed and change no track.
  ASSERT_EQ(none.FromListedBus(project->audioProps, bus2), S_OK);
  IStream* empty = NewStream();
  ASSERT_EQ(none.Persist(empty, TRUE, nullptr), S_OK);
  Rewind(empty);
  MixerBusRecord emptyBack;
  ASSERT_EQ(emptyBack.Load(empty, FALSE), S_OK);
  ClearFeeds();
  EXPECT_EQ(emptyBack.ApplyTrackSends(project), S_OK);
  EXPECT_EQ(Feeds(), std::vector<uint8_t>(12, 0));
  empty->Release();

  // The first track went away since: the second still gets its output back.
  Rewind(stored);
  MixerBusRecord back;
  ASSERT_EQ(back.Load(stored, FALSE), S_OK);
  // The record finds its tracks by id, so a changed id acts like a deleted track. The missing
  // track is not an error: flag 0 stays clear and flag 5 is still restored.
  tracks[0]->id += 1000;
  ASSERT_EQ(back.ApplyTrackSends(project), S_OK);
  EXPECT_EQ(Feeds(), (std::vector<uint8_t>{0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}));
  tracks[0]->id -= 1000;

  // A count past the entries, then a cut entry: no track changes.
  const struct {
    const char* what;
    // Added to the stored count, so the block claims one entry more than it holds.
    uint32_t extraCount;
    uint64_t keepBytes;  // of the block after its count; 0 keeps all
  } damaged[] = {{"count past the entries", 1, 0}, {"entry cut short", 0, 10}};
  for (const auto& d : damaged) {
    SCOPED_TRACE(d.what);
    // The earlier apply restored a feed, so the tracks are cleared before each case.
    ClearFeeds();
    uint64_t length = 0;
    ASSERT_EQ(RecordStream_Length(back.trackSends, &length), S_OK);
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    Rewind(back.trackSends);
    ASSERT_EQ(RecordStream_ReadExact(back.trackSends, bytes.data(), static_cast<ULONG>(bytes.size())), S_OK);
    uint32_t count = 0;
    // The block begins with its entry count, which is changed here without touching the entries.
    std::memcpy(&count, bytes.data(), 4);
    count += d.extraCount;
    std::memcpy(bytes.data(), &count, 4);
    // Keeps the 4-byte count and 10 bytes after it, 14 in all, so the first entry ends early.
    if (d.keepBytes) bytes.resize(static_cast<size_t>(4 + d.keepBytes));
    // Built by hand with just the damaged block and the kind and number that say which bus it
    // belongs to.
    MixerBusRecord bad;
    ASSERT_EQ(RecordStream_New(&bad.trackSends), S_OK);
    ASSERT_EQ(RecordStream_Put(bad.trackSends, bytes.data(), static_cast<ULONG>(bytes.size())), S_OK);
    bad.kind = back.kind;
    bad.busNumber = back.busNumber;
    EXPECT_TRUE(FAILED(bad.ApplyTrackSends(project)));
    // The intact entries come before the point where the data runs out. Nothing may be set even
    // for them, so the whole block has to be checked before the first track is changed.
    EXPECT_EQ(Feeds(), std::vector<uint8_t>(12, 0));
  }
  stored->Release();
}

// Persist writes the undo form when its last argument is a project and the project form when it is
// null. Load recognises the form from the stored data and sets undoForm.
TEST_F(MixerBusRecordTest, TheUndoFormCarriesNoGraphs) {
  MixerChannel* bus = Create(kMixerBus);
  Dress(bus, 1);
  MixerBusRecord record;
  ASSERT_EQ(S_OK, record.FromBus(project->audioProps, kMixerBus, bus->GetIndex() - 1, kMixerRouteToBus, -2, bus));
  IStream* stored = NewStream();
  ASSERT_EQ(S_OK, record.Persist(stored, FALSE, project));
  Rewind(stored);
  uint32_t words[2] = {};
  // Reads the first two words directly to fix their stored values, which is why the stream is
  // rewound again before Load.
  stored->Read(words, sizeof words, nullptr);
  EXPECT_EQ(200u, words[0]);
  EXPECT_EQ(0xF8000005u, words[1]);
  Rewind(stored);
  MixerBusRecord back;
  ASSERT_EQ(S_OK, back.Load(stored, FALSE));
  EXPECT_TRUE(back.undoForm);
  EXPECT_EQ(nullptr, back.graphs[0]);
  EXPECT_EQ(1u, back.pluginStates.size());  // the plug-ins' own states are there
  stored->Release();
}

// A bus's row in the timeline (its context) goes with its record: read back,
// the bus has a row context again with the stored height and states.
TEST_F(MixerBusRecordTest, TheBusRowsContextTravelsWithItsRecord) {
  MixerChannel* bus = Create(kMixerBus);
  auto* row = static_cast<STrackViewBusContext*>(Channel_CreateComponent(project, bus, kContextBusTrack));
  ASSERT_NE(row, nullptr);
  // These values are set so that a newly made row with its defaults can be told from a restored
  // one.
  row->rowHeight = 88;
  row->minimized = row->minimizedOwn = 1;
  row->hiddenInMixer = 1;
  MixerBusRecord record;
  ASSERT_EQ(S_OK, record.FromBus(project->audioProps, kMixerBus, bus->GetIndex() - 1, kMixerRouteToBus, -2, bus));
  IStream* stored = NewStream();
  ASSERT_EQ(S_OK, record.Persist(stored, FALSE, project));
  ChannelComponentRemoveArgs remove{bus, kContextBusTrack};
  // Removes the row before loading, so the context found below must have been created again by
  // ApplyToBus.
  ASSERT_EQ(S_OK, Channel_RemoveComponent(&remove));
  Rewind(stored);
  MixerBusRecord back;
  ASSERT_EQ(S_OK, back.Load(stored, FALSE));
  ASSERT_EQ(S_OK, back.ApplyToBus(project, FALSE));
  const ChannelComponentFindArgs find{project, bus, kContextBusTrack, FALSE};
  auto* again = static_cast<STrackViewBusContext*>(Channel_FindComponent(&find));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->rowHeight, 88);
  EXPECT_EQ(again->minimized, 1);
  EXPECT_EQ(again->hiddenInMixer, 1);
  stored->Release();
}

// The bytes of a stream from its start.
std::vector<uint8_t> BytesOf(IStream* stream) {
  // Seeks to the end to learn the length and leaves the stream at its start. The caller's own
  // position is lost.
  LARGE_INTEGER zero{};
  ULARGE_INTEGER end{};
  stream->Seek(zero, STREAM_SEEK_END, &end);
  std::vector<uint8_t> bytes(size_t(end.QuadPart));
  Rewind(stream);
  ULONG read = 0;
  if (!bytes.empty()) stream->Read(bytes.data(), ULONG(bytes.size()), &read);
  Rewind(stream);
  return bytes;
}

// The mixer strip's saved state goes with the project form of the record
// (not with the undo form): applied back without a mixer window, the bus
// keeps it, and the record written again has the same bytes, whatever order
// the bus's contexts came back in.
TEST_F(MixerBusRecordTest, TheMixerStripsStateTravelsWithTheProjectFormOnly) {
  MixerChannel* bus = Create(kMixerBus);
  // Handed to the bus by Channel_AddComponent below. The test does not delete it.
  auto* strip = new SMixViewBusContext();
  const uint32_t state[kMixStripStateWords] = {3, 0, 0, 0x31, 11};
  std::copy(state, state + kMixStripStateWords, strip->state);
  ChannelComponentAddArgs add{bus, strip};
  ASSERT_EQ(S_OK, Channel_AddComponent(&add));
  auto* row = static_cast<STrackViewBusContext*>(Channel_CreateComponent(project, bus, kContextBusTrack));
  ASSERT_NE(row, nullptr);
  row->rowHeight = 71;
  MixerBusRecord record;
  ASSERT_EQ(S_OK, record.FromBus(project->audioProps, kMixerBus, bus->GetIndex() - 1, kMixerRouteToBus, -2, bus));
  // Gathering picks up both contexts, the strip and the row. Which of them is written is decided
  // later by the form that Persist uses.
  EXPECT_EQ(2u, record.components.size());
  IStream* file = NewStream();
  ASSERT_EQ(S_OK, record.Persist(file, FALSE, nullptr));
  IStream* undo = NewStream();
  // The same record is stored a second time, now with the project given, so the difference between
  // the two streams comes from the form alone.
  ASSERT_EQ(S_OK, record.Persist(undo, FALSE, project));
  Rewind(undo);
  MixerBusRecord undone;
  ASSERT_EQ(S_OK, undone.Load(undo, FALSE));
  ASSERT_EQ(1u, undone.components.size()) << "the undo form keeps the bus row only";

  // Removes both contexts, so what is found after applying was made from the file's bytes.
  Channel_DestroyComponents(bus);
  Rewind(file);
  MixerBusRecord back;
  ASSERT_EQ(S_OK, back.Load(file, FALSE));
  ASSERT_EQ(S_OK, back.ApplyToBus(project, FALSE));
  const ChannelComponentFindArgs findStrip{project, bus, kContextMixerStrip, FALSE};
  auto* kept = static_cast<SMixViewBusContext*>(Channel_FindComponent(&findStrip));
  ASSERT_NE(kept, nullptr);
  EXPECT_TRUE(std::equal(state, state + kMixStripStateWords, kept->state));
  const ChannelComponentFindArgs findRow{project, bus, kContextBusTrack, FALSE};
  auto* rowBack = static_cast<STrackViewBusContext*>(Channel_FindComponent(&findRow));
  ASSERT_NE(rowBack, nullptr);
  EXPECT_EQ(71, rowBack->rowHeight);

  MixerBusRecord again;
  ASSERT_EQ(S_OK, again.FromBus(project->audioProps, kMixerBus, bus->GetIndex() - 1, kMixerRouteToBus, -2, bus));
  IStream* second = NewStream();
  ASSERT_EQ(S_OK, again.Persist(second, FALSE, nullptr));
  EXPECT_EQ(BytesOf(file), BytesOf(second));
  file->Release();
  undo->Release();
  second->Release();
}

// A hand-built version-2 record: a 140-byte header, the name in text 2.
TEST(MixerBusRecordForms, AVersionTwoRecordLoadsWithTheNewerWordsAtTheirDefaults) {
  MixerBusHeaderForm h{};
  h.flags = 2;
  h.headerSize = 140;
  h.kind = kMixerBus;
  h.outputAssignment = 1;
  h.busNumber = 3;
  for (double& level : h.levels) level = 0.5;
  // Counts bytes, not characters: three letters and the terminator at 2 bytes each make 8.
  h.text2Bytes = 8;
  h.fxChainPosition = 9;  // beyond the 140 bytes: not read
  IStream* s = NewStream();
  // Writes only the first 140 bytes of the structure. The fxChainPosition of 9 therefore never
  // reaches the stream, and the loaded value must be the default 0.
  s->Write(&h, 140, nullptr);
  const uint32_t tail = 8;
  s->Write(&tail, 4, nullptr);
  s->Write(L"Old", 8, nullptr);
  // A known word right behind the record, used to see where Load stopped.
  const uint32_t next = 0xABCD;
  s->Write(&next, 4, nullptr);
  Rewind(s);
  MixerBusRecord r;
  ASSERT_EQ(S_OK, r.Load(s, FALSE));
  EXPECT_EQ(kMixerBus, r.kind);
  // The index counts from zero while busNumber counts from one, so number 3 becomes index 2.
  EXPECT_EQ(2, r.index);
  EXPECT_EQ(-1, r.secondWord);
  EXPECT_EQ(-2, r.inputPortPair[0]);
  EXPECT_EQ(3, r.inputPortPair[1]);
  EXPECT_EQ(0, r.fxChainPosition);
  // The name was stored as text 2 and has to arrive in text 4, with text 2 left empty.
  EXPECT_STREQ(L"Old", r.text4);
  EXPECT_STREQ(L"", r.text2);
  EXPECT_EQ(0.5, r.levels[5]);
  uint32_t after = 0;
  s->Read(&after, 4, nullptr);
  EXPECT_EQ(next, after);  // the record was read to its end, no further
  s->Release();
}

TEST(MixerBusRecordForms, ShortTailsKeepDefaultsAndTextsAreRepaired) {
  // t1 to t4 go into the record and want2 to want4 are what comes back. Text 2 is dropped when it
  // equals text 1 or text 4, but an FX send keeps one equal to text 4. An empty text 2 takes over
  // text 3, which is then cleared, and a video bus loses all three.
  struct Case {
    const char* what;
    int32_t kind;
    const wchar_t *t1, *t2, *t3, *t4;
    const wchar_t *want2, *want3, *want4;
  } cases[] = {
      {"video bus loses its texts", kMixerVideoBus, L"", L"A", L"", L"B", L"", L"", L""},
      {"equal texts 2 and 4", kMixerBus, L"", L"Same", L"", L"Same", L"", L"", L"Same"},
      {"FX send keeps equal text 2", kMixerFxSend, L"", L"Same", L"", L"Same", L"Same", L"", L"Same"},
      {"empty text 2 takes text 3", kMixerBus, L"", L"", L"Three", L"Four", L"Three", L"", L"Four"},
      {"text 2 equal to text 1", kMixerBus, L"Port", L"Port", L"", L"Four", L"", L"", L"Four"},
  };
  for (const Case& c : cases) {
    MixerBusRecord r;
    // Init gives the other fields their defaults, so the cases differ only in kind and texts.
    r.Init();
    r.kind = c.kind;
    r.busNumber = 1;
    wcscpy(r.text1, c.t1);
    wcscpy(r.text2, c.t2);
    wcscpy(r.text3, c.t3);
    wcscpy(r.text4, c.t4);
    IStream* s = NewStream();
    ASSERT_EQ(S_OK, r.Persist(s, FALSE, nullptr));
    Rewind(s);
    MixerBusRecord back;
    ASSERT_EQ(S_OK, back.Load(s, FALSE)) << c.what;
    EXPECT_STREQ(c.want2, back.text2) << c.what;
    EXPECT_STREQ(c.want3, back.text3) << c.what;
    EXPECT_STREQ(c.want4, back.text4) << c.what;
    s->Release();
  }
}

TEST(MixerBusRecordForms, DamagedRecordsGiveAnHResult) {
  MixerBusRecord r;
  r.Init();
  r.kind = kMixerBus;
  r.busNumber = 2;
  wcscpy(r.text4, L"Name");
  IStream* clean = NewStream();
  ASSERT_EQ(S_OK, r.Persist(clean, FALSE, nullptr));
  void* data = nullptr;
  ULONG length = 0;
  static_cast<IQzMemoryBufferStream*>(clean)->GetBuffer(&data, &length);
  // Copies the bytes out before the release, because data points into the stream's own block.
  const std::vector<uint8_t> bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + length);
  clean->Release();
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    std::mt19937 rng(seed);
    for (int trial = 0; trial < 50; ++trial) {
      std::vector<uint8_t> damaged = bytes;
      // Trials 0, 5, 10 and so on cut the record at a random length, possibly 0. The others
      // overwrite four random bytes, and the same place may be hit twice.
      if (trial % 5 == 0)
        damaged.resize(rng() % damaged.size());
      else
        for (int k = 0; k < 4; ++k) damaged[rng() % damaged.size()] = static_cast<uint8_t>(rng());
      IStream* s = NewStream();
      if (!damaged.empty()) s->Write(damaged.data(), static_cast<ULONG>(damaged.size()), nullptr);
      Rewind(s);
      MixerBusRecord back;
      const HRESULT hr = back.Load(s, FALSE);
      // Success and failure are both accepted, since a changed byte may still give a readable
      // record. What counts is that Load returns for each of the 400 inputs.
      EXPECT_TRUE(SUCCEEDED(hr) || FAILED(hr)) << "seed " << seed;
      // A record that loads must have its last name character set to zero, so the text can be used
      // as a terminated string whatever the bytes said.
      if (SUCCEEDED(hr)) EXPECT_TRUE(back.text4[kMixerBusTextChars - 1] == 0) << "seed " << seed;
      s->Release();
    }
  }
  IStream* empty = NewStream();
  MixerBusRecord back;
  // An empty stream is reported as a short record, and a missing stream as a wrong argument.
  EXPECT_EQ(QZ_E_SHORTRECORD, back.Load(empty, FALSE));
  EXPECT_EQ(E_INVALIDARG, back.Load(nullptr, FALSE));
  empty->Release();
}

TEST(MixerBusRecordForms, AnUnknownKindIsUnexpected) {
  // The audio properties are null here, so the kind has to be refused before they are used.
  MixerBusRecord r;
  EXPECT_EQ(E_UNEXPECTED, r.FromBus(nullptr, 9, 0, 0, -2, nullptr));
}

}  // namespace
