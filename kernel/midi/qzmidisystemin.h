// The system's MIDI input devices (the MIDI in devices of the multimedia
// system, by the name their capabilities give) as input ports: the device
// the transport's sync names and, while the MIDI engine takes input, the
// devices of the input ports switched on (or every device) are listened to,
// each opened once; what a device receives is assembled into whole messages
// (kernel/midi/qzmidiinputassembler.h) on a thread of the port's own and
// handed to the program's MIDI input listeners
// (kernel/midi/qzmidiloopback.h) with the device's identity, the same in
// every run for the same name, and with the time the device stamped on it
// at its arrival (so a recording times it where it came, however late the
// port's thread runs on a busy machine).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The names of the system's MIDI in devices, in the system's order (a device
// whose capabilities cannot be read, or that has no name, is left out).
std::vector<std::wstring> QzMidiSystemIn_DeviceNames();
// The identity of the input port over the device of that name.
GUID QzMidiSystemIn_IdentityOf(const wchar_t* name);
// Listens to the device of that name (exact, case-sensitive) for the sync,
// letting go of the one listened to before unless it is the same or every
// device is listened to: S_OK; S_FALSE when no device has the name (or it is
// empty or null), and nothing is listened to for the sync; the open's failure
// (the device busy or gone) as an HRESULT.
HRESULT QzMidiSystemIn_Listen(const wchar_t* name);
// The name of the device listened to for the sync, empty for none.
std::wstring QzMidiSystemIn_Listening();
// Listens to the MIDI engine's devices (every device, or those
// QzMidiSystemIn_SetEngineDevices chose), or, off, to the sync's one alone:
// S_OK, or the first failure of a device that would not open (the others are
// listened to all the same).
HRESULT QzMidiSystemIn_ListenToAll(BOOL on);
// The devices the MIDI engine's input takes (the input ports switched on);
// null: every device (as at first). Applied at once while the engine listens;
// S_OK or a device's open failure as above.
HRESULT QzMidiSystemIn_SetEngineDevices(const std::vector<std::wstring>* names);
// The names of the devices open now for the MIDI engine's input (the input
// ports switched on, while the engine listens), in the system's order.
std::vector<std::wstring> QzMidiSystemIn_EngineDevices();
// The names of the devices open now, in the system's order.
std::vector<std::wstring> QzMidiSystemIn_OpenDevices();
