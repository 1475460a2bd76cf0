// The test program's entry: runs the tests, then ends the process without
// unloading when a decoder call was given up (see QzMf_AbandonedCallCount, and
// the tests' own watchdog, decodertest::g_abandonedWork).
#include <gtest/gtest.h>

#include <cstdio>

#include "cmake/testshuffle.h"
#include "kernel/fileio/systemdecoders/mfcommon.h"
#include "kernel/fileio/systemdecoders/tests/decoderfixtures.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  TavroTest_PrintShuffleSeed(argc > 0 ? argv[0] : nullptr);
  const int result = RUN_ALL_TESTS();
  const LONG abandoned = QzMf_AbandonedCallCount() + decodertest::g_abandonedWork;
  if (abandoned > 0) {
    std::printf("%ld stalled decoder call(s) given up; ending without unloading\n", abandoned);
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(result));
  }
  return result;
}
