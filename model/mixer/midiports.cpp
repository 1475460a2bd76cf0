/*
 * Looks up MIDI ports in the host mixer and soft synth channels in the project, matching them by
 * COM identity, display name or plug-in class. The port functions ignore their project argument,
 * because the ports belong to the host mixer. The channel lookups share FindSoftSynth and differ
 * only in the test they hand to it. The last functions deal with record sources: one marks a
 * source as in use, another has the host mixer apply the input ports again when their use and the
 * use in effect differ.
 */
#include "model/mixer/midiports.h"

#include "model/services/hostmixer.h"
#include "model/mixer/audioproperties.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "framework/appprefs.h"

namespace {

// COM identity of an object, with a reference; null when it has none.
IUnknown* IdentityOf(IUnknown* object) {
  IUnknown* identity = nullptr;
  if (!object || FAILED(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)))) return nullptr;
  return identity;
}

// The soft synth behind a port, with a reference; null for ports of other kinds.
IQzSoftSynth* SynthOfPort(IQzMidiPort* port) {
  IQzSoftSynth* synth = nullptr;
  if (!port || FAILED(port->GetSoftSynth(&synth))) return nullptr;
  return synth;
}

// A null plug-in or one without a class id is no match, so it does not advance the caller's count
// of matches.
bool SamePlugInClass(IUnknown* plugIn, REFGUID classId) {
  GUID id{};
  return plugIn && SUCCEEDED(QzPlugIn_GetClassId(plugIn, &id)) && IsEqualGUID(id, classId);
}

// Calls the test once per channel, in list order, until it returns true; tests may therefore count
// their matches. A null channel ends the whole search instead of being skipped.
template <typename Match>
MixerChannel* FindSoftSynth(const QZPROJECT* project, Match match) {
  int32_t count = Project_GetSoftSynthCount(project);
  for (int32_t i = 0; i < count; ++i) {
    MixerChannel* channel = Project_GetSoftSynthBus(project, i);
    if (!channel) return nullptr;
    if (match(channel)) return channel;
  }
  return nullptr;
}

}  // namespace

int32_t Project_GetMidiInPortCount(const QZPROJECT* /*project*/) { return HostMixer_CountMIDIInPorts(TRUE); }
int32_t Project_GetMidiOutPortCount(const QZPROJECT* /*project*/) { return HostMixer_CountMIDIOutPorts(TRUE); }
IQzMidiPort* Project_GetMidiInPort(const QZPROJECT* /*project*/, int32_t n) { return HostMixer_GetMIDIInPort(n); }
IQzMidiPort* Project_GetMidiOutPort(const QZPROJECT* /*project*/, int32_t n) { return HostMixer_GetMIDIOutPort(n); }

// Sub-ports of the plug-in take precedence. A plug-in with 4 of them gives 4 and the synth's own
// port is not asked; with 0 the own port decides, giving 1 if its Query answers exactly S_OK and 0
// otherwise.
int32_t SoftSynth_CountPorts(const QZPROJECT* /*ignored*/, IUnknown* softSynth) {
  if (!softSynth) return 0;
  IQzSoftSynth* synth = nullptr;
  if (SUCCEEDED(softSynth->QueryInterface(IID_IQzSoftSynth, reinterpret_cast<void**>(&synth))) && synth) {
    IUnknown* plugIn = nullptr;
    synth->GetPlugIn(&plugIn);
    synth->Release();
    int32_t subPorts = QzPlugIn_CountSubPorts(plugIn);
    if (plugIn) plugIn->Release();
    if (subPorts > 0) return subPorts;
  }
  IQzSoftSynthPort* own = nullptr;
  if (FAILED(softSynth->QueryInterface(IID_IQzSoftSynthPort, reinterpret_cast<void**>(&own))) || !own) return 0;
  int32_t count = own->Query() == S_OK ? 1 : 0;
  own->Release();
  return count;
}

IQzMidiPort* SoftSynth_GetPort(const SoftSynthPortQuery* query) {
  if (!query || !query->softSynth || query->n < 0) return nullptr;
  int32_t count = SoftSynth_CountPorts(query->ignored, query->softSynth);
  if (query->n >= count) return nullptr;
  // A count of 1 may come from the synth's own port or from a single sub-port. If the own port
  // does not answer, the scan of the host mixer's ports below finds the other case.
  if (count == 1) {
    IQzSoftSynthPort* own = nullptr;
    if (SUCCEEDED(query->softSynth->QueryInterface(IID_IQzSoftSynthPort, reinterpret_cast<void**>(&own))) && own) {
      bool plays = own->Query() == S_OK;
      own->Release();  // the synth keeps the interface alive
      if (plays) return own;
    }
  }
  // This reference is held through the whole scan, so that the identity stays valid for
  // comparison.
  IUnknown* wanted = IdentityOf(query->softSynth);
  if (!wanted) return nullptr;
  IQzMidiPort* found = nullptr;
  int32_t seen = 0;
  int32_t ports = HostMixer_CountMIDIOutPorts(TRUE);
  for (int32_t i = 0; i < ports && !found; ++i) {
    IQzMidiPort* port = HostMixer_GetMIDIOutPort(i);
    if (!port || port->GetType() != kMidiPortSoftSynth) continue;
    IQzSoftSynth* synth = SynthOfPort(port);
    IUnknown* identity = IdentityOf(synth);
    if (synth) synth->Release();
    bool belongs = identity && identity == wanted;
    if (identity) identity->Release();
    // The count advances only for ports of this synth. With n = 1 and output ports A, B, A, where
    // A is the wanted synth, the first A compares 0 with 1, B is not counted, and the second A
    // compares 1 with 1 and is returned.
    if (belongs && seen++ == query->n) found = port;
  }
  wanted->Release();
  return found;
}

