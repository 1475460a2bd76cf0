/*
 * Carries changes of a project's audio properties through to the audio engine. The setters work
 * out flag bits for what differs, suspend the transport, write the property block and hand the
 * flags to Project_SyncAudioEngine. That order is needed: the flags come from a comparison with
 * the old block, and the sync has to find the new one. Change bits are posted, and track routing
 * is repaired where asked for, only after a sync that succeeded.
 */
#include "model/mixersync/audiopropchanges.h"

#include <algorithm>
#include <iterator>
#include <cstring>

#include "model/services/hostmixer.h"
#include "kernel/vocabulary/results.h"
#include "model/mixer/channellist.h"
#include "model/mixer/audiopropschange.h"
#include "model/mixersync/enginesync.h"
#include "model/automation/pan.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/mixer/transportsuspension.h"
#include "model/services/miditrackports.h"
#include "model/services/transport.h"
#include "model/services/controlsurfacefeed.h"
#include "framework/appprefs.h"
#include "model/mixer/audiopropsdiff.h"
#include "model/edit/buses.h"

namespace {

// Project_SetMasterBusMode swaps these two models when the master mode changes and leaves any
// other model alone.
constexpr int32_t kDriverStereo = 0;
constexpr int32_t kDriverSurround = 12;
constexpr uint32_t kInputMonitorBits = 0x1E;

// Surround pan envelopes for the channels that feed the master.
void ConvertPanToSurround(QZPROJECT* project) { Project_ConvertPanToSurround(project); }

int32_t Clamp(int32_t n, int32_t lo, int32_t hi) { return n < lo ? lo : n > hi ? hi : n; }

int32_t PairsOf(const QZAUDIOPROPS* block) {
  // Rounds up to pairs and stops at 3: 2 channels give 1, 5 give 3 and 8 still give 3.
  return static_cast<int32_t>(std::min<uint32_t>((block->outputChannelCount + 1) / 2, 3));
}

// The shared tail of every change: sync, fix-up, change bit.
HRESULT SyncAndFix(QZPROJECT* project, uint32_t flags, bool fixUp, BOOL driverChanged) {
  // After a failed sync the routing and the change bits stay untouched and the caller gets the
  // error.
  HRESULT hr = Project_SyncAudioEngine(project, flags);
  if (SUCCEEDED(hr)) {
    if (fixUp) Project_FixTrackRouting(project->audioProps, project, driverChanged);
    Project_SetChanged(project, QZCHANGE_BUSES);
  }
  return hr;
}

// The same with the transport suspended around it when it is active.
HRESULT RunChange(QZPROJECT* project, uint32_t flags, bool fixUp, BOOL driverChanged) {
  TransportSuspension transport;
  const HRESULT hr = SyncAndFix(project, flags, fixUp, driverChanged);
  // The outcome is passed on here because the destructor alone would resume with S_OK.
  transport.Resume(hr);
  return hr;
}

void AnnounceInput(QZPROJECT* project, int32_t kind, int32_t index) {
  // Input ports have their own lookup; the other kinds go through the channel search. An index
  // that finds no channel is ignored.
  MixerChannel* source = kind == kMixerInputPort ? Project_GetInputPort(project, index)
                                                 : Project_FindChannel(project, kind, index);
  if (source) source->SetInUse(TRUE);
}

}  // namespace

