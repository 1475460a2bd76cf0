// What the model asks of the MIDI engine's thru: the soft synths MIDI input
// is routed to, the thru sinks, and the MIDI track objects whose input runs
// through. The MIDI engine implements it; start-up installs it.
#pragma once

#include <windows.h>
#include <unknwn.h>

struct IModelMidiThru {
  // Appends a target with a reference; 1 when it is already there.
  virtual HRESULT AddTarget(IUnknown* target) = 0;
  // Releases the held keys and removes the target.
  virtual HRESULT RemoveTarget(IUnknown* target) = 0;
  // Releases every target and empties the list.
  virtual HRESULT ReleaseAll() = 0;
  // Removes the port interface from the thru sinks.
  virtual HRESULT RemoveSink(IUnknown* port) = 0;
  // Removes the object from the thru objects; S_FALSE when it had none.
  virtual HRESULT RemoveObject(void* object) = 0;

 protected:
  ~IModelMidiThru() = default;
};

// Installs the implementation (null takes it back). Without one, the calls
// below give the quiet answer stated beside each.
void ModelServices_SetMidiThru(IModelMidiThru* service);
IModelMidiThru* ModelServices_GetMidiThru();

HRESULT MIDIThru_AddTarget(IUnknown* target);         // S_FALSE
HRESULT MIDIThru_RemoveTarget(IUnknown* target);      // S_FALSE
HRESULT MIDIEngine_ReleaseThru();                     // S_FALSE
HRESULT MIDIEngine_RemoveThruSink(IUnknown* port);    // S_FALSE
HRESULT MIDIEngine_RemoveThruObject(void* object);    // S_FALSE
