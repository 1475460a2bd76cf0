// What the system decoders report about one stream of a compressed file or a
// still image, and the sample layouts they deliver.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/vocabulary/results.h"

// Stream types as readers report them.
constexpr int QZ_STREAMTYPE_AUDIO = 1;
constexpr int QZ_STREAMTYPE_VIDEO = 2;

// Interleaved sample layouts an audio read delivers.
enum class QzSampleLayout { Pcm16, Float32 };

constexpr int QzSampleBytes(QzSampleLayout layout) { return layout == QzSampleLayout::Pcm16 ? 2 : 4; }

struct QzDecodedStreamInfo {
  int type = 0;             // QZ_STREAMTYPE_AUDIO or QZ_STREAMTYPE_VIDEO
  int64_t length = 0;       // sample frames (audio) or frames (video)
  GUID subtype = {};        // the stream's own coding, as the decoder names it
  // Audio.
  uint32_t sampleRate = 0;
  uint16_t channels = 0;
  uint32_t channelMask = 0;
  // Video.
  int width = 0;
  int height = 0;
  uint32_t rateNumerator = 0;  // frames per second as a fraction
  uint32_t rateDenominator = 0;
  uint32_t aspectX = 1;        // pixel aspect ratio
  uint32_t aspectY = 1;
  // The alpha its format gives the picture: kQzDecodedAlphaUnknown, or
  // kQzDecodedAlphaStraight for an image that carries an alpha channel.
  int32_t alphaType = -1;
};

constexpr int32_t kQzDecodedAlphaUnknown = -1;
constexpr int32_t kQzDecodedAlphaStraight = 1;

// Bytes one top-down 32-bit BGRA frame of `width` x `height` needs.
constexpr size_t QzBgraFrameBytes(int width, int height) {
  return static_cast<size_t>(width) * 4u * static_cast<size_t>(height);
}
