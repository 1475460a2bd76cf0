/*
 * Gives the model access to the audio engine's host mixer through free functions that forward to
 * the installed IModelHostMixer. Until one is installed, QuietHostMixer stands in and reports a
 * mixer that is not running, has no ports and refuses changes to its graph, driver or routing.
 * Apart from the service slot no state is kept here, so results reflect the service at the moment
 * of the call.
 */
#include "model/services/hostmixer.h"

#include "kernel/base/qzservice.h"

namespace {
// What the model gets without an installed implementation: each call
// answers as written here and changes nothing.
struct QuietHostMixer final : IModelHostMixer {
  // Clearing the output matters to HostMixerEngineRef, whose destructor releases any engine that
  // is not null; here it ends up with a null engine and E_NOINTERFACE in hr.
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  BOOL IsMixerRunning() override { return FALSE; }
  // E_UNEXPECTED makes FAILED true, unlike the S_FALSE of SetPreviewLevel and ResetPlayingState,
  // which lets callers carry on as if nothing needed doing.
  HRESULT SetGraphLive(BOOL, int32_t, int32_t) override { return E_UNEXPECTED; }
  HRESULT SetDriver(int32_t, const wchar_t*, int) override { return E_UNEXPECTED; }
  int32_t CountSoftSynthsOfClass(const CLSID&) override { return 0; }
  HRESULT SetPreviewLevel(double) override { return S_FALSE; }
  QzMixer* GetMixer() override { return nullptr; }
  // Counts of 0 agree with the null ports below: a loop over the ports runs no times and never
  // asks for one.
  int32_t CountMIDIOutPorts(BOOL) override { return 0; }
  int32_t CountMIDIInPorts(BOOL) override { return 0; }
  IQzMidiPort* GetMIDIOutPort(int32_t) override { return nullptr; }
  IQzMidiPort* GetMIDIInPort(int32_t) override { return nullptr; }
  BOOL IsHeld() override { return FALSE; }
  HRESULT ReapplyInputsBegin() override { return E_UNEXPECTED; }
  HRESULT ReapplyInputsEnd() override { return E_UNEXPECTED; }
  HRESULT ResetPlayingState() override { return S_FALSE; }
  HRESULT BeginMixdownRouting(QZPROJECT*, const WAVEFORMATEX*, int64_t, int64_t, int32_t, BOOL) override {
    return E_UNEXPECTED;
  }
  HRESULT EndMixdownRouting(QZPROJECT*, int32_t, BOOL) override { return E_UNEXPECTED; }
};

QzService<IModelHostMixer, QuietHostMixer> g_hostMixer;
}  // namespace

void ModelServices_SetHostMixer(IModelHostMixer* service) { g_hostMixer.Install(service); }
IModelHostMixer* ModelServices_GetHostMixer() { return g_hostMixer.Installed(); }

// The null check has to come before the call, because the quiet implementation writes through the
// pointer without testing it. On success the caller owns a reference, which HostMixerEngineRef
// releases for its holder.
HRESULT HostMixer_QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  return g_hostMixer->QueryInterface(iid, out);
}

BOOL HostMixer_IsMixerRunning() { return g_hostMixer->IsMixerRunning(); }

HRESULT HostMixer_SetGraphLive(BOOL live, int32_t reserved1, int32_t reserved2) {
  return g_hostMixer->SetGraphLive(live, reserved1, reserved2);
}

HRESULT HostMixer_SetDriver(int32_t model, const wchar_t* name, int capacity) {
  return g_hostMixer->SetDriver(model, name, capacity);
}

int32_t HostMixer_CountSoftSynthsOfClass(const CLSID& id) { return g_hostMixer->CountSoftSynthsOfClass(id); }

HRESULT HostMixer_SetPreviewLevel(double level) { return g_hostMixer->SetPreviewLevel(level); }

// The pointer carries no reference, so the caller must not release it.
QzMixer* HostMixer_GetMixer() { return g_hostMixer->GetMixer(); }

int32_t HostMixer_CountMIDIOutPorts(BOOL all) { return g_hostMixer->CountMIDIOutPorts(all); }

int32_t HostMixer_CountMIDIInPorts(BOOL all) { return g_hostMixer->CountMIDIInPorts(all); }

IQzMidiPort* HostMixer_GetMIDIOutPort(int32_t n) { return g_hostMixer->GetMIDIOutPort(n); }

IQzMidiPort* HostMixer_GetMIDIInPort(int32_t n) { return g_hostMixer->GetMIDIInPort(n); }

BOOL HostMixer_IsHeld() { return g_hostMixer->IsHeld(); }

// Begin and End are forwarded independently; nothing here pairs them or remembers that a Begin
// took place, so the caller keeps the order.
HRESULT HostMixer_ReapplyInputsBegin() { return g_hostMixer->ReapplyInputsBegin(); }

HRESULT HostMixer_ReapplyInputsEnd() { return g_hostMixer->ReapplyInputsEnd(); }

HRESULT HostMixer_ResetPlayingState() { return g_hostMixer->ResetPlayingState(); }

// Project and format are passed on without a null check, and a failure comes back unchanged.
HRESULT HostMixer_BeginMixdownRouting(QZPROJECT* project, const WAVEFORMATEX* format, int64_t start, int64_t length, int32_t mask, BOOL restore) {
  return g_hostMixer->BeginMixdownRouting(project, format, start, length, mask, restore);
}

HRESULT HostMixer_EndMixdownRouting(QZPROJECT* project, int32_t mask, BOOL restore) {
  return g_hostMixer->EndMixdownRouting(project, mask, restore);
}
