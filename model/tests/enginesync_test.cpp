/*
 * Checks that the audio properties stored in a project and the host mixer's engine are brought
 * into agreement. A test edits the property block, asks Project_SyncAudioEngine for some steps and
 * reads the result from a real QzMixerEngine and from the block, where the sync also writes
 * corrections. A sync with no steps named still compares the two sides and takes over what the
 * mixer holds, which the fixture uses to fill the block at the start. Fingerprint and BlockWords
 * turn mixer and block into plain number lists, so tests can show that a refused or failed sync
 * left both as they were.
 */
#include "model/services/hostmixer.h"
#include "model/tests/fakecontrolsurface.h"
#include "model/tests/model_fixture.h"

#include <vector>

#include "audio/hostmixerengine.h"
#include "controlsurface/surfacechannels.h"
#include "controlsurface/controlsurface.h"
#include "model/mixer/audioproperties.h"
#include "model/mixersync/enginesync.h"
#include "framework/engineprefs.h"
#include "model/tests/servicefakes.h"
#include "model/mixer/audiopropsdiff.h"

namespace {

const CLSID kSynth = {0x7c000001, 0x1, 0x1, {1, 2, 3, 4, 5, 6, 7, 8}};
// A made-up handle that is only compared. The engine and the fake tool windows must hold the same
// one, because a difference counts as a change to sync.
HWND const kMainWindow = reinterpret_cast<HWND>(0x4242);

class EngineSyncTest : public ModelTest {
 protected:
  // The order matters: the engine gets its notify window before the mixer service is built on it,
  // and the first sync needs both. The engine preferences are global and written by tests and
  // syncs, so they are saved first and restored in TearDown.
  void SetUp() override {
    ModelTest::SetUp();
    savedEnginePrefs_ = g_enginePrefs;
    ASSERT_EQ(QzMixerEngine::Create(&engine, 4, 2), S_OK);
    engine->SetNotifyWindow(kMainWindow);
    ASSERT_EQ(HostMixer_Create(engine, FALSE), S_OK);
    ASSERT_EQ(Project_SyncAudioEngine(project, 0), S_OK);  // the project's lists from the mixer
    b = project->audioProps;
  }
  void TearDown() override {
    ControlSurface_InstallManager(nullptr);
    // The mixer service is shut down while the fixture still holds its own reference to the
    // engine, which is released afterwards.
    HostMixer_Shutdown();
    ModelTest::TearDown();
    engine->Release();
    g_enginePrefs = savedEnginePrefs_;
    AudioEngineHooks_SetContextProject(nullptr);
  }
  // Returns a borrowed pointer, or null past the last channel, which ends the counting loop in
  // Fingerprint. A later sync may remove the channel, so fetch it again after counts have changed.
  MixerChannel* Get(int32_t kind, int32_t n) {
    MixerChannel* channel = nullptr;
    if (engine->GetChannel(kind, n, &channel) != S_OK) return nullptr;
    channel->Release();  // the mixer keeps it
    return channel;
  }
  // Creates channels in the engine behind the project's back. A following sync with no steps
  // brings their counts into the block.
  void MakeChannels(int32_t kind, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      MixerChannel* channel = nullptr;
      HRESULT hr = kind == kMixerBus       ? engine->CreateBus(kMixerRouteToBus, &channel)
                   : kind == kMixerInputBus ? engine->CreateInputBus(-2, -2, &channel)
                                           : E_INVALIDARG;
      // An FX send has no create call of its own here and goes through the channel set, which
      // replaces the E_INVALIDARG from above. Any other kind keeps that error and stops the test.
      if (kind == kMixerFxSend) hr = engine->GetChannelSet()->AddChannel(kMixerFxSend, i, &channel);
      ASSERT_EQ(hr, S_OK);
      channel->Release();
    }
  }
  // Everything about the mixer a sync may change, as one comparable record.
  std::vector<int64_t> Fingerprint() {
    std::vector<int64_t> f = {engine->GetMasterMode(), engine->GetOutputChannelCount(), engine->GetDriverModel(),
                              engine->GetBufferTime(), engine->GetMonitorDownmix(), engine->GetChannelSet()->GetObjectCount()};
    WAVEFORMATEX mix{}, file{};
    engine->GetSampleFormats(&mix, &file);
    f.insert(f.end(), {mix.nSamplesPerSec, file.nSamplesPerSec, file.wBitsPerSample});
    int64_t property = 0;
    // An engine property that was never set is recorded as -1, so setting it for the first time
    // shows as a change.
    f.push_back(engine->GetEngineProperty(6, &property) == S_OK ? property : -1);
    for (int32_t kind : {kMixerMaster, kMixerBus, kMixerFxSend, kMixerSoftSynth, kMixerVideoBus, kMixerInputBus}) {
      f.push_back(engine->CountChannels(kind));
      for (int32_t n = 0; MixerChannel* c = Get(kind, n); ++n) {
        // The three masks 3, 12 and 48 are the channel pairs of a bus with up to six channels,
        // each with its own output.
        for (uint32_t mask : {3u, 12u, 48u}) f.push_back(c->GetOutput(mask));
        int32_t port = 0, mode = 0;
        c->GetInputPort(&port, &mode);
        // The level is scaled by 1000 to fit the integer record, so differences below a thousandth
        // do not show.
        f.insert(f.end(), {port, c->GetTimelinePosition(), static_cast<int64_t>(c->Controls().GetLevel(0x80000001) * 1000),
                           c->Controls().fxChainPosition, c->Controls().muted});
      }
    }
    return f;
  }
  std::vector<int64_t> BlockWords() {
    std::vector<int64_t> w = {b->masterBusMode, b->outputChannelCount, b->busCount, b->fxSendCount, b->softSynthCount,
                              b->inputBusCount, b->videoBusOutput};
    w.insert(w.end(), b->masterOutputs, b->masterOutputs + 3);
    // The arrays are taken at their full length and not up to the counts, so a stray write beyond
    // the used entries is noticed too.
    w.insert(w.end(), b->busOutputs, b->busOutputs + 32);
    w.insert(w.end(), b->inputBusOutputs, b->inputBusOutputs + 32);
    w.insert(w.end(), b->softSynthOutputs, b->softSynthOutputs + 8);
    return w;
  }