// Flag 1 stands for a new mode, 2 for a new output count and 4 for a new driver. Going from stereo
// to surround on driver 0 with another output count selects driver 12 and gives 5 | 2 = 7. Without
// a difference the answer is QZ_S_NOTRUN and the transport is not touched.
HRESULT Project_SetMasterBusMode(QZPROJECT* project, int32_t mode, uint32_t outputChannels) {
  if (!project || !project->audioProps) return E_POINTER;
  if (mode != kMasterModeStereo && mode != kMasterModeSurround) return E_INVALIDARG;
  if (outputChannels < 1 || outputChannels > 6) return E_INVALIDARG;
  QZAUDIOPROPS* b = project->audioProps;
  uint32_t flags = 0;
  int32_t driver = b->mixerDriverModel;
  if (mode != b->masterBusMode) {
    flags = 1;
    if (mode == kMasterModeSurround) {
      ConvertPanToSurround(project);
      if (driver == kDriverStereo) {
        driver = kDriverSurround;
        flags = 5;
      }
    } else if (driver == kDriverSurround) {
      driver = kDriverStereo;
      flags = 5;
    }
  }
  if (outputChannels != b->outputChannelCount) flags |= 2;
  if (!flags) return QZ_S_NOTRUN;
  TransportSuspension transport;
  b->masterBusMode = mode;
  b->outputChannelCount = outputChannels;
  b->mixerDriverModel = driver;
  const HRESULT hr = SyncAndFix(project, flags, false, FALSE);
  transport.Resume(hr);
  // The input channels follow the master's new layout.
  if (SUCCEEDED(hr)) ControlSurface_RebuildInputChannels();
  return hr;
}

// The caller's bits are translated, not passed through: 0x4 forces the driver flag even for the
// same driver, 0x3 becomes 0x1000, 0x1000 becomes 0x10000 and 0x6000 becomes 0x80000. So 0x1004
// with nothing else changed gives 0x10004. A null name counts as an empty one.
HRESULT Project_SetMixerDriver(QZPROJECT* project, int32_t model, const wchar_t* name, int32_t midiType,
                               uint32_t callerFlags) {
  if (!project || !project->audioProps) return E_POINTER;
  if (!name) name = L"";
  if (wcslen(name) >= 260) return E_INVALIDARG;
  QZAUDIOPROPS* b = project->audioProps;
  uint32_t flags = 0;
  if (model != b->mixerDriverModel || wcscmp(name, b->mixerDriverModelName) != 0 || (callerFlags & 0x4))
    flags |= 0x4;
  if (midiType != b->midiDriverType) flags |= 0x8;
  if (callerFlags & 0x3) flags |= 0x1000;
  if (callerFlags & 0x1000) flags |= 0x10000;
  if (callerFlags & 0x6000) flags |= 0x80000;
  if (!flags) return QZ_S_NOTRUN;
  TransportSuspension transport;
  b->mixerDriverModel = model;
  wcsncpy(b->mixerDriverModelName, name, 259);
  b->mixerDriverModelName[259] = 0;
  b->midiDriverType = midiType;
  // Only the driver flag makes the routing repair announce every track's record input again.
  const HRESULT hr = SyncAndFix(project, flags, true, (flags & 0x4) ? TRUE : FALSE);
  transport.Resume(hr);
  // Another device brings other input ports.
  if (SUCCEEDED(hr)) ControlSurface_RebuildInputChannels();
  return hr;
}

