#include "model/services/hostmixer.h"

#include <atomic>

namespace {
std::atomic<IModelHostMixer*> g_hostMixer{nullptr};
}  // namespace

void ModelServices_SetHostMixer(IModelHostMixer* service) { g_hostMixer.store(service); }
IModelHostMixer* ModelServices_GetHostMixer() { return g_hostMixer.load(); }

HRESULT HostMixer_QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  IModelHostMixer* host = g_hostMixer.load();
  if (host) return host->QueryInterface(iid, out);
  *out = nullptr;
  return E_NOINTERFACE;
}

BOOL HostMixer_IsMixerRunning() {
  IModelHostMixer* host = g_hostMixer.load();
  return host ? host->IsMixerRunning() : FALSE;
}

HRESULT HostMixer_SetGraphLive(BOOL live, int32_t reserved1, int32_t reserved2) {
  IModelHostMixer* host = g_hostMixer.load();
  return host ? host->SetGraphLive(live, reserved1, reserved2) : E_UNEXPECTED;
}

HRESULT HostMixer_SetDriver(int32_t model, const wchar_t* name, int capacity) {
  IModelHostMixer* host = g_hostMixer.load();
  return host ? host->SetDriver(model, name, capacity) : E_UNEXPECTED;
}

int32_t HostMixer_CountSoftSynthsOfClass(const CLSID& id) {
  IModelHostMixer* host = g_hostMixer.load();
  return host ? host->CountSoftSynthsOfClass(id) : 0;
}

HRESULT HostMixer_SetPreviewLevel(double level) {
  IModelHostMixer* host = g_hostMixer.load();
  return host ? host->SetPreviewLevel(level) : S_FALSE;
}

QzMixer* HostMixer_GetMixer() {
  IModelHostMixer* host = g_hostMixer.load();
  return host ? host->GetMixer() : nullptr;
}

int32_t HostMixer_CountMIDIOutPorts(BOOL all) {
  IModelHostMixer* host = g_hostMixer.load();
  return host ? host->CountMIDIOutPorts(all) : 0;
}

int32_t HostMixer_CountMIDIInPorts(BOOL all) {
  IModelHostMixer* host = g_hostMixer.load();
  return host ? host->CountMIDIInPorts(all) : 0;
}

IQzMidiPort* HostMixer_GetMIDIOutPort(int32_t n) {
  IModelHostMixer* host = g_hostMixer.load();
  return host ? host->GetMIDIOutPort(n) : nullptr;
}

IQzMidiPort* HostMixer_GetMIDIInPort(int32_t n) {
  IModelHostMixer* host = g_hostMixer.load();
  return host ? host->GetMIDIInPort(n) : nullptr;
}

BOOL HostMixer_IsHeld() {
  IModelHostMixer* host = g_hostMixer.load();
  return host ? host->IsHeld() : FALSE;
}

HRESULT HostMixer_ReapplyInputsBegin() {
  IModelHostMixer* host = g_hostMixer.load();
  return host ? host->ReapplyInputsBegin() : E_UNEXPECTED;
}

HRESULT HostMixer_ReapplyInputsEnd() {
  IModelHostMixer* host = g_hostMixer.load();
  return host ? host->ReapplyInputsEnd() : E_UNEXPECTED;
}

HRESULT HostMixer_ResetPlayingState() {
  IModelHostMixer* host = g_hostMixer.load();
  return host ? host->ResetPlayingState() : S_FALSE;
}

HRESULT HostMixer_BeginMixdownRouting(QZPROJECT* project, const WAVEFORMATEX* format, int64_t start, int64_t length, int32_t mask, BOOL restore) {
  IModelHostMixer* host = g_hostMixer.load();
  return host ? host->BeginMixdownRouting(project, format, start, length, mask, restore) : E_UNEXPECTED;
}

HRESULT HostMixer_EndMixdownRouting(QZPROJECT* project, int32_t mask, BOOL restore) {
  IModelHostMixer* host = g_hostMixer.load();
  return host ? host->EndMixdownRouting(project, mask, restore) : E_UNEXPECTED;
}