  QzMixerEngine* engine = nullptr;
  // Points into the project's own block. Writing through it is the edit that the next sync has to
  // carry over.
  QZAUDIOPROPS* b = nullptr;

 private:
  AppEnginePrefs savedEnginePrefs_;
  FakeToolWindows frame_{kMainWindow};  // the engine's notify window is the frame
};

TEST_F(EngineSyncTest, DifferenceNamesEachChangedConcern) {
  b->busCount = 2;
  b->inputBusCount = 1;
  b->fxSendCount = 1;
  QZAUDIOPROPS other = *b;
  EXPECT_EQ(Project_DiffAudioProperties(project, &other), 0u);
  // Each row changes one field and names the exact flags. Raising the channel count also brings
  // new master pairs into use, so it adds 0x100 to 0x2, and a changed bus count adds the bus
  // output flag. Entries outside the used range, such as the second master pair of a stereo master
  // or the output of a third bus when there are two, must give no flag.
  const struct {
    const char* name;
    void (*change)(QZAUDIOPROPS&);
    uint32_t flags;
  } rows[] = {
      {"master mode", [](QZAUDIOPROPS& o) { o.masterBusMode = 2; }, 0x1},
      {"output channels", [](QZAUDIOPROPS& o) { o.outputChannelCount = 6; }, 0x2 | 0x100},
      {"driver model", [](QZAUDIOPROPS& o) { o.mixerDriverModel = 3; }, 0x4},
      {"driver name case", [](QZAUDIOPROPS& o) { lstrcpyW(o.mixerDriverModelName, L"A"); }, 0x4},
      {"MIDI reserved word", [](QZAUDIOPROPS& o) { o.reserved = 1; }, 0x8},
      {"sample rate", [](QZAUDIOPROPS& o) { o.sampleRate = 96000; }, 0x10},
      {"bit depth", [](QZAUDIOPROPS& o) { o.bitDepth = 24; }, 0x10},
      {"bus count", [](QZAUDIOPROPS& o) { o.busCount = 3; }, 0x20 | 0x200},
      {"input bus count", [](QZAUDIOPROPS& o) { o.inputBusCount = 0; }, 0x20 | 0x200},
      {"FX send count", [](QZAUDIOPROPS& o) { o.fxSendCount = 2; }, 0x40 | 0x400},
      {"soft synth count", [](QZAUDIOPROPS& o) { o.softSynthCount = 1; }, 0x80},
      {"master output of the pair", [](QZAUDIOPROPS& o) { o.masterOutputs[0] = 3; }, 0x100},
      {"master output beyond the pairs", [](QZAUDIOPROPS& o) { o.masterOutputs[1] = 3; }, 0},
      {"bus output", [](QZAUDIOPROPS& o) { o.busOutputs[1] = 2; }, 0x200},
      {"bus output beyond the count", [](QZAUDIOPROPS& o) { o.busOutputs[2] = 2; }, 0},
      {"input bus port", [](QZAUDIOPROPS& o) { o.inputBusInputPorts[0] = 1; }, 0x200},
      {"FX send output", [](QZAUDIOPROPS& o) { o.fxSendOutputs[0] = 1; }, 0x400},
      {"video bus output", [](QZAUDIOPROPS& o) { o.videoBusOutput = 2; }, 0x800},
  };
  for (const auto& row : rows) {
    // A fresh copy for each row keeps the changes from adding up.
    QZAUDIOPROPS changed = *b;
    row.change(changed);
    EXPECT_EQ(Project_DiffAudioProperties(project, &changed), row.flags) << row.name;
  }
  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  other.savedMixerStream = stream;
  EXPECT_EQ(Project_DiffAudioProperties(project, &other), 0x4000u);
  stream->Release();
  // The stream is gone after the release, so the pointer is cleared before the struct is compared
  // again.
  other.savedMixerStream = nullptr;
  // The two blocks are equal again here. The flag that follows comes from the engine, whose notify
  // window no longer matches the frame.
  engine->SetNotifyWindow(nullptr);
  EXPECT_EQ(Project_DiffAudioProperties(project, &other), 0x8000u);
  EXPECT_EQ(Project_DiffAudioProperties(nullptr, &other), 0u);
  EXPECT_EQ(Project_DiffAudioProperties(project, nullptr), 0u);
}

