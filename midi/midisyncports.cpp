#include "midi/midisyncports.h"

#include <cstdint>

#include "kernel/midi/qzmidiloopback.h"
#include "kernel/midi/qzmidisystemout.h"
#include "kernel/midi/qzmidiout.h"
#include "midi/midiinput.h"
#include "midi/midimetronome.h"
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

// The outputs, in the order their ports are looked for. A device port gets
// each message at its time, a loopback port at once, stamped.
struct Output {
  HRESULT (*give)(IMIDIOut* port);
  HRESULT (*givePaced)(IMIDIOut* device);
  int32_t syncKind;  // the generator's kind; 0 for the metronome and the thru, whose switches are their settings
  const wchar_t* name;
  IMIDIOut* port;
  bool device;
  HRESULT found;
  BOOL wasSending;
};

HRESULT GiveTimeCode(IMIDIOut* port) { return MidiSync_SetOutput(kMidiSyncTimeCode, port); }
HRESULT GiveTimeCodePaced(IMIDIOut* port) { return MidiSync_SetPacedOutput(kMidiSyncTimeCode, port); }
HRESULT GiveClock(IMIDIOut* port) { return MidiSync_SetOutput(kMidiSyncClock, port); }
HRESULT GiveClockPaced(IMIDIOut* port) { return MidiSync_SetPacedOutput(kMidiSyncClock, port); }

}  // namespace

HRESULT MidiSync_LoadPorts(const wchar_t* timeCodePortName, const wchar_t* clockPortName,
                           const wchar_t* metronomePortName, const wchar_t* thruPortName) {
  Output outputs[] = {
      {GiveTimeCode, GiveTimeCodePaced, kMidiSyncTimeCode, timeCodePortName, nullptr, false, S_FALSE, FALSE},
      {GiveClock, GiveClockPaced, kMidiSyncClock, clockPortName, nullptr, false, S_FALSE, FALSE},
      {MidiMetronome_SetOutput, MidiMetronome_SetPacedOutput, 0, metronomePortName, nullptr, false, S_FALSE, FALSE},
      // MIDI thru sends each message at once, on a device port as on a loopback one.
      {MidiInput_SetThruOutput, MidiInput_SetThruOutput, 0, thruPortName, nullptr, false, S_FALSE, FALSE},
  };
  // The ports held now are let go first (a device opens for one user at a
  // time); a generator that was sending goes on with its new port.
  for (Output& o : outputs) {
    o.wasSending = o.syncKind && MidiSync_IsSending(o.syncKind);
    o.give(nullptr);
  }
  HRESULT result = S_OK;
  for (size_t i = 0; i < sizeof outputs / sizeof outputs[0]; ++i) {
    Output& o = outputs[i];
    // An output naming a device an earlier one found shares its port.
    for (size_t j = 0; j < i && !o.port; ++j) {
      if (outputs[j].port && o.name && lstrcmpW(outputs[j].name, o.name) == 0) {
        o.port = outputs[j].port;
        o.port->AddRef();
        o.device = outputs[j].device;
        o.found = outputs[j].found;
      }
    }
    if (!o.port) o.found = FindPort(o.name, &o.port, &o.device);
    const HRESULT given = o.device ? o.givePaced(o.port) : o.give(o.port);
    if (FAILED(given)) o.found = given;
    if (FAILED(o.found) && SUCCEEDED(result)) result = o.found;
  }
  for (Output& o : outputs) {
    if (o.port) o.port->Release();
  }
  for (const Output& o : outputs) {
    if (o.wasSending) MidiSync_Start(o.syncKind);
  }
  return result;
}
