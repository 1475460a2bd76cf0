// The model's tests run against the real transport, audio engine, host mixer,
// MIDI, control-surface, timeline, undo, job, preview and media pool services:
// installed before every test round and taken back after it, through the
// same wiring as the program's start-up. Video services are installed by the
// tests that need them.
#include <gtest/gtest.h>

#include "shell/startup/programservices.h"

namespace {

class SubsystemServices : public ::testing::Environment {
 public:
  void SetUp() override {
    ProgramServices_InstallAudioServices();
    ProgramServices_InstallTimelineServices();
  }
  void TearDown() override {
    ProgramServices_UninstallTimelineServices();
    ProgramServices_UninstallAudioServices();
  }
};

::testing::Environment* const kSubsystemServices = ::testing::AddGlobalTestEnvironment(new SubsystemServices);

}  // namespace
