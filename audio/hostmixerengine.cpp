#include "audio/hostmixerengine.h"

#include "kernel/qzresult.h"

namespace {

QzMixerEngine* g_engine = nullptr;

}  // namespace

void HostMixer_SetKernelMixer(QzMixerEngine* engine) {
  if (engine) engine->AddRef();
  if (g_engine) g_engine->Release();
  g_engine = engine;
}

HRESULT HostMixer_QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return g_engine ? g_engine->QueryInterface(iid, out) : E_NOINTERFACE;
}

BOOL HostMixer_IsMixerRunning() { return g_engine && g_engine->IsRunning(); }

HRESULT HostMixer_SetGraphLive(BOOL live, int32_t /*reserved1*/, int32_t /*reserved2*/) {
  return g_engine ? g_engine->SetGraphLive(live) : E_UNEXPECTED;
}

HRESULT HostMixer_SetDriver(int32_t model, const wchar_t* name, int capacity) {
  if (!g_engine) return E_UNEXPECTED;
  wchar_t wanted[260] = {};
  if (name) lstrcpynW(wanted, name, capacity > 0 && capacity < 260 ? capacity : 260);
  if (model == g_engine->GetDriverModel() && (model == 0 || lstrcmpW(wanted, g_engine->GetDriverName()) == 0))
    return QZ_S_NOTRUN;
  return g_engine->SelectDriver(model, wanted);
}

int32_t HostMixer_CountSoftSynthsOfClass(const CLSID& id) { return g_engine ? g_engine->CountSoftSynthsOfClass(id) : 0; }
