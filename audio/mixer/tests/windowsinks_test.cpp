// The mixer window's and the surround panner's sinks in the layers below them
// are installed for every test round, as the program's start-up installs them
// (shell/startup/programservices.cpp), and taken back after it: the windows
// the tests make only attach themselves.
#include <gtest/gtest.h>

#include "audio/buscontext.h"
#include "audio/mixer/mixerwindow.h"
#include "audio/mixer/surroundpanner.h"
#include "audio/mixerwindownotify.h"
#include "audio/surroundpanner.h"

namespace {

class MixerWindowSinks : public ::testing::Environment {
 public:
  void SetUp() override {
    MixerWindow_InstallStripMaker(MixerWindow_StripMaker());
    MixerWindow_InstallChannels(MixerWindow_ChannelSink());
    MixerWindow_InstallMeters(MixerWindow_MeterSink());
    SurroundPanner_InstallWindow(SurroundPanner_ModelSide());
  }
  void TearDown() override {
    SurroundPanner_InstallWindow(nullptr);
    MixerWindow_InstallMeters(nullptr);
    MixerWindow_InstallChannels(nullptr);
    MixerWindow_InstallStripMaker(nullptr);
  }
};

::testing::Environment* const kMixerWindowSinks = ::testing::AddGlobalTestEnvironment(new MixerWindowSinks);

}  // namespace
