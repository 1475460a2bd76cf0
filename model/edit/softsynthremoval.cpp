// Removing a soft synth: the channels its plug-in occupies, its MIDI thru
// target, the MIDI tracks that play through its port and its output words.
#include <algorithm>
#include <vector>

#include "model/services/hostmixer.h"
#include "kernel/mixer/qzmixerports.h"
#include "model/mixer/audioproperties.h"
#include "model/edit/buses.h"
#include "model/mixer/midiportcontexts.h"
#include "model/mixer/midiports.h"
#include "model/mixer/midiroute.h"
#include "model/core/project.h"
#include "model/services/undorecorder.h"
#include "framework/appprefs.h"
#include "model/services/miditrackports.h"

namespace {

// True when the plug-in plays through one output only: its information
// record names another class (as the mixer keeps it, else as the plug-in says).
bool HasSingleOutput(QzMixerEngine* engine, MixerChannel* synth) {
  CLSID id{};
  int32_t routed = 0;
  BOOL namesOther = FALSE;
  if (SUCCEEDED(engine->GetSoftSynthInfo(synth, &id, &routed, &namesOther))) return namesOther != FALSE;
  IUnknown* plugIn = synth->GetSoftSynthPlugin();
  IQzPlugInInfo* described = nullptr;
  if (!plugIn || FAILED(plugIn->QueryInterface(IID_IQzPlugInInfo, reinterpret_cast<void**>(&described))) ||
      !described)
    return false;
  QZPLUGININFO info{};
  info.size = sizeof(info);
  const bool single = SUCCEEDED(described->GetInfo(&info)) && (info.flags & QZPLUGININFO_F_NAMES_CLASS);
  described->Release();
  return single;
}

// Project soft synth index of the channel; -1 when it is not listed.
int32_t SoftSynthIndexOf(QZPROJECT* project, MixerChannel* channel) {
  const int32_t count = std::min(project->audioProps->softSynthCount, 128);
  for (int32_t k = 0; k < count; ++k)
    if (Project_GetSoftSynthBus(project, k) == channel) return k;
  return -1;
}

// The soft synth channels routed from the plug-in's outputs (its sub-instances).
std::vector<MixerChannel*> SubInstances(QZPROJECT* project, QzMixerEngine* engine, MixerChannel* synth) {
  std::vector<MixerChannel*> found;
  IUnknown* plugIn = synth->GetSoftSynthPlugin();
  IQzSoftSynthOutputs* outputs = nullptr;
  if (!plugIn || FAILED(plugIn->QueryInterface(IID_IQzSoftSynthOutputs, reinterpret_cast<void**>(&outputs))) ||
      !outputs)
    return found;
  QZPORTDESCRIPTION description{};
  for (int32_t n = 0; outputs->GetOutputDescription(n, &description) == S_OK; ++n) {
    const bool routed = (description.flags & kPortDescRouted) && description.routedKind == kMixerSoftSynth &&
                        description.routedIndex >= 0;
    const int32_t index = description.routedIndex;
    PortDescription_Free(&description);
    description = {};
    if (!routed) continue;
    MixerChannel* channel = nullptr;
    if (engine->GetChannel(kMixerSoftSynth, index, &channel) != S_OK || !channel) continue;
    channel->Release();  // the mixer keeps it
    if (channel != synth && SoftSynthIndexOf(project, channel) >= 0 &&
        std::find(found.begin(), found.end(), channel) == found.end())
      found.push_back(channel);
  }
  PortDescription_Free(&description);
  outputs->Release();
  return found;
}

// The soft synth object behind the MIDI output port, with a reference; null when none.
IUnknown* SynthOfPort(IQzMidiPort* port) {
  IQzSoftSynth* synth = nullptr;
  if (!port || FAILED(port->GetSoftSynth(&synth)) || !synth) return nullptr;
  return synth;
}

}  // namespace

HRESULT Project_RemoveSoftSynth(QZPROJECT* project, int32_t n, BOOL undo) {
  if (!project || !project->audioProps) return E_POINTER;
  QZAUDIOPROPS* props = project->audioProps;
  if (n < 0 || n >= props->softSynthCount) return 1;
  MixerChannel* synth = Project_GetSoftSynthBus(project, n);
  if (!synth) return 1;
  HostMixerEngineRef mixer;
  if (FAILED(mixer.hr)) return mixer.hr;

  // The plug-in occupies its own channel and, unless it has a single output,
  // one channel for each output routed to a soft synth channel of its own.
  std::vector<MixerChannel*> occupied{synth};
  if (!HasSingleOutput(mixer.engine, synth)) {
    const std::vector<MixerChannel*> subs = SubInstances(project, mixer.engine, synth);
    occupied.insert(occupied.end(), subs.begin(), subs.end());
  }

  const int32_t portIndex = Project_GetSoftSynthMidiPortIndex(project, n);
  IQzMidiPort* port = portIndex >= 0 ? Project_GetMidiOutPort(project, portIndex) : nullptr;
  if (g_appPrefs.routeMidiInputAutomatically) {
    if (IUnknown* synthObject = SynthOfPort(port)) {
      Project_RemoveMidiPortFromThru(project, synthObject);
      synthObject->Release();
    }
    Project_RemoveMidiPortFromThru(project, synth->GetSoftSynthPlugin());
  }
  props->pendingRemovalIndex = n;
  props->pendingRemovalKind = kMixerSoftSynth;

  const bool step = undo && project->undoBuffer && UndoBegin(project, kUndoOpRemoveSoftSynth, nullptr) == S_OK;
  std::vector<int32_t> indices;
  for (MixerChannel* channel : occupied) indices.push_back(SoftSynthIndexOf(project, channel));
  if (step) {
    if (port) Timeline_RecordMidiTracksOnPort(project, portIndex, TRUE, TRUE);
    for (int32_t index : indices) UndoRecordMixerBus(project, kMixerSoftSynth, index, kUndoMixerRemovedChannel);
  }

  for (MixerChannel* channel : occupied) channel->AddRef();  // held while the mixer lets them go
  HRESULT hr = mixer.engine->RemoveChannel(synth);
  std::vector<int32_t> removed;
  if (SUCCEEDED(hr)) {
    removed.push_back(indices[0]);
    // A sub-instance the mixer keeps keeps its channel, word and count.
    for (size_t c = 1; c < occupied.size(); ++c)
      if (SUCCEEDED(mixer.engine->RemoveChannel(occupied[c]))) removed.push_back(indices[c]);
    std::sort(removed.rbegin(), removed.rend());
    const int32_t count = std::min(props->softSynthCount, 128);
    for (int32_t index : removed) {
      for (int32_t i = index; i + 1 < count; ++i) props->softSynthOutputs[i] = props->softSynthOutputs[i + 1];
      props->softSynthOutputs[count - 1] = 0;
    }
    props->softSynthCount = std::max(props->softSynthCount - static_cast<int32_t>(removed.size()), 0);
  }
  for (MixerChannel* channel : occupied) channel->Release();
  if (step) {
    if (SUCCEEDED(hr)) UndoMarkModified(project);
    UndoEnd(project, FAILED(hr));
  }
  return hr;
}
