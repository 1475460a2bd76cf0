#include "model/services/midithru.h"

#include <atomic>

namespace {
std::atomic<IModelMidiThru*> g_thru{nullptr};
}  // namespace

void ModelServices_SetMidiThru(IModelMidiThru* service) { g_thru.store(service); }
IModelMidiThru* ModelServices_GetMidiThru() { return g_thru.load(); }

HRESULT MIDIThru_AddTarget(IUnknown* target) {
  IModelMidiThru* thru = g_thru.load();
  return thru ? thru->AddTarget(target) : S_FALSE;
}

HRESULT MIDIThru_RemoveTarget(IUnknown* target) {
  IModelMidiThru* thru = g_thru.load();
  return thru ? thru->RemoveTarget(target) : S_FALSE;
}

HRESULT MIDIEngine_ReleaseThru() {
  IModelMidiThru* thru = g_thru.load();
  return thru ? thru->ReleaseAll() : S_FALSE;
}

HRESULT MIDIEngine_RemoveThruSink(IUnknown* port) {
  IModelMidiThru* thru = g_thru.load();
  return thru ? thru->RemoveSink(port) : S_FALSE;
}

HRESULT MIDIEngine_RemoveThruObject(void* object) {
  IModelMidiThru* thru = g_thru.load();
  return thru ? thru->RemoveObject(object) : S_FALSE;
}
