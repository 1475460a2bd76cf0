// The MIDI page's numbering of the MIDI ports: the kernel mixer's ports of
// the driver type, in its order, numbered from 0; a port's number is the
// place of its enable flag in the preferences ("MIDI Out enabled" and
// "MIDI In enabled") and of its stored place on the Sync page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MidiPortNumber {
  std::wstring name;
  int32_t number;
};

// The output or input ports of the driver type, at most as many as there are flags.
std::vector<MidiPortNumber> MidiPortNumbers_List(bool output, int32_t driverType);
// The number of the port of that name, -1 when the driver type has none.
int32_t MidiPortNumbers_Find(bool output, int32_t driverType, const std::wstring& name);
