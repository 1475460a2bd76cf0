#include "audio/hostmixer.h"

#include <new>

namespace {

struct HostMixerState {
  QzMixer* mixer;
  QzMidiPortList* midiOut;
  QzMidiPortList* midiIn;
  BOOL inputsDown;
  int32_t reapplies;
};

HostMixerState* g_host;

}  // namespace

HRESULT HostMixer_Create(QzMixer* mixer, BOOL enumerateDevices) {
  if (g_host) return S_FALSE;
  auto* host = new (std::nothrow) HostMixerState{};
  if (!host) return E_OUTOFMEMORY;
  host->mixer = mixer;
  HRESULT hr = QzMidiPortList::Create(&host->midiOut);
  if (SUCCEEDED(hr)) hr = QzMidiPortList::Create(&host->midiIn);
  if (SUCCEEDED(hr) && enumerateDevices) hr = host->midiOut->EnumerateSystemDevices(TRUE);
  if (SUCCEEDED(hr) && enumerateDevices) hr = host->midiIn->EnumerateSystemDevices(FALSE);
  if (FAILED(hr)) {
    QzMidiPortList::Destroy(host->midiOut);
    QzMidiPortList::Destroy(host->midiIn);
    delete host;
    return hr;
  }
  g_host = host;
  return S_OK;
}

void HostMixer_Shutdown() {
  if (!g_host) return;
  QzMidiPortList::Destroy(g_host->midiOut);
  QzMidiPortList::Destroy(g_host->midiIn);
  delete g_host;
  g_host = nullptr;
}

BOOL HostMixer_Exists() { return g_host ? TRUE : FALSE; }
QzMixer* HostMixer_GetMixer() { return g_host ? g_host->mixer : nullptr; }

int32_t HostMixer_CountMIDIOutPorts(BOOL all) { return g_host ? g_host->midiOut->Count(all) : 0; }
int32_t HostMixer_CountMIDIInPorts(BOOL all) { return g_host ? g_host->midiIn->Count(all) : 0; }
IQzMidiPort* HostMixer_GetMIDIOutPort(int32_t n) { return g_host ? g_host->midiOut->Get(n) : nullptr; }
IQzMidiPort* HostMixer_GetMIDIInPort(int32_t n) { return g_host ? g_host->midiIn->Get(n) : nullptr; }

HRESULT HostMixer_EnableMIDIOutPort(int32_t n, BOOL enabled) {
  if (!g_host) return E_UNEXPECTED;
  return g_host->midiOut->SetEnabled(n, enabled);
}

HRESULT HostMixer_AddSoftSynthPorts(IQzSoftSynth* synth) {
  if (!g_host) return E_UNEXPECTED;
  if (!synth) return E_POINTER;
  IUnknown* plugIn = nullptr;
  synth->GetPlugIn(&plugIn);
  int32_t count = QzPlugIn_CountSubPorts(plugIn);
  if (plugIn) plugIn->Release();
  HRESULT hr = S_OK;
  if (count == 0) {
    IQzMidiPort* own = nullptr;
    hr = synth->QueryInterface(IID_IQzSoftSynthPort, reinterpret_cast<void**>(&own));
    if (SUCCEEDED(hr)) {
      hr = g_host->midiOut->Append(own, TRUE);
      own->Release();
    }
    return hr;
  }
  for (int32_t i = 0; SUCCEEDED(hr) && i < count; ++i) {
    IQzMidiPort* port = nullptr;
    hr = QzSoftSynth_CreateSubPort(synth, i, &port);
    if (SUCCEEDED(hr)) {
      hr = g_host->midiOut->Append(port, TRUE);
      port->Release();
    }
  }
  if (FAILED(hr)) g_host->midiOut->RemovePortsOf(synth);  // none or all
  return hr;
}

HRESULT HostMixer_RemoveSoftSynthPorts(IQzSoftSynth* synth) {
  if (!g_host) return E_UNEXPECTED;
  if (!synth) return E_POINTER;
  return g_host->midiOut->RemovePortsOf(synth) > 0 ? S_OK : S_FALSE;
}

HRESULT HostMixer_ReapplyInputsBegin() {
  if (!g_host) return E_UNEXPECTED;
  g_host->inputsDown = TRUE;
  return S_OK;
}

HRESULT HostMixer_ReapplyInputsEnd() {
  if (!g_host || !g_host->inputsDown) return E_UNEXPECTED;
  if (QzMixer* mixer = g_host->mixer)
    for (int32_t i = 0; i < mixer->GetObjectCount(); ++i) mixer->GetObject(i)->ApplyInUse();
  g_host->inputsDown = FALSE;
  ++g_host->reapplies;
  return S_OK;
}

int32_t HostMixer_GetReapplyCount() { return g_host ? g_host->reapplies : 0; }
