// Mixdown renders of the kernel mixer: the project's mix is pulled in blocks
// through the audio engine's render callback, which applies each bus's fader,
// pan and mute as in playback, and written to the target stream as
// interleaved 32-bit float samples.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

#include "kernel/mixer/qzmixerengine.h"

constexpr uint32_t kMixdownThreaded = 0x20000000u;      // render on a worker thread
constexpr uint32_t kMixdownHighPriority = 0x40000000u;  // the rendering thread runs at high priority
constexpr int32_t kMixdownBlockFrames = 1024;
constexpr int32_t kMixdownMaxStreamChannels = 32;

// Fills `frames` frames of `channels` interleaved samples of the bus (-1 the
// master) from `frame` on; the buffer arrives zeroed.
typedef HRESULT (*QzMixdownCallback)(void* context, void* project, int32_t busId, int64_t frame, float* buffer,
                                     int32_t frames, int32_t channels);

// A stream's flags: the stereo pair of the 5.1 master it takes (0x03 front,
// 0x0C centre and LFE, 0x30 rear; 0 for a stream of its bus's own channels).
constexpr int32_t kMixdownStreamPairMask = 0x3F;
constexpr int32_t kMixdownSurroundChannels = 6;

// Folds one stereo pair of a 5.1 mix into a destination of one or two
// channels (zeroed before the call): 0 handled; anything else leaves the
// default fold (the pair as it is, or its average into one channel).
typedef int32_t (*QzMixdownPairFoldCallback)(const WAVEFORMATEX* destinationFormat, float* destination,
                                             const WAVEFORMATEX* sourceFormat, const float* source, uint32_t frames,
                                             uint32_t pairMask, float* scratch);

// One stream of a multi-stream render.
struct QzMixdownStream {
  int32_t busId;  // 0 the master, n bus n
  int32_t busKind;
  int32_t reserved;
  int32_t firstChannel;
  int32_t width;
  int32_t flags;           // a pair of the 5.1 master (kMixdownStreamPairMask), or 0
  // With a pair in the flags, its QzMixdownPairFoldCallback (or null for the
  // default fold); the master's six channels are asked of the render
  // callback and the pair is folded into the stream's width (1 or 2).
  void* surroundCallback;
  void* callbackProject;
};

// Renders `length` frames of the bus (-1 or 0 the master, n bus n) with
// `channels` channels from `start` on. E_POINTER without engine or target,
// E_INVALIDARG for a bad range or channel count, QZ_E_NOTFOUND for an unknown
// bus; a callback failure stops the render and is returned.
HRESULT QzMixerEngine_Mixdown(QzMixerEngine* engine, IStream* target, int32_t bus, uint32_t options,
                              const wchar_t* file, int64_t start, int64_t length, int32_t channels,
                              QzMixdownCallback callback, void* context, void* project);
// Renders every stream into its channels of one interleaved output, as wide as
// the last stream ends (at most 32 channels).
HRESULT QzMixerEngine_MixdownStreams(QzMixerEngine* engine, IStream* target, void* context, uint32_t options,
                                     const QzMixdownStream* streams, int32_t count, const wchar_t* file,
                                     int64_t start, int64_t length, QzMixdownCallback callback, void* project);
