/*
 * Lets the model copy an event's audio FX through an interface, passing the work to
 * AudioEvent_CopyFx on the two events' audio records.
 */
#include "effectsui/audioeventfxmodelservice.h"

#include "effectsui/chains/audioeventfx.h"
#include "model/core/event.h"

namespace {

class AudioEventFxModelService final : public IModelAudioEventFx {
 public:
  HRESULT Copy(QZEVENT* destination, const QZEVENT* source) override {
    if (!destination || !source) return E_POINTER;
    const HRESULT hr = AudioEvent_CopyFx(&destination->audio, &source->audio);
    // The S_FALSE of a source without plug-ins becomes S_OK here.
    return FAILED(hr) ? hr : S_OK;
  }
};

AudioEventFxModelService g_service;

}  // namespace

IModelAudioEventFx* AudioEventFx_ModelService() { return &g_service; }
