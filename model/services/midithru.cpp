#include "model/services/midithru.h"

#include "kernel/base/qzservice.h"

namespace {
// What the model gets without an installed implementation: each call
// answers as written here and changes nothing.
struct QuietMidiThru final : IModelMidiThru {
  HRESULT AddTarget(IUnknown*) override { return S_FALSE; }
  HRESULT RemoveTarget(IUnknown*) override { return S_FALSE; }
  HRESULT ReleaseAll() override { return S_FALSE; }
  HRESULT RemoveSink(IUnknown*) override { return S_FALSE; }
  HRESULT RemoveObject(void*) override { return S_FALSE; }
};

QzService<IModelMidiThru, QuietMidiThru> g_thru;
}  // namespace

void ModelServices_SetMidiThru(IModelMidiThru* service) { g_thru.Install(service); }
IModelMidiThru* ModelServices_GetMidiThru() { return g_thru.Installed(); }

HRESULT MIDIThru_AddTarget(IUnknown* target) { return g_thru->AddTarget(target); }

HRESULT MIDIThru_RemoveTarget(IUnknown* target) { return g_thru->RemoveTarget(target); }

HRESULT MIDIEngine_ReleaseThru() { return g_thru->ReleaseAll(); }

HRESULT MIDIEngine_RemoveThruSink(IUnknown* port) { return g_thru->RemoveSink(port); }

HRESULT MIDIEngine_RemoveThruObject(void* object) { return g_thru->RemoveObject(object); }
