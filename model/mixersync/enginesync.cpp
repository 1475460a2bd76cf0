/*
 * Brings the kernel mixer in line with a project's audio property block, driven by flags that name
 * what changed. Project_SyncAudioEngine takes the graph down, runs SyncRun::Steps between
 * BeginConfiguration and commit or abort, and after a commit restores the saved mixer, rebuilds
 * the channel lists and sends the notifications. Steps may add flags for later steps and correct
 * words in the block, so their order matters. On failure the block is put back from a copy; the
 * graph comes back up in either case. The project held for the audio engine hooks is a plain
 * pointer shared through this code.
 */
#include "model/mixersync/enginesync.h"

#include <algorithm>

#include "model/services/hostmixer.h"
#include "model/services/controlsurfacefeed.h"
#include "kernel/vocabulary/results.h"
#include "model/services/mididevices.h"
#include "model/services/midithru.h"
#include "model/mixer/channellist.h"
#include "model/mixersync/channellistrestore.h"
#include "model/mixer/channelviews.h"
#include "model/mixer/mixerprefcodes.h"
#include "model/core/envelope.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "framework/appprefs.h"
#include "framework/engineprefs.h"
#include "kernel/vocabulary/changecodes.h"
#include "model/services/toolwindows.h"

namespace {

// Channel masks by pair: pair 0 covers bits 0 and 1, pair 1 bits 2 and 3, pair 2 bits 4 and 5.
// PairsOf returns at most 3 so that it can bound an index into this table.
constexpr uint32_t kPairMasks[3] = {0x3, 0xC, 0x30};
// FullReset sets the master's level to 1.0 once for each of these codes.
constexpr uint32_t kResetLevelCodes[8] = {0x40000003, 0x40000030, 0x40000004, 0x40000008,
                                          0x80000003, 0x80000030, 0x80000004, 0x80000008};

// Not owned. A full reset replaces it, any other successful sync fills it only when it is null.
QZPROJECT* g_hooksProject = nullptr;

// Channel pairs of a block: the output channel count halved, rounded up (at most three words).
int32_t PairsOf(const QZAUDIOPROPS& block) {
  // 1 or 2 channels give one pair, 6 give three, 8 would give four and are cut to 3, and 0 gives
  // none.
  return static_cast<int32_t>(std::min<uint32_t>((block.outputChannelCount + 1) / 2, 3));
}

// Counts from the block pass through here before they bound a loop: -1 becomes 0, and 40 with a
// limit of 32 becomes 32.
int32_t Clamp(int32_t n, int32_t limit) { return n < 0 ? 0 : n > limit ? limit : n; }

HWND MainWindow() { return ToolWindows_GetMainFrame(); }

// A kernel mixer channel, released when the holder goes.
struct ChannelRef {
  MixerChannel* channel = nullptr;
  ~ChannelRef() { Reset(); }
  void Reset() {
    if (channel) channel->Release();
    channel = nullptr;
  }
  // Taking the address releases the channel held so far, so one holder can be passed to GetChannel
  // again and again, as the bus loop in FullReset does. Use the channel member to read the pointer
  // without losing it.
  MixerChannel** operator&() {
    Reset();
    return &channel;
  }
  MixerChannel* operator->() const { return channel; }
};

// Audio tracks lose their outputs and sends to buses from `first` (1-based) on.
void DropTrackRoutesToRemovedBuses(QZPROJECT* project, int32_t first) {
  if (!project || !project->tracks) return;
  // Held to the end of the function, so it covers the change notice as well as the edits.
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  for (int32_t i = 0; i < project->tracks->count; ++i) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
    if (!track || track->type != QZTRACK_AUDIO) continue;
    if (track->audio.outputSelection >= first) track->audio.outputSelection = 0;
    // Bus n has its send at index n - 1 and its envelope under the code 2 + n. With first = 3,
    // outputs of 3 and above become 0, sends 2 to 25 are cleared and envelopes 5 to 28 are
    // removed.
    for (int32_t bus = std::max(first, 1); bus <= 26; ++bus) {
      QZSENDENTRY& send = track->audio.busSends[bus - 1];
      send.flags &= ~0x2u;
      send.value = 0.0f;
      EnvelopeList_Remove(&track->envelopes, track->automation, 2 + bus);
    }
  }
  Project_SetChanged(project, QZCHANGE_BUSES | QZCHANGE_TRACK_FLAGS);
}

