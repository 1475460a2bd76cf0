/*
 * Builds the port name lists in two passes: the current project's mixer ports come first, then the
 * device names not already present, and names a control surface holds are dropped last. That order
 * of steps lets the filter cover both sources, and the sequence is kept because callers number
 * ports by position.
 */
#include "prefs/pages/syncports.h"

#include <algorithm>

#include "audio/hostmixer.h"
#include "framework/appprefs.h"
#include "kernel/midi/qzmidiloopback.h"
#include "kernel/midi/qzmidiports.h"
#include "kernel/midi/qzmidisystemout.h"
#include "model/mixer/midiports.h"

namespace {

// The use bit a control surface sets on a port it keeps to itself.
constexpr uint32_t kUseReservedBit = 0x1;

void AddName(std::vector<std::wstring>* names, IQzMidiPort* port) {
  // A missing port, a failed or empty name and a name already listed add nothing, so two ports of
  // the same name share one entry.
  wchar_t name[260] = {};
  if (!port || FAILED(port->GetName(name, 260)) || !name[0]) return;
  if (std::find(names->begin(), names->end(), name) == names->end()) names->emplace_back(name);
}

// The names without the ports a control surface reserved.
std::vector<std::wstring> WithoutSurfacePorts(bool output, std::vector<std::wstring> names) {
  names.erase(std::remove_if(names.begin(), names.end(),
                             [output](const std::wstring& name) { return SyncPorts_HeldBySurface(output, name); }),
              names.end());
  return names;
}

}  // namespace

bool SyncPorts_HeldBySurface(bool output, const std::wstring& name) {
  IQzMidiPort* port = output ? HostMixer_FindMIDIOutPortByName(name.c_str()) : HostMixer_FindMIDIInPortByName(name.c_str());
  IQzMidiPortUse* use = nullptr;
  // A name with no mixer port, or a port without the use interface, counts as not held, so plain
  // system devices stay in the lists. Only the queried interface is released below.
  if (!port || FAILED(port->QueryInterface(IID_IQzMidiPortUse, reinterpret_cast<void**>(&use))) || !use) return false;
  const bool held = (use->GetUseBits() & kUseReservedBit) != 0;
  use->Release();
  return held;
}

std::vector<std::wstring> SyncPorts_Outputs() {
  std::vector<std::wstring> names;
  for (int32_t n = 0; n < Project_GetMidiOutPortCount(App_CurrentProject); ++n)
    AddName(&names, Project_GetMidiOutPort(App_CurrentProject, n));
  for (std::wstring& name : QzMidiSystemOut_DeviceNames())
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
  return WithoutSurfacePorts(true, std::move(names));
}

std::vector<std::wstring> SyncPorts_Inputs() {
  std::vector<std::wstring> names;
  for (int32_t n = 0; n < Project_GetMidiInPortCount(App_CurrentProject); ++n)
    AddName(&names, Project_GetMidiInPort(App_CurrentProject, n));
  // The inputs the transport can listen to by name.
  for (std::wstring& name : QzMidiInput_Names())
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
  return WithoutSurfacePorts(false, std::move(names));
}
