// The transport fixture with the audio engine on it as the program installs
// it: the engine's model service in place of the one before, the engine
// started on the silent output and the project at the transport's rate.
// The preferences are saved when the fixture is made, so a test's SetUp
// changes them before EngineTransportFixture::SetUp, and restored at the end.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "audio/audioenginemodelservice.h"
#include "audio/engine/engine.h"
#include "audio/engine/enginetransport.h"
#include "audio/tests/transportfixture.h"
#include "framework/appprefs.h"
#include "media/mediarecord.h"
#include "model/mixer/audioproperties.h"
#include "model/services/audioengine.h"

class EngineTransportFixture : public TransportFixture {
 protected:
  void SetUp() override {
    savedEngine_ = ModelServices_GetAudioEngine();
    ModelServices_SetAudioEngine(AudioEngine_ModelService());
    TransportFixture::SetUp();
    if (HasFatalFailure()) return;
    AudioEngineSettings settings = AudioEngineSettings_Default();
    settings.systemOutput = false;
    ASSERT_EQ(S_OK, AudioEngine_Startup(nullptr, &settings));
    ASSERT_NE(nullptr, project_->audioProps);
    project_->audioProps->sampleRate = int32_t(QZTRANSPORT_RATE);
  }
  void TearDown() override {
    TransportFixture::TearDown();
    EndEngine();
  }
  // The engine shut down, the model service and the preferences as they were.
  void EndEngine() {
    AudioEngine_Shutdown();
    ModelServices_SetAudioEngine(savedEngine_);
    g_appPrefs = savedPrefs_;
  }
  // The play stopped, its mix ended and the media streams the test's tracks
  // read (`mediaStreams_`) let go.
  void StopAndReleaseStreams() {
    TransportClient_Stop(project_, -1, QZTF_TIME);
    WaitStopped();
    EngineTransport_EndPlayback();
    for (MediaStream* stream : mediaStreams_) {
      if (stream->typedInterface) stream->typedInterface->Release();
      stream->typedInterface = nullptr;
    }
  }

  AppPrefs savedPrefs_ = g_appPrefs;
  IModelAudioEngine* savedEngine_ = nullptr;
  std::vector<MediaStream*> mediaStreams_;
};
