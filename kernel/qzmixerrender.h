// Mixdown renders of the kernel mixer: the project's mix is pulled in blocks
// through the audio engine's render callback, scaled by the rendered bus's
// level (silence when it is muted) and written to the target stream as
// interleaved 32-bit float samples.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

#include "kernel/qzmixerengine.h"

constexpr uint32_t kMixdownThreaded = 0x20000000u;      // render on a worker thread
constexpr uint32_t kMixdownHighPriority = 0x40000000u;  // the rendering thread runs at high priority
constexpr int32_t kMixdownBlockFrames = 1024;
constexpr int32_t kMixdownMaxStreamChannels = 32;

// Fills `frames` frames of `channels` interleaved samples of the bus (-1 the
// master) from `frame` on; the buffer arrives zeroed.
typedef HRESULT (*QzMixdownCallback)(void* context, void* project, int32_t busId, int64_t frame, float* buffer,
                                     int32_t frames, int32_t channels);

// One stream of a multi-stream render.
struct QzMixdownStream {
  int32_t busId;  // 0 the master, n bus n
  int32_t busKind;
  int32_t reserved;
  int32_t firstChannel;
  int32_t width;
  int32_t flags;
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