TEST_F(EngineSyncTest, MasterModeAndOutputsByChannelPair) {
  b->masterBusMode = 2;
  b->outputChannelCount = 6;
  b->masterOutputs[0] = 1;
  b->masterOutputs[1] = 2;
  b->masterOutputs[2] = 7;  // not below the four hardware ports
  // One step is named, yet the master mode and the pair outputs arrive with it. Six channels make
  // three pairs, read back with the masks 0x3, 0xC and 0x30.
  ASSERT_EQ(Project_SyncAudioEngine(project, kSyncOutputChannels), S_OK);
  EXPECT_EQ(engine->GetMasterMode(), 2);
  EXPECT_EQ(engine->GetOutputChannelCount(), 6u);
  MixerChannel* master = Get(kMixerMaster, 0);
  EXPECT_EQ(master->GetOutput(0x3), 1);
  EXPECT_EQ(master->GetOutput(0xC), 2);
  EXPECT_EQ(master->GetOutput(0x30), 0);
  EXPECT_EQ(b->masterOutputs[2], 0);  // stored as corrected

  // A stereo master uses only its first pair.
  b->masterBusMode = 1;
  b->outputChannelCount = 2;
  b->masterOutputs[0] = 3;
  b->masterOutputs[1] = 3;
  ASSERT_EQ(Project_SyncAudioEngine(project, kSyncOutputChannels), S_OK);
  EXPECT_EQ(master->GetOutput(0x3), 3);
  // The second pair keeps the 2 from before, because two channels reach only as far as the first
  // pair.
  EXPECT_EQ(master->GetOutput(0xC), 2);
  // A channel count of nine is refused by the mixer, the error is passed on and the engine stays
  // at two channels.
  b->outputChannelCount = 9;
  EXPECT_EQ(Project_SyncAudioEngine(project, kSyncOutputChannels), E_INVALIDARG);  // the mixer refuses it
  EXPECT_EQ(engine->GetOutputChannelCount(), 2u);
}