// One run of the sync's changing steps inside the mixer's configuration bracket.
struct SyncRun {
  QZPROJECT* project;
  // A reference to the project's own block: corrections made by the steps are written straight
  // into it, and the caller undoes them if the run fails.
  QZAUDIOPROPS& b;
  QzMixerEngine* mixer;
  // Grows during the run, when one step makes another necessary; the caller reads it back
  // afterwards.
  uint32_t flags;
  int32_t changeKind = kChangeKindMixerConfig;
  bool refreshSurfaceChannels = false;
  // Tells the caller that tracks may still point at buses that are gone; the routes are dropped
  // only after the commit.
  bool busesRemovedOneByOne = false;

  HRESULT Output(MixerChannel* channel, uint32_t word, uint32_t mask) { return channel->SetOutput(word, mask); }

  // Each step returns at its first failure, which makes the caller abort the configuration. A step
  // may set flags only for steps further down, since those above have already been tested.
  HRESULT Steps() {
    HRESULT hr = S_OK;
    if (flags & kSyncNotifyWindow) {
      if (FAILED(hr = mixer->SetNotifyWindow(MainWindow()))) return hr;
      // A new notify window means setting the driver again, which in turn requests the formats,
      // buffer time and engine properties.
      flags |= kSyncDriver;
    }
    if (flags & (kSyncMasterMode | kSyncOutputChannels)) {
      if (FAILED(hr = mixer->SetMasterMode(b.masterBusMode, b.outputChannelCount))) return hr;
      // The outputs are sent again below because the mode and channel count decide how many pairs
      // the master has.
      flags |= kSyncMasterOutputs;
      changeKind = kChangeKindLayout;
    }
    if (flags & kSyncDriver) {
      if (FAILED(hr = Driver())) return hr;
    }
    if (flags & kSyncBufferTime) {
      if (FAILED(hr = mixer->SetBufferTime(g_enginePrefs.engineTime, -1))) return hr;
    }
    // A property the mixer refused fails the sync rather than going unnoticed.
    if ((flags & kSyncEngineProperties) && FAILED(hr = MixerPrefs_PushTo(mixer))) return hr;
    if (flags & kSyncBusCounts) {
      if (FAILED(hr = Counts(kMixerBus, Clamp(b.busCount, kMixerMaxBuses)))) return hr;
      if (FAILED(hr = Counts(kMixerInputBus, Clamp(b.inputBusCount, kMixerMaxInputBuses)))) return hr;
      changeKind = kChangeKindLayout;
    }
    if (flags & kSyncFxSendCount) {
      if (FAILED(hr = FxSends())) return hr;
      changeKind = kChangeKindLayout;
    }
    // A full reset with a saved mixer rebuilds the soft synths even if their count did not change,
    // so that the records find channels to apply to.
    if ((flags & kSyncSoftSynthCount) || ((flags & kSyncSavedMixer) && (flags & kSyncFullReset))) {
      if (FAILED(hr = SoftSynths())) return hr;
      changeKind = kChangeKindLayout;
    }
    // Counted after the driver step, because the words below must fit the ports of the driver now
    // in use.
    const int32_t ports = mixer->CountChannels(kMixerOutputPort);
    if (flags & kSyncMasterOutputs) {
      ChannelRef master;
      if (FAILED(hr = mixer->GetChannel(kMixerMaster, 0, &master))) return hr;
      for (int32_t pair = 0; pair < PairsOf(b); ++pair) {
        // Ports count from 0: with 4 ports, word 3 stays and word 4 falls back to port 0.
        if (b.masterOutputs[pair] >= ports) b.masterOutputs[pair] = 0;
        if (FAILED(hr = Output(master.channel, static_cast<uint32_t>(b.masterOutputs[pair]), kPairMasks[pair])))
          return hr;
      }
    }
    if (flags & kSyncBusOutputs) {
      for (int32_t i = 0; i < Clamp(b.busCount, kMixerMaxBuses); ++i) {
        ChannelRef bus;
        if (FAILED(hr = mixer->GetChannel(kMixerBus, i, &bus))) return hr;
        uint32_t& word = b.busOutputs[i];
        // A bus word without the bus flag is a port number. With 2 ports, word 2 names none, and
        // the bus is routed to a bus instead of to port 0 as the master would be.
        if (!(word & kMixerRouteToBus) && static_cast<int32_t>(word) >= ports) word = kMixerRouteToBus;
        if (FAILED(hr = Output(bus.channel, word, 3))) return hr;
      }
    }
    if (flags & (kSyncVideoBusOutput | kSyncFullReset)) {
      if (b.videoBusOutput >= ports) b.videoBusOutput = 0;
      ChannelRef video;
      if (FAILED(hr = mixer->GetChannel(kMixerVideoBus, 0, &video))) return hr;
      if (FAILED(hr = Output(video.channel, static_cast<uint32_t>(b.videoBusOutput), 3))) return hr;
      changeKind = kChangeKindLayout;
    }
    if (flags & kSyncFormats) {
      WAVEFORMATEX mix{}, file{};
      if (FAILED(hr = Project_GetAudioFormats(project, &mix, &file))) return hr;
      if (FAILED(hr = mixer->SetSampleFormats(&mix, &file))) return hr;
      refreshSurfaceChannels = true;
    }
    // Comes last, so input buses and FX sends made or kept by the steps above go too; saved
    // records can create them again after the commit.
    if (flags & kSyncFullReset) {
      if (FAILED(hr = FullReset())) return hr;
      changeKind = kChangeKindLayout;
      refreshSurfaceChannels = true;
    }
    return S_OK;
  }

