// The audio streams of a render: the mix of a bus (0 the master) over the
// rendered range in the writer's sample format, the channels a pass takes of
// it (speakers of the 5.1 master, one side of a bus, a fold to fewer
// channels), and the group through which the streams of one file share the
// engine's mix: a group mixes every bus of a block at once, in blocks laid
// like the engine's own chunks from the group's first frame, so that the
// buses of one file come from the same engine pass.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/fileio/qzreadinterfaces.h"

struct QZPROJECT;

class MixdownGroup;

// A group for the streams of one file. One reference.
HRESULT MixdownGroup_Create(QZPROJECT* project, MixdownGroup** group);
void MixdownGroup_AddRef(MixdownGroup* group);
void MixdownGroup_Release(MixdownGroup* group);

// How the engine's mix of a bus is read for `channelMask` (RENDER_CHANNELS_*)
// into `outputChannels`: how many channels the engine mixes the bus to, and
// which of them each output channel takes (-1 silence). The master of a 5.1
// project gives its six speakers to speaker masks; a bus gives its two sides.
struct MixdownChannelMap {
  int32_t engineChannels;
  int32_t picks[32];
};
MixdownChannelMap Mixdown_MapChannels(bool surroundMaster, uint32_t channelMask, int32_t outputChannels);

// The mix of `bus` (0 the master, n the n-th bus) read for `channelMask`, of
// `frames` sample frames from `firstSample` on at the format's rate, delivered
// as `format` (integer PCM or float). A rate other than the project's is
// resampled to from the mix (the kernel's resampler at its best quality;
// frame f at the format's rate lies at mix time f x project rate / format
// rate). `group` may be null (the stream mixes alone). One reference.
HRESULT MixdownStream_CreateForBus(QZPROJECT* project, const WAVEFORMATEX& format, int64_t firstSample, int64_t frames,
                                   int32_t bus, uint32_t channelMask, MixdownGroup* group,
                                   IQzReadAudioStream** stream);

// One bus of a routed stream: the bus (0 the master) and how many channels
// of the stream its mix takes (6 the 5.1 master's speakers, 2 a stereo mix,
// 1 a mono fold).
struct MixdownRoute {
  int32_t bus;
  int32_t channels;
};
// A stream of `format`'s channels made of the routes' mixes side by side in
// their order (the first route from channel 0 on); channels no route
// reaches are silent, a route past the format's channels is cut. The buses
// come from the same engine pass. One reference.
HRESULT MixdownStream_CreateRouted(QZPROJECT* project, const WAVEFORMATEX& format, int64_t firstSample,
                                   int64_t frames, const MixdownRoute* routes, int32_t count,
                                   IQzReadAudioStream** stream);
