// The model's tests run against the real transport, audio engine, host mixer,
// MIDI and control-surface services: installed before every test round and
// taken back after it, as the program's start-up does.
#include <gtest/gtest.h>

#include "audio/audioenginemodelservice.h"
#include "audio/hostmixermodelservice.h"
#include "audio/mixerwindowmodelservice.h"
#include "audio/recordinputsmodelservice.h"
#include "audio/transportmodelservice.h"
#include "controlsurface/controlsurfacemodelservice.h"
#include "midi/mididevicesmodelservice.h"
#include "midi/midithrumodelservice.h"

namespace {

class SubsystemServices : public ::testing::Environment {
 public:
  void SetUp() override {
    ModelServices_SetTransport(TransportClient_ModelService());
    ModelServices_SetAudioEngine(AudioEngine_ModelService());
    ModelServices_SetRecordInputs(RecordInputs_ModelService());
    ModelServices_SetHostMixer(HostMixer_ModelService());
    ModelServices_SetMixerWindow(MixerWindow_ModelService());
    ModelServices_SetMidiThru(MIDIThru_ModelService());
    ModelServices_SetMidiDevices(MIDIDeviceManager_ModelService());
    ModelServices_SetControlSurfaceFeed(ControlSurface_ModelService());
  }
  void TearDown() override {
    ModelServices_SetControlSurfaceFeed(nullptr);
    ModelServices_SetMidiDevices(nullptr);
    ModelServices_SetMidiThru(nullptr);
    ModelServices_SetMixerWindow(nullptr);
    ModelServices_SetHostMixer(nullptr);
    ModelServices_SetRecordInputs(nullptr);
    ModelServices_SetAudioEngine(nullptr);
    ModelServices_SetTransport(nullptr);
  }
};

::testing::Environment* const kSubsystemServices = ::testing::AddGlobalTestEnvironment(new SubsystemServices);

}  // namespace
