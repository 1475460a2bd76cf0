/*
 * Makes, finds and frees the record of a MIDI input port, reached through the port's
 * IQzMidiPortRecord interface. The record and its queues are allocated and deleted here, so a
 * completed port needs HostMixer_ReleaseInputRecord before it is dropped.
 */
#include "audio/hostmixerinputrecords.h"

#include <new>

#include "kernel/midi/qzmidieventqueue.h"

namespace {

// The port's record slot with a reference; null for a port without one.
IQzMidiPortRecord* RecordSlotOf(IQzMidiPort* port) {
  IQzMidiPortRecord* slot = nullptr;
  if (!port || FAILED(port->QueryInterface(IID_IQzMidiPortRecord, reinterpret_cast<void**>(&slot)))) return nullptr;
  return slot;
}

void DestroyQueues(QzMidiEventQueue* (&queues)[2]) {
  for (QzMidiEventQueue*& queue : queues) {
    if (queue) QzMidiEventQueue_Destroy(queue);
    queue = nullptr;
  }
}

}  // namespace

HRESULT HostMixer_CompleteInputRecord(IQzMidiPort* port) {
  if (!port) return E_POINTER;
  IQzMidiPortRecord* slot = RecordSlotOf(port);
  if (!slot) return E_NOINTERFACE;
  QzMidiInPortRecord* record = slot->GetRecord();
  const bool made = record == nullptr;
  if (made) record = new (std::nothrow) QzMidiInPortRecord{};
  HRESULT hr = record ? S_OK : E_OUTOFMEMORY;
  // New queues gather here and enter the record only when none is missing. If the second fails,
  // the first is freed and queues the record already had stay untouched.
  QzMidiEventQueue* fresh[2] = {};
  for (int i = 0; SUCCEEDED(hr) && i < 2; ++i)
    if (!record->queues[i]) hr = OPT_CreateEventQueue2(kMidiInPortQueueCapacity, &fresh[i]);
  if (FAILED(hr)) {
    DestroyQueues(fresh);
    if (made) delete record;
  } else {
    for (int i = 0; i < 2; ++i)
      if (fresh[i]) record->queues[i] = fresh[i];
    if (made) slot->SetRecord(record);
  }
  slot->Release();
  return hr;
}

void HostMixer_ReleaseInputRecord(IQzMidiPort* port) {
  IQzMidiPortRecord* slot = RecordSlotOf(port);
  if (!slot) return;
  if (QzMidiInPortRecord* record = slot->GetRecord()) {
    // The port is detached first, so it does not point at a record being freed.
    slot->SetRecord(nullptr);
    DestroyQueues(record->queues);
    delete record;
  }
  slot->Release();
}

QzMidiInPortRecord* HostMixer_GetInputRecord(IQzMidiPort* port) {
  IQzMidiPortRecord* slot = RecordSlotOf(port);
  if (!slot) return nullptr;
  QzMidiInPortRecord* record = slot->GetRecord();
  // The caller gets a borrowed pointer, valid until the port's record is released.
  slot->Release();
  return record;
}
