/*
 * Switches the kernel mixer's metronome first and only then writes the preference and notifies the
 * control surfaces, so both follow a switch the mixer has accepted.
 */
#include "model/mixer/metronome.h"

#include "model/services/hostmixer.h"
#include "model/services/controlsurfacefeed.h"
#include "framework/appprefs.h"
#include "kernel/vocabulary/changecodes.h"

HRESULT Mixer_SetMetronomeActive(BOOL on) {
  QzMixerEngine* mixer = nullptr;
  HRESULT hr = HostMixer_QueryInterface(IID_IQzKernelMixer, reinterpret_cast<void**>(&mixer));
  if (FAILED(hr)) return hr;
  hr = mixer->SetMetronomeMuted(!on);
  if (SUCCEEDED(hr)) {
    g_appPrefs.metronomeActive = on ? 1 : 0;
    ControlSurface_NotifyChange(kChangeKindTransport, kChangeScopeNone, kChangeMaskNone, nullptr);
    // Folds any other success code of the mixer into S_OK.
    hr = S_OK;
  }
  mixer->Release();
  return hr;
}
