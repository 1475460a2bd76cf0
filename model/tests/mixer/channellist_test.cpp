/*
 * Checks how the project's channel lists are built from the mixer engine and how they are saved
 * and restored. A test creates channels in the engine and calls the build, which sorts, names and
 * counts them and tells contexts, the mixer window and control surfaces. Until a build has run the
 * project's lists do not show the engine's channels, so edits to the engine are followed by one.
 * The stream tests write an order or a whole mixer, change or replace the state, and read it back,
 * with streams cut short to show that nothing is half applied.
 */
#include "model/storage/persistbykind.h"
#include "model/tests/fakecontrolsurface.h"
#include "model/tests/mixer_fixture.h"

#include "audio/mixerwindownotify.h"
#include "controlsurface/surfacechannels.h"
#include "framework/appprefs.h"
#include "kernel/vocabulary/results.h"
#include "model/mixersync/channellistrestore.h"

namespace {

// The TRUE makes the stream own its memory block, so releasing the stream frees everything.
IStream* NewStream() {
  IStream* stream = nullptr;
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  return stream;
}

// Writing and reading share one position in the stream, so a stream just written has to be set
// back to its start before it is read.
void Rewind(IStream* stream) {
  LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
}

// Builds a stream of raw 32-bit words, ready to read from the start. The caller releases it.
IStream* StreamOf(std::initializer_list<int32_t> words) {
  IStream* stream = NewStream();
  for (int32_t word : words) stream->Write(&word, sizeof word, nullptr);
  Rewind(stream);
  return stream;
}

class ChannelListTest : public MixerTest {};

// The channels are created in mixed order to show that the list sorts by kind and then by index.
// The two buses come before the input bus although one was created after it.
TEST_F(ChannelListTest, BuildNamesSortsAndCountsChannels) {
  Create(kMixerFxSend);
  Create(kMixerBus);
  Create(kMixerInputBus);
  Create(kMixerBus);
  Create(kMixerFxSend);
  ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Preview", L"Master", L"Bus A", L"Bus B", L"Input A", L"FX 1",
                                                 L"FX 2"}));
  const QZAUDIOPROPS* props = project->audioProps;
  EXPECT_EQ(props->busCount, 2);
  EXPECT_EQ(props->fxSendCount, 2);
  EXPECT_EQ(props->inputBusCount, 1);
  EXPECT_EQ(props->softSynthCount, 0);
  // The getter takes a position from 0, while the channel's own index starts at 1, so position 1
  // is the bus with index 2.
  EXPECT_EQ(Project_GetBus(project, 1)->GetIndex(), 2);  // buses count from 1
  EXPECT_EQ(Project_GetFxSendBus(project, 1)->GetIndex(), 1);
  EXPECT_EQ(Project_GetOutputPortCount(project), 4);
  EXPECT_EQ(Project_GetInputPortCount(project), 3);
  EXPECT_EQ(Project_GetOutputPort(project, 3)->GetIndex(), 3);
  EXPECT_EQ(Project_GetVideoBus(project)->GetTimelinePosition(), -1);
  // A rebuild gives the same lists.
  ASSERT_EQ(Project_BuildChannelLists(project, kChannelChangeEngineSync), S_OK);
  EXPECT_EQ(Names().size(), 7u);
}

// Bus 26, at position 25, takes the last capital letter. Bus 27 goes on with a small a, not with
// two letters or a number.
TEST_F(ChannelListTest, BusesBeyondTheAlphabetUseSmallLetters) {
  for (int32_t n = 1; n <= 28; ++n) ASSERT_EQ(engine->GetChannelSet()->AddChannel(kMixerBus, n, nullptr), S_OK);
  ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  EXPECT_STREQ(Project_GetBus(project, 25)->GetName(), L"Bus Z");
  EXPECT_STREQ(Project_GetBus(project, 26)->GetName(), L"Bus a");
  EXPECT_STREQ(Project_GetBus(project, 27)->GetName(), L"Bus b");
  EXPECT_EQ(project->audioProps->busCount, 28);
}

TEST_F(ChannelListTest, SurroundMasterIsNamedByMode) {
  // The mode is set before the build because the name is chosen while the lists are built.
  project->audioProps->masterBusMode = kMasterModeSurround;
  ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  EXPECT_STREQ(Project_GetMasterBus(project)->GetName(), L"Surround Master");
}

