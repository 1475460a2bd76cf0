/*
 * Hangs a list of contexts on a MIDI port and keeps it to one context per kind, because adding
 * first removes what is there of the same kind. The list is made at the first add, stays with the
 * port when it runs empty, and goes only when all components are destroyed. Ports and plug-ins are
 * matched by COM identity, since callers may hold different interfaces of one object. The
 * remaining functions build the recording format, have the kernel mixer check it and pick a mixer
 * port's extension.
 */
#include "model/mixer/midiportcontexts.h"

#include "model/services/hostmixer.h"
#include "kernel/base/qzlist.h"
#include "kernel/midi/qzmidiportcontexts.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/midiports.h"

namespace {

// Find, remove and add all refuse these two kinds before they touch a list, so no context of such
// a kind gets in through this code.
bool IsRefusedKind(int32_t kind) { return kind == kContextNone || kind == kContextBusTrack; }

SProjBusContext* ContextAt(tQZLIST* list, int32_t i) { return *QzList_Item<SProjBusContext*>(list, i); }

// A null list counts as empty and null slots are passed over, so callers need no check of their
// own; -1 means not found.
int32_t IndexOfKind(tQZLIST* list, int32_t kind) {
  for (int32_t i = 0; list && i < list->count; ++i)
    if (ContextAt(list, i) && ContextAt(list, i)->kind == kind) return i;
  return -1;
}

// COM identity of an object; the pointer compared, not kept.
IUnknown* IdentityOf(IUnknown* object) {
  IUnknown* identity = nullptr;
  if (!object || FAILED(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)))) return nullptr;
  // COM answers the same IUnknown pointer for an object at every query, which makes the comparison
  // valid. The reference is given back at once, so the result holds only while someone else keeps
  // the object alive.
  identity->Release();
  return identity;
}

// The host mixer's output port whose identity is the given one.
IQzMidiPort* FindMidiOutPort(IUnknown* identity) {
  IUnknown* wanted = IdentityOf(identity);
  if (!wanted) return nullptr;
  const int32_t count = HostMixer_CountMIDIOutPorts(TRUE);
  for (int32_t i = 0; i < count; ++i) {
    IQzMidiPort* port = HostMixer_GetMIDIOutPort(i);
    if (port && IdentityOf(port) == wanted) return port;
  }
  return nullptr;
}

}  // namespace

IQzMidiPort* Project_MidiOutPortAt(const QZPROJECT* project, int32_t n) { return Project_GetMidiOutPort(project, n); }
IQzMidiPort* Project_MidiInPortAt(const QZPROJECT* project, int32_t n) { return Project_GetMidiInPort(project, n); }

SProjBusContext* MidiPort_FindComponent(const MidiPortComponentFindArgs* args) {
  if (!args || !args->port || IsRefusedKind(args->kind)) return nullptr;
  tQZLIST* list = nullptr;
  if (FAILED(QzMidiPort_GetContextList(args->port, &list))) return nullptr;
  int32_t i = IndexOfKind(list, args->kind);
  return i < 0 ? nullptr : ContextAt(list, i);
}

SProjBusContext* Project_FindMidiPortComponent(IUnknown* portIdentity, int32_t kind) {
  IQzMidiPort* port = FindMidiOutPort(portIdentity);
  if (!port) return nullptr;
  MidiPortComponentFindArgs args{port, kind};
  return MidiPort_FindComponent(&args);
}

HRESULT MidiPort_RemoveComponent(const MidiPortComponentRemoveArgs* args) {
  if (!args || !args->port) return E_POINTER;
  if (IsRefusedKind(args->kind)) return E_UNEXPECTED;
  tQZLIST* list = nullptr;
  HRESULT hr = QzMidiPort_GetContextList(args->port, &list);
  // A port without a list passes on the query's success code. MidiPort_AddComponent relies on
  // this: its removal step then does not fail and it goes on to create the list.
  if (FAILED(hr) || !list) return hr;
  if (list->count == 0) return S_FALSE;
  int32_t i = IndexOfKind(list, args->kind);
  if (i < 0) return S_FALSE;
  // The pointer is read before the deletion, as the slot is gone afterwards. The context is
  // destroyed only once it is out of the list, so a failed deletion leaves it both listed and
  // alive.
  SProjBusContext* context = ContextAt(list, i);
  hr = QzList_DeleteList(list, i, 1, 0);
  if (FAILED(hr)) return hr;
  context->Destroy(TRUE);
  return S_OK;
}

