// The MIDI ports the Sync page offers: the host mixer's output ports (the
// program's loopback ports among them) followed by the system's MIDI out
// devices it does not list, and the host mixer's input ports followed by the
// inputs the transport can listen to by name; each by name, numbered by its
// place in the list. A port a control surface reserved (its use bit 0) is
// the surface's and is not offered, under any of its names.
#pragma once

#include <string>
#include <vector>

std::vector<std::wstring> SyncPorts_Outputs();
std::vector<std::wstring> SyncPorts_Inputs();
// A control surface reserved the host mixer's port of that name.
bool SyncPorts_HeldBySurface(bool output, const std::wstring& name);
