// The MIDI engine's reload of its sync outputs: each generator is given the
// MIDI output port whose name its setting holds ("MTC Output Device Name",
// "MCLK Output Device Name"), or no port when the name is empty or no port
// has it (exact, case-sensitive names). A generator left without a port stops
// and is unavailable. On the GUI thread.
#pragma once

#include <windows.h>

HRESULT MidiSync_LoadPorts(const wchar_t* timeCodePortName, const wchar_t* clockPortName);