  HRESULT Driver() {
    HRESULT hr = HostMixer_SetDriver(b.mixerDriverModel, b.mixerDriverModelName, 260);
    if (FAILED(hr)) return hr;
    ChannelRef master;
    if (FAILED(hr = mixer->GetChannel(kMixerMaster, 0, &master))) return hr;
    // All three words take the defaults, even those whose pair is not sent now because the block
    // has fewer channels.
    b.masterOutputs[0] = g_appPrefs.defaultMasterPort;
    b.masterOutputs[1] = g_appPrefs.defaultCenterLfePort;
    b.masterOutputs[2] = g_appPrefs.defaultRearSurroundPort;
    for (int32_t pair = 0; pair < PairsOf(b); ++pair)
      if (FAILED(hr = Output(master.channel, static_cast<uint32_t>(b.masterOutputs[pair]), kPairMasks[pair]))) return hr;
    // Buses and input buses on hardware ports go to the default port; a failure ends only these loops.
    for (int32_t i = 0; i < Clamp(b.busCount, kMixerMaxBuses); ++i) {
      ChannelRef bus;
      if (FAILED(mixer->GetChannel(kMixerBus, i, &bus))) break;
      // Only port numbers are tied to the old driver; a bus routed to another bus keeps its word.
      if (!(b.busOutputs[i] & kMixerRouteToBus)) b.busOutputs[i] = static_cast<uint32_t>(g_appPrefs.defaultMasterPort);
      if (FAILED(Output(bus.channel, b.busOutputs[i], 3))) break;
      bus->SetInputPort(-2, 0);
    }
    for (int32_t j = 0; j < Clamp(b.inputBusCount, kMixerMaxInputBuses); ++j) {
      ChannelRef input;
      if (FAILED(mixer->GetChannel(kMixerInputBus, j, &input))) break;
      const int32_t word = static_cast<int32_t>(b.inputBusOutputs[j]);
      // Words that are off or negative as signed numbers are left alone, both in the block and in
      // the mixer.
      if (word != kInputBusOutputOff && word >= 0) {
        b.inputBusOutputs[j] = static_cast<uint32_t>(g_appPrefs.defaultMasterPort);
        if (FAILED(Output(input.channel, b.inputBusOutputs[j], 3))) break;
      }
      if (b.inputBusInputPorts[j] != kInputBusNoPort) input->SetInputPort(-2, 0);
    }
    b.videoBusOutput = g_appPrefs.defaultMasterPort;
    ChannelRef video;
    if (FAILED(hr = mixer->GetChannel(kMixerVideoBus, 0, &video))) return hr;
    if (FAILED(hr = Output(video.channel, static_cast<uint32_t>(b.videoBusOutput), 3))) return hr;
    // Steps tests these three further down, so they take effect in the same run.
    flags |= kSyncFormats | kSyncBufferTime | kSyncEngineProperties;
    changeKind = kChangeKindLayout;
    return S_OK;
  }

