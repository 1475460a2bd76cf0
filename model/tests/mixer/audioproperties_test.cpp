/*
 * Exercises the queries on a project's audio properties: channel lookup, routing words, master
 * outputs, wave formats, defaults, send targets and limits. The fixture makes a mixer with four
 * output and three input ports. Tests that need more channels add them first and then call
 * Attach(), which gives the project its lists; without Attach() the project has a property block
 * but no lists. Lookups by position count from 0 within a kind, while the buses' own index counts
 * from 1. Out-of-range and missing items have fixed answers, mostly null or -1, and the tests pin
 * these down along with the normal results.
 */
#include <mmreg.h>

#include "audio/transportclient.h"
#include "model/mixer/audioproperties.h"
#include "model/tests/model_fixture.h"
#include "model/tests/mixerlists.h"

namespace {

class AudioPropsTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    ASSERT_NE(project->audioProps, nullptr);
    ASSERT_EQ(QzMixer::Create(&mixer, 4, 3), S_OK);
  }
  void TearDown() override {
    // The transport state lives outside the fixture, and one test leaves it playing, so it is put
    // back for the next.
    TransportClient_SetState(0);
    ModelTest::TearDown();  // releases the project's references first
    QzMixer::Destroy(mixer);
  }

  void AddChannels(std::initializer_list<std::pair<int32_t, int32_t>> kindsAndIndexes) {
    // ASSERT_EQ leaves just this helper when it fails; the calling test goes on.
    for (auto [kind, index] : kindsAndIndexes) ASSERT_EQ(mixer->AddChannel(kind, index, nullptr), S_OK);
  }

  void Attach() { AttachMixerLists(project->audioProps, mixer); }

  QzMixer* mixer = nullptr;
};

TEST_F(AudioPropsTest, ProjectWithoutBusesListsVideoBusThenMaster) {
  Attach();
  // Nothing was added, so the video bus and the master come with the mixer itself.
  ASSERT_EQ(Project_GetBusListCount(project), 2);
  EXPECT_EQ(Project_GetVideoBus(project)->GetKind(), kMixerVideoBus);
  EXPECT_EQ(Project_GetMasterBus(project)->GetKind(), kMixerMaster);
  EXPECT_EQ(Project_GetBus(project, 0), nullptr);
  EXPECT_EQ(Project_GetFxSendBus(project, 0), nullptr);
  // With two entries, list index 2 is the first one past the end.
  EXPECT_EQ(Project_GetBusByListIndex(project, 2), nullptr);
  EXPECT_EQ(Project_GetOutputPortCount(project), 4);
  EXPECT_EQ(Project_GetInputPortCount(project), 3);
  EXPECT_EQ(Project_GetOutputPort(project, 3)->GetKind(), kMixerOutputPort);
  EXPECT_EQ(Project_GetOutputPort(project, 4), nullptr);
}

