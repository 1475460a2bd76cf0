// What a reader asks of a cursor of one audio stream: samples from any
// position, decoded from wherever the cursor stands.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "kernel/fileio/systemdecoders/decodedstream.h"

// The sample sizes the cursors ask their decoders for, and the scale of
// 16-bit PCM against floats.
constexpr int kQzFloatSampleBits = 32;
constexpr int kQzPcm16SampleBits = 16;
constexpr float kQzPcm16Scale = 32768.0f;

inline int16_t QzAudio_ToPcm16(float v) {
  const float scaled = std::nearbyint(v * kQzPcm16Scale);
  return static_cast<int16_t>(std::clamp(scaled, -kQzPcm16Scale, kQzPcm16Scale - 1.0f));
}

// `count` decoded float samples (or silence where `from` is null) into `dst`
// in the layout the reader asked for.
inline void QzAudio_CopyOut(uint8_t* dst, const float* from, size_t count, QzSampleLayout layout) {
  if (layout == QzSampleLayout::Float32) {
    if (from) std::memcpy(dst, from, count * sizeof(float));
    else std::memset(dst, 0, count * sizeof(float));
  } else {
    int16_t* pcm = reinterpret_cast<int16_t*>(dst);
    for (size_t i = 0; i < count; ++i) pcm[i] = from ? QzAudio_ToPcm16(from[i]) : 0;
  }
}

class QzAudioStreamCursor {
 public:
  virtual ~QzAudioStreamCursor() = default;
  // Interleaved sample frames from `position` into `buffer` (room for `frames`
  // frames of the layout). A read that crosses the stream's end is shortened;
  // one at or after the end is S_FALSE with 0 frames. Where the decoder has no
  // samples for a stretch within the stream, silence is delivered.
  virtual HRESULT Read(int64_t position, QzSampleLayout layout, void* buffer, int64_t frames,
                       int64_t* framesRead) = 0;
};
