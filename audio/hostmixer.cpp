/*
 * Owns a single host object that ties the kernel mixer engine, the MIDI engine and the two MIDI
 * port lists to one lifetime. HostMixer_Create builds it in full before publishing it in g_host,
 * and HostMixer_Shutdown unpublishes it before tearing it down. The functions in between work
 * through that pointer and answer with an error, S_FALSE, null or zero while it is null. Input
 * ports carry an extra record that has to be released before they leave their list, so they take a
 * different path from output ports.
 */
#include "audio/hostmixer.h"

#include <new>

#include "audio/hostmixerinputrecords.h"
#include "audio/hostmixerlive.h"
#include "audio/hostmixerrealtime.h"
#include "audio/hostmixerprefs.h"
#include "audio/hostmixersink.h"
#include "kernel/mixer/qzmixerhost.h"
#include "kernel/mixer/qzmixersettings.h"
#include "midi/midiengineobject.h"

namespace {

// The one host mixer. Everything runs on the GUI thread.
struct HostMixer {
  QzMixerEngine* mixer;  // the kernel mixer engine, referenced; null until one is installed
  QzMidiPortList* midiOut;
  // Its ports may carry input records, which the list itself does not free here;
  // HostMixer_ReleaseInputRecord has to run before a port leaves.
  QzMidiPortList* midiIn;
  CMIDIEngine* midiEngine;  // the program's MIDI engine, installed as the global one
  BOOL inputsDown;       // the first step of re-applying the inputs ran
  volatile LONG playState[2];  // as the kernel mixer last reported them (set from its threads)
};

HostMixer* g_host;

// The kernel mixer stops calling the host it was opened with.
void CloseEngine(QzMixerEngine* engine) {
  // Deactivates only when this engine is the active one, so another active mixer is left alone.
  // The host's reference is not dropped here; the callers release it afterwards.
  if (!engine) return;
  if (Mixer_IsActive(engine)) Mixer_SetActive(nullptr);
  QzMixer_Close(engine);
}

// Also cleans up a half-built host from HostMixer_Create, so members may still be null. The engine
// is closed first, while the ports still exist, and its reference goes near the end.
void DestroyHost(HostMixer* host) {
  CloseEngine(host->mixer);
  HostMixerSink_Reset();
  if (host->midiEngine) {
    // A create that failed early never installed this MIDI engine, so the global one is cleared
    // only if it is ours.
    if (MIDIEngine_Get() == host->midiEngine) MIDIEngine_SetGlobal(nullptr);
    host->midiEngine->Release();
  }
  QzMidiPortList::Destroy(host->midiOut);
  // Counts disabled ports too, since they can hold records as well; this needs the list, so it
  // comes before Destroy.
  if (host->midiIn)
    for (int32_t n = 0; n < host->midiIn->Count(TRUE); ++n) HostMixer_ReleaseInputRecord(host->midiIn->Get(n));
  QzMidiPortList::Destroy(host->midiIn);
  if (host->mixer) host->mixer->Release();
  delete host;
}

}  // namespace

HRESULT HostMixer_Create(QzMixerEngine* engine, BOOL enumerateDevices) {
  if (g_host) return S_FALSE;
  auto* host = new (std::nothrow) HostMixer{};
  if (!host) return E_OUTOFMEMORY;
  HRESULT hr = QzMidiPortList::Create(&host->midiOut);
  if (SUCCEEDED(hr)) hr = QzMidiPortList::Create(&host->midiIn);
  if (SUCCEEDED(hr)) hr = MIDIEngine_Create(&host->midiEngine);
  if (SUCCEEDED(hr) && enumerateDevices) hr = host->midiOut->EnumerateSystemDevices(TRUE);
  // This only lists the input ports; HostMixerEngine_CompleteMIDIInRecords makes their records
  // later.
  if (SUCCEEDED(hr) && enumerateDevices) hr = host->midiIn->EnumerateSystemDevices(FALSE);
  if (FAILED(hr)) {
    DestroyHost(host);
    return hr;
  }
  // The kernel asks the host its tuning values from now on.
  hr = Mixer_SetMixerPrefs(&HostMixer_PrefsCallback, 0);
  if (FAILED(hr)) {
    DestroyHost(host);
    return hr;
  }
  // The engine is referenced and stored only after the last step that can fail, so on the error
  // exits above DestroyHost finds a null mixer and leaves the caller's engine untouched.
  if (engine) engine->AddRef();
  host->mixer = engine;
  MIDIEngine_SetGlobal(host->midiEngine);
  // Published before the engine is activated, so HostMixer_GetEngine already returns it during the
  // calls below.
  g_host = host;
  // The kernel plays the host's mixer from now on.
  if (engine) Mixer_SetActive(engine);
  if (engine) HostMixer_PushPreferences();  // an activated mixer starts with every value
  return S_OK;
}