// Port numbers belong to a driver, so after a change those in use give way to the preferred master
// port, here 1. Outputs that name another bus, or are switched off, do not depend on the driver
// and must survive.
TEST_F(EngineSyncTest, DriverChangeRoutesHardwareBusesToTheDefaultPort) {
  engine->AddDriver(2, L"Device");
  g_appPrefs.defaultMasterPort = 1;
  b->busCount = 2;
  b->inputBusCount = 2;
  b->busOutputs[0] = 3;                     // a hardware port
  b->busOutputs[1] = kMixerRouteToBus | 2;  // another bus
  b->inputBusOutputs[0] = static_cast<uint32_t>(kInputBusOutputOff);
  b->inputBusOutputs[1] = 2;
  ASSERT_EQ(Project_SyncAudioEngine(project, kSyncBusCounts | kSyncBusOutputs), S_OK);
  b->mixerDriverModel = 2;
  lstrcpyW(b->mixerDriverModelName, L"Device");
  ASSERT_EQ(Project_SyncAudioEngine(project, kSyncDriver), S_OK);
  EXPECT_EQ(engine->GetDriverModel(), 2);
  EXPECT_EQ(b->busOutputs[0], 1u);
  EXPECT_EQ(Get(kMixerBus, 0)->GetOutput(3), 1);
  EXPECT_EQ(b->busOutputs[1], kMixerRouteToBus | 2);
  EXPECT_EQ(Get(kMixerBus, 1)->GetOutput(3), static_cast<int32_t>(kMixerRouteToBus | 2));
  EXPECT_EQ(static_cast<int32_t>(b->inputBusOutputs[0]), kInputBusOutputOff);
  EXPECT_EQ(b->inputBusOutputs[1], 1u);
  EXPECT_EQ(b->videoBusOutput, 1);
  EXPECT_EQ(Get(kMixerVideoBus, 0)->GetOutput(3), 1);
  int64_t time = 0;
  EXPECT_EQ(engine->GetEngineProperty(6, &time), S_OK);  // engine properties came with it
  EXPECT_EQ(engine->GetBufferTime(), g_enginePrefs.engineTime);
  // The same driver again is no failure; one the mixer does not offer is, and changes nothing.
  EXPECT_EQ(Project_SyncAudioEngine(project, kSyncDriver), S_OK);
  b->mixerDriverModel = 5;
  // Taken after the block was edited but before the refused sync, so any partial step of the
  // driver change would show.
  const std::vector<int64_t> before = Fingerprint();
  EXPECT_EQ(Project_SyncAudioEngine(project, kSyncDriver), QZ_E_NOTFOUND);
  EXPECT_EQ(Fingerprint(), before);
}

TEST_F(EngineSyncTest, BusCountsFollowTheProject) {
  MakeChannels(kMixerBus, 5);
  ASSERT_EQ(Project_SyncAudioEngine(project, 0), S_OK);
  // The track is routed beyond the buses that will remain. Going from five buses to three must
  // reset the output selection of 5 to 0 and silence the send at index 3, while the send at index
  // 1 keeps its value of 0.5.
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  track->audio.outputSelection = 5;
  track->audio.busSends[3] = {0x2, 0.5f};
  track->audio.busSends[1] = {0x2, 0.5f};
  b->busCount = 3;
  ASSERT_EQ(Project_SyncAudioEngine(project, kSyncBusCounts), S_OK);
  EXPECT_EQ(engine->CountChannels(kMixerBus), 3);
  EXPECT_EQ(Get(kMixerBus, 2)->GetIndex(), 3);  // the last two went
  EXPECT_EQ(Project_GetBusCount(project), 3);
  EXPECT_EQ(track->audio.outputSelection, 0);
  EXPECT_EQ(track->audio.busSends[3].value, 0.0f);
  EXPECT_EQ(track->audio.busSends[1].value, 0.5f);
  b->busCount = 0;
  ASSERT_EQ(Project_SyncAudioEngine(project, kSyncBusCounts), S_OK);
  EXPECT_EQ(engine->CountChannels(kMixerBus), 0);
  // Growing from zero shows the defaults of new buses: their output is the plain kMixerRouteToBus
  // and their pan mode comes from the preferences.
  b->busCount = 2;
  b->inputBusCount = 1;
  ASSERT_EQ(Project_SyncAudioEngine(project, kSyncBusCounts), S_OK);
  EXPECT_EQ(engine->CountChannels(kMixerBus), 2);
  EXPECT_EQ(Get(kMixerBus, 0)->GetOutput(3), static_cast<int32_t>(kMixerRouteToBus));
  EXPECT_EQ(Get(kMixerBus, 0)->Controls().panMode, g_appPrefs.busSurroundMask);
  EXPECT_EQ(engine->CountChannels(kMixerInputBus), 1);
  EXPECT_EQ(Project_GetInputBusCount(project), 1);

  // Missing FX sends are not created; surplus ones go.
  b->fxSendCount = 2;
  ASSERT_EQ(Project_SyncAudioEngine(project, kSyncFxSendCount), S_OK);
  EXPECT_EQ(engine->CountChannels(kMixerFxSend), 0);
  MakeChannels(kMixerFxSend, 3);
  // The count is written again so that this request does not depend on what the previous sync left
  // in the block.
  b->fxSendCount = 2;
  ASSERT_EQ(Project_SyncAudioEngine(project, kSyncFxSendCount), S_OK);
  EXPECT_EQ(engine->CountChannels(kMixerFxSend), 2);
}

