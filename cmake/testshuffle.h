// The note a shuffled test run starts with: the seed of its order, and how to
// run the same order again. Printed by every test program's entry.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>

inline void TavroTest_PrintShuffleSeed(const char* program) {
  if (!GTEST_FLAG_GET(shuffle)) return;
  const int seed = static_cast<int>(GTEST_FLAG_GET(random_seed));
  const int repeat = static_cast<int>(GTEST_FLAG_GET(repeat));
  char repeated[32] = "";
  if (repeat != 1) std::snprintf(repeated, sizeof repeated, " --gtest_repeat=%d", repeat);
  std::printf("Shuffled with seed %d; the same order again: %s --gtest_shuffle --gtest_random_seed=%d%s\n", seed,
              program ? program : "PROGRAM", seed, repeated);
  std::fflush(stdout);
}