// A rebuild may not simply drop everything: a channel that the engine still has keeps its context
// object and owner, while the channel removed from the engine loses its contexts and is reported
// once.
TEST_F(ChannelListTest, RebuildKeepsContextsOfSurvivorsAndReportsVanishedChannel) {
  MixerChannel* kept = Create(kMixerBus);
  MixerChannel* dropped = Create(kMixerBus);
  ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  auto* keptContext = new SNotifiedBusContext(kContextMixerStrip);
  auto* droppedContext = new SNotifiedBusContext(kContextMixerStrip);
  ChannelComponentAddArgs a{kept, keptContext}, b{dropped, droppedContext};
  ASSERT_EQ(Channel_AddComponent(&a), S_OK);
  ASSERT_EQ(Channel_AddComponent(&b), S_OK);
  dropped->AddRef();  // watch it after the engine lets go
  ASSERT_EQ(engine->RemoveChannel(dropped), S_OK);
  // Cleared after the removal, so that the count below covers only what the rebuild reports.
  changes.clear();
  ASSERT_EQ(Project_BuildChannelLists(project, kChannelChangeVanished), S_OK);
  EXPECT_EQ(CountChanges(0x40000, 0x202), 1);
  tQZLIST* list = nullptr;
  ASSERT_EQ(dropped->GetContextList(&list), S_OK);
  EXPECT_EQ(list, nullptr);  // destroyed with its contexts
  ASSERT_EQ(kept->GetContextList(&list), S_OK);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(*QzList_Item<SProjBusContext*>(list, 0), keptContext);
  EXPECT_EQ(keptContext->owner, kept);
  EXPECT_GE(keptContext->changes, 2);  // the rebuild code, then the naming code 0
  EXPECT_EQ(keptContext->lastCode, 0);
  EXPECT_EQ(project->audioProps->busCount, 1);
  EXPECT_STREQ(kept->GetName(), L"Bus A");
  dropped->Release();
}

// The stream holds a count followed by that many positions, given out in list order. The lists
// here hold the video bus, the master and one bus.
TEST_F(ChannelListTest, BusTrackOrderSetsAsManyPositionsAsThereAreChannels) {
  Create(kMixerBus);
  ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  const int32_t channels = project->audioProps->channels->count;  // video, master, bus
  ASSERT_EQ(channels, 3);
  Project_GetBus(project, 0)->SetTimelinePosition(7);
  InterlockedExchange(&RefreshFlags[2], 0);
  // The count is 5 but there are three channels, so they take -1, 4 and 2 and the two nines are
  // left over.
  IStream* more = StreamOf({5, -1, 4, 2, 9, 9});
  EXPECT_EQ(Project_ApplyBusTrackOrder(project, more), S_OK);
  more->Release();
  EXPECT_EQ(Project_GetMasterBus(project)->GetTimelinePosition(), 4);
  EXPECT_EQ(Project_GetBus(project, 0)->GetTimelinePosition(), 2);
  EXPECT_NE(RefreshFlags[2] & 0x1000, 0);

  // One position reaches only the video bus, so the master and the bus keep what they had.
  IStream* fewer = StreamOf({1, -1});
  EXPECT_EQ(Project_ApplyBusTrackOrder(project, fewer), S_OK);
  fewer->Release();
  EXPECT_EQ(Project_GetBus(project, 0)->GetTimelinePosition(), 2);  // untouched

  // Written and read back.
  IStream* written = NewStream();
  ASSERT_EQ(Project_WriteBusTrackOrder(project, written), S_OK);
  Project_GetMasterBus(project)->SetTimelinePosition(0);
  Rewind(written);
  EXPECT_EQ(Project_ApplyBusTrackOrder(project, written), S_OK);
  EXPECT_EQ(Project_GetMasterBus(project)->GetTimelinePosition(), 4);
  written->Release();

  // A stream that ends inside the positions changes nothing.
  IStream* cut = StreamOf({3, 1});
  EXPECT_EQ(Project_ApplyBusTrackOrder(project, cut), QZ_E_SHORTRECORD);
  cut->Release();
  EXPECT_EQ(Project_GetMasterBus(project)->GetTimelinePosition(), 4);
  // The count is held against the bytes that remain before anything is
  // allocated: 0 and 0xFFFFFFFF (-1) are no positions, 1 is one, the
  // remaining positions plus one and a count near the limit are cut short.
  struct Count {
    int32_t count;
    HRESULT result;
  };
  for (const Count& c : {Count{0, S_OK}, Count{1, S_OK}, Count{3, QZ_E_SHORTRECORD}, Count{-1, S_OK},
                         Count{0x100000, QZ_E_SHORTRECORD}}) {
    IStream* s = StreamOf({c.count, 4, 2});
    EXPECT_EQ(Project_ApplyBusTrackOrder(project, s), c.result) << c.count;
    s->Release();
    // If a refused stream had been applied anyway, the master would have taken the second word and
    // stood at 2.
    if (FAILED(c.result)) EXPECT_EQ(Project_GetMasterBus(project)->GetTimelinePosition(), 4) << c.count;
  }
}

