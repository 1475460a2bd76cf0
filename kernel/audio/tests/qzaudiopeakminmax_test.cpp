// The min/max routine chosen for a source sample type gives each channel's
// lowest and highest sample on the 16-bit scale, running on across calls
// from accumulators the initialiser empties; other kinds and unknown types
// have no routine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "kernel/audio/qzaudiopeak.h"
#include "kernel/audio/qzpeakblocks.h"

namespace {

// Two channels of four frames: left -0.5 .. 0.25, right -0.125 .. 0.75 of full scale.
const double kLeft[4] = {0.25, -0.5, 0.0, 0.125};
const double kRight[4] = {-0.125, 0.75, 0.5, 0.0};

std::vector<uint8_t> Frames(QzSampleType type) {
  std::vector<uint8_t> bytes;
  auto put = [&](const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
  };
  for (int f = 0; f < 4; ++f)
    for (const double v : {kLeft[f], kRight[f]}) {
      switch (type) {
        case QZSAMPLE_PCM8: { const uint8_t s = uint8_t(128 + int(v * 128)); put(&s, 1); break; }
        case QZSAMPLE_PCM16: { const int16_t s = int16_t(v * 32768); put(&s, 2); break; }
        case QZSAMPLE_PCM24: { const int32_t s = int32_t(v * 8388608); put(&s, 3); break; }
        case QZSAMPLE_PCM32: { const int32_t s = int32_t(v * 2147483648.0); put(&s, 4); break; }
        case QZSAMPLE_FLOAT32: { const float s = float(v); put(&s, 4); break; }
        case QZSAMPLE_FLOAT64: put(&v, 8); break;
        default: break;
      }
    }
  return bytes;
}

TEST(QzAudioPeakMinMax, EachSourceTypesRoutineFindsTheChannelsExtremesAcrossCalls) {
  for (const QzSampleType type :
       {QZSAMPLE_PCM8, QZSAMPLE_PCM16, QZSAMPLE_PCM24, QZSAMPLE_PCM32, QZSAMPLE_FLOAT32, QZSAMPLE_FLOAT64}) {
    SCOPED_TRACE(int(type));
    const QzAudioPeakMinMaxFunction minMax = QzAudioPeak_GetMinMaxFunction(QZSAMPLE_PCM16, type);
    ASSERT_NE(nullptr, minMax);
    int16_t minimum[2] = {1, 1}, maximum[2] = {-1, -1};
    QzAudioPeak_InitMinMaxArray(minimum, maximum, 2);
    EXPECT_EQ(kQzPeakEmptyMin, minimum[0]);
    EXPECT_EQ(kQzPeakEmptyMax, maximum[1]);
    const std::vector<uint8_t> bytes = Frames(type);
    const size_t half = bytes.size() / 2;  // two frames per call
    minMax(bytes.data(), 2, 2, minimum, maximum);
    minMax(bytes.data() + half, 2, 2, minimum, maximum);
    EXPECT_EQ(-16384, minimum[0]);
    EXPECT_EQ(8192, maximum[0]);
    EXPECT_EQ(-4096, minimum[1]);
    EXPECT_EQ(24576, maximum[1]);
  }
  EXPECT_EQ(nullptr, QzAudioPeak_GetMinMaxFunction(QZSAMPLE_PCM16, QZSAMPLE_NONE));
  EXPECT_EQ(nullptr, QzAudioPeak_GetMinMaxFunction(QZSAMPLE_PCM24, QZSAMPLE_PCM16)) << "only 16-bit accumulators";
}

}  // namespace

namespace {

// The peaks of whole blocks at once are each block's min/max as a plain loop
// finds them (the per-call routine's scalar loop for floats), for the vectored sample types and channel
// counts and for the others, over lengths that end inside a block and at
// buffers that start off any alignment; the samples are random (the seed is named).
TEST(QzPeakBlocks, EachBlocksEntriesAreItsMinMaxAtAnyLengthChannelCountAndAlignment) {
  for (const QzSampleType type : {QZSAMPLE_PCM16, QZSAMPLE_PCM24, QZSAMPLE_FLOAT32}) {
    for (const uint32_t channels : {1u, 2u, 3u, 4u, 6u, 8u}) {
      for (const uint32_t frames : {1u, 7u, 511u, 512u, 513u, 3 * 512u + 77}) {
        for (const uint32_t seed : {1u, 2u, 3u}) {
          SCOPED_TRACE(testing::Message() << "type " << int(type) << ", " << channels << " channels, " << frames
                                          << " frames, seed " << seed);
          const size_t bytes = size_t(QzSampleType_Bytes(type)) * channels * frames;
          std::vector<uint8_t> buffer(bytes + 16);
          uint8_t* at = buffer.data() + seed;  // off any alignment
          uint32_t x = seed * 2654435761u;
          for (size_t i = 0; i < bytes; ++i) {
            x = x * 1664525u + 1013904223u;
            at[i] = uint8_t(x >> 24);
          }
          if (type == QZSAMPLE_FLOAT32)  // finite values in [-1, 1)
            for (size_t i = 0; i < bytes / 4; ++i) {
              const float v = float(int32_t(i * 2654435761u) >> 8) / 8388608.0f;
              std::memcpy(at + 4 * i, &v, 4);
            }
          // Extremes at the ends of a block, where a lane fold would lose them.
          if (type == QZSAMPLE_PCM16) {
            const int16_t low = -32768, high = 32767;
            std::memcpy(at, &low, 2);
            std::memcpy(at + bytes - 2, &high, 2);
          }
          const uint32_t blocks = (frames + kQzPeakFramesPerBlock - 1) / kQzPeakFramesPerBlock;
          std::vector<int16_t> entries(size_t(blocks) * channels * 2, 7);
          QzPeakBlocks_Find(at, type, frames, channels, entries.data());
          const size_t frameBytes = bytes / frames;
          for (uint32_t b = 0; b < blocks; ++b) {
            const uint32_t from = b * kQzPeakFramesPerBlock;
            const uint32_t n = std::min(kQzPeakFramesPerBlock, frames - from);
            int16_t lo[8], hi[8];
            QzAudioPeak_InitMinMaxArray(lo, hi, channels);
            if (type == QZSAMPLE_FLOAT32) {
              QzAudioPeak_MinMax(at + from * frameBytes, type, n, channels, lo, hi);  // its scalar loop
            } else {
              // Plain: each sample's top sixteen bits.
              for (uint32_t f = from; f < from + n; ++f)
                for (uint32_t c = 0; c < channels; ++c) {
                  const uint8_t* p = at + f * frameBytes + c * (frameBytes / channels);
                  const int16_t v = type == QZSAMPLE_PCM16 ? int16_t(p[0] | p[1] << 8) : int16_t(p[1] | p[2] << 8);
                  lo[c] = std::min(lo[c], v);
                  hi[c] = std::max(hi[c], v);
                }
            }
            for (uint32_t c = 0; c < channels; ++c) {
              ASSERT_EQ(lo[c], entries[(size_t(b) * channels + c) * 2]) << "block " << b << " channel " << c;
              ASSERT_EQ(hi[c], entries[(size_t(b) * channels + c) * 2 + 1]) << "block " << b << " channel " << c;
            }
          }
        }
      }
    }
  }
}

}  // namespace
