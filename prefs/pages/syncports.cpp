#include "prefs/pages/syncports.h"

#include <algorithm>

#include "framework/appprefs.h"
#include "kernel/midi/qzmidiloopback.h"
#include "kernel/midi/qzmidisystemout.h"
#include "model/mixer/midiports.h"

namespace {

void AddName(std::vector<std::wstring>* names, IQzMidiPort* port) {
  wchar_t name[260] = {};
  if (!port || FAILED(port->GetName(name, 260)) || !name[0]) return;
  if (std::find(names->begin(), names->end(), name) == names->end()) names->emplace_back(name);
}

}  // namespace

std::vector<std::wstring> SyncPorts_Outputs() {
  std::vector<std::wstring> names;
  for (int32_t n = 0; n < Project_GetMidiOutPortCount(App_CurrentProject); ++n)
    AddName(&names, Project_GetMidiOutPort(App_CurrentProject, n));
  for (std::wstring& name : QzMidiSystemOut_DeviceNames())
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
  return names;
}

std::vector<std::wstring> SyncPorts_Inputs() {
  std::vector<std::wstring> names;
  for (int32_t n = 0; n < Project_GetMidiInPortCount(App_CurrentProject); ++n)
    AddName(&names, Project_GetMidiInPort(App_CurrentProject, n));
  // The inputs the transport can listen to by name.
  for (std::wstring& name : QzMidiInput_Names())
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
  return names;
}
