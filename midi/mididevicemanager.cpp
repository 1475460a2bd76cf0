/*
 * Holds one program-wide list of soft synths, which exists between Create and Destroy.
 * Registration reduces each bus object to its soft synth's IUnknown, and the list owns one
 * reference to each entry until Destroy. The global pointer and the list have no lock here, so
 * callers must keep their calls from overlapping.
 */
#include "midi/mididevicemanager.h"

#include <new>
#include <vector>

#include "kernel/midi/qzmidiports.h"

namespace {

struct DeviceManager {
  std::vector<IUnknown*> devices;  // soft synth identities, one reference each
};
DeviceManager* g_manager = nullptr;

}  // namespace

HRESULT MIDIDeviceManager_Create() {
  if (g_manager) return S_FALSE;
  g_manager = new (std::nothrow) DeviceManager();
  return g_manager ? S_OK : E_OUTOFMEMORY;
}

void MIDIDeviceManager_Destroy() {
  if (!g_manager) return;
  // The vector holds plain pointers, so deleting the manager would not release them.
  for (IUnknown* device : g_manager->devices) device->Release();
  delete g_manager;
  g_manager = nullptr;
}

BOOL MIDIDeviceManager_IsPresent() { return g_manager ? TRUE : FALSE; }

HRESULT MIDIDeviceManager_RegisterSoftSynth(IUnknown* busObject) {
  if (!g_manager) return E_UNEXPECTED;
  if (!busObject) return E_POINTER;
  IQzSoftSynth* synth = nullptr;
  HRESULT hr = busObject->QueryInterface(IID_IQzSoftSynth, reinterpret_cast<void**>(&synth));
  if (FAILED(hr)) return hr;
  if (!synth) return E_NOINTERFACE;
  IUnknown* identity = nullptr;
  // COM gives the same IUnknown pointer for the same object each time, which makes the plain
  // pointer comparison below a valid duplicate test.
  hr = synth->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
  synth->Release();
  if (FAILED(hr)) return hr;
  for (IUnknown* device : g_manager->devices)
    if (device == identity) {
      identity->Release();
      return S_FALSE;
    }
  try {
    g_manager->devices.push_back(identity);  // the list keeps the query's reference
  } catch (const std::bad_alloc&) {
    identity->Release();
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

int32_t MIDIDeviceManager_GetDeviceCount() {
  return g_manager ? static_cast<int32_t>(g_manager->devices.size()) : 0;
}

IUnknown* MIDIDeviceManager_GetDevice(int32_t n) {
  if (!g_manager || n < 0 || n >= MIDIDeviceManager_GetDeviceCount()) return nullptr;
  // The pointer is borrowed from the list; a caller that keeps it beyond Destroy needs its own
  // reference.
  return g_manager->devices[static_cast<size_t>(n)];
}
