// Keeping the kernel mixer in step with the project's audio properties: the
// difference of two property blocks as a word of change flags, and the sync
// that brings the kernel mixer in line with the project's block, one step per
// flag, all or nothing. GUI thread, with the transport suspended by the caller.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/mixer/qzmixerengine.h"
#include "model/mixer/audioproperties.h"

struct QZPROJECT;

enum : uint32_t {
  kSyncMasterMode = 0x1,
  kSyncOutputChannels = 0x2,
  kSyncDriver = 0x4,
  kSyncMidiDriver = 0x8,
  kSyncFormats = 0x10,
  kSyncBusCounts = 0x20,
  kSyncFxSendCount = 0x40,
  kSyncSoftSynthCount = 0x80,
  kSyncMasterOutputs = 0x100,
  kSyncBusOutputs = 0x200,
  kSyncFxSendOutputs = 0x400,
  kSyncVideoBusOutput = 0x800,
  kSyncMidiPorts = 0x1000,
  kSyncFullReset = 0x2000,
  kSyncSavedMixer = 0x4000,
  kSyncNotifyWindow = 0x8000,
  kSyncBufferTime = 0x10000,
  kSyncEngineProperties = 0x80000,
};

// The change flags between the project's block and another; 0 for null arguments.
uint32_t Project_DiffAudioProperties(const QZPROJECT* project, const QZAUDIOPROPS* other);
// Applies the flagged changes of the project's block to the kernel mixer. On
// a failure the kernel mixer and the block are left as they were before the call.
HRESULT Project_SyncAudioEngine(QZPROJECT* project, uint32_t flags);
// Sends the engine preferences to the mixer.
void Mixer_SetEngineProperties(QzMixerEngine* mixer);
// Sets the MIDI ports of the project's driver type enabled as the saved port settings say.
HRESULT Project_SyncMidiPortEnables(QzMixerEngine* mixer, QZPROJECT* project);
// S_OK when a soft synth with several routed outputs was given its further channels, else S_FALSE.
HRESULT Project_ExpandSoftSynthChannels(QZPROJECT* project);

// The project the audio engine hooks receive (program-wide).
QZPROJECT* AudioEngineHooks_GetContextProject();
void AudioEngineHooks_SetContextProject(QZPROJECT* project);
