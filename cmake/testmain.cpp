// The entry of the test programs: GoogleTest's own, after the note that names
// the seed of a shuffled run.
#include <gtest/gtest.h>

#include "cmake/testshuffle.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  TavroTest_PrintShuffleSeed(argc > 0 ? argv[0] : nullptr);
  return RUN_ALL_TESTS();
}