  // Grows or shrinks a kind to the wanted number: from 2 to 4 it creates two channels, from 5 to 3
  // it removes index 4 and then index 3. Taking the last one leaves the indexes of the others as
  // they were.
  HRESULT Counts(int32_t kind, int32_t wanted) {
    if (wanted == 0) return mixer->RemoveAllChannels(kind);
    HRESULT hr = S_OK;
    for (int32_t m = mixer->CountChannels(kind); m < wanted; ++m) {
      ChannelRef made;
      hr = kind == kMixerBus ? mixer->CreateBus(kMixerRouteToBus, &made) : mixer->CreateInputBus(-2, -2, &made);
      if (FAILED(hr)) return hr;
      Channel_ApplyDefaultPan(made.channel);
    }
    for (int32_t m = mixer->CountChannels(kind); m > wanted; --m) {
      ChannelRef last;
      if (FAILED(hr = mixer->GetChannel(kind, m - 1, &last))) return hr;
      if (FAILED(hr = mixer->RemoveChannel(last.channel))) return hr;
      // Only buses need this, as the tracks' outputs and sends refer to them.
      if (kind == kMixerBus) busesRemovedOneByOne = true;
    }
    return S_OK;
  }

  HRESULT RemoveDownTo(int32_t kind, int32_t count) {
    HRESULT hr = S_OK;
    for (int32_t m = mixer->CountChannels(kind); m > count; --m) {
      ChannelRef last;
      if (FAILED(hr = mixer->GetChannel(kind, m - 1, &last))) return hr;
      if (FAILED(hr = mixer->RemoveChannel(last.channel))) return hr;
    }
    return S_OK;
  }

  HRESULT FxSends() {
    // This step only removes. FX sends missing from the mixer are not created here; saved records
    // can do that.
    const int32_t wanted = Clamp(b.fxSendCount, kMixerMaxFxSends);
    return wanted == 0 ? mixer->RemoveAllChannels(kMixerFxSend) : RemoveDownTo(kMixerFxSend, wanted);
  }

