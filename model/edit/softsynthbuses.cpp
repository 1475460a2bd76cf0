/*
 * Makes input bus objects through the mixer port with a given channel id, and adds, removes or
 * toggles mixer channels for a soft synth's audio outputs. The port versions look up the synth
 * channel and pass it to the channel versions, which ask its plug-in for the outputs interface and
 * read output descriptions by number. The flags in a description decide whether a bus is added to
 * or removed from the project. Each channel version gives back its reference to the outputs
 * interface before it returns.
 */
#include "model/edit/softsynthbuses.h"

#include <objbase.h>

#include <algorithm>
#include <new>
#include <vector>

#include "model/edit/buses.h"
#include "model/mixer/midiports.h"
#include "model/mixer/mixerports.h"
#include "model/services/waitcursor.h"

namespace {

// The outputs of the soft synth channel, with a reference.
HRESULT OutputsOfChannel(MixerChannel* synth, IQzSoftSynthOutputs** outputs) {
  *outputs = nullptr;
  if (!synth || synth->GetKind() != kMixerSoftSynth) return E_UNEXPECTED;
  IUnknown* plugIn = synth->GetSoftSynthPlugin();
  // A plug-in without this interface is no error here: the result is S_OK with null outputs, so
  // callers must test the pointer. Adding and removing then report QZ_S_NOTAPPLICABLE, toggling
  // E_INVALIDARG.
  if (!plugIn || FAILED(plugIn->QueryInterface(IID_IQzSoftSynthOutputs, reinterpret_cast<void**>(outputs))))
    *outputs = nullptr;
  return S_OK;
}

struct OutputState {
  uint32_t flags;
  int32_t routedKind;
  int32_t routedIndex;
};

// Reads output n, freeing its texts; S_FALSE past the last output.
HRESULT ReadOutput(IQzSoftSynthOutputs* outputs, int32_t n, OutputState* state) {
  // Starts zeroed, so the copy and the free below work on defined values even when the call fills
  // in nothing. The numbers are copied out before the texts are freed.
  QZPORTDESCRIPTION description{};
  const HRESULT hr = outputs->GetOutputDescription(n, &description);
  *state = {description.flags, description.routedKind, description.routedIndex};
  PortDescription_Free(&description);
  return hr;
}

MixerChannel* SynthOfPort(QZPROJECT* project, IQzMidiPort* port) { return Project_FindSoftSynthOfPort(project, port); }

bool NeedsChannel(const OutputState& s) { return (s.flags & kPortDescEnabled) && !(s.flags & kPortDescRouted); }

}  // namespace

HRESULT Mixer_CreateInputBusObject(const QZINPUTDESCRIPTION* description, IUnknown** object, REFGUID guid) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!description) return E_POINTER;
  ModelWaitCursor wait;
  IQzMixerPort* matching = nullptr;
  HRESULT hr = Mixer_VisitPorts([&](IQzMixerPort* port) {
    if (port->GetChannelId() != description->channelId) return true;
    // The reference keeps the port usable after the visit has ended; returning false stops at the
    // first match.
    port->AddRef();
    matching = port;
    return false;
  });
  if (!matching) return FAILED(hr) ? hr : E_FAIL;
  IUnknown* made = nullptr;
  hr = matching->CreateBusObject(description, &made);
  matching->Release();
  // Success without an object counts as a failure, so a caller that gets S_OK has an object in
  // hand.
  if (FAILED(hr) || !made) {
    if (made) made->Release();
    return FAILED(hr) ? hr : E_FAIL;
  }
  IQzInputBusObject* identified = nullptr;
  // An object without this interface is handed out as it is, and guid is then ignored.
  if (SUCCEEDED(made->QueryInterface(IID_IQzInputBusObject, reinterpret_cast<void**>(&identified))) && identified) {
    if (!IsEqualGUID(guid, GUID_NULL)) {
      hr = identified->SetGuid(guid);
    } else {
      GUID own{};
      if (identified->GetGuid(&own) != S_OK || IsEqualGUID(own, GUID_NULL)) {
        hr = CoCreateGuid(&own);
        if (SUCCEEDED(hr)) hr = identified->SetGuid(own);
      }
    }
    identified->Release();
    // *object is still null here, so an object that could not take its GUID is released and never
    // reaches the caller.
    if (FAILED(hr)) {
      made->Release();
      return hr;
    }
  }
  *object = made;
  return S_OK;
}

