// Loopback MIDI ports: what a program sends to the port's output arrives at
// its input of the same name, as a device's cable would carry it. The outputs
// and inputs are listed by name (the inputs with an identity), and what
// arrives goes to the two listeners of MIDI input: the transport's external
// sync and the MIDI engine's input (midi/midiinput.h).
// A port that comes or goes is announced to the active mixer's host (both its
// output and its input), so that the host's port lists follow.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct IMIDIOut;

// A new loopback port named `name`; its output comes back with one reference.
HRESULT QzMidiLoopback_Create(const wchar_t* name, IMIDIOut** output);
// Takes the port away: its output and input are switched off, leave the
// lists and are announced gone. S_FALSE when the port was taken away already.
HRESULT QzMidiLoopback_Remove(IMIDIOut* output);
// The output port of that name (exact, case-sensitive) with a reference: S_OK,
// or S_FALSE and null when there is none.
HRESULT QzMidiOutput_FindByName(const wchar_t* name, IMIDIOut** output);
// The identity of the input port of that name (a loopback port's, else the
// system's MIDI in device's, kernel/midi/qzmidisystemin.h): S_OK, or S_FALSE
// and all zero when there is none.
HRESULT QzMidiInput_FindByName(const wchar_t* name, GUID* identity);
// The names of the input ports QzMidiInput_FindByName finds: the loopback
// ports in the order they were made, then the system's devices of other names.
std::vector<std::wstring> QzMidiInput_Names();

// Hears the bytes of each MIDI message that arrives at an input port (the
// transport's external sync), on the thread that delivers it.
struct IQzMidiInputListener {
  virtual void MidiInput(const GUID& port, const BYTE* data, DWORD size) = 0;

 protected:
  ~IQzMidiInputListener() = default;
};
// Installs the listener (null takes it back) and returns the one it replaces;
// without one nobody hears.
IQzMidiInputListener* QzMidiInput_InstallListener(IQzMidiInputListener* listener);
// The MIDI engine's listener, beside the sync's: installed and taken back the same way.
IQzMidiInputListener* QzMidiInput_InstallEngineListener(IQzMidiInputListener* listener);
// Hands a whole message that arrived at an input port to the listeners (the sync's first).
void QzMidiInput_Deliver(const GUID& port, const BYTE* data, DWORD size);
// The same for a message that arrived when the performance counter read
// `arrivedCount`: a recording times it at its arrival, not at its handing on.
void QzMidiInput_DeliverArrived(const GUID& port, const BYTE* data, DWORD size, LONGLONG arrivedCount);
