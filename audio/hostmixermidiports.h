// The host mixer's MIDI port settings and its port lists at activation. The
// settings are kept per port name below the settings key ("MIDI\Outputs\"
// or "MIDI\Inputs\" and the port's name): each port of the driver type the
// preferences name ("MIDI Driver Type") has its enabled flag there, which
// the preference block holds by the port's position among the kernel
// mixer's ports of that type. GUI thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kernel/base/qzmetric.h"
#include "midi/devices/deviceportsettings.h"

// The settings under a port's key: its enabled flag, its identifier (a GUID,
// made when none is stored), an output's link (the GUID inputs are joined to
// it by: an input whose identifier equals it belongs to that output), the
// display name the user gave, and an output's two instrument texts. Empty
// texts are deleted from the store.
constexpr int kMidiPortMetricEnabled = 10;
constexpr int kMidiPortMetricIdentity = 11;
constexpr int kMidiPortMetricLink = 12;
// The display name and the two instrument texts are the port device's display
// name, definition file and attached port (midi/devices/deviceportsettings.h).
constexpr int kMidiPortMetricInstrument1 = kMidiPortMetricDefinitionFile;
constexpr int kMidiPortMetricInstrument2 = kMidiPortMetricAttachedPort;
constexpr int32_t kMidiPortFlagCount = 128;

// What the store keeps of one port beside its flag, as read at start-up.
struct MidiPortSettings {
  BOOL output = FALSE;
  std::wstring name;         // the driver's name of the port (its key)
  GUID identity{};
  GUID link{};     // outputs
  std::wstring displayName;
  std::wstring instrument[2];                // outputs
  std::vector<std::wstring> linkedOutputs;   // inputs: the outputs whose link is this input's identifier
};

// The settings of a port of the preferences' driver type, or null when the
// port was not listed at the last load.
const MidiPortSettings* MidiPorts_FindSettings(BOOL output, const wchar_t* name);
// Changes the display name kept for a listed port (empty: none); S_FALSE
// for a port that is not listed.
HRESULT MidiPorts_SetDisplayName(BOOL output, const wchar_t* name, const wchar_t* displayName);

// Reads the enabled flags of the kernel mixer's ports into the preference
// block (a port without a stored flag is off) and their other settings. S_FALSE without a key, host
// mixer or kernel mixer; a key that cannot be opened gives its HRESULT.
HRESULT MidiPorts_LoadSettings(HQZMETRIC applicationKey);
// Writes them back (an identifier made at the load is stored now); the same
// answers.
HRESULT MidiPorts_SaveSettings(HQZMETRIC applicationKey);

// The kernel mixer's ports of the preferences' driver type whose saved flag
// is set are opened (enabled in the mixer) and join the host's port lists.
// The number of ports that joined (outputs and inputs); 0 without a host mixer
// or kernel mixer.
int32_t HostMixer_EnumerateMIDIPorts();
// The names of the kernel mixer's ports of the preferences' driver type
// whose flag is set, outputs or inputs, in the mixer's order.
std::vector<std::wstring> HostMixer_EnabledMIDIPortNames(BOOL output);
// The outputs of those the program plays to itself (the metronome's clicks):
// not the ones a control-surface driver claimed (the low use bits of the
// host's port of the name), whose MIDI is the driver's.
std::vector<std::wstring> HostMixer_PlayedMIDIOutPortNames();
// MIDI thru routes: the input port (by name) whose MIDI passes through to an
// output port; kept while the program runs. An empty or null input clears
// the output's route.
void HostMixer_SetMIDIThruSource(const wchar_t* output, const wchar_t* input);
// The output's thru source, empty for none.
std::wstring HostMixer_MIDIThruSource(const wchar_t* output);
// The routes in force: (output, input) of each output switched on whose
// source is an input switched on, in the mixer's order of the outputs.
std::vector<std::pair<std::wstring, std::wstring>> HostMixer_MIDIThruRoutes();
// The MIDI engine's input takes the system devices of the input ports
// switched on, and no other (kernel/midi/qzmidisystemin.h); S_OK or a
// device's open failure.
HRESULT HostMixer_ListenToMIDIInPorts();
// The names of the MIDI outputs the device manager binds devices to: the
// kernel mixer's output ports of the preferences' driver type, then the
// system's MIDI out devices not named already.
std::vector<std::wstring> HostMixer_MIDIOutPortNames();

// The host's port lists are emptied (their ports released).
void HostMixer_ReleaseMIDIPorts();
// The host's ports listed again from the preferences (changed port
// switches): released, then enumerated. A port a control-surface driver
// claimed (its low use bits) that stays switched on is listed again as the
// same object, with what the driver left on it, so that the surface keeps it
// and its release reaches the listed port. The number of ports that joined,
// as HostMixer_EnumerateMIDIPorts.
int32_t HostMixer_RefreshMIDIPorts();

// Every MIDI output port the host mixer lists hears all-notes-off on
// its sixteen channels, so that nothing sounds on while the mixer is closed.
// The number of ports told; 0 without a host mixer.
int32_t HostMixer_SilenceMIDIOutputs();