TEST_F(ChannelListTest, BusTrackOrderTravelsByItsObjectKind) {
  Create(kMixerBus);
  ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  Project_GetBus(project, 0)->SetTimelinePosition(6);
  IStream* stream = NewStream();
  DWORD bytes = 0;
  ASSERT_EQ(Model_PersistObject(project, kModelBusTrackOrder, nullptr, stream, TRUE, &bytes), S_OK);
  // One word for the count and one for each channel, so the three channels here give 4 + 12 = 16
  // bytes.
  EXPECT_EQ(bytes, 4u + 4u * static_cast<DWORD>(project->audioProps->channels->count));
  // Moves the bus away from the saved value, so that the 6 found below can only have come from the
  // stream.
  Project_GetBus(project, 0)->SetTimelinePosition(1);
  Rewind(stream);
  EXPECT_EQ(Model_LoadObject(kModelBusTrackOrder, project, nullptr, 0, stream, TRUE, &bytes), S_OK);
  EXPECT_EQ(Project_GetBus(project, 0)->GetTimelinePosition(), 6);
  stream->Release();
}

TEST_F(ChannelListTest, EngineSyncCountsLeftWhenTheyDoNotAddUp) {
  Create(kMixerBus);
  ASSERT_EQ(Project_BuildChannelLists(project, kChannelChangeEngineSync), S_OK);
  EXPECT_EQ(project->audioProps->busCount, 1);
}

// The two preferences are corrected differently. The engine has 3 input ports, so record port 5
// drops to the last one, 2, whereas master port 9 goes back to 0 and not to the last output port.
TEST_F(ChannelListTest, DeviceResetClampsPortPreferencesAndReadsRouting) {
  g_appPrefs.defaultRecordPort = 5;
  g_appPrefs.defaultMasterPort = 9;
  MixerChannel* bus = Create(kMixerBus);
  bus->SetOutput(2, 3);
  ASSERT_EQ(Project_ResetMixerFromEngine(project, 0, kChannelChangeDeviceReset), S_OK);
  EXPECT_EQ(g_appPrefs.defaultRecordPort, 2);
  EXPECT_EQ(g_appPrefs.defaultMasterPort, 0);
  EXPECT_EQ(project->audioProps->busOutputs[0], 2u);
  EXPECT_EQ(project->audioProps->busCount, 1);
}

TEST_F(ChannelListTest, TheMixerWindowHearsEveryRebuildWithItsCode) {
  // Static because a member function of a local struct cannot use the automatic variables of the
  // test around it. It is cleared first, since a static keeps its content if the test runs again
  // in the same process.
  static std::vector<int32_t> codes;
  codes.clear();
  struct CodesHeard final : IMixerWindowChannels {
    void ChannelsChanged(int32_t code) override { codes.push_back(code); }
  } window;
  MixerWindow_InstallChannels(&window);
  ASSERT_EQ(Project_BuildChannelLists(project, kChannelChangeEngineSync), S_OK);
  ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  // The window is a local object, so it has to be uninstalled before the test returns.
  MixerWindow_InstallChannels(nullptr);
  EXPECT_EQ(codes, (std::vector<int32_t>{kChannelChangeEngineSync, 0}));
}

// A reset with code 0 leaves the surfaces' channel list alone, and only the device reset code
// rebuilds it. The installed list is a local object and is removed again at the end.
TEST_F(ChannelListTest, OnlyADeviceResetRebuildsTheControlSurfaceChannelList) {
  static int rebuilds;
  rebuilds = 0;
  FakeControlSurfaceChannelList list{[] { ++rebuilds; }};
  ControlSurface_InstallChannelList(&list);
  ASSERT_EQ(Project_ResetMixerFromEngine(project, 0, 0), S_OK);
  EXPECT_EQ(rebuilds, 0);
  ASSERT_EQ(Project_ResetMixerFromEngine(project, 0, kChannelChangeDeviceReset), S_OK);
  EXPECT_EQ(rebuilds, 1);
  ControlSurface_InstallChannelList(nullptr);
}