TEST_F(EngineSyncTest, OutputWordsBeyondThePortsAreCorrected) {
  b->busCount = 1;
  ASSERT_EQ(Project_SyncAudioEngine(project, kSyncBusCounts), S_OK);
  // The engine has four hardware ports, 0 to 3, so 7, 9 and even 4 are out of range. Master and
  // video bus fall back to 0 and the bus to kMixerRouteToBus, and the corrected words are stored
  // in the block.
  b->masterOutputs[0] = 7;
  b->busOutputs[0] = 9;
  b->videoBusOutput = 4;
  ASSERT_EQ(Project_SyncAudioEngine(project, kSyncMasterOutputs | kSyncBusOutputs | kSyncVideoBusOutput), S_OK);
  EXPECT_EQ(b->masterOutputs[0], 0);
  EXPECT_EQ(b->busOutputs[0], kMixerRouteToBus);
  EXPECT_EQ(b->videoBusOutput, 0);
  EXPECT_EQ(Get(kMixerBus, 0)->GetOutput(3), static_cast<int32_t>(kMixerRouteToBus));

  // 0x400 alone leaves the mixer as it is.
  const std::vector<int64_t> before = Fingerprint();
  ASSERT_EQ(Project_SyncAudioEngine(project, kSyncFxSendOutputs), S_OK);
  EXPECT_EQ(Fingerprint(), before);
}

// Every call the sync makes may fail: each failure leaves the mixer and the block as they were.
TEST_F(EngineSyncTest, FailedSyncLeavesThePreviousConfiguration) {
  engine->AddDriver(2, L"Device");
  MakeChannels(kMixerBus, 4);
  MakeChannels(kMixerInputBus, 2);
  MakeChannels(kMixerFxSend, 2);
  ASSERT_EQ(Project_SyncAudioEngine(project, 0), S_OK);
  // The graph is running, so a sync that stops it for a change has to bring it back, also when it
  // fails halfway. The loop checks this after each attempt.
  engine->SetRunning(TRUE);
  b->masterBusMode = 2;
  b->outputChannelCount = 6;
  b->mixerDriverModel = 2;
  lstrcpyW(b->mixerDriverModelName, L"Device");
  b->busCount = 2;
  b->softSynthCount = 2;
  b->busOutputs[0] = 3;
  b->sampleRate = 96000;
  // Many steps run in one sync, so a failure late in the sequence has a long list of earlier steps
  // to take back.
  const uint32_t all = kSyncMasterMode | kSyncOutputChannels | kSyncDriver | kSyncFormats | kSyncBusCounts |
                       kSyncFxSendCount | kSyncSoftSynthCount | kSyncMasterOutputs | kSyncBusOutputs |
                       kSyncVideoBusOutput | kSyncFullReset | kSyncBufferTime | kSyncEngineProperties;
  const std::vector<int64_t> mixerBefore = Fingerprint();
  const std::vector<int64_t> blockBefore = BlockWords();
  int failures = 0;
  // Each round lets one more engine call succeed before calls start to fail, until the sync gets
  // through without meeting a failure. The bound of 200 keeps the loop finite.
  for (int32_t k = 0; k < 200; ++k) {
    engine->FailCallsAfter(k);
    HRESULT hr = Project_SyncAudioEngine(project, all);
    // Failing is switched off before the checks, because Fingerprint itself calls the engine.
    engine->FailCallsAfter(-1);
    EXPECT_TRUE(engine->IsGraphLive());
    if (SUCCEEDED(hr)) break;
    ++failures;
    ASSERT_EQ(Fingerprint(), mixerBefore) << "failure at call " << k;
    ASSERT_EQ(BlockWords(), blockBefore) << "failure at call " << k;
  }
  // Guards the loop itself: if the sync succeeded at once, or after a few calls, hardly any
  // failure would have been tried.
  EXPECT_GT(failures, 30);
  // The successful run applied everything at once.
  EXPECT_EQ(engine->GetMasterMode(), 2);
  EXPECT_EQ(engine->GetDriverModel(), 2);
  EXPECT_EQ(engine->CountChannels(kMixerBus), 2);
  EXPECT_EQ(engine->CountChannels(kMixerInputBus), 0);  // the full reset removes them
  EXPECT_EQ(engine->CountChannels(kMixerFxSend), 0);
  EXPECT_EQ(engine->CountChannels(kMixerSoftSynth), 2);
  EXPECT_EQ(Project_GetSoftSynthCount(project), 2);
  EXPECT_EQ(Get(kMixerMaster, 0)->Controls().fxChainPosition, 1);
  EXPECT_EQ(Get(kMixerMaster, 0)->Controls().GetLevel(0x40000008), 1.0);
  EXPECT_GE(Get(kMixerBus, 1)->GetTimelinePosition(), 0);  // the rebuild places the bus tracks
  EXPECT_EQ(AudioEngineHooks_GetContextProject(), project);
  WAVEFORMATEX mix{};
  engine->GetSampleFormats(&mix, nullptr);
  EXPECT_EQ(mix.nSamplesPerSec, 96000u);
}

