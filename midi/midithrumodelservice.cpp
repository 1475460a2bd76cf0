/*
 * Hands the model's MIDI thru calls straight to the engine's functions and returns their HRESULTs
 * untouched, so 1 and S_FALSE reach the model as they are.
 */
#include "midi/midithrumodelservice.h"

#include "midi/midithru.h"

namespace {

class MidiThruService final : public IModelMidiThru {
 public:
  HRESULT AddTarget(IUnknown* target) override { return MIDIEngine_AddThruTarget(target); }
  HRESULT RemoveTarget(IUnknown* target) override { return MIDIEngine_RemoveThruTarget(target); }
  HRESULT ReleaseAll() override { return MIDIEngine_ReleaseThruTargets(); }
  HRESULT RemoveSink(IUnknown* port) override { return MIDIEngine_RemoveThruPort(port); }
  HRESULT RemoveObject(void* object) override { return MIDIEngine_DropThruObject(object); }
};

// Holds no state, so one static object serves every caller; callers must not delete it.
MidiThruService g_service;

}  // namespace

IModelMidiThru* MIDIThru_ModelService() { return &g_service; }