HRESULT MidiPort_AddComponent(const MidiPortComponentAddArgs* args) {
  if (!args || !args->port || !args->context) return E_POINTER;
  SProjMIDIBusContext* context = args->context;
  if (IsRefusedKind(context->kind)) return E_UNEXPECTED;
  tQZLIST* list = nullptr;
  HRESULT hr = QzMidiPort_GetContextList(args->port, &list);
  if (FAILED(hr)) return hr;
  MidiPortComponentRemoveArgs remove{args->port, context->kind};
  hr = MidiPort_RemoveComponent(&remove);
  // S_FALSE, meaning there was nothing to replace, is a success code and passes this test.
  if (FAILED(hr)) return hr;
  if (!list) {
    hr = QzList_CreateExZ(&list, sizeof(void*), 4, 4, QZLIST_F_ZEROED, nullptr, nullptr, nullptr);
    if (FAILED(hr)) return hr;
    hr = QzMidiPort_SetContextList(args->port, list, sizeof(void*));
    // Until the port has taken the list it belongs to this function, which must destroy it on
    // refusal.
    if (FAILED(hr)) {
      QzList_Destroy(list);
      return hr;
    }
  }
  context->owner = nullptr;  // a MIDI port is no mixer channel
  context->ownerPort = args->port;
  // ContextAt reads the slots as SProjBusContext pointers, so the pointer is converted to that
  // type before it is stored. Storing the derived pointer directly would break if the base did not
  // lie at the start of the object.
  SProjBusContext* item = context;
  return QzList_InsertList(list, -1, &item, 1);
}

void MidiPort_DestroyComponents(IQzMidiPort* port) {
  tQZLIST* list = nullptr;
  if (!port || FAILED(QzMidiPort_GetContextList(port, &list)) || !list) return;
  for (int32_t i = 0; i < list->count; ++i)
    if (SProjBusContext* context = ContextAt(list, i)) context->Destroy(TRUE);
  // The port lets go of the list before it is destroyed, so it does not keep a pointer to freed
  // memory.
  QzMidiPort_SetContextList(port, nullptr, 0);
  QzList_Destroy(list);
}

int32_t Project_GetSoftSynthMidiPortIndex(const QZPROJECT* project, int32_t n) {
  MixerChannel* synth = Project_GetSoftSynthBus(project, n);
  IUnknown* plugIn = synth ? IdentityOf(synth->GetSoftSynthPlugin()) : nullptr;
  if (!plugIn) return -1;
  const int32_t count = Project_GetMidiOutPortCount(project);
  for (int32_t i = 0; i < count; ++i) {
    IQzMidiPort* port = Project_GetMidiOutPort(project, i);
    IQzSoftSynth* portSynth = nullptr;
    // Ports without a soft synth are skipped, but their positions still count: the result is an
    // index into all output ports, not into the synth ports.
    if (!port || FAILED(port->GetSoftSynth(&portSynth)) || !portSynth) continue;
    IUnknown* portPlugIn = nullptr;
    portSynth->GetPlugIn(&portPlugIn);
    portSynth->Release();
    // Compared while the port's plug-in is still referenced, because IdentityOf returns a pointer
    // without a reference of its own.
    const bool match = portPlugIn && IdentityOf(portPlugIn) == plugIn;
    if (portPlugIn) portPlugIn->Release();
    if (match) return i;
  }
  return -1;
}

WAVEFORMATEX AudioProps_RecordFormat(const QZAUDIOPROPS* props) {
  WAVEFORMATEX format{};
  format.wFormatTag = props->formatTag;
  format.nChannels = 2;
  format.nSamplesPerSec = static_cast<DWORD>(props->sampleRate);
  // The block align must be set before the byte rate, which is computed from it. For example, 24
  // bits give (24 / 8) * 2 = 6 bytes per frame, and at 44100 Hz 6 * 44100 = 264600 bytes per
  // second.
  format.nBlockAlign = static_cast<WORD>((props->bitDepth / 8) * 2);
  format.nAvgBytesPerSec = format.nBlockAlign * format.nSamplesPerSec;
  format.wBitsPerSample = static_cast<WORD>(props->bitDepth);
  format.cbSize = 0;
  return format;
}

HRESULT AudioProps_CheckRecordFormat(const QZAUDIOPROPS* props, DWORD word) {
  if (!props) return E_POINTER;
  QzMixer* mixer = HostMixer_GetMixer();
  if (!mixer) return E_NOINTERFACE;
  const WAVEFORMATEX format = AudioProps_RecordFormat(props);
  return QzMixer_CheckFormat(mixer, &format, word, 1);
}

HRESULT Mixer_GetPortExtension(IQzMixerPortExtension** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  QzMixer* mixer = HostMixer_GetMixer();
  if (!mixer) return E_NOINTERFACE;
  for (int32_t i = 0; i < mixer->GetObjectCount(); ++i) {
    MixerChannel* port = mixer->GetObject(i);
    // Only S_OK counts as active; another success code such as S_FALSE skips the port. The first
    // port that passes settles the result, even when its extension query fails.
    if (port && port->GetKind() == kMixerOutputPort && QzMixerPort_GetState(port) == S_OK)
      return QzMixerPort_GetExtension(port, out);
  }
  return S_FALSE;
}
