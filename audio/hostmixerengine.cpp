/*
 * Passes host requests on to the kernel mixer engine, which each function fetches afresh from
 * HostMixer_GetEngine, so no engine pointer is kept here between calls. Without an engine a
 * request ends in a fixed answer. The interface lookup goes one step further and asks the
 * transport.
 */
#include "audio/hostmixerengine.h"

#include "kernel/mixer/qzmixersettings.h"
#include "kernel/transport/qztransportclock.h"
#include "kernel/vocabulary/results.h"

HRESULT HostMixerEngine_QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!HostMixer_Exists()) return E_NOINTERFACE;
  // The kernel mixer first, then the transport's own interfaces.
  if (QzMixerEngine* engine = HostMixer_GetEngine())
    if (SUCCEEDED(engine->QueryInterface(iid, out)) && *out) return S_OK;
  *out = nullptr;
  // This is also reached when a host mixer exists without an engine.
  if (SUCCEEDED(Transport_QueryInternalInterface(iid, out)) && *out) return S_OK;
  *out = nullptr;
  return E_NOINTERFACE;
}

BOOL HostMixerEngine_IsMixerRunning() {
  QzMixerEngine* engine = HostMixer_GetEngine();
  return engine && engine->IsRunning();
}

HRESULT HostMixerEngine_SetGraphLive(BOOL live, int32_t /*reserved1*/, int32_t /*reserved2*/) {
  QzMixerEngine* engine = HostMixer_GetEngine();
  return engine ? engine->SetGraphLive(live) : E_UNEXPECTED;
}

HRESULT HostMixerEngine_SetDriver(int32_t model, const wchar_t* name, int capacity) {
  QzMixerEngine* engine = HostMixer_GetEngine();
  if (!engine) return E_UNEXPECTED;
  wchar_t wanted[260] = {};
  // lstrcpynW counts the terminator: a capacity of 32 keeps at most 31 characters. Zero, a
  // negative number or 260 and more fall back to the buffer's own size.
  if (name) lstrcpynW(wanted, name, capacity > 0 && capacity < 260 ? capacity : 260);
  // The name is compared as cut above; for model 0 it is not compared at all.
  if (model == engine->GetDriverModel() && (model == 0 || lstrcmpW(wanted, engine->GetDriverName()) == 0))
    return QZ_S_NOTRUN;
  return engine->SelectDriver(model, wanted);
}

int32_t HostMixerEngine_CountSoftSynthsOfClass(const CLSID& id) {
  QzMixerEngine* engine = HostMixer_GetEngine();
  return engine ? engine->CountSoftSynthsOfClass(id) : 0;
}

HRESULT HostMixer_CheckReady() {
  QzMixerEngine* engine = HostMixer_GetEngine();
  return engine ? engine->CheckReady() : S_FALSE;
}

HRESULT HostMixerEngine_SetPreviewLevel(double level) {
  QzMixerEngine* engine = HostMixer_GetEngine();
  return engine ? engine->SetPreviewLevel(level) : S_FALSE;
}

HRESULT HostMixerEngine_SetPreviewPort(int32_t port) {
  QzMixerEngine* engine = HostMixer_GetEngine();
  return engine ? QzMixerEngine_SetPreviewPort(engine, port) : S_FALSE;
}
