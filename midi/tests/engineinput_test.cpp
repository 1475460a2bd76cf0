// The engine's MIDI input listener is installed for every test round, as the
// program's start-up installs it (shell/startup/programservices.cpp), and
// taken back after it: MidiInput_Start and MidiInput_Stop only open and close
// its gate.
#include <gtest/gtest.h>

#include "kernel/midi/qzmidiloopback.h"
#include "midi/midiinput.h"

namespace {

class EngineInputListener : public ::testing::Environment {
 public:
  void SetUp() override { QzMidiInput_InstallEngineListener(MidiInput_EngineListener()); }
  void TearDown() override { QzMidiInput_InstallEngineListener(nullptr); }
};

::testing::Environment* const kEngineInputListener = ::testing::AddGlobalTestEnvironment(new EngineInputListener);

}  // namespace
