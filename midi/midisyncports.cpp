#include "midi/midisyncports.h"

#include <cstdint>

#include "kernel/midi/qzmidiloopback.h"
#include "kernel/midi/qzmidisystemout.h"
#include "kernel/midi/qzmidiout.h"
#include "midi/midisync.h"

namespace {

// The loopback port of the name, else the system's MIDI out device of that
// name: S_OK with a port, S_FALSE without, or the device's open failure.
HRESULT GivePort(int32_t kind, const wchar_t* name) {
  IMIDIOut* port = nullptr;
  HRESULT hr = S_FALSE;
  bool device = false;
  if (name && *name) {
    hr = QzMidiOutput_FindByName(name, &port);
    if (hr != S_OK) {
      hr = QzMidiSystemOut_Open(name, &port);
      device = hr == S_OK;
    }
  }
  // A device port gets each message at its time; a loopback port at once, stamped.
  const HRESULT given = device ? MidiSync_SetPacedOutput(kind, port) : MidiSync_SetOutput(kind, port);
  if (port) port->Release();
  return FAILED(given) ? given : hr;
}

}  // namespace

HRESULT MidiSync_LoadPorts(const wchar_t* timeCodePortName, const wchar_t* clockPortName) {
  const HRESULT timeCode = GivePort(kMidiSyncTimeCode, timeCodePortName);
  const HRESULT clock = GivePort(kMidiSyncClock, clockPortName);
  return FAILED(timeCode) ? timeCode : FAILED(clock) ? clock : S_OK;
}
