// Hours, minutes, seconds and frames of a time and back: a table of splits
// at whole and fractional rates, and every frame start of a few seconds at
// each rate splitting into its own frame and coming back to its time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "kernel/maths/hmsftime.h"

namespace {

TEST(HmsfTime, SplitsTable) {
  const struct {
    int64_t time;
    double fps;
    QZHMSF split;
  } cases[] = {
      {0, 25.0, {0, 0, 0, 0, 0}},
      {36000000000LL + 600000000 + 10000000 + 4 * 400000, 25.0, {0, 1, 1, 1, 4}},
      {-(10000000 + 400000), 25.0, {1, 0, 0, 1, 1}},
      {333666, 30000.0 / 1001.0, {0, 0, 0, 0, 1}},  // frame 1 of 29.97 starts at floor(333,666.67)
      {333665, 30000.0 / 1001.0, {0, 0, 0, 0, 0}},
      {9999999, 30000.0 / 1001.0, {0, 0, 0, 0, 29}},
      {10000000, 0.0, {0, 0, 0, 1, 0}},
  };
  for (const auto& c : cases) {
    QZHMSF s{};
    QzNanoTimeToHMSF(c.time, c.fps, &s);
    EXPECT_EQ(s.negative, c.split.negative) << c.time;
    EXPECT_EQ(s.hours, c.split.hours) << c.time;
    EXPECT_EQ(s.minutes, c.split.minutes) << c.time;
    EXPECT_EQ(s.seconds, c.split.seconds) << c.time;
    EXPECT_EQ(s.frames, c.split.frames) << c.time << " @ " << c.fps;
  }
  QzNanoTimeToHMSF(0, 25.0, nullptr);
  EXPECT_EQ(QzHMSFToNanoTime(nullptr, 25.0), 0);
}

TEST(HmsfTime, EveryFrameStartComesBackToItsTime) {
  for (double fps : {24000.0 / 1001.0, 24.0, 25.0, 30000.0 / 1001.0, 30.0, 50.0, 60000.0 / 1001.0}) {
    for (int64_t frame = 0; frame < 5 * 60; ++frame) {
      const int64_t second = frame / 60;
      const int64_t inSecond = frame % 60;
      if (inSecond >= static_cast<int64_t>(std::ceil(fps))) continue;
      const int64_t start = second * 10000000 + static_cast<int64_t>(std::floor(inSecond * 1e7 / fps + 1e-5));
      QZHMSF s{};
      QzNanoTimeToHMSF(start, fps, &s);
      ASSERT_EQ(s.seconds, second) << fps << " frame " << frame;
      ASSERT_EQ(s.frames, inSecond) << fps << " frame " << frame;
      ASSERT_EQ(QzHMSFToNanoTime(&s, fps), start) << fps << " frame " << frame;
      QzNanoTimeToHMSF(-start, fps, &s);
      ASSERT_EQ(QzHMSFToNanoTime(&s, fps), -start) << fps << " frame " << frame;
    }
  }
}

}  // namespace
