#include "controlsurface/hostservices/surfaceports.h"

#include <objbase.h>

#include <cstring>

#include "audio/hostmixer.h"
#include "audio/hostmixermidiports.h"
#include "kernel/midi/qzmidiports.h"
#include "kernel/midi/qzmidisystemin.h"

namespace {

// The identity the port's settings keep; a port without settings has its name's.
GUID IdentityOf(BOOL output, const wchar_t* name) {
  if (const MidiPortSettings* s = MidiPorts_FindSettings(output, name))
    if (!IsEqualGUID(s->identity, GUID_NULL)) return s->identity;
  return QzMidiSystemIn_IdentityOf(name);
}

void FreeList(SurfacePortList* list) {
  for (uint32_t i = 0; i < list->count; ++i) CoTaskMemFree(list->entries[i].name);
  CoTaskMemFree(list->entries);
  list->count = 0;
  list->entries = nullptr;
}

}  // namespace

HRESULT SurfacePorts_List(BOOL output, SurfacePortList* list) {
  if (!list) return E_POINTER;
  list->count = 0;
  list->entries = nullptr;
  const int32_t count = output ? HostMixerEngine_CountMIDIOutPorts(TRUE) : HostMixerEngine_CountMIDIInPorts(TRUE);
  if (count <= 0) return S_OK;
  list->entries = static_cast<SurfacePortEntry*>(CoTaskMemAlloc(sizeof(SurfacePortEntry) * size_t(count)));
  if (!list->entries) return E_OUTOFMEMORY;
  for (int32_t n = 0; n < count; ++n) {
    IQzMidiPort* port = output ? HostMixerEngine_GetMIDIOutPort(n) : HostMixerEngine_GetMIDIInPort(n);
    if (!port || port->GetType() == kMidiPortSoftSynth) continue;
    wchar_t name[kMidiPortNameChars] = {};
    port->GetName(name, kMidiPortNameChars);
    const size_t bytes = (size_t(lstrlenW(name)) + 1) * sizeof(wchar_t);
    auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc(bytes));
    if (!copy) {
      FreeList(list);
      return E_OUTOFMEMORY;
    }
    memcpy(copy, name, bytes);
    list->entries[list->count++] = {port, IdentityOf(output, name), copy};
  }
  return S_OK;
}
