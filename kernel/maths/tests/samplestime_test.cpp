// Time and sample count conversions round to nearest and never overflow.
#include <gtest/gtest.h>

#include <cstdint>

#include "kernel/maths/samplestime.h"

namespace {

TEST(SamplesTime, TimeToSamplesTable) {
  const struct {
    int64_t time, rate, samples;
  } cases[] = {
      {10000000, 48000, 48000}, {1, 48000, 0},          {104, 48000, 0},      {105, 48000, 1},
      {-10000000, 44100, -44100}, {-105, 48000, -1},   {0, 48000, 0},        {10000000, 0, 0},
      {10000000, -5, 0},        {INT64_MAX, 192000, 177088743107611695LL}, {36000000000000LL, 96000, 345600000000LL},
  };
  for (const auto& c : cases) EXPECT_EQ(QzNanoTimeToSamples(c.time, c.rate), c.samples) << c.time << " @ " << c.rate;
}

TEST(SamplesTime, SamplesToTimeTable) {
  const struct {
    int64_t samples, rate, time;
  } cases[] = {
      {48000, 48000, 10000000}, {1, 48000, 208}, {3, 48000, 625}, {1, 44100, 227},
      {-1, 48000, -208},        {5, 0, 0},       {0, 44100, 0},   {INT64_MIN, 1, INT64_MIN + 1}, {INT64_MAX, 1, INT64_MAX},  // saturates
  };
  for (const auto& c : cases) EXPECT_EQ(QzSamplesToNanoTime(c.samples, c.rate), c.time) << c.samples << " @ " << c.rate;
}

TEST(SamplesTime, SampleStartsConvertBack) {
  for (int64_t rate : {8000, 22050, 44100, 48000, 96000, 192000})
    for (int64_t n = 0; n < 5000; n += 7) ASSERT_EQ(QzNanoTimeToSamples(QzSamplesToNanoTime(n, rate), rate), n) << rate;
}

}  // namespace
