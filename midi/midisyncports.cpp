#include "midi/midisyncports.h"

#include <cstdint>

#include "kernel/qzmidiloopback.h"
#include "kernel/qzmidiout.h"
#include "midi/midisync.h"

namespace {

void GivePort(int32_t kind, const wchar_t* name) {
  IMIDIOut* port = nullptr;
  if (name && *name) QzMidiOutput_FindByName(name, &port);
  MidiSync_SetOutput(kind, port);
  if (port) port->Release();
}

}  // namespace

HRESULT MidiSync_LoadPorts(const wchar_t* timeCodePortName, const wchar_t* clockPortName) {
  GivePort(kMidiSyncTimeCode, timeCodePortName);
  GivePort(kMidiSyncClock, clockPortName);
  return S_OK;
}
