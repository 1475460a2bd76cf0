/*
 * Queries the mixer engine afresh on each call and caches nothing, so a number holds just as long
 * as the engine's port list stays the same.
 */
#include "prefs/pages/midiportnumbers.h"

#include "audio/hostmixer.h"
#include "audio/hostmixermidiports.h"
#include "kernel/mixer/qzmixerengine.h"

std::vector<MidiPortNumber> MidiPortNumbers_List(bool output, int32_t driverType) {
  std::vector<MidiPortNumber> ports;
  QzMixerEngine* engine = HostMixer_GetEngine();
  if (!engine) return ports;
  const BOOL direction = output ? TRUE : FALSE;
  // i walks the engine's ports of all driver types while n counts the matches: matches at i = 1
  // and i = 3 get numbers 0 and 1.
  for (int32_t i = 0, n = 0; i < engine->CountMidiPorts(direction) && n < kMidiPortFlagCount; ++i) {
    QzMixerMidiPort port = {};
    if (FAILED(engine->GetMidiPort(direction, i, &port)) || port.driverType != driverType) continue;
    ports.push_back({port.name, n++});
  }
  return ports;
}

int32_t MidiPortNumbers_Find(bool output, int32_t driverType, const std::wstring& name) {
  if (name.empty()) return -1;
  for (const MidiPortNumber& port : MidiPortNumbers_List(output, driverType))
    if (port.name == name) return port.number;
  return -1;
}
