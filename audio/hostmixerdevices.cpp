/*
 * Copies the kernel's driver models into the engine's driver list, and turns a chosen kind and
 * port into the transport's device settings before its output is reopened.
 */
#include "audio/hostmixerdevices.h"

#include <mmsystem.h>

#include "audio/hostmixer.h"
#include "kernel/audio/qzaudiowaveout.h"
#include "kernel/audio/qzdrivermodels.h"
#include "kernel/mixer/qzmixerengine.h"
#include "kernel/transport/qztransportclock.h"

int32_t HostMixer_OfferDriverModels() {
  QzMixerEngine* engine = HostMixer_GetEngine();
  IQzEnumDriverModel* models = nullptr;
  if (!engine || FAILED(Mixer_EnumDriverModels(&models)) || !models) return 0;
  int32_t offered = 0;
  // The release sits in the loop's step so that the continue below gives up the model's reference
  // too.
  for (IQzDriverModel* model = nullptr; models->Next(1, &model, nullptr) == S_OK; model->Release()) {
    int32_t kind = 0;
    wchar_t name[QZDRIVERMODEL_NAME_CHARS] = {};
    if (FAILED(model->GetKind(&kind)) || FAILED(model->GetName(name, QZDRIVERMODEL_NAME_CHARS))) continue;
    if (SUCCEEDED(engine->AddDriver(kind, name))) ++offered;
  }
  models->Release();
  return offered;
}

HRESULT HostMixer_UseOutputDevice(int32_t kind, int32_t port) {
  Transport_SetSilentOutputOnly(kind == QZDRIVERMODEL_SILENT);
  // A wave model's port 2 selects device 2; port -1, or another kind, selects WAVE_MAPPER.
  QzAudioWaveOut_SetDevice(kind == QZDRIVERMODEL_WAVE && port >= 0 ? UINT(port) : WAVE_MAPPER);
  return Transport_ReopenOutput();
}
