// The host mixer's MIDI port settings and its port lists at activation. The
// settings are kept per port name below the settings key ("MIDI\Outputs\"
// or "MIDI\Inputs\" and the port's name): each port of the driver type the
// preferences name ("MIDI Driver Type") has its enabled flag there, which
// the preference block holds by the port's position among the kernel
// mixer's ports of that type. GUI thread.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/base/qzmetric.h"

// The setting that holds a port's enabled flag under its key.
constexpr int kMidiPortMetricEnabled = 16;
constexpr int32_t kMidiPortFlagCount = 128;

// Reads the enabled flags of the kernel mixer's ports into the preference
// block (a port without a stored flag is off). S_FALSE without a key, host
// mixer or kernel mixer; a key that cannot be opened gives its HRESULT.
HRESULT MidiPorts_LoadSettings(HQZMETRIC applicationKey);
// Writes them back; the same answers.
HRESULT MidiPorts_SaveSettings(HQZMETRIC applicationKey);

// The kernel mixer's ports of the preferences' driver type whose saved flag
// is set are opened (enabled in the mixer) and join the host's port lists.
// The number of ports that joined (outputs and inputs); 0 without a host mixer
// or kernel mixer.
int32_t HostMixer_EnumerateMIDIPorts();
// The host's port lists are emptied (their ports released).
void HostMixer_ReleaseMIDIPorts();
