// The entry of the test programs: GoogleTest's own, after the note that names
// the seed of a shuffled run, with a report of any fault nothing catches and
// of a test that stalls; where asked, the failed cases run once more
// (cmake/testrunagain.h).
#include <gtest/gtest.h>

#include "cmake/testcrashreport.h"
#include "cmake/testrunagain.h"
#include "cmake/testshuffle.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  TavroTest_InstallCrashReport();
  TavroTest_InstallStallWatch();
  TavroTest_PrintShuffleSeed(argc > 0 ? argv[0] : nullptr);
  return TavroTest_RunFailedCasesAgain(RUN_ALL_TESTS());
}