  HRESULT SoftSynths() {
    const int32_t wanted = Clamp(b.softSynthCount, kMixerMaxSoftSynths);
    HRESULT hr = S_OK;
    MIDIEngine_ReleaseThru();  // no thru target outlives its soft synth
    // A full reset removes even the soft synths that could stay, so that each one is built anew
    // below; the ports are refreshed between removal and creation.
    if (wanted == 0 || (flags & kSyncFullReset)) {
      if (FAILED(hr = mixer->RemoveAllChannels(kMixerSoftSynth))) return hr;
      if ((flags & kSyncFullReset) && FAILED(hr = mixer->RefreshPorts())) return hr;
      if (wanted == 0) return S_OK;
    }
    if (FAILED(hr = RemoveDownTo(kMixerSoftSynth, wanted))) return hr;
    for (int32_t k = mixer->CountChannels(kMixerSoftSynth); k < wanted; ++k) {
      uint8_t description[108] = {};
      const int32_t type = g_enginePrefs.midiDefaultSoftsynthType;
      // The type fills the first bytes of the description; the rest stays zero.
      memcpy(description, &type, sizeof type);
      IUnknown* object = nullptr;
      if (FAILED(mixer->CreateInputBusObject(description, &object))) continue;  // this soft synth is skipped
      ChannelRef synth;
      hr = mixer->CreateSoftSynth(object, b.softSynthOutputs[k], 0, &synth);
      if (SUCCEEDED(hr)) {
        Channel_ApplyDefaultPan(synth.channel);
        // The soft synth's MIDI device; a bus object without one registers nothing.
        if (MIDIDeviceManager_Exists()) MIDIDeviceManager_AddSoftSynth(object);
      }
      // Our own reference goes before the result is tested, so the failure path does not leak the
      // object.
      object->Release();
      if (FAILED(hr)) return hr;
    }
    // Covers the soft synths that were kept as well as the new ones, since a kept one may have a
    // changed word.
    for (int32_t k = 0; k < mixer->CountChannels(kMixerSoftSynth) && k < 128; ++k) {
      ChannelRef synth;
      if (FAILED(hr = mixer->GetChannel(kMixerSoftSynth, k, &synth))) return hr;
      if (FAILED(hr = Output(synth.channel, b.softSynthOutputs[k], 3))) return hr;
    }
    return S_OK;
  }

  HRESULT FullReset() {
    HRESULT hr = S_OK;
    if (mixer->CountChannels(kMixerInputBus) > 0 && FAILED(hr = mixer->RemoveAllChannels(kMixerInputBus))) return hr;
    if (mixer->CountChannels(kMixerFxSend) > 0 && FAILED(hr = mixer->RemoveAllChannels(kMixerFxSend))) return hr;
    ChannelRef master;
    // A missing master or video bus is passed over; the reset goes on with the others.
    if (mixer->GetChannel(kMixerMaster, 0, &master) == S_OK) {
      MixerChannelControls& c = master->Controls();
      master->SetFxChain(nullptr);
      for (uint32_t code : kResetLevelCodes) c.SetLevel(1.0, code);
      c.muted = FALSE;
      c.switches[0] = c.switches[1] = 0;
      c.fxChainPosition = 1;
      master->SetTimelinePosition(-1);
    }
    ChannelRef video;
    if (mixer->GetChannel(kMixerVideoBus, 0, &video) == S_OK) {
      video->Controls().SetLevel(g_enginePrefs.defaultPreviewLevel, kMixerLevelMain | 3);
      video->Controls().muted = FALSE;
      video->SetTimelinePosition(-1);
    }
    ChannelRef bus;
    // Ends at the first index without a channel; by then the holder is already empty.
    for (int32_t i = 0; mixer->GetChannel(kMixerBus, i, &bus) == S_OK; ++i) {
      MixerChannelControls& c = bus->Controls();
      bus->SetFxChain(nullptr);
      c.SetLevel(1.0, 0x80000003);
      Channel_ApplyDefaultPan(bus.channel);
      c.muted = FALSE;
      c.switches[0] = c.switches[1] = 0;
      c.fxChainPosition = 0;
      bus->SetTimelinePosition(-1);
    }
    return mixer->SetMonitorDownmix(FALSE);
  }
};

}  // namespace

QZPROJECT* AudioEngineHooks_GetContextProject() { return g_hooksProject; }
void AudioEngineHooks_SetContextProject(QZPROJECT* project) { g_hooksProject = project; }

