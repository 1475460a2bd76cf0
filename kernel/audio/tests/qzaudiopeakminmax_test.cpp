// The min/max routine chosen for a source sample type gives each channel's
// lowest and highest sample on the 16-bit scale, running on across calls
// from accumulators the initialiser empties; other kinds and unknown types
// have no routine.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kernel/audio/qzaudiopeak.h"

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