TEST_F(EngineSyncTest, NotifyWindowAndEngineProperties) {
  engine->SetNotifyWindow(nullptr);
  // With a multiplier of 3, the circular buffer time expected below is 3,000,000 × 3 / 2 =
  // 4,500,000. It is set as an engine property and also written back to the preferences.
  g_enginePrefs.engineTime = 3000000;
  g_enginePrefs.circbufMultiplier = 3;
  g_enginePrefs.closePortsOnFocusLoss = 1;
  ASSERT_EQ(Project_SyncAudioEngine(project, 0), S_OK);  // the window differs: driver step and properties follow
  EXPECT_EQ(engine->GetNotifyWindow(), kMainWindow);
  int64_t value = 0;
  EXPECT_EQ(engine->GetEngineProperty(7, &value), S_OK);
  EXPECT_EQ(value, 4500000);
  EXPECT_EQ(g_enginePrefs.circbufTime, 4500000);
  EXPECT_EQ(engine->GetEngineProperty(130, &value), S_OK);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(engine->GetEngineProperty(64, &value), S_OK);
  EXPECT_EQ(value, 32);
  EXPECT_EQ(engine->GetBufferTime(), 3000000);
  // Without a mixer the call has nothing to set and must simply return.
  Mixer_SetEngineProperties(nullptr);

  // New formats rebuild the control surfaces' channel list; other steps do not.
  int rebuilds = 0;
  // The list is a local that the global registration points to, so it is uninstalled below before
  // the test ends.
  FakeControlSurfaceChannelList list{[&] { ++rebuilds; }};
  ControlSurface_InstallChannelList(&list);
  ASSERT_EQ(Project_SyncAudioEngine(project, kSyncFxSendOutputs), S_OK);
  EXPECT_EQ(rebuilds, 0);
  ASSERT_EQ(Project_SyncAudioEngine(project, kSyncFormats), S_OK);
  EXPECT_EQ(rebuilds, 1);
  ControlSurface_InstallChannelList(nullptr);

  engine->SetInputMonitoringAvailable(FALSE);
  ASSERT_EQ(Project_SyncAudioEngine(project, 0), S_OK);
  // The preference follows what the engine reports in both directions, even when the sync is asked
  // for no particular step.
  EXPECT_EQ(g_appPrefs.enableRecordInputMonitoring, 0);
  engine->SetInputMonitoringAvailable(TRUE);
  ASSERT_EQ(Project_SyncAudioEngine(project, 0), S_OK);
  EXPECT_EQ(g_appPrefs.enableRecordInputMonitoring, 1);
}