void Mixer_SetEngineProperties(QzMixerEngine* mixer) {
  // Unlike the sync, this ignores a property the mixer refuses.
  if (mixer) MixerPrefs_PushTo(mixer);
}

HRESULT Project_SyncMidiPortEnables(QzMixerEngine* mixer, QZPROJECT* project) {
  if (!mixer || !project || !project->audioProps) return E_POINTER;
  const int32_t type = project->audioProps->midiDriverType;
  bool changed = false;
  for (BOOL output : {TRUE, FALSE}) {
    const uint8_t* enabled = output ? g_enginePrefs.midiOutEnabled : g_enginePrefs.midiInEnabled;
    for (int32_t i = 0, matched = 0; i < mixer->CountMidiPorts(output) && matched < 128; ++i) {
      QzMixerMidiPort port{};
      if (FAILED(mixer->GetMidiPort(output, i, &port)) || port.driverType != type) continue;
      // The preference is indexed by position among the ports of the project's driver type, not by
      // port number. If ports 0 and 2 are of that type and port 1 is not, entry 0 goes to port 0
      // and entry 1 to port 2.
      const BOOL wanted = enabled[matched++] ? TRUE : FALSE;
      // Only a port whose state differs is touched, so a call with nothing to change sends no
      // notification. A refused port is skipped and the result stays S_OK.
      if (port.enabled != wanted && SUCCEEDED(mixer->SetMidiPortEnabled(output, i, wanted))) changed = true;
    }
  }
  if (changed) ControlSurface_NotifyChange(kChangeKindMidi, kChangeScopeNone, kChangeMaskNone, nullptr);
  return S_OK;
}

HRESULT Project_ExpandSoftSynthChannels(QZPROJECT* project) {
  if (!project || !project->audioProps) return E_POINTER;
  QZAUDIOPROPS& b = *project->audioProps;
  QzMixerEngine* mixer = nullptr;
  HRESULT hr = HostMixer_QueryInterface(IID_IQzKernelMixer, reinterpret_cast<void**>(&mixer));
  if (FAILED(hr)) return hr;
  // S_FALSE tells the caller that no soft synth grew and its channel lists are still right.
  HRESULT result = S_FALSE;
  for (int32_t i = 0; i < mixer->CountMidiPorts(TRUE); ++i) {
    QzMixerMidiPort port{};
    if (FAILED(mixer->GetMidiPort(TRUE, i, &port)) || IsEqualCLSID(port.synthClass, GUID_NULL)) continue;
    // The first soft synth channel of the port's plug-in class.
    MixerChannel* synth = nullptr;
    int32_t x = -1, routed = 0;
    BOOL namesOther = FALSE;
    for (int32_t k = 0; k < Clamp(b.softSynthCount, 128) && !synth; ++k) {
      MixerChannel* channel = Project_GetSoftSynthBus(project, k);
      CLSID id{};
      if (channel && SUCCEEDED(mixer->GetSoftSynthInfo(channel, &id, &routed, &namesOther)) &&
          IsEqualCLSID(id, port.synthClass)) {
        synth = channel;
        x = k;
      }
    }
    if (!synth) continue;
    const int32_t current = HostMixer_CountSoftSynthsOfClass(port.synthClass);
    // With routed = 2 and namesOther false, 3 channels are wanted; a synth that names another gets
    // a single one.
    const int32_t wanted = namesOther ? 1 : 1 + routed;
    if (wanted <= current) continue;
    if (FAILED(mixer->ReattachSoftSynth(synth, wanted))) continue;
    const int32_t grow = wanted - current;
    const int32_t count = Clamp(b.softSynthCount, 128);
    // The class's channels are taken to lie side by side from x. With x = 1, one channel now, 3
    // wanted and 4 words in all, word 3 moves to 5 and word 2 to 4; then 2 and 3 become 0 and the
    // count 6. Words pushed past 127 are dropped.
    for (int32_t p = count - 1; p >= x + current; --p)  // the last first: nothing is overwritten
      if (p + grow < 128) b.softSynthOutputs[p + grow] = b.softSynthOutputs[p];
    for (int32_t p = x + current; p < x + wanted && p < 128; ++p) b.softSynthOutputs[p] = 0;
    b.softSynthCount = Clamp(b.softSynthCount + grow, 128);
    result = S_OK;
  }
  mixer->Release();
  return result;
}

