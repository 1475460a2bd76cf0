// A 16-bit stereo render held against sox's float samples of the same
// sound: each sample within one step of 16 bits.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "shell/tests/journeys/peers/soundfiles.h"

namespace journey {

constexpr float kSixteenBitStep = 1.0f / 32768.0f;
constexpr float kStepRounding = 1.001f;  // a step's float rounding

// `ours` (the program's render) holds all of `theirs` (sox's), stereo, and
// no sample of it lies further than one 16-bit step from sox's; a failure
// names the frame furthest off.
inline void ExpectWithinAStepOfSox(const Sound& ours, const Sound& theirs) {
  ASSERT_EQ(ours.channels, 2);
  ASSERT_EQ(theirs.channels, 2);
  ASSERT_GE(ours.Frames(), theirs.Frames()) << "the render holds the whole tone";
  float worst = 0.0f;
  int64_t at = -1;
  for (int64_t i = 0; i < theirs.Frames() * 2; ++i) {
    const float difference = std::fabs(ours.samples[size_t(i)] - theirs.samples[size_t(i)]);
    if (difference > worst) worst = difference, at = i / 2;
  }
  EXPECT_LE(worst, kSixteenBitStep * kStepRounding)
      << "frame " << at << ": " << worst / kSixteenBitStep << " steps from sox's";
}

// `ours` holds all of `theirs` channel by channel, each sample within one
// 16-bit step of sox's; a failure names `what`, the channel and the frame
// furthest off.
inline void ExpectChannelsOfSox(const Sound& ours, const Sound& theirs, const char* what) {
  ASSERT_EQ(ours.channels, theirs.channels) << what;
  ASSERT_GE(ours.Frames(), theirs.Frames()) << what << ": the render holds the whole tones";
  float worst = 0.0f;
  int64_t at = -1;
  for (int64_t i = 0; i < theirs.Frames() * theirs.channels; ++i) {
    const float difference = std::fabs(ours.samples[size_t(i)] - theirs.samples[size_t(i)]);
    if (difference > worst) worst = difference, at = i;
  }
  EXPECT_LE(worst, kSixteenBitStep * kStepRounding)
      << what << ": channel " << (at % theirs.channels) + 1 << " frame " << at / theirs.channels << " is "
      << worst / kSixteenBitStep << " steps from sox's";
}

}  // namespace journey
