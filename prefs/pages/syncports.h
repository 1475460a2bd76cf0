// The MIDI ports the Sync page offers: the host mixer's output ports (the
// program's loopback ports among them) followed by the system's MIDI out
// devices it does not list, and the host mixer's input ports followed by the
// inputs the transport can listen to by name; each by name, numbered by its
// place in the list.
#pragma once

#include <string>
#include <vector>

std::vector<std::wstring> SyncPorts_Outputs();
std::vector<std::wstring> SyncPorts_Inputs();
