/*
 * Switches the effect bypass in the kernel mixer first, then carries the state to the track
 * effects and tells the control surfaces. The toggle runs through the same path.
 */
#include "audio/hostmixerfxbypass.h"

#include "audio/engine/graph/trackfx.h"
#include "audio/hostmixer.h"
#include "kernel/vocabulary/changecodes.h"
#include "model/services/controlsurfacefeed.h"

namespace {

constexpr HRESULT kHostMixerFxBypassNotDone = 1;

}  // namespace

HRESULT HostMixer_SetFxBypass(BOOL on) {
  QzMixerEngine* engine = HostMixer_GetEngine();
  if (!engine) return kHostMixerFxBypassNotDone;
  const HRESULT hr = engine->SetFxBypass(on);
  if (FAILED(hr)) return hr;
  // The state is read back from the engine, not taken from `on`, so the track effects follow what
  // the kernel mixer holds.
  TrackFx_SetGlobalBypass(engine->IsFxBypassed() != FALSE);
  ControlSurface_NotifyChange(kChangeKindHostState, kChangeScopeNone, kChangeMaskNone, nullptr);
  return S_OK;
}

HRESULT HostMixer_ToggleFxBypass() {
  QzMixerEngine* engine = HostMixer_GetEngine();
  if (!engine) return kHostMixerFxBypassNotDone;
  return HostMixer_SetFxBypass(!engine->IsFxBypassed());
}

BOOL HostMixer_IsFxBypassed() {
  QzMixerEngine* engine = HostMixer_GetEngine();
  return engine && engine->IsFxBypassed();
}
