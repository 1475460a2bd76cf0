/*
 * Lets model code reach the host mixer through the IModelHostMixer interface. The class keeps no
 * state of its own: each method passes its arguments unchanged to the matching HostMixerEngine_
 * function and returns that function's answer. HostMixer_ModelService hands out the single static
 * instance, so a change in behaviour belongs in the engine functions and not here.
 */
#include "audio/hostmixermodelservice.h"

#include "audio/hostmixer.h"
#include "audio/hostmixerengine.h"
#include "audio/mixdownrouting.h"
#include "audio/mixerhold.h"

namespace {

class HostMixerService final : public IModelHostMixer {
 public:
  // What comes back is whatever HostMixerEngine_QueryInterface chooses to answer, so a caller must
  // not assume it is this object.
  HRESULT QueryInterface(REFIID iid, void** out) override { return HostMixerEngine_QueryInterface(iid, out); }
  BOOL IsMixerRunning() override { return HostMixerEngine_IsMixerRunning(); }
  HRESULT SetGraphLive(BOOL live, int32_t reserved1, int32_t reserved2) override {
    return HostMixerEngine_SetGraphLive(live, reserved1, reserved2);
  }
  HRESULT SetDriver(int32_t model, const wchar_t* name, int capacity) override {
    return HostMixerEngine_SetDriver(model, name, capacity);
  }
  int32_t CountSoftSynthsOfClass(const CLSID& id) override { return HostMixerEngine_CountSoftSynthsOfClass(id); }
  HRESULT SetPreviewLevel(double level) override { return HostMixerEngine_SetPreviewLevel(level); }
  QzMixer* GetMixer() override { return HostMixerEngine_GetMixer(); }
  int32_t CountMIDIOutPorts(BOOL all) override { return HostMixerEngine_CountMIDIOutPorts(all); }
  int32_t CountMIDIInPorts(BOOL all) override { return HostMixerEngine_CountMIDIInPorts(all); }
  IQzMidiPort* GetMIDIOutPort(int32_t n) override { return HostMixerEngine_GetMIDIOutPort(n); }
  IQzMidiPort* GetMIDIInPort(int32_t n) override { return HostMixerEngine_GetMIDIInPort(n); }
  BOOL IsHeld() override { return HostMixerEngine_IsHeld(); }
  HRESULT ReapplyInputsBegin() override { return HostMixerEngine_ReapplyInputsBegin(); }
  HRESULT ReapplyInputsEnd() override { return HostMixerEngine_ReapplyInputsEnd(); }
  HRESULT ResetPlayingState() override { return HostMixerEngine_ResetPlayingState(); }
  HRESULT BeginMixdownRouting(QZPROJECT* project, const WAVEFORMATEX* format, int64_t start, int64_t length,
                              int32_t mask, BOOL restore) override {
    return HostMixerEngine_BeginMixdownRouting(project, format, start, length, mask, restore);
  }
  HRESULT EndMixdownRouting(QZPROJECT* project, int32_t mask, BOOL restore) override {
    return HostMixerEngine_EndMixdownRouting(project, mask, restore);
  }
};

HostMixerService g_hostMixerModelServiceService;

}  // namespace

// Never null, even while no mixer runs; IsMixerRunning tells that. The object is static, so the
// caller borrows the pointer and must not delete it.
IModelHostMixer* HostMixer_ModelService() { return &g_hostMixerModelServiceService; }