int32_t Project_FindMidiOutPortByName(const QZPROJECT* /*project*/, const wchar_t* name, int32_t portType) {
  if (!name) return -1;
  int32_t ports = HostMixer_CountMIDIOutPorts(TRUE);
  for (int32_t i = 0; i < ports; ++i) {
    IQzMidiPort* port = HostMixer_GetMIDIOutPort(i);
    if (!port || port->GetType() != portType) continue;
    wchar_t text[kMidiPortNameChars] = {};
    bool named = false;
    // A synth with several ports has to be told apart by its port names, so the synth's name is
    // used only when the port count is 1. If reading that name fails, the port's own name is the
    // fallback.
    if (portType == kMidiPortSoftSynth) {
      if (IQzSoftSynth* synth = SynthOfPort(port)) {
        if (SoftSynth_CountPorts(App_CurrentProject, synth) == 1)
          named = SUCCEEDED(synth->GetName(text, kMidiPortNameChars));
        synth->Release();
      }
    }
    if (!named && FAILED(port->GetName(text, kMidiPortNameChars))) continue;
    if (lstrcmpW(text, name) == 0) return i;
  }
  return -1;
}

MixerChannel* Project_FindSoftSynthByClass(const QZPROJECT* project, int32_t n, REFGUID classId) {
  if (n < 0) return nullptr;
  int32_t matches = 0;
  return FindSoftSynth(project, [&](MixerChannel* channel) {
    // The order of the two conditions matters: the counter moves only on a class match. With n = 1
    // the first match compares 0 with 1 and is passed over, and the second compares 1 with 1 and
    // ends the search.
    return SamePlugInClass(channel->GetSoftSynthPlugin(), classId) && matches++ == n;
  });
}

MixerChannel* Project_FindFirstSoftSynthByClass(const QZPROJECT* project, REFGUID classId) {
  return Project_FindSoftSynthByClass(project, 0, classId);
}

MixerChannel* Project_FindSoftSynthOfPlugIn(const QZPROJECT* project, IUnknown* plugIn) {
  if (!plugIn) return nullptr;
  // Plain pointer comparison, without a query for identity: the caller must pass the same
  // interface pointer that the channel hands out, or nothing is found.
  return FindSoftSynth(project, [&](MixerChannel* channel) { return channel->GetSoftSynthPlugin() == plugIn; });
}

MixerChannel* Project_FindSoftSynthOfPort(const QZPROJECT* project, IQzMidiPort* port) {
  IQzSoftSynth* synth = SynthOfPort(port);
  if (!synth) return nullptr;
  IUnknown* plugIn = nullptr;
  synth->GetPlugIn(&plugIn);
  synth->Release();
  if (!plugIn) return nullptr;
  QZPLUGININFO info{};
  // The record carries its own size, which has to be set before GetInfo is called.
  info.size = sizeof(info);
  IQzPlugInInfo* described = nullptr;
  HRESULT hr = plugIn->QueryInterface(IID_IQzPlugInInfo, reinterpret_cast<void**>(&described));
  plugIn->Release();
  if (FAILED(hr) || !described) return nullptr;
  hr = described->GetInfo(&info);
  described->Release();
  if (FAILED(hr) || !(info.flags & QZPLUGININFO_F_NAMES_CLASS)) return nullptr;
  // The match is by class, not by instance: when two channels hold plug-ins of that class, the
  // first in list order is returned for the ports of either.
  return Project_FindSoftSynthByClass(project, 0, info.classId);
}

BOOL Project_IsInputPortUnused(const QZPROJECT* project, int32_t inputPort) {
  // The default record port counts as used even when no track records from it, and this holds for
  // a null project too.
  if (inputPort == g_appPrefs.defaultRecordPort) return FALSE;
  const tQZLIST* tracks = project ? project->tracks : nullptr;
  for (int32_t i = 0; tracks && i < tracks->count; ++i) {
    const QZTRACK* track = *QzList_Item<QZTRACK*>(tracks, i);
    if (track && track->type == QZTRACK_AUDIO && track->audio.recordInput == inputPort) return FALSE;
  }
  return TRUE;
}

HRESULT Project_SetRecordSourceInUse(QZPROJECT* project, BOOL on, int32_t index, int32_t kind) {
  MixerChannel* source = nullptr;
  // Input ports are looked up by index through their own function, the other three kinds through
  // the channel search. Any other kind changes nothing.
  switch (kind) {
    case kMixerInputPort:
      source = Project_GetInputPort(project, index);
      break;
    case kMixerBus:
    case kMixerInputBus:
    case kMixerSoftSynth:
      source = Project_FindChannel(project, kind, index);
      break;
    default:
      return S_FALSE;
  }
  if (!source) return S_FALSE;
  source->SetInUse(on);
  return S_OK;
}

HRESULT Project_ReapplyInputPorts(QZPROJECT* project) {
  bool differ = false;
  int32_t ports = Project_GetInputPortCount(project);
  for (int32_t i = 0; i < ports && !differ; ++i) {
    const MixerChannel* port = Project_GetInputPort(project, i);
    // One port whose use differs from the use in effect is enough, since the host mixer applies
    // the inputs as a whole; the loop stops there.
    differ = port && port->IsInUse() != port->IsInUseInEffect();
  }
  if (!differ || !HostMixer_IsHeld()) return S_FALSE;
  HRESULT hr = HostMixer_ReapplyInputsBegin();
  // The end step runs only after a successful begin, and its result becomes the answer.
  if (SUCCEEDED(hr)) hr = HostMixer_ReapplyInputsEnd();
  return hr;
}