void HostMixer_Shutdown() {
  if (!g_host) return;
  HostMixer_EndRealTimeRender(TRUE);  // a render in hand cannot outlive its mixer
  HostMixer* host = g_host;
  // From here on the accessors report no host, while the local pointer keeps the object for the
  // teardown. The render above is ended while the host can still be reached.
  g_host = nullptr;
  HostMixerLive_Reset();
  Mixer_SetMixerPrefs(nullptr, 0);
  if (host->mixer) Mixer_SetActive(nullptr);
  DestroyHost(host);
}

BOOL HostMixer_Exists() { return g_host ? TRUE : FALSE; }

HRESULT HostMixer_SetEngine(QzMixerEngine* engine) {
  if (!g_host) return E_UNEXPECTED;
  // The new reference is taken before the old one is dropped, so passing the engine already
  // installed cannot destroy it.
  if (engine) engine->AddRef();
  CloseEngine(g_host->mixer);
  if (g_host->mixer) g_host->mixer->Release();
  g_host->mixer = engine;
  Mixer_SetActive(engine);
  if (engine) HostMixer_PushPreferences();
  return S_OK;
}

QzMixerEngine* HostMixer_GetEngine() { return g_host ? g_host->mixer : nullptr; }

QzMixer* HostMixerEngine_GetMixer() {
  QzMixerEngine* engine = HostMixer_GetEngine();
  return engine ? engine->GetChannelSet() : nullptr;
}

int32_t HostMixerEngine_CountMIDIOutPorts(BOOL all) { return g_host ? g_host->midiOut->Count(all) : 0; }
int32_t HostMixerEngine_CountMIDIInPorts(BOOL all) { return g_host ? g_host->midiIn->Count(all) : 0; }
IQzMidiPort* HostMixerEngine_GetMIDIOutPort(int32_t n) { return g_host ? g_host->midiOut->Get(n) : nullptr; }
IQzMidiPort* HostMixerEngine_GetMIDIInPort(int32_t n) { return g_host ? g_host->midiIn->Get(n) : nullptr; }

HRESULT HostMixer_EnableMIDIOutPort(int32_t n, BOOL enabled) {
  if (!g_host) return E_UNEXPECTED;
  return g_host->midiOut->SetEnabled(n, enabled);
}

namespace {

// S_FALSE means the list already matched: enabling a port found at index 2 changes nothing, while
// disabling it removes entry 2.
HRESULT UpdatePortList(QzMidiPortList* list, IQzMidiPort* port, BOOL enabled) {
  if (!port) return E_POINTER;
  const int32_t at = list->IndexOf(port);
  if (!enabled) return at >= 0 ? list->RemoveAt(at) : S_FALSE;
  return at < 0 ? list->Append(port, TRUE) : S_FALSE;
}

}  // namespace

HRESULT HostMixerEngine_UpdateMIDIOutPort(IQzMidiPort* port, BOOL enabled) {
  return g_host ? UpdatePortList(g_host->midiOut, port, enabled) : E_UNEXPECTED;
}

HRESULT HostMixerEngine_UpdateMIDIInPort(IQzMidiPort* port, BOOL enabled) {
  if (!g_host) return E_UNEXPECTED;
  if (!port) return E_POINTER;
  QzMidiPortList* list = g_host->midiIn;
  const int32_t at = list->IndexOf(port);
  if (!enabled) {
    if (at < 0) return S_FALSE;
    HostMixer_ReleaseInputRecord(list->Get(at));
    return list->RemoveAt(at);
  }
  if (at >= 0) return S_FALSE;
  // A port is listed only with its complete record.
  HRESULT hr = HostMixer_CompleteInputRecord(port);
  if (SUCCEEDED(hr)) hr = list->Append(port, TRUE);
  // Runs after a failed record as well as after a failed Append, so nothing partial stays with a
  // port that is not listed.
  if (FAILED(hr)) HostMixer_ReleaseInputRecord(port);
  return hr;
}