TEST_F(EngineSyncTest, MidiPortsFollowTheSavedSettings) {
  b->midiDriverType = 1;
  // Ports are numbered separately for the two directions given by the first argument, and the
  // saved enable words use the same positions. Output port 0 and input port 0 are marked for use,
  // so these two must come out enabled.
  engine->AddMidiPort(TRUE, 1, FALSE, nullptr);
  engine->AddMidiPort(TRUE, 2, FALSE, nullptr);  // another driver type: left alone
  engine->AddMidiPort(TRUE, 1, TRUE, nullptr);
  engine->AddMidiPort(FALSE, 1, FALSE, nullptr);
  g_enginePrefs.midiOutEnabled[0] = 1;
  g_enginePrefs.midiOutEnabled[1] = 0;
  g_enginePrefs.midiInEnabled[0] = 1;
  std::vector<int32_t> kinds;
  FakeControlSurfaceManager manager{[&](const ControlSurfaceChangeEvent& change, void*) { kinds.push_back(change.type); }};
  ControlSurface_InstallManager(&manager);
  ASSERT_EQ(Project_SyncAudioEngine(project, 0), S_OK);
  QzMixerMidiPort port{};
  engine->GetMidiPort(TRUE, 0, &port);
  EXPECT_TRUE(port.enabled);
  engine->GetMidiPort(TRUE, 1, &port);
  EXPECT_FALSE(port.enabled);
  engine->GetMidiPort(TRUE, 2, &port);
  EXPECT_FALSE(port.enabled);
  engine->GetMidiPort(FALSE, 0, &port);
  EXPECT_TRUE(port.enabled);
  // Types and order of the change events are both compared, so an extra, lost or swapped event
  // fails the test.
  EXPECT_EQ(kinds, (std::vector<int32_t>{10, 18, 10}));
  EXPECT_EQ(Project_SyncMidiPortEnables(nullptr, project), E_POINTER);
}

// Traced: the channels start with outputs 10, 11 and 12. The second one's synth has two routed
// outputs and needs three channels, so two more with output 0 go in right behind it. The count
// grows from 3 to 5 and the 12 moves from index 2 to index 4 without being lost.
TEST_F(EngineSyncTest, MultiOutputSoftSynthGrowsItsChannels) {
  b->softSynthCount = 3;
  for (int k = 0; k < 3; ++k) b->softSynthOutputs[k] = 10 + k;
  ASSERT_EQ(Project_SyncAudioEngine(project, kSyncSoftSynthCount), S_OK);
  // A different class for the first synth shows that growth and the count by class concern kSynth
  // alone.
  const CLSID other = {0x7c000002, 0x2, 0x2, {1}};
  engine->SetSoftSynthInfo(Get(kMixerSoftSynth, 0), other, 0, FALSE);
  engine->SetSoftSynthInfo(Get(kMixerSoftSynth, 1), kSynth, 2, FALSE);  // two routed outputs: three channels
  engine->AddMidiPort(TRUE, 1, TRUE, &kSynth);
  ASSERT_EQ(Project_ExpandSoftSynthChannels(project), S_OK);
  EXPECT_EQ(b->softSynthCount, 5);
  EXPECT_EQ(std::vector<uint32_t>(b->softSynthOutputs, b->softSynthOutputs + 5),
            (std::vector<uint32_t>{10, 11, 0, 0, 12}));
  EXPECT_EQ(engine->CountSoftSynthsOfClass(kSynth), 3);
  // The three channels of the class now cover its outputs, so a second call finds the work done
  // and reports S_FALSE.
  EXPECT_EQ(Project_ExpandSoftSynthChannels(project), S_FALSE);  // nothing more to grow
}

// With the engine taken out, a null project is still told apart from a lacking mixer: the first
// gives E_POINTER, the second E_NOINTERFACE. The plain mixer calls answer E_UNEXPECTED, zero or
// false.
TEST_F(EngineSyncTest, WithoutKernelMixerNothingChanges) {
  ASSERT_EQ(HostMixer_SetEngine(nullptr), S_OK);
  const std::vector<int64_t> block = BlockWords();
  b->busCount = 4;
  EXPECT_EQ(Project_SyncAudioEngine(project, kSyncBusCounts), E_NOINTERFACE);
  EXPECT_EQ(Project_ExpandSoftSynthChannels(project), E_NOINTERFACE);
  EXPECT_EQ(Project_SyncAudioEngine(nullptr, 0), E_POINTER);
  EXPECT_EQ(Project_ExpandSoftSynthChannels(nullptr), E_POINTER);
  EXPECT_EQ(HostMixer_SetGraphLive(FALSE, 0, 0), E_UNEXPECTED);
  EXPECT_EQ(HostMixer_SetDriver(0, L"", 260), E_UNEXPECTED);
  EXPECT_EQ(HostMixer_CountSoftSynthsOfClass(kSynth), 0);
  EXPECT_FALSE(HostMixer_IsMixerRunning());
  // Undoes the test's own edit, as the count was 0 when the block was recorded. Whatever still
  // differs would have been written by the refused calls.
  b->busCount = 0;
  EXPECT_EQ(BlockWords(), block);
}

}  // namespace
