// The MIDI engine's reload of its sync outputs: each generator is given the
// MIDI output port whose name its setting holds ("MTC Output Device Name",
// "MCLK Output Device Name"): a loopback port of the program, else the
// system's MIDI out device of that name, opened; or no port when the name is
// empty or nothing has it (exact, case-sensitive names); both generators
// naming one device share its port. A generator left
// without a port stops and is unavailable. On the GUI thread. S_OK, or the
// failure of a device that has the name but cannot be opened (its generator
// is then left without a port).
#pragma once

#include <windows.h>

HRESULT MidiSync_LoadPorts(const wchar_t* timeCodePortName, const wchar_t* clockPortName);