TEST_F(AudioPropsTest, PositionalAccessorsFollowTheListOrder) {
  // Added out of order; the sort puts them in list order.
  AddChannels({{kMixerSoftSynth, 0}, {kMixerFxSend, 1}, {kMixerBus, 2}, {kMixerInputBus, 1}, {kMixerBus, 1},
               {kMixerFxSend, 0}, {kMixerInputBus, 0}, {kMixerBus, 3}, {kMixerSoftSynth, 1}});
  Attach();
  // The order is video bus, master, buses, input buses, FX sends and soft synths, and by index
  // within a kind. Nine added channels and the two built-in ones make eleven.
  const struct {
    int32_t listIndex, kind, index;
  } expected[] = {{0, kMixerVideoBus, -1}, {1, kMixerMaster, 0},    {2, kMixerBus, 1},       {3, kMixerBus, 2},
                  {4, kMixerBus, 3},       {5, kMixerInputBus, 0},  {6, kMixerInputBus, 1},  {7, kMixerFxSend, 0},
                  {8, kMixerFxSend, 1},    {9, kMixerSoftSynth, 0}, {10, kMixerSoftSynth, 1}};
  ASSERT_EQ(Project_GetBusListCount(project), 11);
  for (const auto& row : expected) {
    MixerChannel* channel = Project_GetBusByListIndex(project, row.listIndex);
    ASSERT_NE(channel, nullptr) << row.listIndex;
    EXPECT_EQ(channel->GetKind(), row.kind) << row.listIndex;
    EXPECT_EQ(channel->GetIndex(), row.index) << row.listIndex;
    EXPECT_EQ(Project_FindChannel(project, row.kind, row.index), channel);
    EXPECT_TRUE(Project_IsChannelInBusList(project, channel));
  }
  // Each kind's accessor, its last item and the first one past its count.
  EXPECT_EQ(Project_GetBus(project, 2)->GetIndex(), 3);
  // Three buses take positions 0 to 2, so position 2 above is the bus with index 3.
  EXPECT_EQ(Project_GetBus(project, 3), nullptr);
  EXPECT_EQ(Project_GetInputBus(project, 1)->GetIndex(), 1);
  EXPECT_EQ(Project_GetInputBus(project, 2), nullptr);
  EXPECT_EQ(Project_GetFxSendBus(project, 1)->GetIndex(), 1);
  EXPECT_EQ(Project_GetFxSendBus(project, 2), nullptr);
  EXPECT_EQ(Project_GetSoftSynthBus(project, 1)->GetIndex(), 1);
  EXPECT_EQ(Project_GetSoftSynthBus(project, 2), nullptr);
  EXPECT_EQ(Project_GetBus(project, -1), nullptr);
  // By kind: buses are 1-based, the first bus is bus A.
  EXPECT_EQ(Project_GetBusByKind(project, kMixerBus, 1), Project_GetBus(project, 0));
  EXPECT_EQ(Project_GetBusByKind(project, kMixerBus, 0), nullptr);
  // There is one master, so the index passed with its kind does not matter.
  EXPECT_EQ(Project_GetBusByKind(project, kMixerMaster, 5), Project_GetMasterBus(project));
  EXPECT_EQ(Project_GetBusByKind(project, kMixerFxSend, 1), Project_GetFxSendBus(project, 1));
  EXPECT_EQ(Project_GetBusByKind(project, kMixerSoftSynth, 0), Project_GetSoftSynthBus(project, 0));
  EXPECT_EQ(Project_GetBusByKind(project, kMixerInputBus, 1), Project_GetInputBus(project, 1));
  // The video bus is in the list but cannot be had through this lookup.
  EXPECT_EQ(Project_GetBusByKind(project, kMixerVideoBus, 0), nullptr);
  EXPECT_EQ(Project_FindChannel(project, kMixerBus, 9), nullptr);
  // Ports are kept apart from the bus list, so an output port is not found in it.
  EXPECT_FALSE(Project_IsChannelInBusList(project, Project_GetOutputPort(project, 0)));
  EXPECT_EQ(Project_FindOutputPortItem(project, Project_GetOutputPort(project, 1)), Project_GetOutputPort(project, 1));
  // The output lookup accepts a bus as well as an output port, because either can be a
  // destination. The input lookup below takes input ports and refuses buses.
  EXPECT_EQ(Project_FindOutputPortItem(project, Project_GetBus(project, 0)), Project_GetBus(project, 0));
  EXPECT_EQ(Project_FindOutputPortItem(project, Project_GetInputPort(project, 0)), nullptr);
  EXPECT_EQ(Project_FindInputPortItem(project, Project_GetInputPort(project, 2)), Project_GetInputPort(project, 2));
  EXPECT_EQ(Project_FindInputPortItem(project, Project_GetBus(project, 0)), nullptr);
}

