// The host mixer's sink: the object the kernel mixer is opened with and calls
// back through (kernel/mixer/qzmixerhost.h). Notices of device and graph changes
// keep the host's MIDI port lists and the current project in step; the kernel
// sets the play state, tempo, loop and position it runs with and asks the
// program's tempo, loop region and edit cursor. The kernel calls it from its
// own threads; it reads the preference block and the current project without
// the project lock.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/mixer/qzmixerhost.h"
#include "kernel/transport/qztransportclock.h"

// The host's sink with a reference; E_OUTOFMEMORY.
HRESULT HostMixerSink_Create(IMixerHostSink** sink);

// The sink handles the kernel's calls only while the engine runs: from the
// program's initialisation on, while no engine hold is taken. Port notices
// are handled in any case.
void HostMixerSink_SetRunning(BOOL running);
BOOL HostMixerSink_IsEnabled();

// The values the kernel last set: the play-state words (audio/hostmixer.h),
// the tempo value, the 24-byte host block, the loop record and the position.
HRESULT HostMixerSink_GetTempoValue(QzHostTempo* tempo);
HRESULT HostMixerSink_GetLoopRecord(QzTransportLoop* loop);
int64_t HostMixerSink_GetPositionValue();
// Forgets the values (the host mixer goes).
void HostMixerSink_Reset();

// Resynchronisation codes of the project's mixer channels after a graph
// change (Project_SyncMixerGraph, model/mixer/channellist.h).
enum : uint32_t {
  kMixerResyncNone = 0,
  kMixerResyncReadChannels = 1,
  kMixerResyncAdded = 17,
  kMixerResyncRemoved = 18,
  kMixerResyncPortAdded = 19,
  kMixerResyncPortRemoved = 20,
};
// The project's change bit of a mixer graph change.
constexpr uint32_t kProjectChangeMixerGraph = 0x2000;
