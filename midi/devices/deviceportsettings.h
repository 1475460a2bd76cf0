// What the settings store keeps of a MIDI output port's device, below
// "MIDI\Outputs\<port name>" of the application key: the device's display
// name, its definition file and the name of the port attached to it.
#pragma once

constexpr wchar_t kMidiOutputsSettingsKey[] = L"MIDI\\Outputs\\";
constexpr int kMidiPortMetricDisplayName = 13;
constexpr int kMidiPortMetricDefinitionFile = 14;
constexpr int kMidiPortMetricAttachedPort = 15;
