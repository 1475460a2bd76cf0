/*
 * Brings the mixer's MIDI ports up to date with the system's devices, outputs first and then
 * inputs, by adding each device name the engine does not list yet; running it again adds only what
 * is new.
 */
#include "kernel/midi/qzmidimixerports.h"

#include <string>
#include <vector>

#include "kernel/midi/qzmidisystemin.h"
#include "kernel/midi/qzmidisystemout.h"
#include "kernel/mixer/qzmixerengine.h"

namespace {

bool Listed(const QzMixerEngine* engine, BOOL output, const std::wstring& name) {
  for (int32_t i = 0; i < engine->CountMidiPorts(output); ++i) {
    QzMixerMidiPort port = {};
    if (SUCCEEDED(engine->GetMidiPort(output, i, &port)) && port.driverType == kMixerMidiDriverSystem &&
        name == port.name)
      return true;
  }
  return false;
}

}  // namespace

HRESULT QzMixer_AddSystemMidiPorts(QzMixerEngine* engine, int32_t* added) {
  if (added) *added = 0;
  if (!engine) return E_POINTER;
  for (BOOL output : {TRUE, FALSE}) {
    const std::vector<std::wstring> names = output ? QzMidiSystemOut_DeviceNames() : QzMidiSystemIn_DeviceNames();
    for (const std::wstring& name : names) {
      // Asks the engine afresh for each name, so a second device of the same name finds the first
      // one's port and is skipped.
      if (Listed(engine, output, name)) continue;
      const HRESULT hr = engine->AddMidiPort(output, kMixerMidiDriverSystem, FALSE, nullptr, name.c_str());
      // Ports added before the failure stay, and `added` has counted them.
      if (FAILED(hr)) return hr;
      if (added) ++*added;
    }
  }
  return S_OK;
}
