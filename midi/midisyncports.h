// The MIDI engine's reload of its outputs to outside gear: each sync
// generator is given the MIDI output port whose name its setting holds ("MTC
// Output Device Name", "MCLK Output Device Name"), and the MIDI metronome the
// port "Metronome MIDI Output Device Name" names and MIDI thru the port "MIDI
// Thru Output Device Name" names (midi/midiinput.h): a loopback port of the
// program, else the system's MIDI out device of that name, opened; or no port
// when the name is empty or nothing has it (exact, case-sensitive names).
// The metronome also plays to each of `playedPorts` (the MIDI output ports
// switched on; null: none), through one output over them all, and each
// (output, input) of `thruRoutes` passes what arrives at the input through to
// the output (midi/midiinput.h; null: no routes).
// Outputs naming one device share its port. An output left without a port
// stops and is unavailable. On the GUI thread. S_OK, or the failure of a
// device that has the name but cannot be opened (its output is then left
// without a port).
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

HRESULT MidiSync_LoadPorts(const wchar_t* timeCodePortName, const wchar_t* clockPortName,
                           const wchar_t* metronomePortName = nullptr, const wchar_t* thruPortName = nullptr,
                           const std::vector<std::wstring>* playedPorts = nullptr,
                           const std::vector<std::pair<std::wstring, std::wstring>>* thruRoutes = nullptr);