// The routes point at other buses by number, so the restore has to bring back channels, numbers
// and order together for them to mean the same again. Names and routing are noted before saving
// and compared by list position afterwards.
TEST_F(ChannelListTest, SavedMixerStreamRestoresChannelsNamesOrderAndRouting) {
  Create(kMixerBus)->SetOutput(1, 3);
  MixerChannel* second = Create(kMixerBus);
  second->SetOutput(kMixerRouteToBus | 1, 3);
  second->SetLevel(0.5, 0x3);
  MixerChannel* in = Create(kMixerInputBus);
  in->SetOutput(kMixerRouteToBus | 2, 3);
  in->SetInputPort(1, 3);
  Create(kMixerFxSend)->SetOutput(kMixerRouteToBus | 2, 3);
  ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  Project_GetBus(project, 1)->SetTimelinePosition(3);
  const std::vector<std::wstring> names = Names();
  std::vector<std::pair<int32_t, int32_t>> routing;
  for (int32_t i = 0; i < project->audioProps->channels->count; ++i)
    routing.push_back({Project_GetBusByListIndex(project, i)->GetKind(), Project_GetBusByListIndex(project, i)->GetOutput(3)});
  IStream* saved = NewStream();
  ASSERT_EQ(Project_WriteMixerStream(project, saved), S_OK);

  // A fresh mixer takes the stream.
  Project_ReleaseChannelLists(project, 0, TRUE);
  // The lists were released just before, because they refer to channels of the old engine. The new
  // engine gets 4 outputs and 3 inputs, so the saved ports exist in it.
  engine->Release();
  ASSERT_EQ(QzMixerEngine::Create(&engine, 4, 3), S_OK);
  ASSERT_EQ(HostMixer_SetEngine(engine), S_OK);
  // The project takes over the stream here, so the test does not release it. A successful restore
  // clears the pointer.
  project->audioProps->savedMixerStream = saved;
  ASSERT_EQ(Project_RestoreMixerFromStream(project, project->audioProps), S_OK);
  EXPECT_EQ(project->audioProps->savedMixerStream, nullptr);
  ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  EXPECT_EQ(Names(), names);
  for (int32_t i = 0; i < project->audioProps->channels->count; ++i) {
    EXPECT_EQ(Project_GetBusByListIndex(project, i)->GetKind(), routing[i].first) << i;
    EXPECT_EQ(Project_GetBusByListIndex(project, i)->GetOutput(3), routing[i].second) << i;
  }
  EXPECT_EQ(project->audioProps->busOutputs[1], kMixerRouteToBus | 1);
  EXPECT_EQ(project->audioProps->inputBusOutputs[0], kMixerRouteToBus | 2);
  EXPECT_EQ(project->audioProps->inputBusInputPorts[0], 1);
  EXPECT_EQ(Project_GetBus(project, 1)->GetTimelinePosition(), 3);
  // The level was set with mask 0x3, bits 0 and 1, so channel 1 must come back at 0.5 too.
  EXPECT_DOUBLE_EQ(Project_GetBus(project, 1)->GetLevel(1), 0.5);
}

// The records before the cut are whole, but none of them may take effect: the restore has to fail
// without having added a bus or changed a route.
TEST_F(ChannelListTest, CutMixerStreamChangesNothing) {
  Create(kMixerBus);
  ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  IStream* saved = NewStream();
  ASSERT_EQ(Project_WriteMixerStream(project, saved), S_OK);
  ULARGE_INTEGER size{};
  LARGE_INTEGER zero{};
  ULARGE_INTEGER end{};
  saved->Seek(zero, STREAM_SEEK_END, &end);
  size.QuadPart = end.QuadPart - 16;  // the last record is cut
  saved->SetSize(size);
  // A copy of the whole structure, so that the saved outputs can be compared byte for byte after
  // the failed restore.
  const QZAUDIOPROPS before = *project->audioProps;
  const int32_t buses = engine->CountChannels(kMixerBus);
  project->audioProps->savedMixerStream = saved;
  EXPECT_EQ(Project_RestoreMixerFromStream(project, project->audioProps), QZ_E_SHORTRECORD);
  EXPECT_EQ(engine->CountChannels(kMixerBus), buses);
  EXPECT_EQ(project->audioProps->savedMixerStream, saved);  // kept, not lost
  EXPECT_EQ(memcmp(project->audioProps->busOutputs, before.busOutputs, sizeof before.busOutputs), 0);
}

}  // namespace
