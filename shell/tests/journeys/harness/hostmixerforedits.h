// The host mixer a journey gives the model while it edits or reads a saved
// project's mixer in its own process, as the program's own does.
#pragma once

#include "audio/hostmixer.h"
#include "audio/hostmixermodelservice.h"
#include "kernel/mixer/qzmixerengine.h"
#include "model/services/hostmixer.h"

namespace journey {

class HostMixerForEdits {
 public:
  HostMixerForEdits() {
    ModelServices_SetHostMixer(HostMixer_ModelService());
    if (SUCCEEDED(QzMixerEngine::Create(&engine_, 2, 0))) up_ = SUCCEEDED(HostMixer_Create(engine_, FALSE));
  }
  ~HostMixerForEdits() {
    if (up_) HostMixer_Shutdown();
    if (engine_) engine_->Release();
    ModelServices_SetHostMixer(nullptr);
  }
  HostMixerForEdits(const HostMixerForEdits&) = delete;
  HostMixerForEdits& operator=(const HostMixerForEdits&) = delete;
  bool Up() const { return up_; }

 private:
  QzMixerEngine* engine_ = nullptr;
  bool up_ = false;
};

}  // namespace journey
