// The MIDI engine's input: every whole message that arrives at an input port
// the program listens to (the system's MIDI in devices of the input ports
// switched on while the engine takes input, and the program's loopback
// ports) is passed through at once, in the order it arrived, to the outputs
// whose thru source the input is and to the MIDI thru output the preferences
// name, as a cable's thru socket would carry it (system-exclusive and
// real-time messages too), and, while MIDI input is routed automatically,
// each short message to the engine's thru sink and so to its thru targets
// (midi/midithru.h). On the thread that delivers the input. The keys held
// through the thru port are let go on it when another port takes its place,
// and those held through a port's thru route when the route is let go.
// The MIDI plug-in hosts registered with the engine (the control surfaces'
// device host) hear every message too, after the thru outputs.
#pragma once

#include <windows.h>

struct IMIDIOut;
struct IQzMidiInputListener;

// The engine's input listener (kernel/midi/qzmidiloopback.h), installed once
// at start-up: it takes the messages of every input port while input is
// started, and lets them go by while it is not.
IQzMidiInputListener* MidiInput_EngineListener();
// Starts taking input: the engine's input listener takes messages and the
// system MIDI in devices chosen for the engine (kernel/midi/qzmidisystemin.h)
// are listened to. S_OK, or the failure of a device that
// would not open (the others are listened to all the same).
HRESULT MidiInput_Start();
// Stops taking input (the sync's own device is still listened to); the thru output stays.
void MidiInput_Stop();
BOOL MidiInput_IsStarted();
// The port messages pass through to (a reference is held; null: none); the
// port before hears a note-off for each key still held through it. S_OK.
HRESULT MidiInput_SetThruOutput(IMIDIOut* output);
// The MIDI thru routes of the ports: what arrives at the input port of
// identity sources[i] passes through at once to outputs[i] (each held with a
// reference), as to the thru output. Replaces the routes before: an output
// whose route from that input is not among the new ones hears a note-off for
// each key still held through the route (a route kept keeps its keys). S_OK,
// E_POINTER for missing arrays, E_OUTOFMEMORY (the routes before stay).
HRESULT MidiInput_SetThruRoutes(const GUID* sources, IMIDIOut* const* outputs, int count);
// Whether short messages also go to the engine's thru sink; on at first.
void MidiInput_RouteToThruTargets(BOOL on);
// The number of messages taken since the start (passed through or not).
LONG MidiInput_Heard();

// A MIDI plug-in host: hears each whole message that arrives at an input port
// (its identity), on the thread that delivers it, after the thru outputs.
struct IMidiPlugInHost {
  virtual void MidiIn(const GUID& port, const BYTE* data, DWORD size) = 0;

 protected:
  ~IMidiPlugInHost() = default;
};
// Registers the host (S_OK; S_FALSE when it is registered already;
// E_POINTER for null; E_OUTOFMEMORY). Unregistering waits for a delivery
// in progress, so the host hears nothing once it returns (S_FALSE when it
// was not registered). Neither may be called from within MidiIn.
HRESULT MidiEngine_RegisterPlugInHost(IMidiPlugInHost* host);
HRESULT MidiEngine_UnregisterPlugInHost(IMidiPlugInHost* host);