int32_t HostMixerEngine_CompleteMIDIInRecords() {
  if (!g_host) return 0;
  QzMidiPortList* list = g_host->midiIn;
  int32_t removed = 0;
  // The index advances only past a port that stays, because a removal moves the next one into its
  // place. With A, B, C and B failing, n stays 1, C is handled there, and the result is 1.
  for (int32_t n = 0; n < list->Count(TRUE);) {
    IQzMidiPort* port = list->Get(n);
    if (SUCCEEDED(HostMixer_CompleteInputRecord(port))) {
      ++n;
      continue;
    }
    HostMixer_ReleaseInputRecord(port);
    list->RemoveAt(n);
    ++removed;
  }
  return removed;
}

IQzMidiPort* HostMixer_FindMIDIOutPortByName(const wchar_t* name) {
  return g_host ? g_host->midiOut->Get(g_host->midiOut->FindByName(name)) : nullptr;
}

IQzMidiPort* HostMixer_FindMIDIInPortByName(const wchar_t* name) {
  return g_host ? g_host->midiIn->Get(g_host->midiIn->FindByName(name)) : nullptr;
}

HRESULT HostMixer_AddSoftSynthPorts(IQzSoftSynth* synth) {
  if (!g_host) return E_UNEXPECTED;
  if (!synth) return E_POINTER;
  IUnknown* plugIn = nullptr;
  // The result is not checked; plugIn starts as null and is released only if it was set.
  synth->GetPlugIn(&plugIn);
  int32_t count = QzPlugIn_CountSubPorts(plugIn);
  if (plugIn) plugIn->Release();
  HRESULT hr = S_OK;
  if (count == 0) {
    IQzMidiPort* own = nullptr;
    hr = synth->QueryInterface(IID_IQzSoftSynthPort, reinterpret_cast<void**>(&own));
    if (SUCCEEDED(hr)) {
      hr = g_host->midiOut->Append(own, TRUE);
      // The list holds its own reference, so the local one is dropped whether or not Append
      // succeeded.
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
  // If the third of three sub-ports fails, the two already appended are taken out again.
  if (FAILED(hr)) g_host->midiOut->RemovePortsOf(synth);  // none or all
  return hr;
}

HRESULT HostMixer_RemoveSoftSynthPorts(IQzSoftSynth* synth) {
  if (!g_host) return E_UNEXPECTED;
  if (!synth) return E_POINTER;
  return g_host->midiOut->RemovePortsOf(synth) > 0 ? S_OK : S_FALSE;
}

HRESULT HostMixerEngine_ReapplyInputsBegin() {
  if (!g_host) return E_UNEXPECTED;
  g_host->inputsDown = TRUE;
  return S_OK;
}

HRESULT HostMixerEngine_ReapplyInputsEnd() {
  // The flag enforces the pairing: a second End without a new Begin fails. Without an engine there
  // are no inputs to apply, yet the flag is still cleared and S_OK returned.
  if (!g_host || !g_host->inputsDown) return E_UNEXPECTED;
  if (QzMixer* mixer = HostMixerEngine_GetMixer())
    for (int32_t i = 0; i < mixer->GetObjectCount(); ++i) mixer->GetObject(i)->ApplyInUse();
  g_host->inputsDown = FALSE;
  return S_OK;
}


HRESULT HostMixer_SetPlayState(uint32_t a, uint32_t b) {
  if (!g_host) return S_FALSE;
  // Each word is exchanged atomically by itself; no lock joins the two.
  InterlockedExchange(&g_host->playState[0], static_cast<LONG>(a));
  InterlockedExchange(&g_host->playState[1], static_cast<LONG>(b));
  return S_OK;
}

// Comparing with 0 and exchanging for 0 never changes the word, so it serves as an atomic read.
// Without a host both outputs are still written, as 0.
HRESULT HostMixer_GetPlayState(uint32_t* a, uint32_t* b) {
  if (!a || !b) return E_POINTER;
  *a = g_host ? static_cast<uint32_t>(InterlockedCompareExchange(&g_host->playState[0], 0, 0)) : 0;
  *b = g_host ? static_cast<uint32_t>(InterlockedCompareExchange(&g_host->playState[1], 0, 0)) : 0;
  return g_host ? S_OK : S_FALSE;
}

HRESULT HostMixerEngine_ResetPlayingState() { return HostMixer_SetPlayState(0, 0); }
