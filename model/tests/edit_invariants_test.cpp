// Random edit sequences over a project, checking the model's invariants after
// every step (model/tests/projectinvariants.h), on a table of seeds; a failure
// names its seed and step, and RandomEdits_Run(seed, step + 1) replays it.
#include <gtest/gtest.h>

#include "model/tests/randomedits.h"

namespace {

// The first seed is the one this test ran alone; the others once gave joins negative takes.
constexpr uint32_t kEditSeeds[] = {1234, 1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 4711};

TEST(EditInvariantsTest, RandomEdits) {
  for (uint32_t seed : kEditSeeds) {
    const RandomRunResult result = RandomEdits_Run(seed, kRandomEditSteps);
    EXPECT_FALSE(result.Failed()) << result.Describe();
  }
}

}  // namespace