HRESULT SoftSynth_AddOutputBusses(QZPROJECT* project, IQzMidiPort* port) {
  return SoftSynth_AddChannelOutputBusses(project, SynthOfPort(project, port));
}

HRESULT SoftSynth_AddChannelOutputBusses(QZPROJECT* project, MixerChannel* synth) {
  IQzSoftSynthOutputs* outputs = nullptr;
  HRESULT hr = OutputsOfChannel(synth, &outputs);
  if (FAILED(hr)) return hr;
  // Stays the result when no output needs a channel; otherwise the last Project_AddBus result is
  // returned. A failure ends the loop, and channels added before it stay.
  hr = QZ_S_NOTAPPLICABLE;
  OutputState state{};
  for (int32_t n = 0; outputs && ReadOutput(outputs, n, &state) == S_OK; ++n) {
    if (!NeedsChannel(state)) continue;
    hr = Project_AddBus(project, kMixerSoftSynth, nullptr, TRUE);
    if (FAILED(hr)) break;
  }
  if (outputs) outputs->Release();
  return hr;
}

HRESULT SoftSynth_RemoveOutputBusses(QZPROJECT* project, IQzMidiPort* port) {
  return SoftSynth_RemoveChannelOutputBusses(project, SynthOfPort(project, port));
}

HRESULT SoftSynth_RemoveChannelOutputBusses(QZPROJECT* project, MixerChannel* synth) {
  IQzSoftSynthOutputs* outputs = nullptr;
  HRESULT hr = OutputsOfChannel(synth, &outputs);
  if (FAILED(hr)) return hr;
  // Collected first and removed from the highest number down, so that no
  // removal renumbers a channel still to be removed.
  std::vector<std::pair<int32_t, int32_t>> routed;  // (kind, number)
  OutputState state{};
  try {
    for (int32_t n = 0; outputs && ReadOutput(outputs, n, &state) == S_OK; ++n)
      if ((state.flags & kPortDescRouted) && state.routedIndex >= 0)
        routed.emplace_back(state.routedKind, state.routedIndex);
  } catch (const std::bad_alloc&) {
    outputs->Release();
    return E_OUTOFMEMORY;
  }
  if (outputs) outputs->Release();
  // Kinds ascend and numbers descend within a kind: (5,1), (2,0), (5,3) becomes (2,0), (5,3),
  // (5,1). Equal pairs end up side by side, which std::unique needs to drop a channel shared by
  // two outputs.
  std::sort(routed.begin(), routed.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : a.second > b.second;
  });
  routed.erase(std::unique(routed.begin(), routed.end()), routed.end());
  if (routed.empty()) return QZ_S_NOTAPPLICABLE;
  hr = S_OK;
  for (const auto& [kind, number] : routed) {
    const HRESULT removed = Project_RemoveBus(project, number, kind, TRUE);
    if (SUCCEEDED(hr)) hr = removed;  // the first failure stays
  }
  return hr;
}

HRESULT SoftSynth_ToggleOutputBus(QZPROJECT* project, IQzMidiPort* port, int32_t output) {
  return SoftSynth_ToggleChannelOutputBus(project, SynthOfPort(project, port), output);
}

HRESULT SoftSynth_ToggleChannelOutputBus(QZPROJECT* project, MixerChannel* synth, int32_t output) {
  IQzSoftSynthOutputs* outputs = nullptr;
  HRESULT hr = OutputsOfChannel(synth, &outputs);
  if (FAILED(hr)) return hr;
  if (!outputs) return E_INVALIDARG;
  OutputState state{};
  // A negative number is refused without asking the plug-in. Any success other than S_OK means
  // there is no such output and becomes E_INVALIDARG below.
  hr = output < 0 ? E_INVALIDARG : ReadOutput(outputs, output, &state);
  outputs->Release();
  if (FAILED(hr)) return hr;
  if (hr != S_OK) return E_INVALIDARG;
  if (state.flags & kPortDescRouted) {
    if (state.routedKind != kMixerSoftSynth) return S_FALSE;
    return Project_RemoveBus(project, state.routedIndex, kMixerSoftSynth, TRUE);
  }
  if (!(state.flags & kPortDescEnabled)) return QZ_S_NOTAPPLICABLE;
  return Project_AddBus(project, kMixerSoftSynth, nullptr, TRUE);
}
