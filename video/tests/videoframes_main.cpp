// The entry of the frame tests over real media: runs the tests, then ends
// the process without unloading when a system decoder call was given up on
// a damaged file (Wine cannot unload a stalled decoder).
#include <gtest/gtest.h>

#include <cstdio>

#include "cmake/testshuffle.h"
#include "kernel/fileio/systemdecoders/mfcommon.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  TavroTest_PrintShuffleSeed(argc > 0 ? argv[0] : nullptr);
  const int result = RUN_ALL_TESTS();
  const LONG abandoned = QzMf_AbandonedCallCount();
  if (abandoned > 0) {
    std::printf("%ld stalled decoder call(s) given up; ending without unloading\n", abandoned);
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(result));
  }
  return result;
}
