// The difference of two audio property blocks as a word of change flags: the
// steps the engine sync (model/mixersync/enginesync.h) runs.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZPROJECT;
struct QZAUDIOPROPS;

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