TEST_F(AudioPropsTest, RoutingWordsAndSurroundTests) {
  AddChannels({{kMixerBus, 1}, {kMixerBus, 2}, {kMixerBus, 3}, {kMixerFxSend, 0}, {kMixerFxSend, 1},
               {kMixerInputBus, 0}, {kMixerInputBus, 1}, {kMixerSoftSynth, 0}});
  Attach();
  QZAUDIOPROPS* props = project->audioProps;
  // In a bus word the top bit marks a route inside the mixer: with it, 0 is the master and 1 is
  // bus A, while without it the number is an output port. FX send words need no such bit, so 0 is
  // the master and 1 is bus A.
  props->busOutputs[0] = 0x80000000;  // A to the master
  props->busOutputs[1] = 2;           // B to port 2
  props->busOutputs[2] = 0x80000001;  // C to bus A
  props->fxSendOutputs[0] = 0;        // to the master
  props->fxSendOutputs[1] = 1;        // to bus A
  // An input bus can also be switched off, which has a value of its own.
  props->inputBusOutputs[0] = static_cast<uint32_t>(kInputBusOutputOff);
  props->inputBusOutputs[1] = 0x80000000;
  props->softSynthOutputs[0] = 0;
  props->busOutputs[3] = 5;           // stale words past the counts
  props->fxSendOutputs[2] = 5;
  props->inputBusOutputs[2] = 5;
  props->softSynthOutputs[1] = 5;

  // Just bus B goes to a port, so it alone has an assignment. Bus C reaches the master through bus
  // A, yet counts as bypassing it, because the test looks at the direct destination and not at the
  // whole path.
  const struct {
    MixerChannel* channel;
    int32_t word;
    BOOL hasAssignment, feedsSurround, bypassesSurround, bypassesStereo;
  } rows[] = {
      {Project_GetBus(project, 0), static_cast<int32_t>(0x80000000), FALSE, TRUE, FALSE, TRUE},
      {Project_GetBus(project, 1), 2, TRUE, FALSE, FALSE, FALSE},
      {Project_GetBus(project, 2), static_cast<int32_t>(0x80000001), FALSE, FALSE, TRUE, TRUE},
      {Project_GetFxSendBus(project, 0), 0, FALSE, TRUE, FALSE, TRUE},
      {Project_GetFxSendBus(project, 1), 1, FALSE, FALSE, TRUE, TRUE},
      {Project_GetInputBus(project, 0), kInputBusOutputOff, FALSE, FALSE, TRUE, TRUE},
      {Project_GetInputBus(project, 1), static_cast<int32_t>(0x80000000), FALSE, TRUE, FALSE, TRUE},
      {Project_GetSoftSynthBus(project, 0), 0, FALSE, TRUE, FALSE, TRUE},
  };
  // The same words are read in both modes, since the mode changes the answers about the master and
  // not the routing.
  for (int mode : {kMasterModeSurround, kMasterModeStereo}) {
    props->masterBusMode = mode;
    for (const auto& row : rows) {
      SCOPED_TRACE(testing::Message() << "kind " << row.channel->GetKind() << " index " << row.channel->GetIndex()
                                      << " mode " << mode);
      EXPECT_EQ(Project_GetBusOutputAssignment(project, row.channel), row.word);
      EXPECT_EQ(Project_BusHasOutputAssignment(project, row.channel), row.hasAssignment);
      // In stereo there is no surround master to feed, so the expected answer is false for all
      // rows.
      EXPECT_EQ(Project_BusFeedsSurroundMaster(project, row.channel), mode == kMasterModeSurround && row.feedsSurround);
      // In stereo the channels that go to the master count as bypassing too, which leaves bus B,
      // routed to a port, as the one row that does not.
      EXPECT_EQ(Project_BusBypassesSurroundMaster(project, row.channel),
                mode == kMasterModeSurround ? row.bypassesSurround : row.bypassesStereo);
    }
  }
  MixerChannel* master = Project_GetMasterBus(project);
  // The master cannot bypass itself, and it counts as having an output assignment whatever its
  // port.
  EXPECT_FALSE(Project_BusBypassesSurroundMaster(project, master));
  EXPECT_TRUE(Project_BusHasOutputAssignment(project, master));
  EXPECT_TRUE(Project_BusHasOutputAssignment(project, Project_GetVideoBus(project)));
  // Words past the counts read -1 whatever they hold.
  EXPECT_EQ(Project_GetBusOutput(project, 3), -1);
  EXPECT_EQ(Project_GetFxSendOutput(project, 2), -1);
  EXPECT_EQ(Project_GetInputBusOutput(project, 2), -1);
  EXPECT_EQ(Project_GetSoftSynthOutput(project, 1), -1);
  EXPECT_EQ(Project_GetBusOutput(project, -1), -1);
  EXPECT_EQ(Project_GetBusOutput(project, 40), -1);
  props->busCount = 40;  // a count beyond the words never reads past them
  // Index 35 is below the count of 40, so it takes a second check against the size of the array to
  // get -1.
  EXPECT_EQ(Project_GetBusOutput(project, 35), -1);
  // Puts the count back to the three buses that are attached, since the checks below use the
  // project again.
  props->busCount = 3;
  // A detached copy answers the same words.
  QZAUDIOPROPS copy;
  ASSERT_EQ(Project_GetAudioProperties(project, &copy), S_OK);
  // Changed after the copy was taken: the project answers 3, while the copy keeps the default port
  // it was filled with.
  props->videoBusOutput = 3;
  EXPECT_EQ(Project_GetVideoBusOutput(project), 3);
  EXPECT_EQ(AudioProps_GetVideoBusOutput(&copy), g_appPrefs.defaultMasterPort);
  EXPECT_EQ(AudioProps_GetFxSendOutput(&copy, 1), 1);
  EXPECT_EQ(AudioProps_GetFxSendOutput(&copy, 2), -1);
  EXPECT_EQ(Project_GetBusOutputAssignment(project, Project_GetVideoBus(project)), 3);
  // Port choices and removability by kind.
  EXPECT_TRUE(Channel_HasPortChoice(project, master));
  EXPECT_TRUE(Channel_HasPortChoice(project, Project_GetInputBus(project, 0)));
  EXPECT_FALSE(Channel_HasPortChoice(project, Project_GetFxSendBus(project, 0)));
  EXPECT_FALSE(Channel_IsRemovable(master));
  EXPECT_FALSE(Channel_IsRemovable(Project_GetVideoBus(project)));
  EXPECT_TRUE(Channel_IsRemovable(Project_GetBus(project, 0)));
}

