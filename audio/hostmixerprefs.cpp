/*
 * Joins the preferences to the kernel mixer in both directions, answering its questions by code
 * and pushing values to the host's engine.
 */
#include "audio/hostmixerprefs.h"

#include "audio/hostmixer.h"
#include "framework/engineprefs.h"
#include "kernel/mixer/qzmixersettings.h"
#include "model/mixer/mixerprefcodes.h"

int32_t HostMixer_PrefsCallback(void* /*mixer*/, uint32_t /*reserved*/, uint32_t code, void* value) {
  return MixerPrefs_Answer(code, value);
}

HRESULT HostMixer_PushPreferences() {
  QzMixerEngine* engine = HostMixer_GetEngine();
  return engine ? MixerPrefs_PushTo(engine) : E_UNEXPECTED;
}

HRESULT HostMixer_SetMeterModes(int32_t rmsMode, int32_t vuType) {
  if (!HostMixer_Exists()) return S_FALSE;
  // Stored before the engine is looked up, so the choice is kept even when there is no engine to
  // tell.
  g_enginePrefs.rmsVuMeterMode = rmsMode;
  g_enginePrefs.vuMeterType = vuType;
  QzMixerEngine* engine = HostMixer_GetEngine();
  if (!engine) return S_OK;
  HRESULT hr = QzMixerEngine_SetRmsMeterMode(engine, rmsMode);
  if (SUCCEEDED(hr)) hr = QzMixerEngine_SetVuMeterType(engine, vuType);
  return hr;
}