HRESULT Project_SyncAudioEngine(QZPROJECT* project, uint32_t flags) {
  if (!project || !project->audioProps) return E_POINTER;
  QzMixerEngine* mixer = nullptr;
  HRESULT hr = HostMixer_QueryInterface(IID_IQzKernelMixer, reinterpret_cast<void**>(&mixer));
  if (FAILED(hr)) return hr;
  QZAUDIOPROPS& b = *project->audioProps;
  // Compared on every sync, so a changed main window reaches the mixer even if the caller did not
  // ask for it.
  if (mixer->GetNotifyWindow() != MainWindow()) flags |= kSyncNotifyWindow;
  const bool tookGraphDown = HostMixer_IsMixerRunning() != FALSE;
  // The graph is down for the whole change and brought back at the end, on failure too, but only
  // if it was running before.
  if (tookGraphDown) HostMixer_SetGraphLive(FALSE, 0, 0);

  // The block as it was: a failed sync puts back the words it corrected.
  const QZAUDIOPROPS before = b;
  SyncRun run{project, b, mixer, flags};
  hr = mixer->BeginConfiguration();
  if (SUCCEEDED(hr)) {
    hr = run.Steps();
    if (FAILED(hr)) mixer->AbortConfiguration();
    else mixer->CommitConfiguration();
  }
  if (FAILED(hr)) {
    b = before;
  } else {
    // Takes over the flags the steps added, so the work below sees all that was really done.
    flags = run.flags;
    if (run.busesRemovedOneByOne) DropTrackRoutesToRemovedBuses(project, Clamp(b.busCount, kMixerMaxBuses) + 1);
    if (flags & kSyncFullReset) {
      g_enginePrefs.dimMixerOutput = 0;
      g_hooksProject = project;
    }
    if (!g_hooksProject) g_hooksProject = project;
    // The port enables are synced on every run except a full reset that does not ask for them.
    const bool midiPorts = (flags & kSyncMidiPorts) || !(flags & kSyncFullReset);
    if (midiPorts) Project_SyncMidiPortEnables(mixer, project);
    // Runs after the commit, and its result does not change the sync's. The channel lists are
    // built after it because it may have created channels.
    if (flags & kSyncSavedMixer) Project_RestoreMixerFromStream(project, &b);
    Project_BuildChannelLists(project, kChannelChangeEngineSync);
    g_appPrefs.enableRecordInputMonitoring = mixer->QueryInputMonitoring() == S_OK ? 1 : 0;
    if (flags & kSyncSavedMixer) {
      // Built a second time only if soft synths grew, since the lists then lack the new channels.
      if (Project_ExpandSoftSynthChannels(project) == S_OK) Project_BuildChannelLists(project, kChannelChangeEngineSync);
      run.changeKind = kChangeKindLayout;
    }
    if (run.refreshSurfaceChannels) ControlSurface_RefreshChannelList();
    // Sent after the lists are rebuilt, so that a listener reading them finds the new state.
    ControlSurface_NotifyChange(run.changeKind, kChangeScopeNone, kChangeMaskNone, project);
    if (midiPorts) ControlSurface_NotifyChange(kChangeKindMidi, kChangeScopeNone, kChangeMaskNone, project);
    Project_SetChanged(project, QZCHANGE_BUSES);
  }
  if (tookGraphDown) HostMixer_SetGraphLive(TRUE, 0, 0);
  mixer->Release();
  return hr;
}