TEST_F(AudioPropsTest, MasterOutputsByChannelAndMask) {
  QZAUDIOPROPS* props = project->audioProps;
  // One port for each pair of channels: channels 0 and 1 use the first, 2 and 3 the second, 4 and
  // 5 the third.
  props->masterOutputs[0] = 4;
  props->masterOutputs[1] = 5;
  props->masterOutputs[2] = 6;
  const struct {
    uint32_t mask;
    int32_t port;
  } masks[] = {{1, 4}, {2, 4}, {3, 4}, {4, 5}, {8, 5}, {12, 5}, {16, 6}, {32, 6}, {48, 6}, {6, -1}, {0, -1}, {63, -1}};
  for (const auto& row : masks) EXPECT_EQ(Project_GetMasterOutputForChannels(project, row.mask), row.port) << row.mask;
  props->outputChannelCount = 2;
  EXPECT_EQ(Project_GetMasterChannelOutput(project, 1), 4);
  // Channel 2 has a port in the table but lies past the two channels in use.
  EXPECT_EQ(Project_GetMasterChannelOutput(project, 2), -1);
  props->outputChannelCount = 6;
  // The channel number divided by two picks the pair: 3 gives pair 1 and port 5, and 5 gives pair
  // 2 and port 6.
  EXPECT_EQ(Project_GetMasterChannelOutput(project, 3), 5);
  EXPECT_EQ(Project_GetMasterChannelOutput(project, 5), 6);
  EXPECT_EQ(Project_GetMasterChannelOutput(project, 6), -1);
  EXPECT_EQ(Project_GetMasterChannelOutput(project, -1), -1);
  props->outputChannelCount = 100;  // a corrupt count never reads past the three pairs
  // Channel 7 would be pair 3, one past the last, although a count of 100 would let it through.
  EXPECT_EQ(Project_GetMasterChannelOutput(project, 7), -1);
}

