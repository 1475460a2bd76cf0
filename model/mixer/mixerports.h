// Walking the kernel mixer's ports through the host mixer.
#pragma once

#include <windows.h>

#include "model/services/hostmixer.h"
#include "kernel/mixer/qzmixerports.h"

// Calls visit(IQzMixerPort*) for every port in order until it returns false;
// items without the port interface are skipped. The port is released after
// the call (AddRef it to keep it). E_NOINTERFACE without a mixer, else the
// enumeration's failure or S_OK.
template <typename Visit>
HRESULT Mixer_VisitPorts(Visit visit) {
  IQzMixerPortEnum* ports = nullptr;
  HRESULT hr = HostMixer_QueryInterface(IID_IQzMixerPortEnum, reinterpret_cast<void**>(&ports));
  if (FAILED(hr)) return hr;
  if (!ports) return E_NOINTERFACE;
  for (;;) {
    IUnknown* item = nullptr;
    hr = ports->Next(&item);
    if (hr != S_OK || !item) break;
    IQzMixerPort* port = nullptr;
    const bool isPort = SUCCEEDED(item->QueryInterface(IID_IQzMixerPort, reinterpret_cast<void**>(&port))) && port;
    item->Release();
    if (!isPort) continue;
    const bool more = visit(port);
    port->Release();
    if (!more) break;
  }
  ports->Release();
  return FAILED(hr) ? hr : S_OK;
}