// Unlike the other setters, this one runs the sync even when no flag is set. Without suspend the
// transport guard does nothing.
HRESULT Project_SetAudioProperties(QZPROJECT* project, QZAUDIOPROPS* block, BOOL suspend) {
  if (!project || !project->audioProps || !block) return E_POINTER;
  if (!AudioProps_IsValidChange(block)) return E_INVALIDARG;
  QZAUDIOPROPS* b = project->audioProps;
  // The difference and modeChanged must be taken before AudioProps_CopyChange, after which the old
  // values are gone.
  uint32_t flags = Project_DiffAudioProperties(project, block);
  if (suspend) flags |= 0x2000;
  const bool modeChanged = block->masterBusMode != b->masterBusMode;
  if (modeChanged) ConvertPanToSurround(project);
  TransportSuspension transport(suspend != FALSE);
  // Fewer buses: the tracks and the other channels let go of the ones that go,
  // while the project's block still has the old count.
  if (block->busCount < b->busCount) Project_DropRoutesToBusesAbove(project, block, block->busCount, b->busCount, TRUE);
  AudioProps_CopyChange(b, block);
  // On a driver difference the model and name come from the program's preferences instead of the
  // caller's block, and the bit is removed so that the sync does not get it.
  if (flags & 0x4) {
    b->mixerDriverModel = g_appPrefs.mixerDriverModel;
    std::memcpy(b->mixerDriverModelName, g_appPrefs.mixerDriverModelName, sizeof b->mixerDriverModelName);
    b->mixerDriverModelName[259] = 0;
    flags &= ~0x4u;
  }
  if (TransportClient_IsPreviewPlaying()) TransportClient_StopPreview();
  HRESULT hr = Project_SyncAudioEngine(project, flags);
  if (SUCCEEDED(hr)) {
    if (flags & 0x10) ControlSurface_RefreshChannelList();
    Project_FixTrackRouting(b, project, FALSE);
    if (modeChanged && b->masterBusMode == kMasterModeSurround) ConvertPanToSurround(project);
    Project_SetChanged(project, QZCHANGE_BUSES | (modeChanged ? 0x1000u : 0u));
  }
  transport.Resume(hr);
  return hr;
}

// Without a previous project the flags come to 0x2000 | 0x5000 = 0x7000; switching from another
// one adds the differences between the two blocks.
HRESULT Project_ActivateMixer(QZPROJECT* project, QZPROJECT* previous) {
  if (!project || !project->audioProps) return E_POINTER;
  uint32_t flags = 0x2000;
  bool graphDown = false;
  if (previous && previous != project && previous->audioProps) {
    flags |= Project_DiffAudioProperties(previous, project->audioProps);
    if (HostMixer_IsMixerRunning()) graphDown = HostMixer_SetGraphLive(FALSE, 0, 0) == S_OK;
    Project_ReleaseChannelLists(previous, 0, TRUE);
  }
  TransportSuspension transport;
  const HRESULT hr = SyncAndFix(project, flags | 0x5000, true, FALSE);
  // The graph goes live again whether or not the sync worked, but only if this call took it down.
  if (graphDown) HostMixer_SetGraphLive(TRUE, 0, 0);
  transport.Resume(hr);
  return hr;
}

// Writes no property; the flag alone tells the sync what to do, as in
// Project_PushEngineProperties.
HRESULT Project_ResyncMixer(QZPROJECT* project) {
  if (!project || !project->audioProps) return E_POINTER;
  return RunChange(project, 0x1000, false, FALSE);
}

HRESULT Project_PushEngineProperties(QZPROJECT* project) {
  if (!project || !project->audioProps) return E_POINTER;
  return RunChange(project, 0x80000, false, FALSE);
}

