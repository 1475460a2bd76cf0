#include "midi/midisyncports.h"

#include <cstdint>

#include "kernel/midi/qzmidiloopback.h"
#include "kernel/midi/qzmidisystemout.h"
#include "kernel/midi/qzmidiout.h"
#include "midi/midisync.h"

namespace {

// The port of the name: a loopback port, else the system's MIDI out device
// of that name, opened (`device` says which). S_OK with a port, S_FALSE
// without, or the device's open failure.
HRESULT FindPort(const wchar_t* name, IMIDIOut** port, bool* device) {
  *port = nullptr;
  *device = false;
  if (!name || !*name) return S_FALSE;
  HRESULT hr = QzMidiOutput_FindByName(name, port);
  if (hr == S_OK) return hr;
  hr = QzMidiSystemOut_Open(name, port);
  *device = hr == S_OK;
  return hr;
}

// Gives the generator the port: a device port gets each message at its
// time, a loopback port at once, stamped.
HRESULT GivePort(int32_t kind, IMIDIOut* port, bool device) {
  return device ? MidiSync_SetPacedOutput(kind, port) : MidiSync_SetOutput(kind, port);
}

}  // namespace

HRESULT MidiSync_LoadPorts(const wchar_t* timeCodePortName, const wchar_t* clockPortName) {
  // The ports held now are let go first (a device opens for one user at a
  // time); a generator that was sending goes on with its new port.
  const BOOL timeCodeSending = MidiSync_IsSending(kMidiSyncTimeCode), clockSending = MidiSync_IsSending(kMidiSyncClock);
  MidiSync_SetOutput(kMidiSyncTimeCode, nullptr);
  MidiSync_SetOutput(kMidiSyncClock, nullptr);
  IMIDIOut* timeCodePort = nullptr;
  bool timeCodeDevice = false;
  HRESULT timeCode = FindPort(timeCodePortName, &timeCodePort, &timeCodeDevice);
  HRESULT given = GivePort(kMidiSyncTimeCode, timeCodePort, timeCodeDevice);
  if (FAILED(given)) timeCode = given;
  // Both on one device share its port.
  const bool same = timeCodePort && clockPortName && lstrcmpW(timeCodePortName, clockPortName) == 0;
  IMIDIOut* clockPort = same ? timeCodePort : nullptr;
  bool clockDevice = same && timeCodeDevice;
  HRESULT clock = same ? timeCode : FindPort(clockPortName, &clockPort, &clockDevice);
  if (same) clockPort->AddRef();
  given = GivePort(kMidiSyncClock, clockPort, clockDevice);
  if (FAILED(given)) clock = given;
  if (timeCodePort) timeCodePort->Release();
  if (clockPort) clockPort->Release();
  if (timeCodeSending) MidiSync_Start(kMidiSyncTimeCode);
  if (clockSending) MidiSync_Start(kMidiSyncClock);
  return FAILED(timeCode) ? timeCode : FAILED(clock) ? clock : S_OK;
}
