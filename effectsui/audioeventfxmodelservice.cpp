// Stand-in until audio event FX graphs are built: events carry no FX graphs,
// so there is nothing to copy.
#include "effectsui/audioeventfxmodelservice.h"

namespace {

class AudioEventFxModelService final : public IModelAudioEventFx {
 public:
  HRESULT Copy(QZEVENT* destination, const QZEVENT* source) override {
    return destination && source ? S_OK : E_POINTER;
  }
};

AudioEventFxModelService g_service;

}  // namespace

IModelAudioEventFx* AudioEventFx_ModelService() { return &g_service; }