// Returns 0 when a pending output shift was applied, else 1. A removal is recognised by comparing
// the given block with the project's own, so the two removal branches run only for a separate
// block with lower counts; the callers above pass the project's own block.
int32_t Project_FixTrackRouting(QZAUDIOPROPS* block, QZPROJECT* project, BOOL driverChanged) {
  if (!block || !project || !project->audioProps) return 1;
  QZAUDIOPROPS* p = project->audioProps;
  const BOOL monitoring = g_appPrefs.enableRecordInputMonitoring;
  const int32_t inputs = Project_GetInputPortCount(project);
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  auto eachAudioTrack = [&](auto&& fn) {
    for (int32_t t = 0; project->tracks && t < project->tracks->count; ++t) {
      QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
      if (track && track->type == QZTRACK_AUDIO) fn(track->audio);
    }
  };
  eachAudioTrack([&](QZAUDIOTRACKSETTINGS& a) {
    const int32_t kind = a.recordInputKind;
    if (kind == kMixerInputPort) {
      // Ports are numbered from 0, so with 4 inputs a track on input 4 is set to -1, no input.
      if (a.recordInput >= inputs) {
        a.inputAnnounce |= driverChanged;
        a.recordInput = -1;
        a.inputAnnounce = 0;
      } else if (a.inputAnnounce || driverChanged) {
        AnnounceInput(project, kind, a.recordInput);
        a.inputAnnounce = 0;
      }
    } else if (kind == kMixerBus || kind == kMixerInputBus || kind == kMixerSoftSynth) {
      // A pending announcement is made once and cleared; a driver change repeats it for tracks
      // that had none pending.
      if (a.inputAnnounce || driverChanged) {
        AnnounceInput(project, kind, a.recordInput);
        a.inputAnnounce = 0;
      }
    }
    if (!monitoring) a.monitorPhase &= ~kInputMonitorBits;
  });
  for (int32_t t = 0; project->tracks && t < project->tracks->count; ++t)
    MidiTrack_RereadPort(*QzList_Item<QZTRACK*>(project->tracks, t));  // MIDI tracks only
  // The output pairs are counted together with the buses: 6 channels and 4 buses give 3 + 4 = 7.
  const int32_t q = PairsOf(block) + block->busCount;
  // The shift is used up here and set to 0, so a second call does not move the selections again.
  if (block->pendingOutputShift) {
    const int32_t shift = block->pendingOutputShift;
    eachAudioTrack([&](QZAUDIOTRACKSETTINGS& a) { a.outputSelection = Clamp(a.outputSelection + shift, 0, q); });
    block->pendingOutputShift = 0;
    ConvertPanToSurround(project);
    return 0;
  }
  const int32_t r = block->pendingRemovalIndex;
  if (block->busCount < p->busCount) {
    const int32_t oldLast = std::min(p->busCount, 26);
    eachAudioTrack([&](QZAUDIOTRACKSETTINGS& a) {
      // With r 2, selection 2 falls back to 0, 3 becomes 2 and 1 stays. With r 0 only selections
      // from q up are reset.
      if (r != 0) {
        if (a.outputSelection == r) a.outputSelection = 0;
        else if (a.outputSelection > r) --a.outputSelection;
      } else if (a.outputSelection >= q) {
        a.outputSelection = 0;
      }
      // The send of bus n sits at index n - 1. With r 2 and four old buses, indexes 1 and 2 take
      // over from 2 and 3, and index 3 is then cleared.
      for (int32_t n = std::max(r, 1); n < oldLast; ++n) {
        QZSENDENTRY& e = a.busSends[n - 1];
        const QZSENDENTRY& next = a.busSends[n];
        e.value = next.value;
        // Only bits 0 and 2 move with the value; the slot keeps its other flags.
        e.flags = (e.flags & ~0x5u) | (next.flags & 0x5u);
      }
      if (oldLast >= 1) {
        QZSENDENTRY& last = a.busSends[oldLast - 1];
        last.value = 0.0f;
        last.flags = (last.flags & ~0x1u) | 0x4u;
      }
    });
    block->pendingRemovalIndex = 0;
  } else if (block->fxSendCount < p->fxSendCount) {
    const int32_t oldLast = std::min(p->fxSendCount, 32);
    eachAudioTrack([&](QZAUDIOTRACKSETTINGS& a) {
      // Here r counts from 0: with r 1 and three old sends, index 1 takes over from index 2. The
      // flag bits that move are 1 and 2.
      for (int32_t n = std::max(r, 0); n + 1 < oldLast; ++n) {
        QZSENDENTRY& e = a.fxSends[n];
        const QZSENDENTRY& next = a.fxSends[n + 1];
        e.value = next.value;
        e.flags = (e.flags & ~0x6u) | (next.flags & 0x6u);
      }
      if (block->fxSendCount >= 0 && block->fxSendCount < 32) {
        QZSENDENTRY& cleared = a.fxSends[block->fxSendCount];
        cleared.value = 0.0f;
        cleared.flags = (cleared.flags & ~0x2u) | 0x4u;
      }
    });
  }
  ConvertPanToSurround(project);
  return 1;
}