TEST_F(AudioPropsTest, FormatsFromRateAndDepth) {
  QZAUDIOPROPS* props = project->audioProps;
  props->sampleRate = 48000;
  props->bitDepth = 24;
  WAVEFORMATEX mix{}, file{}, master{}, record{};
  ASSERT_EQ(Project_GetAudioFormats(project, &mix, &file), S_OK);
  // The mix is 32-bit float whatever the project's depth: 2 channels of 4 bytes make 8 per frame,
  // and 48000 frames make 384000 bytes per second.
  EXPECT_EQ(mix.wFormatTag, WAVE_FORMAT_IEEE_FLOAT);
  EXPECT_EQ(mix.nChannels, 2);
  EXPECT_EQ(mix.wBitsPerSample, 32);
  EXPECT_EQ(mix.nBlockAlign, 8);
  EXPECT_EQ(mix.nAvgBytesPerSec, 384000u);
  EXPECT_EQ(file.wFormatTag, WAVE_FORMAT_PCM);
  // Files use the project's 24 bits: 2 channels of 3 bytes make 6 per frame, and 48000 frames make
  // 288000 bytes per second.
  EXPECT_EQ(file.nBlockAlign, 6);
  EXPECT_EQ(file.nAvgBytesPerSec, 288000u);
  EXPECT_EQ(file.cbSize, 0);
  ASSERT_EQ(Project_GetRecordFileFormat(project, &record), S_OK);
  EXPECT_EQ(memcmp(&record, &file, sizeof(file)), 0);
  props->masterBusMode = kMasterModeSurround;
  ASSERT_EQ(Project_GetMasterOutputFormat(project, &master), S_OK);
  EXPECT_EQ(master.nChannels, 6);
  // Surround has 6 channels of 3 bytes, so 18 per frame and 864000 bytes per second.
  EXPECT_EQ(master.nBlockAlign, 18);
  EXPECT_EQ(master.nAvgBytesPerSec, 864000u);
  // Here either format may be left out, while the calls for a single format need somewhere to
  // write it.
  EXPECT_EQ(Project_GetAudioFormats(project, nullptr, nullptr), S_OK);
  EXPECT_EQ(Project_GetRecordFileFormat(project, nullptr), E_POINTER);
}

