// The mixer window's and the surround panner's sinks are installed for every
// test round, as the program's start-up installs them, and taken back after
// it: the windows the tests make only attach themselves.
#include <gtest/gtest.h>

#include "audio/mixer/tests/windowsinks.h"

namespace {

class MixerWindowSinks : public ::testing::Environment {
 public:
  void SetUp() override { MixerWindowSinks_Install(true); }
  void TearDown() override { MixerWindowSinks_Install(false); }
};

::testing::Environment* const kMixerWindowSinks = ::testing::AddGlobalTestEnvironment(new MixerWindowSinks);

}  // namespace