TEST_F(AudioPropsTest, DefaultsFromThePreferences) {
  g_appPrefs.defaultMasterBusMode = 2;
  g_appPrefs.defaultSampleRate = 96000;
  g_appPrefs.defaultBitDepth = 24;
  // More than a project can hold, to see the count cut down to kMaxBuses.
  g_appPrefs.defaultBusCount = 40;
  g_appPrefs.defaultCenterLfePort = 3;
  g_appPrefs.defaultMasterPort = 1;
  lstrcpyW(g_appPrefs.mixerDriverModelName, L"Wave");
  g_appPrefs.mixerDriverModel = 2;
  QZAUDIOPROPS block{};
  // Filled in beforehand to show which fields the defaults leave as they find them.
  block.fxSendOutputs[0] = 7;
  block.inputBusCount = 4;
  ASSERT_EQ(Project_InitAudioProperties(&block), S_OK);
  EXPECT_EQ(block.masterBusMode, 2);
  EXPECT_EQ(block.outputChannelCount, 6u);
  EXPECT_EQ(block.sampleRate, 96000);
  EXPECT_EQ(block.bitDepth, 24u);
  EXPECT_EQ(block.formatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(block.busCount, kMaxBuses);
  EXPECT_EQ(block.inputBusCount, 4);   // not written
  EXPECT_EQ(block.fxSendOutputs[0], 7u);  // kept
  EXPECT_EQ(block.fxSendOutputs[1], 0u);
  EXPECT_EQ(block.masterOutputs[1], 3);
  EXPECT_EQ(block.videoBusOutput, 1);
  EXPECT_STREQ(block.mixerDriverModelName, L"Wave");
  EXPECT_EQ(block.midiDriverType, 1);
  // The default route of a bus is the master: the internal-route bit with 0 in the low bits.
  for (uint32_t word : block.busOutputs) EXPECT_EQ(word, 0x80000000u);
  EXPECT_NE(block.engineHooks.pairs[0].proc, nullptr);
  EXPECT_NE(block.engineHooks.last, nullptr);

  // Four belongs to neither stereo nor surround, so finding it again proves that the field was not
  // written.
  block.outputChannelCount = 4;
  g_appPrefs.defaultMasterBusMode = 3;  // an unknown mode leaves the channel count
  ASSERT_EQ(Project_InitAudioProperties(&block), S_OK);
  EXPECT_EQ(block.outputChannelCount, 4u);
  EXPECT_EQ(Project_InitAudioProperties(nullptr), E_POINTER);

  wchar_t name[260] = L"x";
  // The project's block was made in SetUp, before the preferences were changed above, so it has no
  // named driver. The "x" shows that the name is emptied and not just left alone.
  EXPECT_EQ(Project_GetMixerDriver(project, name), 0);
  EXPECT_STREQ(name, L"");
  project->audioProps->mixerDriverModel = 2;
  lstrcpyW(project->audioProps->mixerDriverModelName, L"Wave");
  wchar_t cut[3];
  // Three characters have room for two letters and the terminator, so the name is cut to "Wa"
  // while the driver number is still complete.
  EXPECT_EQ(Project_GetMixerDriver(project, cut, 3), 2);
  EXPECT_STREQ(cut, L"Wa");
  // The name is optional; a caller may ask for the number alone.
  EXPECT_EQ(Project_GetMixerDriver(project, nullptr), 2);
  EXPECT_EQ(Project_SetAudioRenderOption(project, 0x55), S_OK);
  EXPECT_EQ(Project_GetAudioRenderOption(project), 0x55u);
}

TEST_F(AudioPropsTest, NullProjectAndMissingListsAnswerSafely) {
  // A mode value of its own lets callers tell a missing project from a stereo or surround one.
  EXPECT_EQ(Project_GetMasterBusMode(nullptr), kMasterModeNoProject);
  wchar_t name[8] = L"x";
  EXPECT_EQ(Project_GetMixerDriver(nullptr, name, 8), 0);
  EXPECT_STREQ(name, L"");
  EXPECT_EQ(Project_GetBusList(nullptr), nullptr);
  EXPECT_EQ(Project_GetBusListCount(nullptr), 0);
  EXPECT_EQ(Project_GetMasterBus(nullptr), nullptr);
  EXPECT_EQ(Project_GetBusByKind(nullptr, kMixerBus, 1), nullptr);
  EXPECT_EQ(Project_FindChannel(nullptr, kMixerMaster, 0), nullptr);
  EXPECT_EQ(Project_GetBusOutput(nullptr, 0), -1);
  EXPECT_EQ(Project_GetVideoBusOutput(nullptr), -1);
  EXPECT_EQ(Project_GetMasterOutputForChannels(nullptr, 3), -1);
  // No input port is -2 here, not the -1 that the output queries use.
  EXPECT_EQ(Project_GetChannelInputPort(nullptr, nullptr, nullptr, nullptr), -2);
  EXPECT_EQ(Project_GetInputPortCount(nullptr), 0);
  EXPECT_FALSE(Project_CanAddBus(nullptr));
  // A bus that cannot be found counts as active, so false means that a real bus is switched off.
  EXPECT_TRUE(Project_IsBusActive(nullptr, 0));
  EXPECT_FALSE(Project_BusFeedsSurroundMaster(nullptr, nullptr));
  EXPECT_FALSE(Project_BusBypassesSurroundMaster(nullptr, nullptr));
  EXPECT_EQ(Channel_CountSendTargets(nullptr, nullptr, -1), 0);
  EXPECT_EQ(Channel_GetSendTarget(nullptr, 0, nullptr, -1), nullptr);
  QZAUDIOPROPS block;
  EXPECT_EQ(Project_GetAudioProperties(nullptr, &block), E_POINTER);
  EXPECT_EQ(Project_GetAudioProperties(project, nullptr), E_POINTER);
  WAVEFORMATEX format;
  EXPECT_EQ(Project_GetAudioFormats(nullptr, &format, &format), E_POINTER);
  EXPECT_EQ(Project_GetMasterOutputFormat(nullptr, &format), E_POINTER);
  EXPECT_EQ(Project_SetAudioRenderOption(nullptr, 1), E_POINTER);
  EXPECT_EQ(AudioProps_SortChannelList(nullptr), QZ_E_NOLIST);
  // A project whose lists were never built.
  EXPECT_EQ(Project_GetBusListCount(project), 0);
  EXPECT_EQ(Project_GetVideoBus(project), nullptr);
  EXPECT_EQ(Project_GetOutputPort(project, 0), nullptr);
  EXPECT_FALSE(Project_BusBypassesSurroundMaster(project, nullptr));
  // There is no result to check; the call has to return without touching anything.
  Project_FreeAudioProperties(nullptr);
}

TEST_F(AudioPropsTest, AddingBusesStopsWhileRecordingOrFull) {
  EXPECT_TRUE(Project_CanAddBus(project));
  EXPECT_TRUE(Project_CanAddFxSend(project));
  EXPECT_TRUE(Project_CanAddInputBus(project));
  TransportClient_SetState(kTransportRecording);
  EXPECT_FALSE(Project_CanAddBus(project));
  EXPECT_FALSE(Project_CanAddFxSend(project));
  TransportClient_SetState(kTransportPlaying);
  // Playing does not stand in the way, so it is recording that blocks the additions above.
  EXPECT_TRUE(Project_CanAddBus(project));
  TransportClient_SetMidiRecording(TRUE);
  // MIDI recording blocks additions as well, even though the transport state is still playing.
  EXPECT_FALSE(Project_CanAddInputBus(project));
  // Cleared so that the refusals below come from the counts alone.
  TransportClient_SetMidiRecording(FALSE);
  // Buses and input buses stop at 26 and FX sends at 32, so 31 sends still leave room for one.
  project->audioProps->busCount = 26;
  project->audioProps->fxSendCount = 31;
  project->audioProps->inputBusCount = 26;
  EXPECT_FALSE(Project_CanAddBus(project));
  EXPECT_TRUE(Project_CanAddFxSend(project));
  EXPECT_FALSE(Project_CanAddInputBus(project));
  project->audioProps->fxSendCount = 32;
  EXPECT_FALSE(Project_CanAddFxSend(project));
}

TEST_F(AudioPropsTest, SendTargetsInListOrderWithoutLoops) {
  AddChannels({{kMixerBus, 1}, {kMixerBus, 2}, {kMixerBus, 3}, {kMixerFxSend, 0}, {kMixerFxSend, 1}});
  Attach();
  MixerChannel* a = Project_GetBus(project, 0);
  MixerChannel* b = Project_GetBus(project, 1);
  MixerChannel* c = Project_GetBus(project, 2);
  ASSERT_EQ(b->SetOutput(kMixerRouteToBus | 1, 3), S_OK);  // B feeds A: A may not send to B
  // Bus A may not send to itself, and sending to B would close the loop from A to B and back,
  // which leaves C.
  EXPECT_EQ(Channel_CountSendTargets(project, a, kMixerBus), 1);
  EXPECT_EQ(Channel_GetSendTarget(project, 0, a, kMixerBus), c);
  EXPECT_EQ(Channel_GetSendTarget(project, 1, a, kMixerBus), nullptr);
  EXPECT_EQ(Channel_CountSendTargets(project, a, kMixerFxSend), 2);
  // A kind of -1 takes all kinds together: one bus and two sends make three, and the positions
  // below run through C first and the sends after it.
  EXPECT_EQ(Channel_CountSendTargets(project, a, -1), 3);
  EXPECT_EQ(Channel_GetSendTarget(project, 1, a, -1), Project_GetFxSendBus(project, 0));
  EXPECT_EQ(Channel_GetSendTarget(project, 2, a, -1), Project_GetFxSendBus(project, 1));
  EXPECT_EQ(Channel_GetSendTarget(project, -1, a, -1), nullptr);
  EXPECT_EQ(Channel_CountSendTargets(project, a, 5), 0);
  // The master is the end of the path and has nothing to send to.
  EXPECT_EQ(Channel_CountSendTargets(project, Project_GetMasterBus(project), -1), 0);
}

TEST_F(AudioPropsTest, FreeingReleasesTheProjectsReferences) {
  AddChannels({{kMixerBus, 1}});
  Attach();
  MixerChannel* bus = Project_GetBus(project, 0);
  EXPECT_EQ(bus->AddRef(), 3);  // the mixer's, the project's and ours
  Project_FreeAudioProperties(project);
  EXPECT_EQ(project->audioProps, nullptr);
  // Freeing dropped the project's reference and this call drops the test's, so the mixer's is the
  // one left.
  EXPECT_EQ(bus->Release(), 1);
  EXPECT_EQ(Project_GetMasterBusMode(project), kMasterModeNoProject);
  ASSERT_EQ(Project_CreateAudioProperties(project), S_OK);  // a fresh block with the defaults
  // The new block starts without lists; the mixer would have to be attached again to fill them.
  EXPECT_EQ(Project_GetBusListCount(project), 0);
  EXPECT_EQ(Project_GetMasterBusMode(project), g_appPrefs.defaultMasterBusMode);
}

TEST_F(AudioPropsTest, ActiveFlagsAndInputPorts) {
  AddChannels({{kMixerBus, 1}, {kMixerInputBus, 0}});
  Attach();
  // Position 0 is the bus whose own index is 1, and the active query below goes by that index.
  Project_GetBus(project, 0)->SetActive(FALSE);
  // Buses count from 1, so 0 names no bus and gets the same answer as the missing bus 2.
  EXPECT_TRUE(Project_IsBusActive(project, 0));
  EXPECT_FALSE(Project_IsBusActive(project, 1));
  EXPECT_TRUE(Project_IsBusActive(project, 2));  // no such bus
  MixerChannel* input = Project_GetInputBus(project, 0);
  ASSERT_EQ(input->SetInputPort(2, 1), S_OK);
  MixerChannel* port = nullptr;
  int32_t mode = 0;
  EXPECT_EQ(Project_GetChannelInputPort(project, input, &port, &mode), 2);
  EXPECT_EQ(port, Project_GetInputPort(project, 2));
  EXPECT_EQ(mode, 1);
  ASSERT_EQ(input->SetInputPort(7, 0), S_OK);  // a port the project does not list
  // The stored number comes back even without a matching port in the list. The pointer still holds
  // port 2 from the call above, so it has to be overwritten with null.
  EXPECT_EQ(Project_GetChannelInputPort(project, input, &port, nullptr), 7);
  EXPECT_EQ(port, nullptr);
  ASSERT_EQ(input->SetInputPort(-1, 0), S_OK);
  // A stored -1 means that no input is chosen, and it is reported as -2, the same as for a missing
  // project.
  EXPECT_EQ(Project_GetChannelInputPort(project, input, &port, nullptr), -2);
}

}  // namespace
